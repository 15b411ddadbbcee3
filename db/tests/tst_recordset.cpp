// Record sets: moving, finding, bookmarks, clones, changes through a dynaset, snapshots.
#include <QTest>

#include "db/semijoin.h"
#include "db/tests/fixture.h"

using db::Recordset;
using db::RecordsetType;

// Tests db::Recordset against a fresh fixture database that each test builds with fixture::make in
// its own QTemporaryDir, so no test sees another's changes. The tests cover opening from a table
// name or SQL as a dynaset or snapshot, moving past either end, find criteria, bookmarks and
// absolute positions, clones, and edit, addNew and remove with their value checks. Data-driven
// tests pair a _data slot, which declares columns and adds rows, with a slot of the same name that
// reads them through QFETCH. The semi-join and not-in tests also ask db::dialect for its rewritten
// key query before opening the set. The walk helper reduces any set to the texts of one field in
// visit order, which is what most expectations compare.
class TstRecordset : public QObject {
    Q_OBJECT

    static QStringList walk(Recordset& rs, const char* field = "numero") {
        QStringList out;
        // An empty set is both bof and eof, and moveFirst throws there (see emptySetIsAtBothEnds),
        // so the loop must be skipped rather than started.
        if (rs.bof() && rs.eof()) return out;
        // The loop leaves the cursor at eof, so a caller that reads a value afterwards has to move
        // first.
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            out << rs.value(QString::fromLatin1(field)).toString();
        return out;
    }

  private slots:
    // Each row gives a source for openRecordset, the expected numero values in visit order, and
    // whether a dynaset over that source reports itself updatable.
    void sourcesAndOrder_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<bool>("updatable");
        QTest::newRow("table in stored order")
            << "PESSOAS" << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"} << true;
        // The table name must match regardless of case and give the same rows as the upper-case
        // name.
        QTest::newRow("table name in other case")
            << "pessoas" << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"} << true;
        QTest::newRow("ordered by name")
            << "select * from PESSOAS order by nome"
            << QStringList{"2", "3", "7", "8", "4", "6", "5", "1"} << true;
        QTest::newRow("filtered and ordered")
            << "select * from PESSOAS where usuario > 3 order by nome"
            << QStringList{"7", "8", "4", "6", "5"} << true;
        // DISTINCTROW folds the repeats a person with several links would produce; compare the
        // next row, where numero 1 appears twice without it.
        QTest::newRow("join with distinctrow") << "select DISTINCTROW numero,nome from PESSOAS "
                                                  "inner join VINCULOS on PESSOAS.numero = "
                                                  "VINCULOS.numero_pessoa order by nome"
                                               << QStringList{"2", "8", "4", "5", "1"} << true;
        QTest::newRow("join keeps repeats without distinctrow")
            << "select PESSOAS.* from PESSOAS inner join VINCULOS on PESSOAS.numero = "
               "VINCULOS.numero_pessoa "
               "where numero < 3 order by numero"
            << QStringList{"1", "1", "2"} << true;
        // The doubled blank after "and" is part of the case: the source must still parse and keep
        // the rows with no link.
        QTest::newRow("not in a subquery, two blanks")
            << "select * from PESSOAS where usuario<>'1' and  numero not in (select numero_pessoa "
               "from VINCULOS)"
            << QStringList{"3", "6", "7"} << true;
        // The leading zero in 03 and the blank before the comma in the order list must both be
        // accepted; with the same name, numero breaks the tie.
        QTest::newRow("month filter ordered by two keys")
            << "select * from PESSOAS where  Month(dtNascimento) >= 03 And Month(dtNascimento) <= "
               "03 order by "
               "nome ,numero"
            << QStringList{"3", "5", "1"} << true;
        QTest::newRow("alias")
            << "select P.numero from PESSOAS P where P.numero < 3 order by P.nome"
            << QStringList{"2", "1"} << true;
        // An aggregate gives one computed row that no table row stands behind, so the dynaset is
        // not updatable.
        QTest::newRow("aggregate is read-only")
            << "select max(numero) as numero from PESSOAS" << QStringList{"8"} << false;
        // No rows: recordCount is 0, and walk returns early because the set is at both bof and
        // eof.
        QTest::newRow("empty") << "select * from PESSOAS where numero > 100" << QStringList{}
                               << true;
    }
    // Each source is opened both ways. The updatable flag applies only to the dynaset, and a
    // snapshot must refuse updates whatever its source.
    void sourcesAndOrder() {
        QFETCH(QString, source);
        QFETCH(QStringList, numbers);
        QFETCH(bool, updatable);
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        auto rs = d->openRecordset(source, RecordsetType::Dynaset);
        QCOMPARE(rs->updatable(), updatable);
        // The count is checked before any move, so recordCount must be exact straight after
        // opening and not only after a moveLast.
        QCOMPARE(rs->recordCount(), numbers.size());
        QCOMPARE(walk(*rs), numbers);
        auto snap = d->openRecordset(source, RecordsetType::Snapshot);
        QVERIFY(!snap->updatable());
        QCOMPARE(walk(*snap), numbers);
    }

    // Joins that only filter run as semi-joins, with the rows a join and DISTINCTROW give.
    void semiJoin_data() {
        // The semi column says whether semiJoinKeyset must produce a rewritten query for the row;
        // the numbers are the rows that the join with DISTINCTROW would give.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<bool>("semi");
        // A shared prefix: each row appends its own conditions, so those conditions decide whether
        // the rewrite applies.
        const QString jv = QStringLiteral(
            "select DISTINCTROW numero,nome from PESSOAS inner join VINCULOS on PESSOAS.numero = "
            "VINCULOS.numero_pessoa");
        QTest::newRow("groups or, a condition of the person, by name")
            << jv + " where ( grupo=1 or  grupo=2) and usuario<>2 order by nome"
            << QStringList{"8", "4", "1"} << true;
        QTest::newRow("qualified column, stored order")
            << jv + " where VINCULOS.grupo = 3" << QStringList{"4", "5"} << true;
        QTest::newRow("no condition") << jv << QStringList{"1", "2", "4", "5", "8"} << true;
        // The condition names columns from both tables, so it cannot be moved into a filter on one
        // side, and the query has to stay a join.
        QTest::newRow("a condition over both tables stays a join")
            << jv + " where grupo=usuario" << QStringList{"1"} << false;
        QTest::newRow("not in beside the join")
            << jv + " where  numero not in (select numero_pessoa from OCORR) and grupo=1"
            << QStringList{"2"} << true;
        // The end date carries no time, so it means midnight at the start of that day. Person 5's
        // row at 15:00 on the last day falls outside, while person 4's row at midnight stays;
        // person 8's row fails tipo = 2. Person 4 has two matching rows but appears once.
        QTest::newRow("two joins, the end day at midnight")
            << "select DISTINCTROW numero,nome from ((PESSOAS inner join OCORR on PESSOAS.numero "
               "= OCORR.numero_pessoa)  inner join VINCULOS on PESSOAS.numero = "
               "VINCULOS.numero_pessoa) where ( grupo=2 or  grupo=3) and  tipo = 2 and  quando "
               ">=#06/01/2024# and quando <=#06/30/2024# "
            << QStringList{"1", "4"} << true;
        // The table aliases P and V keep the query from being rewritten, though the rows it gives
        // are unchanged.
        QTest::newRow("an alias stays a join")
            << "select DISTINCTROW P.numero from PESSOAS P inner join VINCULOS V on P.numero = "
               "V.numero_pessoa where V.grupo=1"
            << QStringList{"1", "2", "8"} << false;
    }
    // "Nobody of that table" beside other conditions is settled on the index first.
    void notInSteered_data() {
        // The steered column says whether notInKeyset finds a rewrite; serverRefuses marks a row
        // whose open must throw when the fixture runs on the server.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<bool>("steered");
        // A text compared with numbers: SQLite compares them as texts, the server refuses.
        QTest::addColumn<bool>("serverRefuses");
        QTest::newRow("in no group, another condition, ordered")
            << "select * from PESSOAS where usuario<>'1' and  numero not in (select "
               "numero_pessoa from VINCULOS) order by nome"
            << QStringList{"3", "7", "6"} << true << false;
        QTest::newRow("alone: left as it is")
            << "select * from PESSOAS where numero not in (select numero_pessoa from VINCULOS)"
            << QStringList{"3", "6", "7"} << false << false;
        QTest::newRow("a subquery with a condition: left as it is")
            << "select * from PESSOAS where usuario<>'1' and numero not in (select numero_pessoa "
               "from VINCULOS where grupo=1)"
            << QStringList{"3", "4", "5", "6", "7"} << false << false;
        QTest::newRow("a column without an index: left as it is")
            << "select * from PESSOAS where usuario<>'1' and email not in (select numero_pessoa "
               "from VINCULOS)"
            << QStringList{"2", "3", "4", "5", "7", "8"} << false << true;
    }
    // Creates an index on PESSOAS.numero before the query. The callback given to notInKeyset
    // answers numero and nome for whatever table it is asked about, so email in the last row lies
    // outside that set.
    void notInSteered() {
        QFETCH(QString, source);
        QFETCH(QStringList, numbers);
        QFETCH(bool, steered);
        QFETCH(bool, serverRefuses);
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        d->ensureInternalIndex(QStringLiteral("PESSOAS"),
                               {QStringLiteral("telmora_numero"), {QStringLiteral("numero")}});
        const auto keyset = db::dialect::notInKeyset(source, [](const QString&) {
            return QSet<QString>{QStringLiteral("numero"), QStringLiteral("nome")};
        });
        QCOMPARE(keyset.has_value(), steered);
        // On the server, the text-against-number comparison must fail when the set opens, and the
        // return skips the walk, which has nothing to read.
        if (fixture::onServer() && serverRefuses) {
            QVERIFY_THROWS_EXCEPTION(db::Error, d->openRecordset(source, RecordsetType::Dynaset));
            return;
        }
        auto rs = d->openRecordset(source, RecordsetType::Dynaset);
        QCOMPARE(walk(*rs), numbers);
    }

    // OCORR is created and filled first because two rows name it and the callback below reads each
    // table's definition through tableDef.
    void semiJoin() {
        QFETCH(QString, source);
        QFETCH(QStringList, numbers);
        QFETCH(bool, semi);
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        db::TableDef occ;
        occ.name = QStringLiteral("OCORR");
        occ.fields = {{QStringLiteral("numero_pessoa"), db::Long, 4},
                      {QStringLiteral("tipo"), db::Integer, 2},
                      {QStringLiteral("quando"), db::Date, 8}};
        d->createTable(occ);
        // Some times fall on midnight and some later in the day, so the date-range row can tell
        // the two apart; person 4 has two rows to test folding.
        d->execute(
            QStringLiteral("insert into OCORR (numero_pessoa,tipo,quando) values "
                           "(1,2,#6/1/2024 09:00:00#),(4,2,#6/30/2024#),"
                           "(5,2,#6/30/2024 15:00:00#),(8,1,#6/2/2024#),(4,2,#6/3/2024#)"));
        // The callback returns the lower-cased field names of the table it is asked about, taken
        // from that table's definition.
        const auto keyset = db::dialect::semiJoinKeyset(source, [&](const QString& t) {
            QSet<QString> c;
            for (const db::Field& f : d->tableDef(t).fields) c << f.name.toLower();
            return c;
        });
        QCOMPARE(keyset.has_value(), semi);
        // A rewrite must contain no JOIN keyword at all, in any case, or it has not become a
        // semi-join.
        if (keyset) QVERIFY(!keyset->contains(QStringLiteral("JOIN"), Qt::CaseInsensitive));
        auto rs = d->openRecordset(source, RecordsetType::Dynaset);
        QStringList got = walk(*rs);
        // Rows without an order clause have no fixed order, so they are sorted before the
        // comparison; their expected lists are written in ascending order for that reason.
        if (!source.contains(QStringLiteral("order by"))) std::sort(got.begin(), got.end());
        QCOMPARE(got, numbers);
        // A rewritten set, or one left as a join, must still be updatable.
        QVERIFY(rs->updatable());
    }

    // An empty set sits at both ends with position -1, and moving or reading there throws instead
    // of doing nothing.
    void emptySetIsAtBothEnds() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        auto rs = d->openRecordset(QStringLiteral("select * from PESSOAS where numero=0"));
        QVERIFY(rs->bof());
        QVERIFY(rs->eof());
        QCOMPARE(rs->absolutePosition(), -1);
        QVERIFY_THROWS_EXCEPTION(db::Error, rs->moveNext());
        QVERIFY_THROWS_EXCEPTION(db::Error, rs->moveFirst());
        QVERIFY_THROWS_EXCEPTION(db::Error, rs->value(0));
    }

    // Opening leaves the cursor on the first row. Exactly one step past either end is allowed, to
    // bof or eof, and a second step throws. Stepping back in from an end lands on the row at that
    // end.
    void movesPastEitherEnd() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        auto rs = d->openRecordset(
            QStringLiteral("select * from PESSOAS where numero <= 2 order by numero"));
        QVERIFY(!rs->bof());
        QCOMPARE(rs->value(QStringLiteral("numero")).toInt(), 1);
        rs->movePrevious();
        QVERIFY(rs->bof());
        QVERIFY(!rs->eof());
        QVERIFY_THROWS_EXCEPTION(db::Error, rs->movePrevious());
        QVERIFY_THROWS_EXCEPTION(db::Error, rs->value(0));
        rs->moveNext();
        QCOMPARE(rs->value(QStringLiteral("numero")).toInt(), 1);
        rs->moveLast();
        // Positions count from zero, so the last of two rows is at 1.
        QCOMPARE(rs->absolutePosition(), 1);
        rs->moveNext();
        QVERIFY(rs->eof());
        QVERIFY_THROWS_EXCEPTION(db::Error, rs->moveNext());
        rs->movePrevious();
        QCOMPARE(rs->value(QStringLiteral("numero")).toInt(), 2);
    }

    // Criteria use the find syntax: left$ prefixes, like with * as the wildcard, a doubled
    // apostrophe inside quotes, and #date# literals. Matches are listed in name order.
    void find_data() {
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<QStringList>("firstThenNext");
        // Accents count: 'JOSÉ' and 'JOSE' match different people. Case does not count, as 'zél'
        // in findOverManyRowsUsesTheWholeSet shows.
        QTest::newRow("prefix keeps accents") << "left$(nome,4)='JOSÉ'" << QStringList{"4", "6"};
        QTest::newRow("prefix") << "left$(nome,4)='JOSE'" << QStringList{"5"};
        QTest::newRow("like") << "obs like '*abc*'" << QStringList{"4", "6", "1"};
        QTest::newRow("number") << "numero=7" << QStringList{"7"};
        QTest::newRow("apostrophe") << "nome='D''ÁVILA'" << QStringList{"8"};
        QTest::newRow("nothing") << "nome='NINGUÉM'" << QStringList{};
        QTest::newRow("date") << "dtnascimento >= #1/1/2000#" << QStringList{"2", "7", "8"};
    }
    // findFirst followed by findNext collects every match in order until noMatch turns true.
    void find() {
        QFETCH(QString, criteria);
        QFETCH(QStringList, firstThenNext);
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        auto rs = d->openRecordset(QStringLiteral("select * from PESSOAS order by nome"));
        QStringList found;
        rs->findFirst(criteria);
        while (!rs->noMatch()) {
            found << rs->value(QStringLiteral("numero")).toString();
            rs->findNext(criteria);
        }
        QCOMPARE(found, firstThenNext);
        if (!firstThenNext.isEmpty()) {
            // find-next after the last match: nothing matched, the cursor stays on the last match
            QCOMPARE(rs->value(QStringLiteral("numero")).toString(), firstThenNext.last());
            // From the last match, findLast returns to that same row.
            rs->findLast(criteria);
            QCOMPARE(rs->value(QStringLiteral("numero")).toString(), firstThenNext.last());
            rs->findPrevious(criteria);
            // findPrevious fails only when the last match is also the only one; with two or more
            // matches there is always an earlier one.
            QCOMPARE(rs->noMatch(), firstThenNext.size() == 1);
        }
    }

    // Find reads current data rather than what the set held when it opened: a change made through
    // execute after opening is found, and its new value is read.
    void findSeesChangesMadeMeanwhile() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        auto rs = d->openRecordset(QStringLiteral("PESSOAS"));
        rs->findFirst(QStringLiteral("obs='novo'"));
        QVERIFY(rs->noMatch());
        d->execute(QStringLiteral("update PESSOAS set obs='novo' where numero=6"));
        rs->findFirst(QStringLiteral("obs='novo'"));
        QVERIFY(!rs->noMatch());
        QCOMPARE(rs->value(QStringLiteral("numero")).toInt(), 6);
        QCOMPARE(rs->value(QStringLiteral("obs")).toString(), QStringLiteral("novo"));
    }

    // Adds 1000 rows, numero 100 to 1099 with names padded to four digits (i = 7 gives 'P0007'),
    // so a search has to range over far more rows than it probes at first.
    void findOverManyRowsUsesTheWholeSet() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        {
            db::Transaction tx(*d);
            for (int i = 0; i < 1000; ++i)
                d->execute(QStringLiteral("insert into PESSOAS (numero,nome) values (%1,'P%2')")
                               .arg(100 + i)
                               .arg(i, 4, 10, QLatin1Char('0')));
            // Committed before the recordset opens, so the set includes the added rows.
            tx.commit();
        }
        auto rs = d->openRecordset(QStringLiteral("select * from PESSOAS order by nome"));
        rs->findFirst(QStringLiteral("nome='ZÉLIA'"));
        QVERIFY(!rs->noMatch());
        // In name order the searched name comes last, so the match must sit at recordCount - 1.
        QCOMPARE(rs->absolutePosition(), rs->recordCount() - 1);
        // Searching backward from the end, the nearest 'P0' name is the highest padded one.
        rs->findPrevious(QStringLiteral("nome like 'P0*'"));
        QCOMPARE(rs->value(QStringLiteral("nome")).toString(), QStringLiteral("P0999"));
        // Far from the start, a criterion on the start of the name: the same answers through the
        // range of the name index.
        const std::vector<std::pair<QString, QString>> cases = {
            {"left$(nome,3)='zél'", "ZÉLIA"},
            {"left$(nome,3)='ZEL'", ""},
            {"left$(nome,4)='JOSÉ'", "JOSÉ DA SILVA"},
            {"left$(nome,2)='D'''", "D'ÁVILA"},
            {"left$(nome,5)='P0500'", "P0500"}};
        for (const auto& [criterion, expected] : cases) {
            // Each case starts from the first row so that findNext searches nearly the whole set.
            // 'zél' shows that case is ignored and 'ZEL' shows that accents are not. 'D''' is a
            // quoted D followed by an escaped apostrophe.
            rs->setAbsolutePosition(0);
            rs->findNext(criterion);  // probes 200 rows, then reads the whole set
            if (expected.isEmpty()) {
                QVERIFY2(rs->noMatch(), qPrintable(criterion));
            } else {
                QVERIFY2(!rs->noMatch(), qPrintable(criterion));
                QCOMPARE(rs->value(QStringLiteral("nome")).toString(), expected);
            }
        }
    }

    // A bookmark is an opaque byte array that restores an earlier row. There are 8 rows, so
    // position 8 is out of range and throws, and a byte array that no row produced is refused.
    void positionsAndBookmarks() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        auto rs = d->openRecordset(QStringLiteral("select * from PESSOAS order by nome"));
        rs->setAbsolutePosition(3);
        QCOMPARE(rs->value(QStringLiteral("nome")).toString(), QStringLiteral("D'ÁVILA"));
        const QByteArray mark = rs->bookmark();
        rs->moveLast();
        rs->setBookmark(mark);
        QCOMPARE(rs->absolutePosition(), 3);
        QVERIFY_THROWS_EXCEPTION(db::Error, rs->setAbsolutePosition(8));
        QVERIFY_THROWS_EXCEPTION(db::Error, rs->setBookmark(QByteArray("x")));
    }

    // The clone starts with no current row and moves on its own, yet bookmarks from the original
    // work on it.
    void cloneHasItsOwnPosition() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        auto rs = d->openRecordset(QStringLiteral("select * from PESSOAS order by nome"));
        rs->setAbsolutePosition(2);
        auto c = rs->clone();
        QVERIFY_THROWS_EXCEPTION(db::Error, c->value(0));  // no current row until moved
        c->moveLast();
        QCOMPARE(c->value(QStringLiteral("nome")).toString(), QStringLiteral("ZÉLIA"));
        QCOMPARE(rs->absolutePosition(), 2);
        c->setBookmark(rs->bookmark());
        QCOMPARE(c->value(QStringLiteral("numero")), rs->value(QStringLiteral("numero")));
        // The clone deletes a row; the original still stands on its own row.
        c->moveFirst();
        // The clone deletes the first row in name order. The original, which stood at position 2,
        // keeps its row, which now sits at position 1 of 7.
        c->remove();
        QCOMPARE(rs->recordCount(), 7);
        QCOMPARE(rs->value(QStringLiteral("nome")).toString(), QStringLiteral("ÇAPÉ"));
        QCOMPARE(rs->absolutePosition(), 1);
    }

    // A dynaset converts only the columns it was asked for; columns asked for late, on any row,
    // in any order, and rows changed meanwhile must still read as the table holds them.
    void columnsAskedLateReadTheRow() {
        // Compares every column of every row read late from one dynaset with the same column read
        // by a fresh cursor.
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        const QString sql = QStringLiteral("select * from PESSOAS order by nome");
        auto dyn = d->openRecordset(sql, RecordsetType::Dynaset);
        const int n = dyn->fieldCount();
        // The value of one column of one person, from a cursor that has read nothing else.
        auto fresh = [&](const QString& number, int c) {
            auto one =
                d->openRecordset(QStringLiteral("select * from PESSOAS where numero=") + number,
                                 RecordsetType::Dynaset);
            return one->value(c);
        };
        const QStringList byName{"2", "3", "7", "8", "4", "6", "5", "1"};  // as sourcesAndOrder
        int row = 0;
        for (dyn->moveFirst(); !dyn->eof(); dyn->moveNext()) {
            // Row k asks for column k % n first, then every column from the last one down.
            const int first = row % n;
            // QStringList::value returns an empty string past the end, but row never passes 7
            // because the set holds 8 rows.
            const QString number = byName.value(row);
            QCOMPARE(dyn->value(first), fresh(number, first));
            for (int c = n - 1; c >= 0; --c)
                QVERIFY2(dyn->value(c) == fresh(number, c),
                         qPrintable(QStringLiteral("row %1 column %2").arg(row).arg(c)));
            ++row;
        }
        QCOMPARE(row, 8);
        // Another cursor changes the row this one stands on: the next read sees it.
        dyn->moveFirst();
        QCOMPARE(dyn->value(QStringLiteral("nome")).toString(), QStringLiteral("álvaro"));
        const QVariant number = dyn->value(QStringLiteral("numero"));
        // The change goes through execute rather than the dynaset, yet the next value calls on the
        // current row must return the new texts without a requery.
        d->execute(QStringLiteral("update PESSOAS set nome='OUTRO', email='o@x' where numero=") +
                   number.toString());
        QCOMPARE(dyn->value(QStringLiteral("email")).toString(), QStringLiteral("o@x"));
        QCOMPARE(dyn->value(QStringLiteral("nome")).toString(), QStringLiteral("OUTRO"));
        // Editing copies the whole row, including columns never asked for.
        dyn->edit();
        dyn->setValue(QStringLiteral("email"), QStringLiteral("novo@x"));
        dyn->update();
        QCOMPARE(fixture::rows(*d, QStringLiteral("select nome, email from PESSOAS where numero=") +
                                       number.toString()),
                 QStringList{"OUTRO|novo@x"});
    }

    // A row added through addNew goes at the end even when its name would sort first and its
    // usuario fails the filter. The cursor stays on the row it was on, and lastModified points to
    // the new row.
    void addNewJoinsTheEndAndKeepsTypes() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        auto rs = d->openRecordset(
            QStringLiteral("select * from PESSOAS where usuario > 6 order by nome"));
        QCOMPARE(rs->recordCount(), 2);
        const QByteArray before = rs->bookmark();
        rs->addNew();
        rs->setValue(QStringLiteral("numero"), 9);
        rs->setValue(QStringLiteral("nome"), QStringLiteral("AAA"));  // would sort first
        rs->setValue(QStringLiteral("usuario"), 1);                   // outside the filter
        rs->setValue(QStringLiteral("dtnascimento"),
                     QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC));
        rs->setValue(QStringLiteral("obs"), QString(""));
        rs->update();
        QCOMPARE(rs->recordCount(), 3);
        QCOMPARE(rs->bookmark(), before);  // the current row is the one before the addition
        rs->moveLast();
        QCOMPARE(rs->value(QStringLiteral("nome")).toString(), QStringLiteral("AAA"));
        // The new row is last, so its bookmark equals lastModified.
        QCOMPARE(rs->bookmark(), rs->lastModified());
        QCOMPARE(rs->value(QStringLiteral("dtnascimento")).toDateTime(),
                 QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC));
        // An empty string stays an empty, non-null value, while email, which was never set, reads
        // as null; numero comes back as an Int.
        QVERIFY(!rs->value(QStringLiteral("obs")).isNull());
        QVERIFY(rs->value(QStringLiteral("obs")).toString().isEmpty());
        QVERIFY(rs->value(QStringLiteral("email")).isNull());
        QCOMPARE(rs->value(QStringLiteral("numero")).typeId(), int(QMetaType::Int));
        // A requery runs the source again, so the new row, with usuario 1, drops out.
        rs->requery();
        QCOMPARE(rs->recordCount(), 2);  // the filter holds again after a requery
    }

    // On an empty set the cursor stays at eof after the addition; moveFirst reaches the new row.
    void addNewOnEmptySetStaysAtTheEnd() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        auto rs = d->openRecordset(QStringLiteral("select * from PESSOAS where numero > 100"));
        rs->addNew();
        rs->setValue(QStringLiteral("numero"), 101);
        rs->update();
        QVERIFY(rs->eof());
        QCOMPARE(rs->recordCount(), 1);
        rs->moveFirst();
        QCOMPARE(rs->value(QStringLiteral("numero")).toInt(), 101);
    }

    // setValue throws unless edit or addNew came first. cancelUpdate restores the row, and moving
    // away discards a pending edit without writing it. Index 1 is nome here, as the final check
    // shows.
    void editWritesOnlyOnUpdate() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        auto rs = d->openRecordset(QStringLiteral("PESSOAS"));
        QVERIFY_THROWS_EXCEPTION(db::Error,
                                 rs->setValue(QStringLiteral("nome"), QStringLiteral("X")));
        rs->edit();
        rs->setValue(QStringLiteral("nome"), QStringLiteral("NOVO"));
        QCOMPARE(rs->value(QStringLiteral("nome")).toString(), QStringLiteral("NOVO"));
        rs->cancelUpdate();
        QCOMPARE(rs->value(QStringLiteral("nome")).toString(), QStringLiteral("ZÉLIA"));
        rs->edit();
        rs->setValue(QStringLiteral("nome"), QStringLiteral("NOVO"));
        rs->moveNext();  // leaving the row forgets the change
        QCOMPARE(fixture::rows(*d, QStringLiteral("select nome from PESSOAS where numero=1")),
                 QStringList{"ZÉLIA"});
        rs->moveFirst();
        rs->edit();
        rs->setValue(1, QStringLiteral("NOVO"));
        rs->update();
        QCOMPARE(fixture::rows(*d, QStringLiteral("select nome from PESSOAS where numero=1")),
                 QStringList{"NOVO"});
    }

    // Each value breaks its field: 21 characters against a size-20 text, 40000 above the 16-bit
    // limit of 32767, 2^33 beyond 32 bits, a word in a number, and 31 February.
    void writeErrorsLeaveTheRowAsItWas_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("text longer than its column")
            << "nome" << QVariant(QString(21, QLatin1Char('A')));
        QTest::newRow("integer outside 16 bits") << "usuario" << QVariant(40000);
        QTest::newRow("long outside 32 bits") << "numero" << QVariant(qint64(1) << 33);
        QTest::newRow("text into a number") << "usuario" << QVariant(QStringLiteral("doze"));
        QTest::newRow("text into a date")
            << "dtnascimento" << QVariant(QStringLiteral("31/02/2000"));
    }
    // A refused setValue must leave the buffer as it was, so the update that follows rewrites the
    // row unchanged, and the cancelled addNew adds nothing; the whole table is compared before and
    // after.
    void writeErrorsLeaveTheRowAsItWas() {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        auto rs = d->openRecordset(QStringLiteral("PESSOAS"));
        const QStringList before = fixture::rows(*d, QStringLiteral("select * from PESSOAS"));
        rs->edit();
        QVERIFY_THROWS_EXCEPTION(db::Error, rs->setValue(field, value));
        rs->update();
        rs->addNew();
        QVERIFY_THROWS_EXCEPTION(db::Error, rs->setValue(field, value));
        rs->cancelUpdate();
        QCOMPARE(fixture::rows(*d, QStringLiteral("select * from PESSOAS")), before);
    }

    // Texts convert to the field types. "2,5" takes a comma as the decimal mark, giving 2.5, and
    // "05/03/2009" reads day first, giving 5 March 2009.
    void valuesConvertAsTheFieldsWant() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        auto rs = d->openRecordset(QStringLiteral("PESSOAS"));
        rs->edit();
        rs->setValue(QStringLiteral("usuario"), QStringLiteral("12"));
        rs->setValue(QStringLiteral("valor"), QStringLiteral("2,5"));
        rs->setValue(QStringLiteral("dtnascimento"), QStringLiteral("05/03/2009"));
        rs->update();
        QCOMPARE(rs->value(QStringLiteral("usuario")).toInt(), 12);
        QCOMPARE(rs->value(QStringLiteral("valor")).toDouble(), 2.5);
        QCOMPARE(rs->value(QStringLiteral("dtnascimento")).toDateTime().date(), QDate(2009, 3, 5));
    }

    // After remove there is no current row. moveNext goes to the row that followed the deleted
    // one, and the count drops to 7.
    void deleteThenMove() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        auto rs = d->openRecordset(QStringLiteral("select * from PESSOAS order by nome"));
        rs->setAbsolutePosition(1);  // BRUNO
        rs->remove();
        QVERIFY_THROWS_EXCEPTION(db::Error, rs->value(0));
        rs->moveNext();
        QCOMPARE(rs->value(QStringLiteral("nome")).toString(), QStringLiteral("ÇAPÉ"));
        QCOMPARE(rs->recordCount(), 7);
        QCOMPARE(fixture::rows(*d, QStringLiteral("select count(*) from PESSOAS where numero=3")),
                 QStringList{"0"});
        // deleting the only row leaves an empty set
        auto one = d->openRecordset(QStringLiteral("select * from PESSOAS where numero=1"));
        // Deleting the only row leaves a set where moveNext lands at both bof and eof.
        one->remove();
        one->moveNext();
        QVERIFY(one->eof());
        QVERIFY(one->bof());
    }

    // Editing a join dynaset writes to PESSOAS: person 4 comes first by name among the rows with
    // grupo 3.
    void joinDynasetWritesItsTable() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        auto rs = d->openRecordset(QStringLiteral(
            "select DISTINCTROW numero,nome from PESSOAS inner join VINCULOS on PESSOAS.numero = "
            "VINCULOS.numero_pessoa where grupo=3 order by nome"));
        QCOMPARE(rs->fieldCount(), 2);
        rs->edit();
        rs->setValue(QStringLiteral("nome"), QStringLiteral("TROCADO"));
        rs->update();
        QCOMPARE(fixture::rows(*d, QStringLiteral("select nome from PESSOAS where numero=4")),
                 QStringList{"TROCADO"});
    }

    // A snapshot refuses edit, addNew and remove. A count(*) set refuses edit as well, and its
    // column reports the type db::Long.
    void snapshotRefusesChanges() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        auto rs = d->openRecordset(QStringLiteral("PESSOAS"), RecordsetType::Snapshot);
        QVERIFY_THROWS_EXCEPTION(db::Error, rs->edit());
        QVERIFY_THROWS_EXCEPTION(db::Error, rs->addNew());
        QVERIFY_THROWS_EXCEPTION(db::Error, rs->remove());
        auto agg = d->openRecordset(QStringLiteral("select count(*) from PESSOAS"));
        QVERIFY_THROWS_EXCEPTION(db::Error, agg->edit());
        QCOMPARE(agg->field(0).type, int(db::Long));
    }

    // Fields keep the order of the select list. Lookup by name ignores case, and both an unknown
    // name and an index past the end throw.
    void fieldsByNameAndPosition() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        auto rs =
            d->openRecordset(QStringLiteral("select nome, numero from PESSOAS where numero=2"));
        QCOMPARE(rs->fieldCount(), 2);
        QCOMPARE(rs->field(0).name, QStringLiteral("nome"));
        QCOMPARE(rs->field(0).type, int(db::Text));
        QCOMPARE(rs->field(0).size, 20);
        QCOMPARE(rs->fieldIndex(QStringLiteral("NUMERO")), 1);
        QCOMPARE(rs->value(1).toInt(), 2);
        QCOMPARE(rs->value(QStringLiteral("Nome")).toString(), QStringLiteral("álvaro"));
        QVERIFY_THROWS_EXCEPTION(db::Error, rs->value(QStringLiteral("nada")));
        QVERIFY_THROWS_EXCEPTION(db::Error, rs->value(5));
    }

    // Once the database object is released, reads and requery on the recordset must throw
    // db::Error.
    void recordSetOutlivesItsDatabaseSafely() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        auto rs = d->openRecordset(QStringLiteral("PESSOAS"));
        d.reset();
        QVERIFY_THROWS_EXCEPTION(db::Error, rs->value(0));
        QVERIFY_THROWS_EXCEPTION(db::Error, rs->requery());
    }
};

// Runs every private slot without a GUI application; the moc include supplies the Q_OBJECT code
// for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TstRecordset)
#include "tst_recordset.moc"
