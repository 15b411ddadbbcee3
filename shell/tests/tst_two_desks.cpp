// Two desks, two programs, one registry on a PostgreSQL server (TELMORA_PG_ADDRESS, started by
// scripts/pg-cluster.sh): a save in one is seen by the other when it shows the person again; a
// save of a person the other desk changed since it was shown is refused with a message, writes
// nothing, and shows the person as the other desk left it.
#include <QRandomGenerator>
#include <QUrl>

#include "db/tests/server_password_role.h"
#include "shell/testkit/program_fixture.h"
#include "shell/tests/server_registry.h"

using person_test::Screen;

namespace {

// A new registry on the server with ANA (1), BIA (2) and CAIO (3).
QString registryOnServer(const char* name) {
    const QString address = server_test::newDatabase(name);
    server_test::makeRegistry(address);
    return address;
}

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

class TstTwoDesks : public QObject {
    Q_OBJECT

  private slots:
    void conflictingSaveIsRefused() {
        const QString address = registryOnServer("duas_mesas");
        Screen a(Screen::OnDatabase{}, address);
        // Desk B has a password written into its address (the test server takes any): never
        // shown.
        QUrl withPassword(address);
        withPassword.setPassword(QStringLiteral("segredo"));
        Screen b(Screen::OnDatabase{}, withPassword.toString());
        QVERIFY2(!b.w->windowTitle().contains(QStringLiteral("segredo")),
                 qPrintable(b.w->windowTitle()));
        QCOMPARE(a.text("txtNome"), QStringLiteral("ANA"));
        QCOMPARE(b.text("txtNome"), QStringLiteral("ANA"));
        // No user name set: the title names the server's login.
        QVERIFY2(a.w->windowTitle().startsWith(QStringLiteral("Telmora - ") +
                                               QUrl(address).userName() + QStringLiteral(" - ")),
                 qPrintable(a.w->windowTitle()));

        // Desk A types an e-mail (a screen with nothing typed would show desk B's save at once);
        // desk B renames the person and saves.
        a.set("txtEmail", QStringLiteral("ana@x.com.br"));
        b.set("txtNome", QStringLiteral("ANA MARIA"));
        b.click("cmdGravar");
        b.ui.verifyDone();
        QCOMPARE(rows(address, QStringLiteral("select nome from CLIENTES where numero=1")),
                 QStringList{"ANA MARIA"});

        // Desk A, still showing "ANA" with what it typed, saves: refused, nothing written, and
        // the person shown as desk B left it.
        QCOMPARE(a.text("txtNome"), QStringLiteral("ANA"));
        a.ui.expectMessage(QStringLiteral("alterado em outro computador"));
        a.click("cmdGravar");
        a.ui.verifyDone();
        QCOMPARE(rows(address, QStringLiteral("select nome, email from CLIENTES where numero=1")),
                 QStringList{"ANA MARIA|"});
        QCOMPARE(a.text("txtNome"), QStringLiteral("ANA MARIA"));
        QCOMPARE(a.text("txtEmail"), QString());
        QVERIFY(!a.enabled("cmdGravar"));

        // Typed again on what it now shows, desk A's save goes through and desk B sees it when
        // it shows the person again.
        a.set("txtEmail", QStringLiteral("ana@x.com.br"));
        a.click("cmdGravar");
        a.ui.verifyDone();
        QCOMPARE(rows(address, QStringLiteral("select nome, email from CLIENTES where numero=1")),
                 QStringList{"ANA MARIA|ana@x.com.br"});
        b.click("CmdNavegProx");
        b.click("CmdNavegAnt");
        QCOMPARE(b.text("txtEmail"), QStringLiteral("ana@x.com.br"));
    }

    // The server ends the program's session under an open window (a restart): what was typed
    // stays on the screen while the server takes no connection, and lands at the save after.
    void typedPersonSurvivesALostSession() {
        const QString address = registryOnServer("sessao_perdida");
        const QString name = QUrl(address).path().mid(1);
        Screen a(Screen::OnDatabase{}, address);
        QCOMPARE(a.text("txtNome"), QStringLiteral("ANA"));
        a.set("txtEmail", QStringLiteral("ana@x.com.br"));
        auto endSessions = [&] {
            server_test::psql(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM "
                                             "pg_stat_activity WHERE datname = '%1'")
                                  .arg(name));
        };
        server_test::psql(
            QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS false").arg(name));
        endSessions();
        a.ui.expectMessage(QStringLiteral("não responde"));
        a.click("cmdGravar");
        a.ui.verifyDone();
        QCOMPARE(a.text("txtEmail"), QStringLiteral("ana@x.com.br"));
        QVERIFY(a.enabled("cmdGravar"));
        server_test::psql(QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS true").arg(name));
        a.click("cmdGravar");
        a.ui.verifyDone();
        QCOMPARE(rows(address, QStringLiteral("select nome, email from CLIENTES where numero=1")),
                 QStringList{"ANA|ana@x.com.br"});
        // A restart with nothing pending: the next move simply reads on.
        endSessions();
        a.click("CmdNavegProx");
        QCOMPARE(a.text("txtNome"), QStringLiteral("BIA"));
    }

    // Desk B deletes the person desk A is about to walk onto: desk A's selection follows (the
    // person left out, the counter one less) and it walks on to the next.
    void personDeletedAtTheOtherDesk() {
        const QString address = registryOnServer("excluida");
        Screen a(Screen::OnDatabase{}, address);
        Screen b(Screen::OnDatabase{}, address);
        b.click("CmdNavegProx");
        QCOMPARE(b.text("txtNome"), QStringLiteral("BIA"));
        b.ui.expectMessage(ui::Answer::Yes);
        b.click("cmdExcluir");
        b.ui.verifyDone();
        QCOMPARE(rows(address, QStringLiteral("select count(*) from CLIENTES")), QStringList{"2"});
        QTRY_COMPARE_WITH_TIMEOUT(a.counter(), QStringLiteral("1 / 2"), 5000);
        QCOMPARE(a.text("txtNome"), QStringLiteral("ANA"));
        a.click("CmdNavegProx");
        a.ui.verifyDone();
        QCOMPARE(a.text("txtNome"), QStringLiteral("CAIO"));
    }
};

QTEST_MAIN(TstTwoDesks)
#include "tst_two_desks.moc"
