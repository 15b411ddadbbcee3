// The filter's statements, saved filters and marks, on a real registry file.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "db/connection.h"
#include "db/dialect.h"
#include "db/engine.h"
#include "db/feedback.h"
#include "db/recordset.h"
#include "db/schema.h"
#include "middle/selection/selection.h"
#include "selection/filter.h"
#include "selection/marking.h"

using selection::FilterCriteria;
// Registering the type lets FilterCriteria serve as a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(selection::FilterCriteria)

namespace {

// Any message the database layer sends aborts the test, so creating and opening the registry must
// go through silently.
class Quiet : public db::Feedback {
  public:
    void message(const QString& text) override { qFatal("message %s", qPrintable(text)); }
};

// The fixed column list given to buildFilterStatement in the statement test. The selects test uses
// the table's real columns instead.
const QStringList kColumns = {QStringLiteral("numero"), QStringLiteral("nome"),
                              QStringLiteral("sel"), QStringLiteral("usuario")};

// Ten people: groups, occurrences (some logged late in the day), birth dates, marks.
std::unique_ptr<db::Database> registry(const QTemporaryDir& dir) {
    // The file lives inside dir and goes with it, so dir must outlive the returned database.
    const QString path = dir.filePath(QStringLiteral("r.dbk"));
    Quiet q;
    db::Cria_Banco(path, {}, q);
    auto d = db::Database::open(path);
    // Date literals are month/day/year: #3/10/1980# is 10 March. Person 5's mark is Null and
    // person 7 has no birth date, and later rows rely on both.
    d->execute(
        QStringLiteral("insert into CLIENTES (numero,nome,sexo,dtnascimento,sel) values "
                       "(1,'ANA','F',#3/10/1980#,'S'),(2,'BRUNO','M',#11/2/1975#,'N'),"
                       "(3,'CARLA','F',#2/20/1990#,'S'),(4,'DANIEL','M',#3/31/1985#,'N'),"
                       "(5,'EVA','F',#12/24/2000#,null),(6,'FABIO','M',#7/7/1970#,'S'),"
                       "(7,'GIL','M',null,'N'),(8,'HELENA','F',#1/15/1995#,'N'),"
                       "(9,'IVO','M',#3/1/1980#,'N'),(10,'JULIA','F',#9/9/1999#,'S')"));
    // Groups: 5 and 7 (person 1 in both), 3.
    d->execute(
        QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente,numero_grupo) values "
                       "(1,5),(1,7),(2,5),(3,7),(4,3),(6,5),(10,3),(10,7)"));
    // Occurrences of type 2 and 4; person 3's type-2 occurrence is on 30/06/2024 at 15:00.
    d->execute(
        QStringLiteral("insert into OCORRENCIAS (numero_cliente,numero_ocorrencia,tipo_ocorrencia,"
                       "data_ocorrencia) values "
                       "(1,1,2,#6/1/2024 09:00:00#),(1,2,2,#6/5/2024#),(2,1,4,#6/10/2024#),"
                       "(3,1,2,#6/30/2024 15:00:00#),(4,1,2,#6/30/2024#),(5,1,4,#1/1/2023#),"
                       "(6,1,2,#5/31/2024 23:00:00#)"));
    return d;
}

// Collects the numero column in the order the statement returns it.
QList<int> numbers(db::Database& d, const QString& sql) {
    QList<int> out;
    auto rs = d.openRecordset(sql, db::RecordsetType::Dynaset);
    for (; !rs->eof(); rs->moveNext()) out << rs->value(QStringLiteral("numero")).toInt();
    return out;
}

}  // namespace

class TstSelectionEngine : public QObject {
    Q_OBJECT
  private slots:
    void statement_data() {
        QTest::addColumn<FilterCriteria>("criteria");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("indicator");
        const QString cols = QStringLiteral("numero,nome,sel");
        const QString jg = QStringLiteral(
            "select DISTINCTROW numero,nome,sel from CLIENTES inner join CLIENTES_GRUPOS on "
            "CLIENTES.numero = CLIENTES_GRUPOS.numero_cliente");
        const QString jo = QStringLiteral(
            "select DISTINCTROW numero,nome,sel from CLIENTES inner join OCORRENCIAS on "
            "CLIENTES.numero = OCORRENCIAS.numero_cliente");
        FilterCriteria c;
        // No criteria at all gives the bare table, and the indicator stays off.
        QTest::newRow("nothing") << c << QStringLiteral("select * from CLIENTES") << false;
        c = {};
        c.order1 = QStringLiteral("cidade");
        QTest::newRow("order only")
            << c << QStringLiteral("select * from CLIENTES order by cidade") << false;
        // The expected text keeps the exact spacing " ,nome" that the builder writes between the
        // two keys.
        c.order2 = QStringLiteral("nome");
        QTest::newRow("two keys") << c
                                  << QStringLiteral("select * from CLIENTES order by cidade ,nome")
                                  << false;
        c = {};
        c.order2 = QStringLiteral("nome");
        // A second key with no first key becomes the only order by.
        QTest::newRow("second key alone")
            << c << QStringLiteral("select * from CLIENTES order by nome") << false;
        c = {};
        c.marks = 1;
        c.groups = {5, 7};
        // Groups join CLIENTES_GRUPOS with DISTINCTROW and are or-ed inside parentheses. The
        // marked restriction comes first, and the indicator is on.
        QTest::newRow("groups 5 and 7 marked")
            << c << jg + QStringLiteral(" where sel='S' and ( numero_grupo=5 or  numero_grupo=7)")
            << true;
        c = {};
        c.marks = 2;
        c.noGroup = true;
        // noGroup replaces the join with a not-in subquery, and the groups list does not appear in
        // the statement.
        c.groups = {5};  // cleared by the box on screen; never used with it
        QTest::newRow("no group unmarked")
            << c
            << QStringLiteral(
                   "select * from CLIENTES where sel<>'S' and  numero not in (select "
                   "numero_cliente from CLIENTES_GRUPOS)")
            << true;
        c = {};
        c.withOccurrence = false;
        c.occurrenceType = 2;
        // Without an occurrence the filter becomes a not-in subquery on the type. In these rows
        // occurrence conditions alone leave the indicator off.
        QTest::newRow("sem a type")
            << c
            << QStringLiteral(
                   "select * from CLIENTES where  numero not in (select numero_cliente from "
                   "OCORRENCIAS where tipo_ocorrencia=2)")
            << false;
        c = {};
        c.occurrenceType = 2;
        c.occurrence1 = QStringLiteral("01/06/2024");
        c.occurrence2 = QStringLiteral("30/06/2024");
        // Screen dates in day/month/year become #month/day/year# literals: 01/06/2024 becomes
        // #06/01/2024#.
        QTest::newRow("com a type in a range")
            << c
            << jo + QStringLiteral(
                        " where  tipo_ocorrencia = 2 and  data_ocorrencia >=#06/01/2024# and "
                        "data_ocorrencia <=#06/30/2024# ")
            << false;
        // c keeps the June occurrence range. Adding a group nests both joins in parentheses, with
        // the occurrence join innermost, and turns the indicator on.
        c.groups = {3};
        QTest::newRow("both joins")
            << c
            << QStringLiteral(
                   "select DISTINCTROW numero,nome,sel from ((CLIENTES inner join OCORRENCIAS on "
                   "CLIENTES.numero = OCORRENCIAS.numero_cliente)  inner join CLIENTES_GRUPOS on "
                   "CLIENTES.numero = CLIENTES_GRUPOS.numero_cliente) where ( numero_grupo=3) "
                   "and  tipo_ocorrencia = 2 and  data_ocorrencia >=#06/01/2024# and "
                   "data_ocorrencia <=#06/30/2024# ")
            << true;
        c = {};
        c.sex = 2;
        c.birth1 = QStringLiteral("01/11/1970");
        c.birth2 = QStringLiteral("28/02/1990");
        c.monthOnly = true;
        // monthOnly compares only the months of the two dates, 11 and 02. The second keeps its
        // leading zero, and the two conditions are joined by And.
        QTest::newRow("months that wrap")
            << c
            << QStringLiteral(
                   "select * from CLIENTES where sexo ='F' and  Month(dtNascimento) >= 11 And "
                   "Month(dtNascimento) <= 02")
            << true;
        // The same dates without monthOnly compare whole birth dates, and the two order keys
        // follow the where.
        c.monthOnly = false;
        c.order1 = QStringLiteral("nome");
        c.order2 = QStringLiteral("numero");
        QTest::newRow("sex and birth range, two keys")
            << c
            << QStringLiteral(
                   "select * from CLIENTES where sexo ='F' and  dtnascimento >=#11/01/1970# and "
                   "dtnascimento <=#02/28/1990#  order by nome ,numero")
            << true;
        c = {};
        // Order option 7 joins the groups table with no where clause, and the indicator stays off.
        c.orderOption = 7;
        QTest::newRow("Grupo option") << c << jg << false;
        c = {};
        c.withOccurrence = false;
        c.occurrenceType = 4;
        c.marks = 1;
        QTest::newRow("marked, sem a type")
            << c
            << QStringLiteral(
                   "select * from CLIENTES where sel='S' and  numero not in (select "
                   "numero_cliente from OCORRENCIAS where tipo_ocorrencia=4)")
            << true;
        (void)cols;
    }
    void statement() {
        QFETCH(FilterCriteria, criteria);
        QFETCH(QString, sql);
        QFETCH(bool, indicator);
        const auto st = selection::buildFilterStatement(criteria, kColumns);
        QCOMPARE(st.sql, sql);
        QCOMPARE(st.indicator, indicator);
    }

    // The statements select the people the window promises.
    void selects_data() {
        QTest::addColumn<FilterCriteria>("criteria");
        QTest::addColumn<QList<int>>("people");
        FilterCriteria c;
        c.marks = 1;
        c.groups = {5, 7};
        // Person 1 is in groups 5 and 7 yet appears once because of DISTINCTROW. Person 2 is in
        // group 5 but unmarked; 3, 6 and 10 are marked members.
        QTest::newRow("groups 5 or 7, marked, each once") << c << QList<int>{1, 3, 6, 10};
        c = {};
        c.marks = 2;
        c.noGroup = true;
        // A mark that is Null is not "<>'S'" to the engine.
        QTest::newRow("no group, unmarked") << c << QList<int>{7, 8, 9};
        c = {};
        c.withOccurrence = false;
        c.occurrenceType = 2;
        QTest::newRow("sem type 2: also nobody's occurrences")
            << c << QList<int>{2, 5, 7, 8, 9, 10};
        c = {};
        c.occurrenceType = 2;
        c.occurrence1 = QStringLiteral("01/06/2024");
        c.occurrence2 = QStringLiteral("30/06/2024");
        // The end literal #06/30/2024# means midnight, so person 3's occurrence at 15:00 that day
        // falls outside while person 4's at 00:00 is in. Person 6's at 23:00 on 31 May is before
        // the start.
        QTest::newRow("com type 2 in June: the end day at 00:00") << c << QList<int>{1, 4};
        c.groups = {5, 3};
        // Group 5 keeps person 1 and group 3 keeps person 4, both already in the June set.
        QTest::newRow("with groups: both joins") << c << QList<int>{1, 4};
        c = {};
        c.birth1 = QStringLiteral("01/11/1970");
        c.birth2 = QStringLiteral("28/02/1990");
        c.monthOnly = true;
        // Months >= 11 and <= 2 together match no month, so the wrapped range finds nobody.
        QTest::newRow("November to February: nobody") << c << QList<int>{};
        c.birth1 = QStringLiteral("01/03/1970");
        c.birth2 = QStringLiteral("31/03/1990");
        // Both dates give month 3 and years are ignored: ANA, DANIEL and IVO were born in March.
        QTest::newRow("March") << c << QList<int>{1, 4, 9};
        c = {};
        c.sex = 1;
        c.birth1 = QStringLiteral("01/01/1975");
        c.birth2 = QStringLiteral("31/03/1985");
        c.order1 = QStringLiteral("dtnascimento");
        c.order2 = QStringLiteral("nome");
        // The men born in the range are BRUNO (1975), IVO (1980) and DANIEL (31/03/1985, the end
        // day itself), in birth order. FABIO is too early and GIL has no date.
        QTest::newRow("men born 1975 to 31/03/1985 by birth") << c << QList<int>{2, 9, 4};
        c = {};
        c.orderOption = 7;
        c.order1 = QStringLiteral("nome");
        // Only group members come back, each once, and their name order matches their numbers.
        QTest::newRow("Grupo: members only, once") << c << QList<int>{1, 2, 3, 4, 6, 10};
    }
    void selects() {
        QFETCH(FilterCriteria, criteria);
        QFETCH(QList<int>, people);
        QTemporaryDir dir;
        auto d = registry(dir);
        QStringList columns;
        for (const db::Field& f : d->tableDef(QStringLiteral("CLIENTES")).fields) columns << f.name;
        const QString sql = selection::buildFilterStatement(criteria, columns).sql;
        QList<int> got = numbers(*d, sql);
        // Without an order key the engine's row order is not fixed, so the numbers are sorted
        // before comparing.
        if (criteria.order1.isEmpty()) std::sort(got.begin(), got.end());
        QCOMPARE(got, people);
    }

    void dates_data() {
        QTest::addColumn<QString>("b1");
        QTest::addColumn<QString>("b2");
        QTest::addColumn<QString>("o1");
        QTest::addColumn<QString>("o2");
        QTest::addColumn<QString>("message");
        const QString e = selection::kEmptyDate;
        QTest::newRow("all empty") << e << e << e << e << QString();
        // Filling only one end of a range is an error.
        QTest::newRow("one birth date") << QStringLiteral("01/01/2000") << e << e << e
                                        << QStringLiteral("Data de nascimento incorreta.");
        // 31/02 is no date, so the birth range fails even though both ends are filled.
        QTest::newRow("bad birth date")
            << QStringLiteral("31/02/2000") << QStringLiteral("01/01/2001") << e << e
            << QStringLiteral("Data de nascimento incorreta.");
        QTest::newRow("one occurrence date") << e << e << e << QStringLiteral("01/01/2000")
                                             << QStringLiteral("Data de ocorrência incorreta.");
        QTest::newRow("both ranges")
            << QStringLiteral("01/01/2000") << QStringLiteral("02/01/2000")
            << QStringLiteral("01/01/2000") << QStringLiteral("02/01/2000") << QString();
    }
    void dates() {
        QFETCH(QString, b1);
        QFETCH(QString, b2);
        QFETCH(QString, o1);
        QFETCH(QString, o2);
        QFETCH(QString, message);
        FilterCriteria c;
        // Comma operators: four assignments in one statement.
        c.birth1 = b1, c.birth2 = b2, c.occurrence1 = o1, c.occurrence2 = o2;
        QCOMPARE(selection::checkDates(c), message);
    }

    void savedFilterText() {
        FilterCriteria c;
        c.marks = 1;
        c.sex = 2;
        c.birth1 = QStringLiteral("01/03/1980");
        c.monthOnly = true;
        c.occurrenceType = 12;
        c.occurrence2 = QStringLiteral("30/06/2024");
        c.orderOption = 7;
        c.groups = {5, 7, 123};
        const QString text = selection::encodeSavedFilter(c);
        // The order option takes two digits (07), the group count three (003) and each group four
        // (0005, 0007, 0123).
        QCOMPARE(text, QStringLiteral("1201/03/1980  /  /    10012  /  /    30/06/202407003"
                                      "000500070123"));
        FilterCriteria back;
        // withOccurrence and order1 are not encoded, so decoding must leave the caller's values in
        // place.
        back.withOccurrence = false;  // not kept: stays as it was
        back.order1 = QStringLiteral("nome");
        QVERIFY(selection::decodeSavedFilter(text, back));
        QCOMPARE(back.marks, 1);
        QCOMPARE(back.sex, 2);
        QCOMPARE(back.birth1, c.birth1);
        QCOMPARE(back.birth2, selection::kEmptyDate);
        QVERIFY(back.monthOnly);
        QCOMPARE(back.occurrenceType, 12);
        QCOMPARE(back.occurrence2, c.occurrence2);
        QCOMPARE(back.orderOption, 7);
        QCOMPARE(back.groups, (QList<int>{5, 7, 123}));
        QVERIFY(!back.withOccurrence);
        QCOMPARE(back.order1, QStringLiteral("nome"));
        // Shorter than 40 characters: nothing changes.
        FilterCriteria untouched;
        // Text of 39 characters is refused, and the target keeps its defaults.
        QVERIFY(!selection::decodeSavedFilter(text.left(39), untouched));
        QCOMPARE(untouched.marks, 0);
    }

    void savedFilterKeepsElevenGroups() {
        FilterCriteria c;
        for (int g = 1; g <= 14; ++g) c.groups << g;
        const QString text = selection::encodeSavedFilter(c);
        // The count field records all 14 groups, but only 11 are written: 52 + 11 × 4 = 96
        // characters.
        QCOMPARE(text.mid(49, 3), QStringLiteral("014"));
        QCOMPARE(text.size(), 52 + 11 * 4);
        FilterCriteria back;
        QVERIFY(selection::decodeSavedFilter(text, back));
        // Decoding reads back the 11 groups that were written.
        QCOMPARE(back.groups, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    }

    void savedFiltersStored() {
        QTemporaryDir dir;
        auto d = registry(dir);
        d->execute(QStringLiteral(
            "insert into CONSTANTES (tipo_const,numero_const,nome_const) values (2,7,'outra')"));
        QVERIFY(selection::saveFilter(*d, QStringLiteral("D'ÁVILA"), QStringLiteral("x")));
        QVERIFY(selection::saveFilter(*d, QStringLiteral("Março"), QStringLiteral("y")));
        // Saving an existing name returns false, yet the next check shows its text replaced by
        // "z".
        QVERIFY(!selection::saveFilter(*d, QStringLiteral("D'ÁVILA"), QStringLiteral("z")));
        // The apostrophe and the accents survive the round trip through the database.
        QCOMPARE(selection::savedFilterNames(*d),
                 (QStringList{QStringLiteral("D'ÁVILA"), QStringLiteral("Março")}));
        QCOMPARE(*selection::savedFilterText(*d, QStringLiteral("D'ÁVILA")), QStringLiteral("z"));
        QVERIFY(!selection::savedFilterText(*d, QStringLiteral("nada")));
        auto rs = d->openRecordset(
            QStringLiteral("select numero_const,situacao_const from CONSTANTES where "
                           "tipo_const=1 order by numero_const"),
            db::RecordsetType::Snapshot);
        QCOMPARE(rs->value(0).toInt(), 8);  // after the highest of the whole table
        QCOMPARE(rs->value(1).toString(), QStringLiteral("A"));
        rs->moveNext();
        QCOMPARE(rs->value(0).toInt(), 9);
        // A name longer than its column is an engine error and writes nothing.
        QVERIFY_THROWS_EXCEPTION(db::Error, selection::saveFilter(*d, QString(21, QLatin1Char('n')),
                                                                  QStringLiteral("x")));
        QCOMPARE(selection::savedFilterNames(*d).size(), 2);
    }

    void marks() {
        QTemporaryDir dir;
        auto d = registry(dir);
        auto count = [&](const QString& where) {
            auto rs =
                d->openRecordset(QStringLiteral("select count(*) from CLIENTES where ") + where,
                                 db::RecordsetType::Snapshot);
            return rs->value(0).toInt();
        };
        // Over a selection of five (1..5): invert, then mark, then unmark.
        auto sel = d->openRecordset(QStringLiteral("select * from CLIENTES where numero<=5"));
        // Marks S, N, S, N and Null on people 1 to 5 all flip, so 5 rows change and 2, 4 and 5
        // become marked beside 6 and 10.
        QCOMPARE(selection::toggleSelection(*d, *sel, selection::Toggle::Invert), 5);
        QCOMPARE(numbers(*d, QStringLiteral("select * from CLIENTES where sel='S'")),
                 (QList<int>{2, 4, 5, 6, 10}));
        // Only 1 and 3 were unmarked, so 2 rows change and 7 are now marked.
        QCOMPARE(selection::toggleSelection(*d, *sel, selection::Toggle::Mark), 2);
        QCOMPARE(count(QStringLiteral("sel='S'")), 7);
        // Number 99 matches nobody, and 1, 3 and 6 are marked, so 3 rows change.
        QCOMPARE(selection::toggleNumbers(*d, {1, 3, 6, 99}, selection::Toggle::Unmark), 3);
        QCOMPARE(numbers(*d, QStringLiteral("select * from CLIENTES where sel='S'")),
                 (QList<int>{2, 4, 5, 10}));
        // Every transaction these calls opened has been closed.
        QCOMPARE(d->transactionDepth(), 0);
        // The whole database, whatever the selection.
        QCOMPARE(selection::markWholeDatabase(*d, true), 10);
        QCOMPARE(count(QStringLiteral("sel='S'")), 10);
        QCOMPARE(selection::markWholeDatabase(*d, false), 10);
        QCOMPARE(count(QStringLiteral("sel='N'")), 10);
    }

    // The current selection over the open database: the whole registry when a database opens,
    // replaced by a statement, dropped when the database closes, never read after it.
    void currentSelection() {
        QTemporaryDir dir;
        // Builds the file and closes it at once, so the Connection below opens it fresh.
        registry(dir).reset();
        const QString path = dir.filePath(QStringLiteral("r.dbk"));
        Quiet q;
        db::Connection c(q);
        selection::Selection current(c);
        QSignalSpy changed(&current, &selection::Selection::changed);
        // Without this hook, opening the database would leave the selection empty.
        c.onLoaded = [&] { current.databaseOpened(); };
        QVERIFY(current.recordset() == nullptr);
        QVERIFY(!current.moveFirst());
        QCOMPARE(current.position(), -1);
        QVERIFY(c.Abre_Banco(path));
        QCOMPARE(changed.size(), 1);
        // Each new selection marks the name list stale, so the name picker rebuilds.
        QVERIFY(current.nameListStale());
        QCOMPARE(current.count(), 10);
        QVERIFY(current.recordset()->updatable());
        QVERIFY(current.moveLast());
        QCOMPARE(current.position(), 9);
        QVERIFY(current.findFirst(QStringLiteral("nome='DANIEL'")));
        QCOMPARE(current.recordset()->value(QStringLiteral("numero")).toInt(), 4);
        // Clearing the flag by hand shows that the next open sets it again.
        current.setNameListStale(false);
        current.open(QStringLiteral("select * from CLIENTES where sexo='F' order by nome"));
        QCOMPARE(changed.size(), 2);
        QVERIFY(current.nameListStale());
        QCOMPARE(current.count(), 5);
        QCOMPARE(current.statement(),
                 QStringLiteral("select * from CLIENTES where sexo='F' order by nome"));
        // A statement the engine refuses leaves the selection as it was.
        QVERIFY_THROWS_EXCEPTION(db::Error, current.open(QStringLiteral("select * from NADA")));
        QCOMPARE(current.count(), 5);
        QCOMPARE(changed.size(), 2);
        c.Fecha_Banco();
        QVERIFY(current.recordset() == nullptr);
        QCOMPARE(current.count(), 0);
        QVERIFY(!current.hasCurrentRow());
        // Another open: the registry again, whole.
        QVERIFY(c.Abre_Banco(path));
        QCOMPARE(current.count(), 10);
        QVERIFY(current.moveFirst());
        QVERIFY(current.hasCurrentRow());
    }

    void model() {
        QTemporaryDir dir;
        auto d = registry(dir);
        auto sel = d->openRecordset(
            QStringLiteral("select * from CLIENTES where numero>=8 order by nome desc"));
        // The selection is left on row 2, and the check below shows the models never move it.
        sel->moveLast();
        selection::SelectionModel marks(sel.get(), selection::SelectionModel::Lines::Marks);
        selection::SelectionModel names(sel.get(), selection::SelectionModel::Lines::Names);
        QCOMPARE(marks.rowCount(), 3);
        // JULIA's mark is 'S', so her line starts with "*".
        QCOMPARE(marks.line(0), QStringLiteral("*JULIA"));
        QCOMPARE(marks.line(1), QStringLiteral(" IVO"));
        QCOMPARE(names.line(2), QStringLiteral("HELENA"));
        QCOMPARE(names.data(names.index(2), selection::SelectionModel::NumberRole).toInt(), 8);
        QCOMPARE(sel->absolutePosition(), 2);  // the selection did not move
        // The update goes straight to the database, and the model still shows the cached " IVO"
        // until refresh clears the cache.
        selection::toggleNumbers(*d, {9}, selection::Toggle::Invert);
        marks.refresh();
        QCOMPARE(marks.line(1), QStringLiteral("*IVO"));
    }
};

// The engine tests need no widgets, so a GUI-less QCoreApplication runs them.
QTEST_GUILESS_MAIN(TstSelectionEngine)
#include "tst_selection_engine.moc"
