#pragma once
// A small registry-like database in a temporary folder, shared by the database tests.
#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "db/engine.h"
#include "db/recordset.h"

namespace fixture {

// The same suites run on a file and on a PostgreSQL server: TELMORA_DB_ENGINE=postgresql picks
// the server, found at TELMORA_PG_ADDRESS (scripts/pg-cluster.sh starts one and sets it).
inline bool onServer() {
    return qEnvironmentVariable("TELMORA_DB_ENGINE") == QLatin1String("postgresql");
}

// A case about files alone, skipped on a server with the reason.
#define FIXTURE_FILE_ONLY(why)                                  \
    do {                                                        \
        if (fixture::onServer()) QSKIP("only for files: " why); \
    } while (0)

// Where a test's database lives: the file name in dir, or a database of its own on the server
// (the same one for the same dir and name).
inline QString location(const QTemporaryDir& dir, const QString& name) {
    if (!onServer()) return dir.filePath(name);
    const QString base = qEnvironmentVariable("TELMORA_PG_ADDRESS");
    if (base.isEmpty())
        qFatal(
            "TELMORA_DB_ENGINE=postgresql needs a server: TELMORA_PG_ADDRESS is not set. Run "
            "the tests through scripts/pg-cluster.sh (scripts/test.sh does), or leave the "
            "server half out with ctest -LE postgresql.");
    static QHash<QString, QString> names;
    const QString key = dir.path() + QLatin1Char('/') + name;
    auto it = names.find(key);
    if (it == names.end())
        it = names.insert(
            key,
            QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(names.size() + 1));
    return base + QLatin1Char('/') + *it;
}

inline db::TableDef people() {
    db::TableDef t;
    t.name = QStringLiteral("PESSOAS");
    t.fields = {
        {QStringLiteral("numero"), db::Long, 4},       {QStringLiteral("nome"), db::Text, 20},
        {QStringLiteral("usuario"), db::Integer, 2},   {QStringLiteral("valor"), db::Single, 4},
        {QStringLiteral("dtnascimento"), db::Date, 8}, {QStringLiteral("email"), db::Text, 30},
        {QStringLiteral("obs"), db::Text, 50}};
    t.indexes = {{QStringLiteral("ind1"), {QStringLiteral("nome")}}};
    return t;
}

inline db::TableDef links() {
    db::TableDef t;
    t.name = QStringLiteral("VINCULOS");
    t.fields = {{QStringLiteral("numero_pessoa"), db::Long, 4},
                {QStringLiteral("grupo"), db::Integer, 2}};
    t.indexes = {
        {QStringLiteral("ind1"), {QStringLiteral("numero_pessoa"), QStringLiteral("grupo")}}};
    return t;
}

// Numbers 1..8; names chosen to exercise case, accents and Portuguese order.
inline std::unique_ptr<db::Database> make(const QTemporaryDir& dir,
                                          const QString& name = QStringLiteral("f.dbk")) {
    auto d = db::Database::create(location(dir, name));
    d->createTable(people());
    d->createTable(links());
    d->execute(
        QStringLiteral("insert into PESSOAS (numero,nome,usuario,dtnascimento,email,obs) values "
                       "(1,'ZÉLIA',1,#3/15/1970#,'zelia@x.com.br','sem abc'),"
                       "(2,'álvaro',2,#12/25/2003#,'ALVARO@Y.COM',''),"
                       "(3,'BRUNO',3,#3/1/1980 10:30:00#,'bruno@x.com.br',null),"
                       "(4,'JOSÉ DA SILVA',4,#7/4/1990#,'jose@x.com.br','abcde'),"
                       "(5,'JOSE SANTOS',5,#3/31/1955#,'ZELIA@X.COM.BR','xyz'),"
                       "(6,'josé da silva',6,null,null,'ABC maiúsculo'),"
                       "(7,'ÇAPÉ',7,#2/29/2004#,'cape@y.com','a?b'),"
                       "(8,'D''ÁVILA',8,#1/1/2000#,'davila@y.com','')"));
    d->execute(
        QStringLiteral("insert into VINCULOS (numero_pessoa,grupo) values "
                       "(1,1),(1,2),(2,1),(4,2),(4,3),(5,3),(8,1)"));
    return d;
}

// All rows of a query as "a|b|c" lines, dates as dd/mm/yyyy[ hh:mm:ss], Null as "-".
inline QStringList rows(db::Database& d, const QString& sql) {
    QStringList out;
    auto rs = d.openRecordset(sql, db::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext()) {
        QStringList cells;
        for (int i = 0; i < rs->fieldCount(); ++i) {
            const QVariant v = rs->value(i);
            if (v.isNull()) {
                cells << QStringLiteral("-");
            } else if (v.typeId() == QMetaType::QDateTime) {
                const QDateTime dt = v.toDateTime();
                cells << dt.toString(dt.time() == QTime(0, 0)
                                         ? QStringLiteral("dd/MM/yyyy")
                                         : QStringLiteral("dd/MM/yyyy HH:mm:ss"));
            } else {
                cells << v.toString();
            }
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

}  // namespace fixture
