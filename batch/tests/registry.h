/*
 * Builds a throwaway registry for each test: a temporary directory holding a database file that
 * db::Cria_Banco creates with the full schema and db::Database::open then opens. Helpers insert
 * people, group links and occurrences with raw SQL, and read results back through Snapshot or
 * Dynaset recordsets. A test constructs a Registry, fills it with person, link and occurrence,
 * then checks it with count, column or selection. Everything lasts as long as the Registry object,
 * and the directory is removed when it goes.
 */
#pragma once
// A small registry for the batch engine's tests: a real encrypted file with the full schema.
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "db/dialect.h"
#include "db/feedback.h"
#include "db/recordset.h"
#include "db/schema.h"
#include "db/tests/fixture.h"
#include "ground/text_rules/text_rules.h"

namespace batch_test {

// Sends every message from database creation to the test log through qWarning.
class Quiet : public db::Feedback {
  public:
    void message(const QString& text) override { qWarning("message: %s", qPrintable(text)); }
};

struct Registry {
    QTemporaryDir dir;
    // Declared after dir, so it is built after the directory and destroyed before it: the database
    // is closed before its folder is removed.
    std::unique_ptr<db::Database> db;

    // A file, or a database of its own on the server when the suite runs there.
    Registry() {
        Quiet q;
        // The schema must exist at path() before open is called; the second argument is left
        // empty.
        db::Cria_Banco(path(), {}, q);
        db = db::Database::open(path());
    }
    QString path() const { return fixture::location(dir, QStringLiteral("Telmora.dbk")); }
    // Substitutes %2..%5 in one multi-argument arg call, so a '%' inside a name is not taken as a
    // placeholder. A null email is stored as SQL null, not as quoted text. sel always starts as
    // 'N'.
    void person(int numero, const QString& nome, const QString& email = QString()) {
        db->execute(QStringLiteral("insert into CLIENTES (numero,nome,nome_sem_acento,email,"
                                   "dominio,sel) values (%1,%2,%3,%4,%5,'N')")
                        .arg(numero)
                        .arg(db::sqlText(nome), db::sqlText(text_rules::Remove_Acentos(nome)),
                             email.isNull() ? QStringLiteral("null") : db::sqlText(email),
                             db::sqlText(text_rules::Dominio_Email(email))));
    }
    // Nothing checks for an existing row, so calling it twice for the same pair leaves a duplicate
    // link.
    void link(int numero, int group) {
        db->execute(QStringLiteral(
                        "insert into CLIENTES_GRUPOS (numero_cliente,numero_grupo) values (%1,%2)")
                        .arg(numero)
                        .arg(group));
    }
    // Every occurrence made here has tipo_ocorrencia 1.
    void occurrence(int numero, int n) {
        db->execute(QStringLiteral("insert into OCORRENCIAS (numero_cliente,numero_ocorrencia,"
                                   "tipo_ocorrencia) values (%1,%2,1)")
                        .arg(numero)
                        .arg(n));
    }
    // Returns the first column of the first row, or -1 when the query yields no row.
    qint64 count(const QString& sql) {
        auto rs = db->openRecordset(sql, db::RecordsetType::Snapshot);
        return rs->eof() ? -1 : rs->value(0).toLongLong();
    }
    // Reads the first column of every row in query order, writing a null as "-" so it stays
    // distinguishable from an empty string.
    QStringList column(const QString& sql) {
        QStringList out;
        auto rs = db->openRecordset(sql, db::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext())
            out << (rs->value(0).isNull() ? QStringLiteral("-") : rs->value(0).toString());
        return out;
    }
    // Opens a Dynaset rather than the Snapshot used by count and column. Callers hand it to
    // db::NumberList or move through it; by default it lists every person ordered by numero.
    std::unique_ptr<db::Recordset> selection(
        const QString& sql = QStringLiteral("select * from CLIENTES order by numero")) {
        return db->openRecordset(sql, db::RecordsetType::Dynaset);
    }
};

}  // namespace batch_test
