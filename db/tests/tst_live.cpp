// Desks that see each other's changes on a server (TELMORA_PG_ADDRESS, from
// scripts/pg-cluster.sh; skipped without one): what is announced, once per statement and
// transaction, after the commit alone, whose it was, whom the journal says it changed, and how
// many desks have the database open.
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include "db/engine.h"
#include "db/feedback.h"
#include "db/journal.h"
#include "db/live.h"
#include "db/schema.h"

namespace {

struct Quiet : db::Feedback {
    void message(const QString& text) override { qWarning("%s", qPrintable(text)); }
};

// A new registry on the test server with ANA (1), BIA (2) and CAIO (3).
QString newRegistry(const char* name) {
    const QString base = qEnvironmentVariable("TELMORA_PG_ADDRESS");
    const QString address = base + QStringLiteral("/%1_%2")
                                       .arg(QLatin1String(name))
                                       .arg(QRandomGenerator::global()->bounded(1000000));
    Quiet quiet;
    if (!db::Cria_Banco(address, {}, quiet)) qFatal("no registry made on the server");
    auto d = db::Database::open(address);
    d->execute(
        QStringLiteral("insert into CLIENTES (numero,nome,nome_sem_acento,sel,status) values "
                       "(1,'ANA','ANA','N',''),(2,'BIA','BIA','N',''),(3,'CAIO','CAIO','N','')"));
    return address;
}

// What a listener reported, gathered until the last change of a sentinel statement came: the
// server delivers notices in commit order, so everything committed before it has come too.
struct Heard {
    QList<db::LiveChange> changes;
    explicit Heard(db::LiveChanges& live) {
        QObject::connect(&live, &db::LiveChanges::changed,
                         [this](const QList<db::LiveChange>& c) { changes << c; });
    }
    bool has(const QString& table, QChar action) const {
        for (const auto& c : changes)
            if (c.table == table && c.action == action) return true;
        return false;
    }
    int count(const QString& table, QChar action) const {
        int n = 0;
        for (const auto& c : changes) n += c.table == table && c.action == action;
        return n;
    }
};

// A change of the street types as the last word: waited for, never a fixed pause.
bool sentinel(db::Database& other, Heard& heard) {
    other.execute(QStringLiteral("insert into LOGRADOUROS (numero, nome) values (%1, 'X')")
                      .arg(QRandomGenerator::global()->bounded(1000, 30000)));
    return QTest::qWaitFor([&] { return heard.has(QStringLiteral("LOGRADOUROS"), u'I'); }, 5000);
}

}  // namespace

class TstLive : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        if (qEnvironmentVariable("TELMORA_PG_ADDRESS").isEmpty())
            QSKIP("needs a server: TELMORA_PG_ADDRESS (scripts/pg-cluster.sh)");
    }

    void aFileHasNoListener() {
        QTemporaryDir dir;
        Quiet quiet;
        const QString path = dir.filePath(QStringLiteral("a.dbk"));
        QVERIFY(db::Cria_Banco(path, {}, quiet));
        auto d = db::Database::open(path);
        QVERIFY(!db::LiveChanges::listen(*d));
    }

    // A statement of many rows is one notice; several statements of one kind in a transaction
    // are one; each kind of change is told apart; the listener's own database's are marked.
    void oneNoticePerStatementNotPerRow() {
        const QString address = newRegistry("vivo_uma");
        auto a = db::Database::open(address);
        auto b = db::Database::open(address);
        auto live = db::LiveChanges::listen(*a);
        QVERIFY(live);
        Heard heard(*live);

        b->beginTrans();
        b->execute(QStringLiteral(
            "insert into CLIENTES (numero,nome,nome_sem_acento,sel,status) select 100 + numero, "
            "'X' & numero, 'X', 'N', '' from CLIENTES"));
        for (int i = 0; i < 50; ++i)
            b->execute(QStringLiteral("update CLIENTES set email='e%1@x.com.br' where numero > 100")
                           .arg(i));
        b->execute(QStringLiteral("delete from CLIENTES where numero = 3"));
        b->execute(QStringLiteral("update CLIENTES set nome='nobody' where numero = 999"));
        b->commitTrans();
        QVERIFY(sentinel(*b, heard));
        QCOMPARE(heard.count(QStringLiteral("CLIENTES"), u'I'), 1);
        QCOMPARE(heard.count(QStringLiteral("CLIENTES"), u'U'), 1);
        QCOMPARE(heard.count(QStringLiteral("CLIENTES"), u'D'), 1);
        // The journal named the operation of the people's changes.
        for (const auto& c : heard.changes) {
            QVERIFY(!c.own);
            if (c.table == QLatin1String("CLIENTES")) QVERIFY(c.operation > 0);
        }

        // The listener's own database: marked as its own.
        heard.changes.clear();
        a->execute(QStringLiteral("update CLIENTES set nome='ANA B' where numero = 1"));
        QVERIFY(QTest::qWaitFor([&] { return !heard.changes.isEmpty(); }, 5000));
        QCOMPARE(heard.changes.size(), 1);
        QVERIFY(heard.changes[0].own);
    }

    // What was rolled back is never announced.
    void onlyCommittedChangesAreAnnounced() {
        const QString address = newRegistry("vivo_desfeita");
        auto a = db::Database::open(address);
        auto b = db::Database::open(address);
        auto live = db::LiveChanges::listen(*a);
        QVERIFY(live);
        Heard heard(*live);
        b->beginTrans();
        b->execute(QStringLiteral("delete from CLIENTES"));
        b->rollback();
        b->execute(
            QStringLiteral("insert into GRUPOS (numero, nome, situacao) values (7, 'G', 'A')"));
        QVERIFY(sentinel(*b, heard));
        QVERIFY(!heard.has(QStringLiteral("CLIENTES"), u'D'));
        QCOMPARE(heard.count(QStringLiteral("GRUPOS"), u'I'), 1);
        QCOMPARE(heard.changes.size(), 2);
    }

    // The journal tells whom an operation changed: the shown person is read again only when it
    // was among them.
    void theJournalTellsWhomAnOperationChanged() {
        const QString address = newRegistry("vivo_quem");
        auto a = db::Database::open(address);
        auto b = db::Database::open(address);
        auto live = db::LiveChanges::listen(*a);
        QVERIFY(live);
        Heard heard(*live);
        {
            db::Operation op(*b, QStringLiteral("gravação"));
            b->execute(QStringLiteral("update CLIENTES set email='b@x.com.br' where numero = 2"));
            b->execute(QStringLiteral(
                "insert into CLIENTES_GRUPOS (numero_cliente, numero_grupo) values (2, 1)"));
        }
        QVERIFY(sentinel(*b, heard));
        QList<qint64> ops;
        for (const auto& c : heard.changes)
            if (c.table == QLatin1String("CLIENTES") || c.table == QLatin1String("CLIENTES_GRUPOS"))
                ops << c.operation;
        QCOMPARE(ops.size(), 2);
        QCOMPARE(ops[0], ops[1]);
        QVERIFY(live->touched(ops[0], 2));
        QVERIFY(!live->touched(ops[0], 1));
        QVERIFY(!live->touched(ops[0], 3));
    }

    // Each desk is a listening session of the database: the others are counted, this one not,
    // other databases' not, and a desk that left no more.
    void otherDesksAreCounted() {
        const QString address = newRegistry("vivo_mesas");
        const QString elsewhere = newRegistry("vivo_outra");
        auto a = db::Database::open(address);
        auto live = db::LiveChanges::listen(*a);
        QVERIFY(live);
        QCOMPARE(live->otherDesks(), 0);
        QSignalSpy arrived(live.get(), &db::LiveChanges::deskArrived);
        auto b = db::Database::open(address);
        auto other = db::LiveChanges::listen(*b);
        auto c = db::Database::open(elsewhere);
        auto notHere = db::LiveChanges::listen(*c);
        QVERIFY(arrived.wait(5000));
        QCOMPARE(live->otherDesks(), 1);
        other.reset();
        QTRY_COMPARE_WITH_TIMEOUT(live->otherDesks(), 0, 5000);
    }
};

QTEST_GUILESS_MAIN(TstLive)
#include "tst_live.moc"
