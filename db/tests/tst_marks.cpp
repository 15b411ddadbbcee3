// The marks of the people kept in a table of their own on a file: every statement of the program
// reads and writes them there, every way of writing a person keeps them in step, and copies of
// the file carry them to the right people.
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <optional>

#include "db/collation.h"
#include "db/feedback.h"
#include "db/marks.h"
#include "db/recordset.h"
#include "db/schema.h"
#include "db/transfer.h"
#include "fixture.h"
#include "standard_connection.h"

namespace {

// Collects every text that db::Feedback reports through message(), so that a failing call can show
// all of them together in its own failure message.
struct Recorder : db::Feedback {
    QStringList messages;
    void message(const QString& text) override { messages << text; }
};

// A registry with people 1..n, every third one marked (1, 4, 7...).
QString registry(const QTemporaryDir& dir, int n, const char* name = "marcas.dbk") {
    // Builds a new registry file through Cria_Banco. If that fails, the whole run stops with
    // qFatal and prints every collected message, because no test here can run without the file.
    Recorder r;
    const QString path = fixture::location(dir, QString::fromLatin1(name));
    if (!db::Cria_Banco(path, {}, r)) qFatal("Cria_Banco: %s", qPrintable(r.messages.join(' ')));
    auto d = db::Database::open(path);
    // One transaction covers all n inserts, and they are committed together at the commit below.
    // For n=12, person 1 gets "PESSOA 001" and 'S', and person 2 gets "PESSOA 002" and 'N'.
    db::Transaction tx(*d);
    auto rs = d->openRecordset(QStringLiteral("CLIENTES"));
    for (int i = 1; i <= n; ++i) {
        rs->addNew();
        rs->setValue(QStringLiteral("numero"), i);
        // The name is padded to three digits with zeros (7 gives "PESSOA 007"), so ordering by
        // nome gives the same order as numero for up to 999 people.
        rs->setValue(QStringLiteral("nome"), QStringLiteral("PESSOA %1").arg(i, 3, 10, QChar('0')));
        // With i % 3 == 1, a 10-person registry has 1,4,7,10 marked, and a 12-person registry has
        // the same four.
        rs->setValue(QStringLiteral("sel"), i % 3 == 1 ? QStringLiteral("S") : QStringLiteral("N"));
        rs->update();
    }
    tx.commit();
    return path;
}

// Statements run as another tool that knows our collation runs them (no trigger of its own).
QString asAnotherTool(const QString& path, const QString& sql) {
    // Opens the file through the bare sqlite API, so none of db::Database's own steps run. It
    // returns an empty string when every statement ran, or else the engine's error text, and
    // callers compare the result with QString() to require success.
    sqlite3* h = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    const QByteArray key = db::kPassword.toUtf8();
    // The key is passed with its explicit byte length, taken from db::kPassword as UTF-8, so the
    // encrypted file can be read by this bare connection.
    sqlite3_key(h, key.constData(), int(key.size()));
    // Registers the program's collation under db::text::kCollation, so that statements on columns
    // declared with it can run here. The engine passes texts with lengths and no terminator, so
    // each one is wrapped in a string_view of exactly that length.
    sqlite3_create_collation(h, db::text::kCollation, SQLITE_UTF8, nullptr,
                             [](void*, int n1, const void* a, int n2, const void* b) {
                                 return db::text::compare(
                                     std::string_view(static_cast<const char*>(a), size_t(n1)),
                                     std::string_view(static_cast<const char*>(b), size_t(n2)));
                             });
    char* error = nullptr;
    // sqlite3_exec runs the semicolon-separated statements one after another and stops at the
    // first one that fails, filling error with that failure's text.
    sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &error);
    const QString out = error ? QString::fromUtf8(error) : QString();
    // sqlite3_free accepts a null pointer, so freeing here is correct whether or not an error was
    // set.
    sqlite3_free(error);
    sqlite3_close(h);
    return out;
}

// Another table with a column named sel, made by the engine (on a file or on a server).
void makeOutra(db::Database& d) {
    // OUTRA has its own one-letter column named sel. A statement that names both tables must read
    // OUTRA.sel from OUTRA itself, never from the marks table.
    db::TableDef t;
    t.name = QStringLiteral("OUTRA");
    t.fields << db::Field{QStringLiteral("numero"), db::Long, 4}
             << db::Field{QStringLiteral("sel"), db::Text, 1};
    d.createTable(t);
}

// Gives the numbers of the marked people in numero order, joined with commas, or an empty string
// when nobody is marked. Every statement goes through d, so the marks are read the way the program
// reads them.
QString marked(db::Database& d) {
    return fixture::rows(d, QStringLiteral("select numero from CLIENTES where sel='S' order by "
                                           "numero"))
        .join(QLatin1Char(','));
}

// What another tool sees: one marks row per person, none left over.
QString pairing(const QString& path) {
    // Reports "people|marks rows|people without a marks row". The third count is a LEFT JOIN from
    // each CLIENTES rowid to telmora_marcas.id, so a healthy file gives "n|n|0". On a server the
    // query goes through db::Database, and on a file it goes through a separate
    // standard::Connection.
    if (fixture::onServer()) {
        auto d = db::Database::open(path);
        return fixture::rows(
                   *d, QStringLiteral("SELECT (SELECT count(*) FROM CLIENTES), (SELECT count(*) "
                                      "FROM telmora_marcas), (SELECT count(*) FROM CLIENTES c "
                                      "LEFT JOIN telmora_marcas m ON m.id=c.rowid WHERE m.id IS "
                                      "NULL)"))
            .value(0);
    }
    standard::Connection c(path);
    const QStringList r = c.run(QStringLiteral(
        "SELECT (SELECT count(*) FROM CLIENTES), (SELECT count(*) FROM telmora_marcas), "
        "(SELECT count(*) FROM CLIENTES c LEFT JOIN telmora_marcas m ON m.id=c.rowid WHERE "
        "m.id IS NULL)"));
    // When the connection failed or returned nothing, its error text is returned instead of the
    // counts, so a comparison with "n|n|0" fails and shows that error.
    return c.ok() && !r.isEmpty() ? r.first() : c.error();
}

}  // namespace

// QTest runs each private slot as a test. A slot ending in _data supplies named rows, and the slot
// of the same name without that ending runs once for each row, reading the row's values with
// QFETCH.
class TstMarks : public QObject {
    Q_OBJECT
  private slots:
    // Each row pairs a statement with the exact text db::marks::rewrite must return for the
    // columns listed in rewriting(). The comparison is on text, so spacing such as the double
    // space before an added JOIN is part of what is expected.
    void rewriting_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* tag, const char* sql, const char* expected) {
            QTest::newRow(tag) << QString::fromUtf8(sql) << QString::fromUtf8(expected);
        };
        // sel in the select list is taken from the marks table, joined under the alias telmora_m1
        // on id = rowid. The bare rowid in the WHERE is qualified with the table name, because the
        // statement now names two tables.
        row("a row read by its id", R"(SELECT "numero","sel" FROM "CLIENTES" WHERE rowid=?1)",
            R"(SELECT "numero",telmora_m1.sel FROM "CLIENTES"  JOIN telmora_marcas AS telmora_m1 ON telmora_m1.id="CLIENTES".rowid WHERE "CLIENTES".rowid=?1)");
        // An update that sets only sel, with no condition, becomes an update of telmora_marcas
        // alone. The table name is matched whatever its case.
        row("mark everybody", "update clientes set sel='S'", "UPDATE telmora_marcas SET sel='S'");
        // The sel test stays on the marks table and is put in parentheses. The rest of the
        // condition chooses rows through an id IN subquery over CLIENTES, so that columns such as
        // numero are read from CLIENTES.
        row("unmark some",
            "update CLIENTES set sel='N' where sel='S' COLLATE TELMORA_PT and numero in (1,2)",
            "UPDATE telmora_marcas SET sel='N' WHERE (sel='S' COLLATE TELMORA_PT) AND id IN "
            "(SELECT CLIENTES.rowid FROM CLIENTES WHERE (numero in (1,2)))");
        // Inside jet_iif, sel now names the marks table's own column, because the whole update
        // runs on telmora_marcas.
        row("invert some",
            "update CLIENTES set sel=jet_iif(sel='S','N','S') where numero in (select numero "
            "from temp.x)",
            "UPDATE telmora_marcas SET sel=jet_iif(sel='S','N','S') WHERE id IN (SELECT "
            "CLIENTES.rowid FROM CLIENTES WHERE numero in (select numero from temp.x))");
        // An OR cannot be split between the two tables. The whole condition therefore moves into a
        // subquery that joins the marks table, and only there does sel become telmora_m1.sel.
        row("a condition with or", "update CLIENTES set sel='S' where sel='N' or numero=3",
            "UPDATE telmora_marcas SET sel='S' WHERE id IN (SELECT CLIENTES.rowid FROM CLIENTES  "
            "JOIN telmora_marcas AS telmora_m1 ON telmora_m1.id=CLIENTES.rowid WHERE "
            "telmora_m1.sel='N' or numero=3)");
        // When another field is set together with the mark, the update stays on CLIENTES. Only its
        // WHERE is rewritten to choose rowids through the join.
        row("the mark and another field", "update CLIENTES set nome='X', sel='S' where sel='N'",
            "update CLIENTES set nome='X', sel='S' WHERE CLIENTES.rowid IN (SELECT CLIENTES.rowid "
            "FROM CLIENTES  JOIN telmora_marcas AS telmora_m1 ON telmora_m1.id=CLIENTES.rowid "
            "WHERE telmora_m1.sel='N')");
        // When the mark is set from another column, the statement is returned unchanged.
        row("the mark from another field", "update CLIENTES set sel=nome where numero=1",
            "update CLIENTES set sel=nome where numero=1");
        // When sel is read into another column, it is replaced by a correlated scalar subquery on
        // the marks table that matches id to the current CLIENTES rowid.
        row("another field from the mark", "update CLIENTES set status=sel where numero=1",
            "update CLIENTES set status=(SELECT sel FROM telmora_marcas WHERE "
            "id=CLIENTES.rowid) where numero=1");
        // The positional parameters keep their numbers. ?2 moves into the subquery that chooses
        // the ids to update.
        row("a cursor writing the mark", R"(UPDATE "CLIENTES" SET "sel"=?1 WHERE rowid=?2)",
            R"(UPDATE telmora_marcas SET sel=?1 WHERE id IN (SELECT "CLIENTES".rowid FROM "CLIENTES" WHERE rowid=?2))");
        // A cursor that writes the mark together with other fields produces an update that passes
        // unchanged, like the case of "the mark and another field" that has no sel in its WHERE.
        row("a cursor writing the mark and more",
            R"(UPDATE "CLIENTES" SET "nome"=?1,"sel"=?2 WHERE rowid=?3)",
            R"(UPDATE "CLIENTES" SET "nome"=?1,"sel"=?2 WHERE rowid=?3)");
        // A delete whose condition tests the mark chooses its rowids through the join. The delete
        // itself stays on CLIENTES.
        row("deleting the marked", "delete from CLIENTES where sel='S'",
            "delete from CLIENTES WHERE rowid IN (SELECT CLIENTES.rowid FROM CLIENTES  JOIN "
            "telmora_marcas AS telmora_m1 ON telmora_m1.id=CLIENTES.rowid WHERE "
            "telmora_m1.sel='S')");
        // The star is expanded into the columns passed to rewrite, in the order given. The mark
        // column is aliased "sel", so the result still has a column with that name.
        row("every column", "SELECT * FROM CLIENTES WHERE numero=1",
            R"(SELECT CLIENTES."numero",CLIENTES."nome",telmora_m1.sel AS "sel",CLIENTES."status" FROM CLIENTES  JOIN telmora_marcas AS telmora_m1 ON telmora_m1.id=CLIENTES.rowid WHERE numero=1)");
        // A statement that never names sel gets no join and passes unchanged.
        row("a count", "SELECT count(*) FROM CLIENTES", "SELECT count(*) FROM CLIENTES");
        // Only CLIENTES.* is expanded. The marks join is appended after the joins already in the
        // statement, which leaves a trailing space.
        row("every column of a joined table",
            "SELECT CLIENTES.*, GRUPOS.nome FROM CLIENTES INNER JOIN CLIENTES_GRUPOS ON "
            "CLIENTES.numero = CLIENTES_GRUPOS.numero_cliente INNER JOIN GRUPOS ON "
            "GRUPOS.numero=CLIENTES_GRUPOS.numero_grupo",
            R"(SELECT CLIENTES."numero",CLIENTES."nome",telmora_m1.sel AS "sel",CLIENTES."status", GRUPOS.nome FROM CLIENTES INNER JOIN CLIENTES_GRUPOS ON CLIENTES.numero = CLIENTES_GRUPOS.numero_cliente INNER JOIN GRUPOS ON GRUPOS.numero=CLIENTES_GRUPOS.numero_grupo JOIN telmora_marcas AS telmora_m1 ON telmora_m1.id=CLIENTES.rowid )");
        // The join condition uses the alias c, because the table name CLIENTES is hidden behind
        // the alias in this statement.
        row("an alias", "SELECT c.sel FROM CLIENTES AS c WHERE c.rowid=1",
            "SELECT telmora_m1.sel FROM CLIENTES AS c  JOIN telmora_marcas AS telmora_m1 ON "
            "telmora_m1.id=c.rowid WHERE c.rowid=1");
        // A string literal 'sel' and an output alias named sel are not the mark, so nothing
        // changes.
        row("texts and names that only look like the mark",
            "SELECT 'sel' AS x, nome AS sel FROM CLIENTES",
            "SELECT 'sel' AS x, nome AS sel FROM CLIENTES");
        // A statement already written against telmora_marcas is left as it is, and is not
        // rewritten a second time.
        row("the marks table itself",
            "UPDATE telmora_marcas SET sel='S' WHERE id IN (SELECT CLIENTES.rowid FROM CLIENTES)",
            "UPDATE telmora_marcas SET sel='S' WHERE id IN (SELECT CLIENTES.rowid FROM "
            "CLIENTES)");
        // An insert passes unchanged, mark included.
        row("a new person", "INSERT INTO CLIENTES (numero, sel) VALUES (1,'S')",
            "INSERT INTO CLIENTES (numero, sel) VALUES (1,'S')");
        // The rewrite happens in the SELECT part of an insert. The trailing semicolon is kept
        // after the rewritten WHERE.
        row("numbers of the marked",
            "INSERT INTO temp.x (numero) SELECT numero FROM CLIENTES WHERE sel='S';",
            "INSERT INTO temp.x (numero) SELECT numero FROM CLIENTES  JOIN telmora_marcas AS "
            "telmora_m1 ON telmora_m1.id=CLIENTES.rowid WHERE telmora_m1.sel='S';");
        // A subquery over CLIENTES is rewritten in place, and the outer query on GRUPOS is left
        // alone.
        row("a subquery",
            "SELECT nome FROM GRUPOS WHERE numero IN (SELECT numero FROM CLIENTES WHERE "
            "CLIENTES.sel = 'S')",
            "SELECT nome FROM GRUPOS WHERE numero IN (SELECT numero FROM CLIENTES  JOIN "
            "telmora_marcas AS telmora_m1 ON telmora_m1.id=CLIENTES.rowid WHERE telmora_m1.sel "
            "= 'S')");
        // CLIENTES sits on the optional side of a LEFT JOIN, so the marks table is also joined
        // with LEFT JOIN. Rows of CLIENTES_GRUPOS with no matching person are therefore kept.
        row("people on the right of a left join",
            "SELECT CLIENTES_GRUPOS.numero_grupo, CLIENTES.sel FROM CLIENTES_GRUPOS LEFT JOIN "
            "CLIENTES ON CLIENTES.numero=CLIENTES_GRUPOS.numero_cliente",
            "SELECT CLIENTES_GRUPOS.numero_grupo, telmora_m1.sel FROM CLIENTES_GRUPOS LEFT JOIN "
            "CLIENTES ON CLIENTES.numero=CLIENTES_GRUPOS.numero_cliente LEFT JOIN "
            "telmora_marcas AS telmora_m1 ON telmora_m1.id=CLIENTES.rowid ");
        // The parentheses around the sel test are kept. Both rowid references are qualified with
        // the table name.
        row("a find on a row", "SELECT rowid FROM CLIENTES WHERE rowid=?1 AND (sel='S')",
            "SELECT CLIENTES.rowid FROM CLIENTES  JOIN telmora_marcas AS telmora_m1 ON "
            "telmora_m1.id=CLIENTES.rowid WHERE CLIENTES.rowid=?1 AND (telmora_m1.sel='S')");
    }
    // Runs a single rewriting row. The column list stands for CLIENTES's columns, and its order
    // sets the order in which a star is expanded.
    void rewriting() {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        const QStringList columns = {QStringLiteral("numero"), QStringLiteral("nome"),
                                     QStringLiteral("sel"), QStringLiteral("status")};
        QCOMPARE(db::marks::rewrite(sql, columns), expected);
    }

    // Statement shapes people and windows write, each run on a file whose column CLIENTES.sel
    // holds the opposite of every person's real mark, against a plain model: a shape read from
    // the stale column gives the wrong people at once. Reads compare the rows returned; writes
    // compare everybody's mark (and who is left) afterwards.
    void shapesAgainstTheModel_data() {
        // The expected value also says how each row is checked. A leading '=' means compare
        // everybody's mark after a write. A leading '-' means compare the numbers left after a
        // delete. A leading '*' means compare the number, the mark and the extra columns of each
        // row. With no prefix, the returned rows are compared directly.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        // Real marks: person n (1..30) is marked unless n % 3 == 1. OUTRA(numero, sel) has sel
        // 'S' for the even numbers. People 1..10 are in group 1.
        auto join = [](const std::function<bool(int)>& keep) {
            // Lists the numbers 1..30 that keep accepts, in order and joined with commas. For real
            // this gives 2,3,5,6,8,..., which is 20 numbers.
            QStringList out;
            for (int n = 1; n <= 30; ++n)
                if (keep(n)) out << QString::number(n);
            return out.join(QLatin1Char(','));
        };
        // The registry marks n % 3 == 1, and the test body turns every mark. The real marks are
        // therefore the opposite, while the CLIENTES column still holds the registry's values.
        const auto real = [](int n) { return n % 3 != 1; };
        const auto even = [](int n) { return n % 2 == 0; };
        // Most read rows expect exactly the real marks, so a shape that read the stale column
        // would return 1,4,7,... instead.
        const QString marked = join(real);
        auto read = [](const char* tag, const char* sql, const QString& expected) {
            QTest::newRow(tag) << QString::fromUtf8(sql) << expected;
        };
        read("bare", "select numero from CLIENTES where sel='S' order by numero", marked);
        read("alias, quoted column",
             "select c.numero from CLIENTES c where c.\"sel\"='S' order by 1", marked);
        read("quoted table and column",
             "select numero from CLIENTES where \"CLIENTES\".\"sel\"='S' order by numero", marked);
        read("from a quoted name", "select numero from \"CLIENTES\" where sel='S' order by numero",
             marked);
        read("from a quoted schema and name",
             "select numero from \"main\".\"CLIENTES\" where sel='S' order by numero", marked);
        read("from a text", "select numero from 'CLIENTES' where sel='S' order by numero", marked);
        read("schema, qualified",
             "select numero from main.CLIENTES where CLIENTES.sel='S' order "
             "by numero",
             marked);
        // Brackets around names are handled as another way of quoting.
        read("bracketed", "select [numero] from [CLIENTES] where [sel]='S' order by 1", marked);
        read("mixed case", "SeLeCt NUMERO FrOm clientes WHERE SEL='S' ORDER BY numero", marked);
        // OUTRA's own sel must be read from OUTRA, which gives the even numbers, not the CLIENTES
        // marks.
        read("inner table with its own sel",
             "select numero from CLIENTES where numero in (select numero from OUTRA where "
             "sel='S') order by numero",
             join(even));
        // The outer sel is the mark and the inner one is OUTRA's column, so the result is the
        // marked even numbers: 2,6,8,12,...
        read("both kinds of sel",
             "select numero from CLIENTES where sel='S' and numero in (select numero from OUTRA "
             "where sel='S') order by numero",
             join([&](int n) { return real(n) && even(n); }));
        // This is the reverse nesting. OUTRA's sel='N' keeps the odd numbers, and the inner
        // CLIENTES test keeps the marked ones.
        read("inner CLIENTES under an outer OUTRA",
             "select numero from OUTRA where sel='N' and numero in (select numero from CLIENTES "
             "where sel='S') order by numero",
             join([&](int n) { return real(n) && !even(n); }));
        // Here sel is an output alias given without AS. The result is simply numero 1,2,3, and the
        // mark is not read.
        read("alias without AS", "select numero sel from CLIENTES where numero<=3 order by 1",
             "1,2,3");
        // ORDER BY sel refers to that alias, so the rows come in descending numero order: 3,2,1.
        read("alias without AS, ordered by it",
             "select numero sel from CLIENTES where numero<=3 order by sel desc", "3,2,1");
        read("with",
             "WITH x AS (select numero from CLIENTES where sel='S') select numero from x "
             "order by numero",
             marked);
        read("with, used twice",
             "WITH x AS (select numero, sel from CLIENTES) select numero from x where sel='S' and "
             "numero in (select numero from x) order by numero",
             marked);
        // 30 people minus the 10 with n % 3 == 1 leaves 20 marked.
        read("count", "select count(*) from CLIENTES where sel='S'", QStringLiteral("20"));
        // fixture::rows joins the columns of each row with '|', so grouping the real marks gives
        // N|10 and S|20.
        read("grouped by the mark", "select sel, count(*) from CLIENTES group by sel order by sel",
             QStringLiteral("N|10,S|20"));
        read("not", "select numero from CLIENTES where not sel='S' order by numero",
             join([&](int n) { return !real(n); }));
        read("like", "select numero from CLIENTES where sel like 'S' order by numero", marked);
        read("in a list", "select numero from CLIENTES where sel in ('S') order by numero", marked);
        read("between",
             "select numero from CLIENTES where sel between 'S' and 'S' order by "
             "numero",
             marked);
        read("a function", "select numero from CLIENTES where ucase(sel)='S' order by numero",
             marked);
        read("iif", "select numero from CLIENTES where iif(sel='S',1,0)=1 order by numero", marked);
        // The marked people below 6 are 2,3,5. UNION adds person 1 and removes duplicates, which
        // gives 1,2,3,5.
        read("union",
             "select numero from CLIENTES where sel='S' and numero<6 union select numero "
             "from CLIENTES where numero=1 order by 1",
             QStringLiteral("1,2,3,5"));
        // The real marks of persons 1..4 are N,S,S,N, read through the correlated subquery on
        // alias c2.
        read("scalar subquery",
             "select (select sel from CLIENTES c2 where c2.numero=c.numero) from CLIENTES c where "
             "numero<=4 order by numero",
             QStringLiteral("N,S,S,N"));
        // Group 1 holds persons 1..10, and the marked ones among them are 2,3,5,6,8,9.
        read("exists",
             "select numero from CLIENTES where sel='S' and exists (select 1 from "
             "CLIENTES_GRUPOS where numero_cliente=CLIENTES.numero) order by numero",
             QStringLiteral("2,3,5,6,8,9"));
        read("joined to filter",
             "select distinctrow CLIENTES.numero from CLIENTES inner join "
             "CLIENTES_GRUPOS on CLIENTES.numero=CLIENTES_GRUPOS.numero_cliente where "
             "CLIENTES.sel='S' order by CLIENTES.numero",
             QStringLiteral("2,3,5,6,8,9"));
        // Among persons 1..6, the marked 2,3,5,6 sort first under sel desc, and then the unmarked
        // 1 and 4 follow, each part by numero.
        read("ordered by the mark",
             "select numero from CLIENTES where numero<=6 order by sel "
             "desc, numero",
             QStringLiteral("2,3,5,6,1,4"));
        read("a subquery in FROM exposing the mark",
             "select x.numero from (select numero, sel from CLIENTES) x where x.sel='S' order by 1",
             marked);
        read("every column of a subquery",
             "select numero from (select * from CLIENTES) where sel='S' order by numero", marked);
        // Each '*' row is number|mark|columns the statement adds. The trailing 3 is the count that
        // the GRUPOS subquery returns.
        read("every column beside a subquery",
             "select * from CLIENTES c, (select count(*) as n from GRUPOS) g where c.sel='S' "
             "and c.numero<=3 order by c.numero",
             QStringLiteral("*2|S|3,3|S|3"));
        // The unnamed subquery adds the column sete = 7 to every row. Persons 1 and 2 have real
        // marks N and S.
        read("every column beside an unnamed subquery",
             "select * from CLIENTES, (select 7 as sete) where numero<=2 order by numero",
             QStringLiteral("*1|N|7,2|S|7"));
        // dobro is numero*2, so person 1 gives 2 and person 2 gives 4.
        read("every column of the table, then more",
             "select CLIENTES.*, numero*2 as dobro from CLIENTES where numero<=2 order by numero",
             QStringLiteral("*1|N|2,2|S|4"));
        // Write rows are prefixed with '=' and compare the list of marked people after the
        // statement runs.
        auto write = [](const char* tag, const char* sql, const QString& expected) {
            QTest::newRow(tag) << QString::fromUtf8(sql) << QStringLiteral("=") + expected;
        };
        // After marking everybody, all 30 people are marked.
        write("mark everybody", "update CLIENTES set sel='S'", join([](int) { return true; }));
        // Persons 1 and 4 are the only unmarked ones of the chosen pair, so the marked list gains
        // them.
        write("an alias", "update CLIENTES as c set sel='S' where c.numero in (1,4)",
              join([&](int n) { return real(n) || n == 1 || n == 4; }));
        write("an alias without AS, qualified target",
              "update CLIENTES c set c.sel='N' where c.numero=3",
              join([&](int n) { return real(n) && n != 3; }));
        write("the table's name before the target",
              "update CLIENTES set CLIENTES.sel='S' where numero=7",
              join([&](int n) { return real(n) || n == 7; }));
        write("a quoted target", "update CLIENTES set \"sel\"='N' where numero=2",
              join([&](int n) { return real(n) && n != 2; }));
        // OUTRA marks the even numbers, so every even person loses their mark and the marked odd
        // people stay.
        write("chosen by another table's sel",
              "update CLIENTES set sel='N' where numero in (select numero from OUTRA where "
              "sel='S')",
              join([&](int n) { return real(n) && !even(n); }));
        write("with",
              "WITH x AS (select numero from OUTRA where sel='S') update CLIENTES set "
              "sel='N' where numero in (select numero from x)",
              join([&](int n) { return real(n) && !even(n); }));
        // Every person 1..30 has an OUTRA row, so each mark becomes exactly OUTRA's sel, which
        // means the even numbers.
        write("from another table's sel",
              "update CLIENTES set sel=(select sel from OUTRA where OUTRA.numero=CLIENTES.numero)",
              join(even));
        // Within 1..6 each mark is turned, and persons above 6 keep their real marks.
        write("turned", "update CLIENTES set sel=iif(sel='S','N','S') where numero<=6",
              join([&](int n) { return n <= 6 ? !real(n) : real(n); }));
        // Every unmarked person is chosen and given 'S', so all 30 end up marked.
        write("with another field", "update CLIENTES set nome='X', sel='S' where sel='N'",
              join([](int) { return true; }));
        // Delete rows are prefixed with '-' and compare the numbers of the people left.
        auto left = [](const char* tag, const char* sql, const QString& expected) {
            QTest::newRow(tag) << QString::fromUtf8(sql) << QStringLiteral("-") + expected;
        };
        // Deleting the marked people leaves the unmarked 1,4,7,...,28.
        left("delete the marked", "delete from CLIENTES where sel='S'",
             join([&](int n) { return !real(n); }));
        left("delete by another table's sel",
             "delete from CLIENTES where numero in (select numero from OUTRA where sel='S')",
             join([&](int n) { return !even(n); }));
        // Deleting the really unmarked people leaves exactly the marked list.
        left("delete with a quoted name", "delete from \"CLIENTES\" where \"CLIENTES\".sel='N'",
             marked);
    }
    void shapesAgainstTheModel() {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = registry(dir, 30);
        // Every statement below goes through d. Through d, the stale column and the real marks can
        // be told apart only if the statement was rewritten correctly.
        auto d = db::Database::open(path);
        // The marks table turned: CLIENTES.sel now holds the opposite of every mark.
        d->execute(QStringLiteral("update CLIENTES set sel=iif(sel='S','N','S')"));
        // OUTRA gets sel 'S' for the even numbers 1..30, and persons 1..10 join group 1, as the
        // comment in the data function states.
        makeOutra(*d);
        for (int n = 1; n <= 30; ++n) {
            d->execute(QStringLiteral("insert into OUTRA (numero, sel) values (%1, '%2')")
                           .arg(n)
                           .arg(n % 2 == 0 ? "S" : "N"));
            if (n <= 10)
                d->execute(QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente, "
                                          "numero_grupo) values (%1, 1)")
                               .arg(n));
        }
        // Checks that the starting state holds 20 marked people before the shape runs. The number
        // of names is the number of commas plus one.
        QCOMPARE(marked(*d).count(QLatin1Char(',')) + 1, 20);
        if (expected.startsWith(QLatin1Char('='))) {
            d->execute(sql);
            QCOMPARE(marked(*d), expected.mid(1));
        } else if (expected.startsWith(QLatin1Char('-'))) {
            d->execute(sql);
            QCOMPARE(fixture::rows(*d, QStringLiteral("select numero from CLIENTES order by "
                                                      "numero"))
                         .join(QLatin1Char(',')),
                     expected.mid(1));
        } else if (expected.startsWith(QLatin1Char('*'))) {
            // Every column: the number, the mark and the columns the statement adds.
            QStringList own;
            // Collects the table's own column names in lower case, so the cells kept below are
            // only the columns that the statement adds, such as n, sete or dobro.
            for (const db::Field& f : d->tableDef(QStringLiteral("CLIENTES")).fields)
                own << f.name.toLower();
            // Reads the statement through a Snapshot recordset, so the rows come from the
            // program's own cursor.
            auto rs = d->openRecordset(sql, db::RecordsetType::Snapshot);
            QStringList got;
            for (; !rs->eof(); rs->moveNext()) {
                QStringList cells{rs->value(QStringLiteral("numero")).toString(),
                                  rs->value(QStringLiteral("sel")).toString()};
                for (int i = 0; i < rs->fieldCount(); ++i)
                    if (!own.contains(rs->field(i).name.toLower()))
                        cells << rs->value(i).toString();
                got << cells.join(QLatin1Char('|'));
            }
            QCOMPARE(got.join(QLatin1Char(',')), expected.mid(1));
        } else {
            // For a plain read, rows are joined with commas and the columns within a row with '|'.
            QCOMPARE(fixture::rows(*d, sql).join(QLatin1Char(',')), expected);
        }
        // Closes the file before pairing opens it on another connection.
        d->close();
        // Only the third count is checked, so no person may be left without a marks row, whatever
        // number of people the shape deleted.
        QCOMPARE(pairing(path).section(QLatin1Char('|'), 2), QStringLiteral("0"));
    }

    // Every statement shape of the program, and every way of writing a person, against what a
    // person's mark is.
    void marksFollowEveryWrite() {
        QTemporaryDir dir;
        // The 12-person registry starts with 1,4,7,10 marked.
        const QString path = registry(dir, 12);
        auto d = db::Database::open(path);
        QCOMPARE(marked(*d), QStringLiteral("1,4,7,10"));
        // The marks table does not appear among the table names the program lists.
        QVERIFY(!d->tableNames().contains(QLatin1String(db::marks::kTable)));

        // execute returns the number of rows changed, which is also what recordsAffected reports.
        QCOMPARE(d->execute(QStringLiteral("update clientes set sel='S'")), 12);
        QCOMPARE(d->recordsAffected(), 12);
        auto all = d->openRecordset(QStringLiteral("CLIENTES"));
        for (; !all->eof(); all->moveNext())
            QCOMPARE(all->value(QStringLiteral("sel")).toString(), QStringLiteral("S"));
        // The mark is read back through an ordinary select, with the columns in the order the
        // statement names them.
        const QStringList everyColumn = fixture::rows(
            *d,
            QStringLiteral("select sel, numero from CLIENTES where numero < 3 order by numero"));
        QCOMPARE(everyColumn, (QStringList{"S|1", "S|2"}));
        {
            auto snap = d->openRecordset(QStringLiteral("select * from CLIENTES order by nome"),
                                         db::RecordsetType::Snapshot);
            // The expanded star gives the sel field the width of CLIENTES.sel, which is 1, and
            // exactly the table's own number of columns.
            QCOMPARE(snap->field(snap->fieldIndex(QStringLiteral("sel"))).size, 1);
            QCOMPARE(snap->fieldCount(), d->tableDef(QStringLiteral("CLIENTES")).fields.size());
            QCOMPARE(snap->value(QStringLiteral("sel")).toString(), QStringLiteral("S"));
        }

        // All 12 are marked, so turning persons 1..3 unmarks 3 rows.
        QCOMPARE(d->execute(QStringLiteral("update CLIENTES set sel=iif(sel='S','N','S') where "
                                           "numero in (1,2,3)")),
                 3);
        // Only 4, 5 and 6 are still marked within 1..6, so 3 rows change. The marked people are
        // now 7..12.
        QCOMPARE(d->execute(QStringLiteral("update CLIENTES set sel='N' where sel='S' and "
                                           "numero <= 6")),
                 3);
        // nz turns a NULL mark into '' for the comparison. Person 2 is unmarked and matches, while
        // 9 is already marked, so 1 row changes.
        QCOMPARE(d->execute(QStringLiteral("update CLIENTES set sel='S' where nz(sel,'')<>'S' "
                                           "and numero in (2,9)")),
                 1);
        // 2 was added back to the marked people 7..12.
        QCOMPARE(marked(*d), QStringLiteral("2,7,8,9,10,11,12"));

        // A cursor: the mark alone, then with other fields; a new person; a deleted one.
        auto rs = d->openRecordset(QStringLiteral("select * from CLIENTES where numero=7"));
        // The first update writes the mark alone and the second writes it together with the name.
        // These are the two cursor forms the rewriting rows expect.
        rs->edit();
        rs->setValue(QStringLiteral("sel"), QStringLiteral("N"));
        rs->update();
        rs->edit();
        rs->setValue(QStringLiteral("nome"), QStringLiteral("SETE"));
        rs->setValue(QStringLiteral("sel"), QStringLiteral("S"));
        rs->update();
        // The cursor shows the value just written.
        QCOMPARE(rs->value(QStringLiteral("sel")).toString(), QStringLiteral("S"));
        auto people = d->openRecordset(QStringLiteral("CLIENTES"));
        // A person added through the table cursor with a mark gets that mark.
        people->addNew();
        people->setValue(QStringLiteral("numero"), 13);
        people->setValue(QStringLiteral("sel"), QStringLiteral("S"));
        people->update();
        QCOMPARE(marked(*d), QStringLiteral("2,7,8,9,10,11,12,13"));
        // The marked people above 10 are 11, 12 and 13, so 3 rows are deleted.
        QCOMPARE(d->execute(QStringLiteral("delete from CLIENTES where sel='S' and numero > 10")),
                 3);
        // The remaining marked people are 2,7,8,9,10. That is 5 rows, which get status 'X' and
        // lose their marks in a single statement.
        QCOMPARE(d->execute(QStringLiteral("update CLIENTES set status='X', sel='N' where "
                                           "sel='S'")),
                 5);
        QCOMPARE(marked(*d), QString());
        QCOMPARE(fixture::rows(*d, QStringLiteral("select count(*) from CLIENTES where "
                                                  "status='X'")),
                 QStringList{"5"});

        // A mark too long is refused as the column refuses it, nothing written.
        try {
            // The mark column holds one character, so 'SS' is refused.
            d->execute(QStringLiteral("update clientes set sel='SS'"));
            QFAIL("a two-letter mark was accepted");
        } catch (const db::Error& e) {
            // The server names no column in its refusal of a text too long.
            QVERIFY2(e.description().contains(QLatin1String("'sel'")) ||
                         (fixture::onServer() &&
                          e.description().contains(QStringLiteral("pequeno demais"))),
                     qPrintable(e.description()));
        }
        // After the failed update nobody is marked, the same as before the refused statement.
        QCOMPARE(marked(*d), QString());
        // integrityCheck returns the single line "ok" for a sound file.
        QCOMPARE(d->integrityCheck(), QStringList{"ok"});
        d->close();
        // 12 people plus 1 added minus 3 deleted leaves 10 people, with 10 marks rows and none
        // missing.
        QCOMPARE(pairing(path), QStringLiteral("10|10|0"));
    }

    // A file written before the marks had a table of their own gets it at the first open, with
    // the marks the people had.
    void olderFileGetsItsMarksAtOpen() {
        // The steps below reach the file through asAnotherTool, so the test runs only on a file.
        FIXTURE_FILE_ONLY("written by another tool");
        QTemporaryDir dir;
        const QString path = registry(dir, 9);
        // Removes the marks table and both triggers, so the file looks as it did before the marks
        // had a table of their own. Then persons 2 and 3 are marked in the CLIENTES column.
        QCOMPARE(asAnotherTool(
                     path, QStringLiteral("DROP TRIGGER telmora_marcas_fora; DROP TRIGGER "
                                          "telmora_marcas_muda; DROP TABLE telmora_marcas; UPDATE "
                                          "CLIENTES SET sel=CASE WHEN numero IN (2,3) THEN 'S' "
                                          "ELSE 'N' END")),
                 QString());
        // Opening the file makes the marks table again from the CLIENTES column, which gives 2,3.
        auto d = db::Database::open(path);
        QCOMPARE(marked(*d), QStringLiteral("2,3"));
        d->close();
        QCOMPARE(pairing(path), QStringLiteral("9|9|0"));

        // Another program adds people (it gives them no marks row) and marks one through
        // CLIENTES: the added people get their marks at the next open.
        QCOMPARE(asAnotherTool(path, QStringLiteral("INSERT INTO CLIENTES (numero, sel) VALUES "
                                                    "(10, 'S'), (11, 'N'); UPDATE CLIENTES SET "
                                                    "sel='S' WHERE numero=4")),
                 QString());
        d = db::Database::open(path);
        QCOMPARE(marked(*d), QStringLiteral("2,3,4,10"));
        d->close();
        // 11 people and 11 marks rows, with nobody left without one.
        QCOMPARE(pairing(path), QStringLiteral("11|11|0"));

        // Another tool that dropped a trigger and then added and removed people: mended at the
        // next open.
        QCOMPARE(asAnotherTool(path, QStringLiteral("DROP TRIGGER telmora_marcas_fora; INSERT "
                                                    "INTO CLIENTES (numero, sel) VALUES (12, "
                                                    "'S'); DELETE FROM CLIENTES WHERE numero=2")),
                 QString());
        d = db::Database::open(path);
        QCOMPARE(marked(*d), QStringLiteral("3,4,10,12"));
        d->close();
        QCOMPARE(pairing(path), QStringLiteral("11|11|0"));
    }

    // On a file that still names the older collation, the marks table names it too (the file
    // stays readable by the tools that read it), until the file is brought up to date.
    void olderFormFileMarksCompareAsItsTexts() {
        FIXTURE_FILE_ONLY("the old collation of files");
        QTemporaryDir dir;
        const QString path = registry(dir, 9);
        // The marks table is dropped so that the next open creates it again. toOldForm turns the
        // file into the form with the older collation.
        QCOMPARE(asAnotherTool(path, QStringLiteral("DROP TABLE telmora_marcas")), QString());
        QVERIFY(standard::toOldForm(path));
        // Reads the CREATE statement of the marks table from sqlite_master, to see which collation
        // it declares.
        auto declared = [&] {
            standard::Connection c(path);
            return c
                .run(QStringLiteral("SELECT sql FROM sqlite_master WHERE "
                                    "name='telmora_marcas'"))
                .join(QString());
        };
        auto d = db::Database::open(path);
        // On a file that still has the old collation, the marks table made at open declares
        // COLLATE NOCASE.
        QVERIFY(d->hasOldCollation());
        QVERIFY2(declared().contains(QLatin1String("COLLATE NOCASE")), qPrintable(declared()));
        QCOMPARE(marked(*d), QStringLiteral("1,4,7"));
        // After upgradeCollation the marks table declares COLLATE TELMORA_PT. The marks
        // themselves, 1,4,7, are unchanged.
        d->upgradeCollation();
        QVERIFY2(declared().contains(QLatin1String("COLLATE TELMORA_PT")), qPrintable(declared()));
        QCOMPARE(marked(*d), QStringLiteral("1,4,7"));
        QCOMPARE(d->integrityCheck(), QStringList{"ok"});
    }

    // A compacted copy may number its people afresh (the engine's copy of a table keeps the row
    // ids only when it can copy the table whole): each person keeps their own mark either way.
    void compactionKeepsEachPersonsMark() {
        FIXTURE_FILE_ONLY("compaction of a file");
        QTemporaryDir dir;
        const QString path = registry(dir, 20);
        {
            auto d = db::Database::open(path);
            // Deleting 2, 5, 6 and 9 leaves gaps in the row ids and 16 people.
            d->execute(QStringLiteral("delete from CLIENTES where numero in (2,5,6,9)"));
            d->execute(QStringLiteral("update CLIENTES set sel='N'"));
            // Clearing every mark first leaves exactly 3, 7 and 20 marked.
            d->execute(QStringLiteral("update CLIENTES set sel='S' where numero in (3,7,20)"));
        }
        const QString copy = dir.filePath(QStringLiteral("compacto.dbk"));
        // db::Database::compact writes the compacted copy to a new path. The copy must keep each
        // person's mark even if the people get new row ids.
        db::Database::compact(path, copy);
        auto c = db::Database::open(copy);
        QCOMPARE(marked(*c), QStringLiteral("3,7,20"));
        QCOMPARE(c->integrityCheck(), QStringList{"ok"});
        c->close();
        // All 16 people are in the copy, each with a marks row.
        QCOMPARE(pairing(copy), QStringLiteral("16|16|0"));
    }

    // Many statements and cursor writes in a random order, each checked against a plain model
    // of everybody's mark (NULL included, with SQL's three-valued comparisons): the rows each
    // statement reports, and every person's mark afterwards.
    void randomWorkKeepsEveryMark() {
        QTemporaryDir dir;
        const QString path = registry(dir, 40);
        auto d = db::Database::open(path);
        // People 1..40 marked as registry() left them; 41..44 with no mark at all.
        QMap<int, std::optional<QString>> model;
        for (int i = 1; i <= 40; ++i)
            model[i] = i % 3 == 1 ? QStringLiteral("S") : QStringLiteral("N");
        // These people are inserted without sel, so their mark is NULL, which the model records as
        // nullopt.
        d->execute(QStringLiteral("insert into CLIENTES (numero) values (41),(42),(43),(44)"));
        for (int i = 41; i <= 44; ++i) model[i] = std::nullopt;
        // Group 1 holds the people whose number ends in 1 to 4.
        QSet<int> group;
        // Group 1 holds 1-4, 11-14, 21-24, 31-34 and 41-44.
        for (int i = 1; i <= 44; ++i)
            if (i % 10 >= 1 && i % 10 <= 4) {
                d->execute(QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente, "
                                          "numero_grupo) values (%1, 1)")
                               .arg(i));
                group << i;
            }

        // Pairs a WHERE text with a predicate over the model. The predicate gets the person's
        // number and mark and says whether the engine would choose that row.
        struct Condition {
            QString sql;
            std::function<bool(int, const std::optional<QString>&)> holds;
        };
        // A fixed seed repeats the same sequence on every run, so a failing step can be reproduced
        // from its number.
        QRandomGenerator random(20261213);
        // bounded(n) gives a value in 0..n-1.
        auto pick = [&](int n) { return int(random.bounded(n)); };
        // A NULL mark never equals a value, just as the comparison in SQL is never true for NULL.
        auto is = [](const std::optional<QString>& m, const char* v) {
            return m && *m == QLatin1String(v);
        };
        // Another table with a column named sel: 'S' for the even numbers.
        makeOutra(*d);
        // OUTRA covers 1..400. People added by the cursor get numbers from 45 up to at most 344,
        // so every person has an OUTRA row.
        for (int i = 1; i <= 400; ++i)
            d->execute(QStringLiteral("insert into OUTRA (numero, sel) values (%1, '%2')")
                           .arg(i)
                           .arg(i % 2 == 0 ? "S" : "N"));
        auto condition = [&]() -> Condition {
            // a is in 1..50 and b in a..a+19. For a=5 and b=12, case 0 gives "numero in
            // (5,12,12)", and the duplicate changes nothing.
            const int a = 1 + pick(50), b = a + pick(20);
            switch (pick(11)) {
                case 8:
                    return {QStringLiteral("\"CLIENTES\".\"sel\"='S'"),
                            [=](int, auto& m) { return is(m, "S"); }};
                // c."sel"<>'S' is not true for a NULL mark, so only 'N' people are chosen.
                case 9:
                    return {QStringLiteral("numero in (select c.numero from \"CLIENTES\" c where "
                                           "c.\"sel\"<>'S')"),
                            [=](int, auto& m) { return is(m, "N"); }};
                // OUTRA's sel is 'S' exactly for the even numbers, so this is an even number below
                // b.
                case 10:
                    return {QStringLiteral("numero in (select numero from OUTRA where sel='S') "
                                           "and numero < %1")
                                .arg(b),
                            [=](int n, auto&) { return n % 2 == 0 && n < b; }};
                case 0:
                    return {QStringLiteral("numero in (%1,%2,%3)").arg(a).arg(b).arg(a + 7),
                            [=](int n, auto&) { return n == a || n == b || n == a + 7; }};
                case 1:
                    return {QStringLiteral("numero between %1 and %2").arg(a).arg(b),
                            [=](int n, auto&) { return n >= a && n <= b; }};
                case 2:
                    return {QStringLiteral("sel='S'"), [=](int, auto& m) { return is(m, "S"); }};
                case 3:  // NULL <> 'S' is not true
                    return {QStringLiteral("sel<>'S'"), [=](int, auto& m) { return is(m, "N"); }};
                case 4:
                    // nz makes NULL into '', so a NULL mark counts as not 'S'.
                    return {QStringLiteral("nz(sel,'')<>'S' and numero < %1").arg(b),
                            [=](int n, auto& m) { return !is(m, "S") && n < b; }};
                case 5:
                    // NULL='N' is unknown. With OR, such a row is chosen only when numero=a, and
                    // the model gives the same result.
                    return {QStringLiteral("sel='N' or numero=%1").arg(a),
                            [=](int n, auto& m) { return is(m, "N") || n == a; }};
                case 6:
                    return {QStringLiteral("numero in (select numero_cliente from CLIENTES_GRUPOS "
                                           "where numero_grupo=1) and sel is null"),
                            [=](int n, auto& m) { return group.contains(n) && !m; }};
                default:
                    // pick(11) reaches this case only with 7. Since numero is never NULL here, not
                    // (numero > b) equals n <= b.
                    return {QStringLiteral("sel is not null and not (numero > %1)").arg(b),
                            [=](int n, auto& m) { return m.has_value() && n <= b; }};
            }
        };
        // Compares every person as "number|mark", with a NULL mark shown as "-" as fixture::rows
        // writes it. It also compares the count of marked people, so the program's reads are
        // checked by both paths.
        auto check = [&](const QString& step) {
            QStringList expected;
            for (auto it = model.begin(); it != model.end(); ++it)
                expected << QStringLiteral("%1|%2").arg(it.key()).arg(
                    it.value() ? *it.value() : QStringLiteral("-"));
            QCOMPARE(fixture::rows(*d, QStringLiteral("select numero, sel from CLIENTES order "
                                                      "by numero")),
                     expected);
            qsizetype marked = 0;
            for (const auto& m : model) marked += is(m, "S") ? 1 : 0;
            QCOMPARE(fixture::rows(*d, QStringLiteral("select count(*) from CLIENTES where "
                                                      "sel='S'")),
                     QStringList{QString::number(marked)});
            // Only the caller reports the step.
            Q_UNUSED(step);
        };
        // Numbers for people added through the cursor, starting after the 44 preset people.
        int next = 45;
        for (int step = 0; step < 300; ++step) {
            const Condition c = condition();
            auto matching = [&] {
                QList<int> out;
                for (auto it = model.begin(); it != model.end(); ++it)
                    if (c.holds(it.key(), it.value())) out << it.key();
                return out;
            };
            // The chosen people are computed from the model before the statement changes anything,
            // as the engine evaluates the WHERE on the rows as they were.
            const QList<int> hit = matching();
            QString sql;
            // pick(8) gives 0..7. Cases 0 and 1 are a plain update, 2 turns marks, 3 also sets
            // status, 4 uses a cursor, 5 uses an alias, 6 uses WITH, and 7 falls to the delete.
            switch (pick(8)) {
                case 5: {
                    const QString v = pick(2) ? QStringLiteral("S") : QStringLiteral("N");
                    sql = QStringLiteral("update CLIENTES as c set c.sel='%1' where %2")
                              .arg(v, c.sql);
                    QCOMPARE(d->execute(sql), qint64(hit.size()));
                    for (int n : hit) model[n] = v;
                    break;
                }
                case 6: {
                    const QString v = pick(2) ? QStringLiteral("S") : QStringLiteral("N");
                    sql = QStringLiteral(
                              "WITH m AS (select numero from CLIENTES where %2) update "
                              "CLIENTES set \"sel\"='%1' where numero in (select "
                              "numero from m)")
                              .arg(v, c.sql);
                    QCOMPARE(d->execute(sql), qint64(hit.size()));
                    for (int n : hit) model[n] = v;
                    break;
                }
                case 0:
                case 1: {
                    const QString v = pick(2) ? QStringLiteral("S") : QStringLiteral("N");
                    sql = QStringLiteral("update CLIENTES set sel='%1' where %2").arg(v, c.sql);
                    QCOMPARE(d->execute(sql), qint64(hit.size()));
                    for (int n : hit) model[n] = v;
                    break;
                }
                case 2:
                    sql = QStringLiteral("update CLIENTES set sel=iif(sel='S','N','S') where %1")
                              .arg(c.sql);
                    QCOMPARE(d->execute(sql), qint64(hit.size()));
                    // A NULL mark does not satisfy sel='S', so iif gives it 'S', and the model
                    // does the same.
                    for (int n : hit) model[n] = is(model[n], "S") ? "N" : "S";
                    break;
                case 3:
                    sql = QStringLiteral("update CLIENTES set status='X', sel='S' where %1")
                              .arg(c.sql);
                    QCOMPARE(d->execute(sql), qint64(hit.size()));
                    for (int n : hit) model[n] = QStringLiteral("S");
                    break;
                case 4: {
                    // A cursor over the people the condition chooses: the first one's mark
                    // turned, a new person added with a mark or none.
                    sql = QStringLiteral("select * from CLIENTES where %1 order by numero")
                              .arg(c.sql);
                    auto rs = d->openRecordset(sql);
                    // The cursor must see exactly the people the model chooses.
                    QCOMPARE(rs->recordCount(), qint64(hit.size()));
                    if (!hit.isEmpty()) {
                        // The new value is the opposite of the first chosen person's mark, and a
                        // NULL mark becomes 'S'.
                        const QString v = is(model[hit.first()], "S") ? "N" : "S";
                        rs->edit();
                        rs->setValue(QStringLiteral("sel"), v);
                        // Half the time the name is written too, so that both the mark-only cursor
                        // form and the mark-with-other-fields form are used.
                        if (pick(2)) rs->setValue(QStringLiteral("nome"), QStringLiteral("OUTRO"));
                        rs->update();
                        model[hit.first()] = v;
                    }
                    rs->addNew();
                    rs->setValue(QStringLiteral("numero"), next);
                    // In two cases out of three the new person gets a mark. Otherwise sel is never
                    // set and stays NULL.
                    if (pick(3)) {
                        const QString v = pick(2) ? QStringLiteral("S") : QStringLiteral("N");
                        rs->setValue(QStringLiteral("sel"), v);
                        model[next] = v;
                    } else {
                        model[next] = std::nullopt;
                    }
                    rs->update();
                    ++next;
                    break;
                }
                default:
                    // continue skips the check as well. Deletes are paused while fewer than 30
                    // people remain.
                    if (model.size() < 30) continue;  // keep enough people to work on
                    sql = QStringLiteral("delete from CLIENTES where %1").arg(c.sql);
                    QCOMPARE(d->execute(sql), qint64(hit.size()));
                    for (int n : hit) model.remove(n);
                    break;
            }
            check(sql);
            // A QCOMPARE inside check leaves only that lambda. The loop therefore tests for a
            // failure here and stops with the step and the statement.
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("after step %1: %2").arg(step).arg(sql)));
        }
        d->close();
        // However many people remain, each one must have exactly one marks row.
        QCOMPARE(pairing(path), QStringLiteral("%1|%1|0").arg(model.size()));
    }

    // People whose row ids have gaps, added by one statement, each get their own marks row;
    // people another program adds below the largest row id get theirs at the next open.
    void everybodyAddedGetsAMarksRow() {
        // The gap is filled through asAnotherTool, so the test runs only on a file.
        FIXTURE_FILE_ONLY("row ids given by another tool");
        QTemporaryDir dir;
        const QString path = registry(dir, 10);
        {
            auto d = db::Database::open(path);
            // With the registry's 1,4,7,10, the marked people are now 1,2,3,4,7,10.
            d->execute(QStringLiteral("update CLIENTES set sel='S' where numero in (2,3)"));
            // Persons 1..5 are copied with row ids 100..500 and numbers 1001..1005, each keeping
            // its mark. One statement adds rows with gaps between their ids, and each row must
            // still get its own marks row.
            QCOMPARE(d->execute(QStringLiteral(
                         "insert into CLIENTES (rowid, numero, nome, sel) select rowid*100, "
                         "numero+1000, nome, sel from CLIENTES where numero<=5")),
                     5);
            QCOMPARE(marked(*d), QStringLiteral("1,2,3,4,7,10,1001,1002,1003,1004"));
            // Without a given rowid each new row takes the next id. The mark given as NULL reads
            // back as "-".
            QCOMPARE(d->execute(QStringLiteral("insert into CLIENTES (numero, sel) values "
                                               "(2001,'S'),(2002,'N'),(2003,NULL)")),
                     3);
            QCOMPARE(fixture::rows(*d, QStringLiteral("select sel from CLIENTES where numero>2000 "
                                                      "order by numero")),
                     (QStringList{"S", "N", "-"}));
            // A person left with a gap below the largest id.
            QCOMPARE(d->execute(QStringLiteral("delete from CLIENTES where numero=6")), 1);
        }
        // 10 + 5 + 3 - 1 = 17 people, each with a marks row.
        QCOMPARE(pairing(path), QStringLiteral("17|17|0"));
        // Another program fills the gap: no marks row for that person until the next open.
        QCOMPARE(asAnotherTool(path, QStringLiteral("INSERT INTO CLIENTES (rowid, numero, sel) "
                                                    "VALUES (6, 6, 'S')")),
                 QString());
        // The bare connection gives the new person no marks row, so the counts show 18 people, 17
        // rows and 1 missing.
        QCOMPARE(pairing(path), QStringLiteral("18|17|1"));
        // Opening through the program adds the missing row with the 'S' that the CLIENTES column
        // holds.
        auto d = db::Database::open(path);
        QCOMPARE(fixture::rows(*d, QStringLiteral("select sel from CLIENTES where numero=6")),
                 QStringList{"S"});
        d->close();
        QCOMPARE(pairing(path), QStringLiteral("18|18|0"));
    }

    // A whole copy into a new file carries the marks.
    void copyCarriesTheMarks() {
        QTemporaryDir dir;
        const QString path = registry(dir, 10);
        auto from = db::Database::open(path);
        // With the registry's marks, the people marked before the copy are 1,2,3,4,7,10.
        from->execute(QStringLiteral("update CLIENTES set sel='S' where numero in (2,3)"));
        Recorder r;
        const QString target = dir.filePath(QStringLiteral("copia.dbk"));
        // The target is a fresh file made by Cria_Banco, into which copyDatabase writes.
        QVERIFY(db::Cria_Banco(target, {}, r));
        auto to = db::Database::open(target);
        // copyDatabase returns a row count for each table. Every destination count must equal its
        // source.
        for (const db::TableCount& t : db::copyDatabase(*from, *to))
            QCOMPARE(t.destination, t.source);
        QCOMPARE(marked(*to), QStringLiteral("1,2,3,4,7,10"));
        to->close();
        QCOMPARE(pairing(target), QStringLiteral("10|10|0"));
    }
};

// Runs every test slot with no GUI application object. Because the Q_OBJECT class is declared in
// this .cpp file, its moc output is included at the end of the file.
QTEST_GUILESS_MAIN(TstMarks)
#include "tst_marks.moc"
