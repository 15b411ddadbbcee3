// The program open on a registry on a PostgreSQL server while the server itself stops at once and
// starts again (scripts/pg-cluster.sh stop-fast / restart on TELMORA_PG_DIR): what the user typed
// is saved once the server answers, and the window reads on. Skipped without the cluster's folder.
#include <QFile>
#include <QProcess>
#include <QUrl>

#include "db/tests/server_password_role.h"
#include "shell/testkit/program_fixture.h"
#include "shell/tests/server_registry.h"

using person_test::Screen;

namespace {

// Stops the test cluster's server at once ("stop-fast") or starts it again ("restart").
void cluster(const char* command) {
    QProcess p;
    p.start(QStringLiteral(PG_CLUSTER_SCRIPT),
            {QString::fromLatin1(command), qEnvironmentVariable("TELMORA_PG_DIR")});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        qFatal("pg-cluster.sh %s: %s", command, p.readAllStandardError().constData());
}

// A new registry on the server with ANA (1), BIA (2) and CAIO (3).
QString registryOnServer(const char* name) {
    const QString address = server_test::newDatabase(name);
    server_test::makeRegistry(address);
    return address;
}

// Read through a connection of its own, as another desk would.
QStringList rows(const QString& address, const QString& sql) {
    auto d = db::Database::open(address);
    auto rs = d->openRecordset(sql, db::RecordsetType::Snapshot);
    QStringList out;
    for (; !rs->eof(); rs->moveNext()) {
        QStringList cells;
        for (int i = 0; i < rs->fieldCount(); ++i) cells << rs->value(i).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

}  // namespace

class TstServerRestart : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("TELMORA_PG_DIR") ||
            qEnvironmentVariableIsEmpty("TELMORA_PG_ADDRESS"))
            QSKIP("needs the test cluster's folder: run through scripts/pg-cluster.sh run");
    }

    // The server restarts while a person is shown: an e-mail typed afterwards is saved with no
    // message, another desk reads it, and the move to the next person reads on.
    void saveAfterARestart() {
        const QString address = registryOnServer("reinicio");
        Screen a(Screen::OnDatabase{}, address);
        QCOMPARE(a.text("txtNome"), QStringLiteral("ANA"));
        cluster("restart");
        a.set("txtEmail", QStringLiteral("ana@x.com.br"));
        a.click("cmdGravar");
        a.ui.verifyDone();
        QVERIFY(!a.enabled("cmdGravar"));
        QCOMPARE(rows(address, QStringLiteral("select nome, email from CLIENTES where numero=1")),
                 QStringList{"ANA|ana@x.com.br"});
        a.click("CmdNavegProx");
        QCOMPARE(a.text("txtNome"), QStringLiteral("BIA"));
        a.click("CmdNavegAnt");
        QCOMPARE(a.text("txtEmail"), QStringLiteral("ana@x.com.br"));
    }

    // The server is down when the user saves: one Portuguese message, what was typed stays on
    // the screen, and it lands at the save once the server is back; the window then reads on.
    void saveWhileTheServerIsDown() {
        const QString address = registryOnServer("parado");
        Screen a(Screen::OnDatabase{}, address);
        QCOMPARE(a.text("txtNome"), QStringLiteral("ANA"));
        a.set("txtEmail", QStringLiteral("ana@x.com.br"));
        cluster("stop-fast");
        a.ui.expectMessage(QStringLiteral("não responde"));
        a.click("cmdGravar");
        a.ui.verifyDone();
        QCOMPARE(a.text("txtEmail"), QStringLiteral("ana@x.com.br"));
        QVERIFY(a.enabled("cmdGravar"));
        cluster("restart");
        a.click("cmdGravar");
        a.ui.verifyDone();
        QVERIFY(!a.enabled("cmdGravar"));
        QCOMPARE(rows(address, QStringLiteral("select nome, email from CLIENTES where numero=1")),
                 QStringList{"ANA|ana@x.com.br"});
        a.click("CmdNavegProx");
        QCOMPARE(a.text("txtNome"), QStringLiteral("BIA"));
    }

    void cleanupTestCase() {
        // Never leave the cluster stopped for the suites after this one.
        const QString dir = qEnvironmentVariable("TELMORA_PG_DIR");
        if (!dir.isEmpty() && !QFile::exists(dir + QStringLiteral("/data/postmaster.pid")))
            cluster("restart");
    }
};

QTEST_MAIN(TstServerRestart)
#include "tst_server_restart.moc"
