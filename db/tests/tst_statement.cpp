// Statements with bound values: every kind of value reaches the engine as it is (a quote never
// breaks the statement), dates and nulls are kept, a statement runs again with new values, the
// connection keeps it prepared (and forgets it when the tables change), on a file and on a
// server alike.
#include <QtTest>

#include "db/dialect.h"
#include "db/statement.h"
#include "fixture.h"

class TstStatement : public QObject {
    Q_OBJECT

  private slots:
    // Texts that would break or change a statement spliced together are stored as typed.
    void valuesReachTheEngineAsTheyAre_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("quote") << QStringLiteral("D'ÁVILA");
        QTest::newRow("closing the statement") << QStringLiteral("x'); delete from PESSOAS; --");
        QTest::newRow("jet wildcards") << QStringLiteral("A*B?C#[!]");
        QTest::newRow("a date literal's signs") << QStringLiteral("#1/1/2000#");
        QTest::newRow("parameter sign") << QStringLiteral("?1 $1 :a @b");
        QTest::newRow("double quote and backslash") << QStringLiteral("\"a\\b\"");
        QTest::newRow("empty") << QString();
    }
    void valuesReachTheEngineAsTheyAre() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        const qint64 changed =
            db::execute(*d, QStringLiteral("update PESSOAS set obs=?1, email=?2 where numero=?3"),
                        {name, name.isEmpty() ? QVariant() : QVariant(name), 4});
        QCOMPARE(changed, qint64(1));
        QCOMPARE(d->recordsAffected(), qint64(1));
        QCOMPARE(fixture::rows(*d, QStringLiteral("select count(*) from PESSOAS")),
                 QStringList{"8"});
        db::Statement q(*d, QStringLiteral("select obs, email from PESSOAS where numero=?1"));
        q.bind(1, 4);
        QVERIFY(q.next());
        QCOMPARE(q.text(0), name);
        QCOMPARE(q.isNull(1), name.isEmpty());
        QVERIFY(!q.next());
        // Found again by the value itself, as a literal of the dialect finds it.
        const QString literal =
            fixture::rows(*d, QStringLiteral("select max(numero) from PESSOAS where obs=%1")
                                  .arg(db::sqlText(name)))[0];
        QCOMPARE(QString::number(
                     db::scalar(*d, QStringLiteral("select max(numero) from PESSOAS where obs=?1"),
                                {name})
                         .toLongLong()),
                 literal);
        QVERIFY(literal.toInt() >= 4);
    }

    // Numbers, dates (with and without a time) and nulls in and out; a text compared under the
    // column's rules (case and accents) as a literal is.
    void typesInAndOut() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        db::Statement ins(*d,
                          QStringLiteral("insert into PESSOAS (numero, nome, usuario, valor, "
                                         "dtnascimento, email) values (?1, ?2, ?3, ?4, ?5, ?6)"));
        ins.bindAll({100, QStringLiteral("Ávila"), 7, 2.5, QDate(1999, 12, 31), QVariant()});
        QCOMPARE(ins.execute(), qint64(1));
        ins.bindAll({101, QStringLiteral("Bento"), QVariant(), QVariant(),
                     QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC), QStringLiteral("b")});
        QCOMPARE(ins.execute(), qint64(1));

        db::Statement q(*d, QStringLiteral("select numero, usuario, valor, dtnascimento, email "
                                           "from PESSOAS where numero>=?1 order by numero"));
        q.bind(1, 100);
        QVERIFY(q.next());
        QCOMPARE(q.integer(0), qint64(100));
        QCOMPARE(q.integer(1), qint64(7));
        QCOMPARE(q.real(2), 2.5);
        QCOMPARE(q.date(3), QDateTime(QDate(1999, 12, 31), QTime(0, 0), Qt::UTC));
        QVERIFY(q.isNull(4));
        QVERIFY(q.next());
        QVERIFY(q.isNull(1));
        QCOMPARE(q.date(3), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC));
        QVERIFY(!q.next());

        // The registry's text rules: case does not count.
        QCOMPARE(db::scalar(*d, QStringLiteral("select numero from PESSOAS where nome=?1"),
                            {QStringLiteral("ÁVILA")})
                     .toLongLong(),
                 qint64(100));
        // Dates compared as dates, as a date literal is.
        for (const QDate day : {QDate(1970, 3, 15), QDate(1980, 3, 1), QDate(2000, 1, 1)})
            QCOMPARE(
                QString::number(
                    db::scalar(
                        *d, QStringLiteral("select count(*) from PESSOAS where dtnascimento>=?1"),
                        {day})
                        .toLongLong()),
                fixture::rows(*d, QStringLiteral("select count(*) from PESSOAS where "
                                                 "dtnascimento>=#%1#")
                                      .arg(day.toString(QStringLiteral("M/d/yyyy"))))[0]);
    }

    // One statement run again and again with new values; a query read halfway and run again
    // starts from its first row; a bound value stays until it is bound again or reset.
    void runsAgain() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        db::Statement up(*d, QStringLiteral("update PESSOAS set usuario=?2 where numero=?1"));
        for (int n = 1; n <= 8; ++n) QCOMPARE(up.bind(1, n).bind(2, n * 10).execute(), qint64(1));
        QCOMPARE(fixture::rows(*d, QStringLiteral("select sum(usuario) from PESSOAS")),
                 QStringList{"360"});

        db::Statement q(*d, QStringLiteral("select numero from PESSOAS where usuario>=?1 "
                                           "order by numero"));
        q.bind(1, 50);
        QVERIFY(q.next());
        QCOMPARE(q.integer(0), qint64(5));
        q.reset();
        q.bind(1, 70);
        QVERIFY(q.next());
        QCOMPARE(q.integer(0), qint64(7));
        QVERIFY(q.next());
        QCOMPARE(q.integer(0), qint64(8));
        QVERIFY(!q.next());
        QVERIFY_THROWS_EXCEPTION(db::Error, q.value(0));
    }

    // The statement's text is prepared once per connection: the same text again takes the kept
    // one (nothing more prepared in use), two uses at once of one text each have their own, and
    // a change of the tables forgets the kept ones (a new column is read).
    void keptPreparedAndForgotten() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        const QString sql = QStringLiteral("select nome from PESSOAS where numero=?1");
        const int before = d->preparedStatementCount();
        {
            db::Statement a(*d, sql);
            db::Statement b(*d, sql);
            a.bind(1, 1);
            b.bind(1, 3);
            QVERIFY(a.next());
            QVERIFY(b.next());
            QCOMPARE(a.text(0), QStringLiteral("ZÉLIA"));
            QCOMPARE(b.text(0), QStringLiteral("BRUNO"));
        }
        for (int i = 0; i < 100; ++i) QVERIFY(db::scalar(*d, sql, {2}).isValid());
        QCOMPARE(d->preparedStatementCount(), before);

        d->appendField(QStringLiteral("PESSOAS"), {QStringLiteral("apelido"), db::Text, 10});
        db::execute(*d, QStringLiteral("update PESSOAS set apelido=?1 where numero=?2"),
                    {QStringLiteral("Zé"), 1});
        QCOMPARE(db::scalar(*d, QStringLiteral("select apelido from PESSOAS where numero=?1"), {1})
                     .toString(),
                 QStringLiteral("Zé"));
    }

    // Long texts (a block of a file's rows made into one statement, run once and not kept) run as
    // any other, one after another, and leave nothing in use.
    void longTextsRunOnce() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        const int before = d->preparedStatementCount();
        for (int round = 0; round < 3; ++round) {
            QStringList numbers;
            for (int n = 0; n < 3000; ++n) numbers << QString::number(n % 9);
            const QString sql = QStringLiteral("update PESSOAS set usuario=%1 where numero in (%2)")
                                    .arg(round + 10)
                                    .arg(numbers.join(QLatin1Char(',')));
            QVERIFY(sql.size() > 4096);
            QCOMPARE(d->execute(sql), qint64(8));
            QCOMPARE(
                db::scalar(*d, QStringLiteral("select min(usuario) from PESSOAS")).toLongLong(),
                qint64(round + 10));
        }
        QCOMPARE(d->preparedStatementCount(), before);
    }

    // What the engine refuses is said as for a statement of text, and leaves nothing open;
    // a select is not a change; work in a transaction rolls back with it.
    void refusalsAndTransactions() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        const int before = d->preparedStatementCount();
        // Said when it is prepared or at its first run.
        QVERIFY_THROWS_EXCEPTION(db::Error,
                                 db::Statement(*d, QStringLiteral("select * fron PESSOAS")).next());
        QVERIFY_THROWS_EXCEPTION(
            db::Error,
            db::execute(*d, QStringLiteral("select * from PESSOAS where numero=?1"), {1}));
        QVERIFY_THROWS_EXCEPTION(
            db::Error,
            db::execute(*d, QStringLiteral("update PESSOAS set nome=?1"), {QString(40, u'x')}));
        QCOMPARE(d->preparedStatementCount(), before);
        {
            db::Transaction t(*d);
            QCOMPARE(db::execute(*d, QStringLiteral("delete from PESSOAS where numero<?1"), {5}),
                     qint64(4));
            // A refused statement inside leaves the work before it standing.
            QVERIFY_THROWS_EXCEPTION(
                db::Error,
                db::execute(*d, QStringLiteral("update PESSOAS set nome=?1"), {QString(40, u'x')}));
            QCOMPARE(db::scalar(*d, QStringLiteral("select count(*) from PESSOAS")).toLongLong(),
                     qint64(4));
        }
        QCOMPARE(db::scalar(*d, QStringLiteral("select count(*) from PESSOAS")).toLongLong(),
                 qint64(8));
    }
};

QTEST_GUILESS_MAIN(TstStatement)
#include "tst_statement.moc"
