/*
 * Builds the registry the panel tests run against and recomputes every chart from its raw rows,
 * independently of the engine's statements. Registry runs the companion program to write a demo
 * file of kDemoPeople people, copies it into a fresh database when the suite runs on a server, and
 * then inserts hand-picked edge rows. handCount reads the people (filtered by an optional set of
 * numbers), groups, links and occurrences and returns cells keyed "category|series" holding a
 * count and the set of people behind it. numbersOf collects the people a statement finds, to set
 * beside a cell's people.
 */
#pragma once
// The demo registry of the panel's tests: a few thousand people made as the companion makes its
// demo, plus people on the edges of the counts, on a file or (when the suite runs there) on the
// server. The counts the tests expect are made by hand from the rows, in C++.
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "db/dialect.h"
#include "db/feedback.h"
#include "db/recordset.h"
#include "db/schema.h"
#include "db/tests/fixture.h"
#include "db/transfer.h"
#include "panel/panel_engine.h"

namespace panel_test {

// The day the tests count from: the demo's occurrences reach into its last two years.
inline const QDate kToday(2023, 3, 10);
// Passed to the companion program as the number of people its demo creates.
inline constexpr int kDemoPeople = 3000;

// Routes database creation messages to the test log as warnings.
class Quiet : public db::Feedback {
  public:
    void message(const QString& text) override { qWarning("message: %s", qPrintable(text)); }
};

struct Registry {
    // Declared before db so it is destroyed after it: the database closes before the temporary
    // directory and its file are removed.
    QTemporaryDir dir;
    std::unique_ptr<db::Database> db;

    Registry() {
        const QString file = dir.filePath(QStringLiteral("Demo.dbk"));
        // The demo the companion program makes.
        QProcess demo;
        demo.start(QStringLiteral(TELMORA_DB_PROGRAM),
                   {QStringLiteral("demo"), file, QString::number(kDemoPeople)});
        // The demo gets two minutes; a timeout or a non-zero exit aborts the whole run, printing
        // the program's error output.
        if (!demo.waitForFinished(120000) || demo.exitCode() != 0)
            qFatal("telmora-db demo failed: %s", demo.readAllStandardError().constData());
        // On a server, an empty database is created at the address and the demo file's contents
        // copied into it, so both modes start from the same rows.
        if (fixture::onServer()) {
            const QString address = fixture::location(dir, QStringLiteral("Demo"));
            Quiet q;
            db::Cria_Banco(address, {}, q);
            auto from = db::Database::open(file);
            db = db::Database::open(address);
            db::copyDatabase(*from, *db);
        } else {
            db = db::Database::open(file);
        }
        // Edges are added after the copy, so on a server they go to the server database, never to
        // the file.
        addEdges();
    }

    // People on the edges: ten today and ten tomorrow, born on 29 February, born tomorrow, 90
    // today at a time of day, a lower-case sex and city, a city with an apostrophe, no birth
    // date, a repeated group link, occurrences on the edges of the two years and of a type the
    // table no longer has.
    void addEdges() {
        // Traced against kToday (10 March 2023): A turns 10 today and B is still 9; C, born 29
        // February 2004, is 19; D is born after today and is left out of the ages; E is exactly 90
        // and F 89 despite the times of day; F's 'm' counts as Masculino; E's empty and F's null
        // city are not places.
        db->execute(QStringLiteral(
            "insert into CLIENTES (numero,nome,nome_sem_acento,sexo,cidade,estado,dtnascimento,"
            "dtcadastro,dtadesao,sel) values "
            "(100001,'EDGE A','EDGE A','M','são paulo','sp',#3/10/2013#,#12/31/2022 "
            "23:00:00#,null,'N'),"
            "(100002,'EDGE B','EDGE B','F','SANTA BÁRBARA "
            "D''OESTE','SP',#3/11/2013#,null,null,'N'),"
            "(100003,'EDGE C','EDGE C',null,'SANTA BÁRBARA "
            "D''OESTE','SP',#2/29/2004#,null,#1/1/2020#,'N'),"
            "(100004,'EDGE D','EDGE D','M','CAMPINAS','SP',#3/11/2023#,null,null,'N'),"
            "(100005,'EDGE E','EDGE E','F','','',#3/10/1933 13:45:00#,null,null,'N'),"
            "(100006,'EDGE F','EDGE F','m',null,null,#3/11/1933#,null,null,'N'),"
            "(100007,'EDGE G','EDGE G','F','Campinas','SP',null,null,#12/31/2019 18:00:00#,'N')"));
        // The repeated (100001,1) link must still count person 100001 once in group 1; group 77
        // counts only if GRUPOS has that number.
        db->execute(
            QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente,numero_grupo) values "
                           "(100001,1),(100001,1),"
                           "(100002,2),(100007,77)"));
        // Around the window 1 April 2021 to 1 April 2023: 31 March 2023 at 23:59 and 1 April 2021
        // are inside, 31 March 2021 and 1 April 2023 are outside; type 9 is named from
        // TIPO_OCORRENCIA when present, else "Tipo 9".
        db->execute(QStringLiteral(
            "insert into OCORRENCIAS (numero_cliente,numero_ocorrencia,tipo_ocorrencia,"
            "data_ocorrencia) values (100002,1,2,#3/31/2023 23:59:00#),(100002,2,2,#3/31/2021#),"
            "(100002,3,2,#4/1/2021#),(100003,1,9,#6/15/2022#),(100005,1,1,#4/1/2023#)"));
    }
};

// A bar's people and count as counted by hand.
struct Cell {
    // Equal to people.size() for every chart except Ocorrencias, where it counts occurrences.
    qint64 count = 0;
    QSet<qint64> people;
};
using Cells = QHash<QString, Cell>;  // "category|series"

// Example: category "Mar/2023" and series "Pessoas" give "Mar/2023|Pessoas"; a '|' inside either
// name would make keys ambiguous.
inline QString cellKey(const QString& category, const QString& series) {
    return category + QLatin1Char('|') + series;
}

struct Person {
    qint64 numero;
    QString sexo, cidade, estado;
    QDate nascimento, cadastro, adesao;
};

// Null gives an invalid QDate, which every chart skips; a time of day is dropped, so 13:45 on a
// birthday is still that day.
inline QDate dateOf(const QVariant& v) {
    return v.isNull() ? QDate() : v.toDateTime().date();
}

// Reads every person and filters by scope in C++, so the hand counts never depend on a filtering
// statement.
inline QList<Person> people(db::Database& db, const QSet<qint64>* scope) {
    QList<Person> out;
    auto rs = db.openRecordset(
        QStringLiteral("select numero, sexo, cidade, estado, dtnascimento, dtcadastro, dtadesao "
                       "from CLIENTES"),
        db::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext()) {
        Person p{rs->value(0).toLongLong(), rs->value(1).toString(), rs->value(2).toString(),
                 rs->value(3).toString(),   dateOf(rs->value(4)),    dateOf(rs->value(5)),
                 dateOf(rs->value(6))};
        if (!scope || scope->contains(p.numero)) out << p;
    }
    return out;
}

inline const char* const kMonthNames[] = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun",
                                          "Jul", "Ago", "Set", "Out", "Nov", "Dez"};

// Every chart counted by hand from the rows; scope null for the whole registry.
inline Cells handCount(db::Database& db, panel::Chart chart, const QSet<qint64>* scope) {
    using panel::Chart;
    Cells cells;
    const QList<Person> all = people(db, scope);
    // Inserting into a set makes repeats, such as a doubled group link, count once.
    auto add = [&](const QString& cat, const QString& ser, qint64 numero) {
        Cell& c = cells[cellKey(cat, ser)];
        c.people.insert(numero);
        c.count = c.people.size();
    };
    switch (chart) {
        case Chart::Grupos: {
            QHash<int, QString> names;
            auto g = db.openRecordset(QStringLiteral("select numero, nome from GRUPOS"),
                                      db::RecordsetType::Snapshot);
            for (; !g->eof(); g->moveNext())
                names.insert(g->value(0).toInt(), g->value(1).toString());
            auto l = db.openRecordset(
                QStringLiteral("select numero_cliente, numero_grupo from CLIENTES_GRUPOS"),
                db::RecordsetType::Snapshot);
            for (; !l->eof(); l->moveNext()) {
                const qint64 n = l->value(0).toLongLong();
                const int group = l->value(1).toInt();
                if (names.contains(group) && (!scope || scope->contains(n)))
                    add(names.value(group), QStringLiteral("Pessoas"), n);
            }
            break;
        }
        case Chart::Idades:
            for (const Person& p : all) {
                // Example: C born 2004-02-29 gives 2023 - 2004 = 19 with no decrement, since March
                // is after February; B born 2013-03-11 gives 10, less one because 10 March comes
                // before the 11th, so 9.
                if (!p.nascimento.isValid() || p.nascimento > kToday) continue;
                int age = kToday.year() - p.nascimento.year();
                if (kToday.month() < p.nascimento.month() ||
                    (kToday.month() == p.nascimento.month() && kToday.day() < p.nascimento.day()))
                    --age;
                // Bands of ten, capped at 9 so every age from 90 up shares "90 ou mais".
                const int band = std::min(age / 10, 9);
                const QString cat =
                    band == 9 ? QStringLiteral("90 ou mais")
                              : QStringLiteral("%1 a %2").arg(band * 10).arg(band * 10 + 9);
                // Capitalising lets 'm' and 'f' match; null or any other value falls into "Não
                // informado".
                const QString s = p.sexo.toUpper();
                add(cat,
                    s == QLatin1String("M")   ? QStringLiteral("Masculino")
                    : s == QLatin1String("F") ? QStringLiteral("Feminino")
                                              : QStringLiteral("Não informado"),
                    p.numero);
            }
            break;
        case Chart::Aniversarios:
            for (const Person& p : all)
                if (p.nascimento.isValid())
                    add(QString::fromLatin1(kMonthNames[p.nascimento.month() - 1]),
                        QStringLiteral("Pessoas"), p.numero);
            break;
        // Only March birthdays for kToday, so C's 29 February is out while A, B, E and F land on
        // days 10 and 11.
        case Chart::AniversariosDoMes:
            for (const Person& p : all)
                if (p.nascimento.isValid() && p.nascimento.month() == kToday.month())
                    add(QString::number(p.nascimento.day()), QStringLiteral("Pessoas"), p.numero);
            break;
        case Chart::Cadastros:
        case Chart::Adesoes:
            for (const Person& p : all) {
                // A's dtcadastro, 31 December 2022 at 23:00, counts in year 2022.
                const QDate d = chart == Chart::Cadastros ? p.cadastro : p.adesao;
                if (d.isValid())
                    add(QString::number(d.year()), QStringLiteral("Pessoas"), p.numero);
            }
            break;
        case Chart::Cidades:
        case Chart::Estados:
            // Keyed in capitals: the registry compares text without case.
            for (const Person& p : all) {
                const QString place = chart == Chart::Cidades ? p.cidade : p.estado;
                // Example: 'são paulo' and 'SÃO PAULO' fall in one cell; empty and null places are
                // skipped.
                if (!place.isEmpty()) add(place.toUpper(), QStringLiteral("Pessoas"), p.numero);
            }
            break;
        case Chart::Ocorrencias: {
            QHash<int, QString> types;
            auto t = db.openRecordset(
                QStringLiteral("select numero_tipo, descricao_tipo from TIPO_OCORRENCIA"),
                db::RecordsetType::Snapshot);
            for (; !t->eof(); t->moveNext())
                types.insert(t->value(0).toInt(), t->value(1).toString());
            // Fixed dates for the 24 months from April 2021 through March 2023 around kToday; the
            // end is exclusive.
            const QDate first(2021, 4, 1), end(2023, 4, 1);
            auto o = db.openRecordset(
                QStringLiteral("select numero_cliente, tipo_ocorrencia, data_ocorrencia from "
                               "OCORRENCIAS"),
                db::RecordsetType::Snapshot);
            for (; !o->eof(); o->moveNext()) {
                const qint64 n = o->value(0).toLongLong();
                const QDate d = dateOf(o->value(2));
                if (!d.isValid() || d < first || d >= end || (scope && !scope->contains(n)))
                    continue;
                const int type = o->value(1).toInt();
                // The category is month and year, such as "Abr/2021"; an occurrence whose type is
                // missing from TIPO_OCORRENCIA gets the series "Tipo N".
                Cell& c =
                    cells[cellKey(QStringLiteral("%1/%2")
                                      .arg(QString::fromLatin1(kMonthNames[d.month() - 1]))
                                      .arg(d.year()),
                                  types.contains(type) ? types.value(type)
                                                       : QStringLiteral("Tipo %1").arg(type))];
                ++c.count;  // occurrences, not people
                c.people.insert(n);
            }
            break;
        }
    }
    return cells;
}

// Reads the numero column by name from each row of statement; the set drops repeats, so people
// found twice count once.
inline QSet<qint64> numbersOf(db::Database& db, const QString& statement) {
    QSet<qint64> out;
    auto rs = db.openRecordset(statement, db::RecordsetType::Dynaset);
    for (; !rs->eof(); rs->moveNext()) out.insert(rs->value(QStringLiteral("numero")).toLongLong());
    return out;
}

}  // namespace panel_test
