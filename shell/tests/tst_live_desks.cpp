// Two desks, two windows each with its own connection, on one registry of the test server
// (TELMORA_PG_ADDRESS, from scripts/pg-cluster.sh; skipped without one): what one desk saves,
// adds or deletes, the other shows without any action there; what is typed at a desk is never
// overwritten; the status bar counts the other desks. Every wait is on the event itself.
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QSignalSpy>

#include "db/tests/server_password_role.h"
#include "people/photos_panel.h"
#include "shell/testkit/program_fixture.h"
#include "shell/tests/server_registry.h"
#include "shell/wire_live.h"

using person_test::Screen;

namespace {

QString registryOnServer(const char* name) {
    const QString address = server_test::newDatabase(name);
    server_test::makeRegistry(address);
    return address;
}

db::LiveChanges& listenerOf(Screen& s) {
    auto* desk = s.w->findChild<shell::LiveDesk*>();
    if (!desk || !desk->listener()) qFatal("the desk does not listen");
    return *desk->listener();
}

// Waits until the desk heard a change of table from another desk.
bool hears(Screen& s, const QString& table, const std::function<void()>& change) {
    bool heard = false;
    QMetaObject::Connection c = QObject::connect(
        &listenerOf(s), &db::LiveChanges::changed, [&](const QList<db::LiveChange>& changes) {
            for (const auto& ch : changes) heard = heard || (ch.table == table && !ch.own);
        });
    change();
    const bool ok = QTest::qWaitFor([&] { return heard; }, 5000);
    QObject::disconnect(c);
    QCoreApplication::processEvents();
    return ok;
}

}  // namespace

class TstLiveDesks : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        if (qEnvironmentVariable("TELMORA_PG_ADDRESS").isEmpty())
            QSKIP("needs a server: TELMORA_PG_ADDRESS (scripts/pg-cluster.sh)");
    }

    // A save at one desk is shown at the other, which does nothing; its next save of the same
    // person goes through (it holds the row as now stored).
    void aSaveIsShownAtTheOtherDesk() {
        const QString address = registryOnServer("vivo_gravar");
        Screen a(Screen::OnDatabase{}, address);
        Screen b(Screen::OnDatabase{}, address);
        QCOMPARE(a.text("txtNome"), QStringLiteral("ANA"));
        b.set("txtEmail", QStringLiteral("ana@x.com.br"));
        b.set("txtNome", QStringLiteral("ANA MARIA"));
        b.click("cmdGravar");
        b.ui.verifyDone();
        QTRY_COMPARE_WITH_TIMEOUT(a.text("txtEmail"), QStringLiteral("ana@x.com.br"), 5000);
        QCOMPARE(a.text("txtNome"), QStringLiteral("ANA MARIA"));
        QVERIFY(!a.saveEnabled());
        QCOMPARE(a.counter(), QStringLiteral("1 / 3"));

        // Desk A saves on what it was shown: no conflict, and B sees it in turn.
        a.set("txtCidade", QStringLiteral("RECIFE"));
        a.click("cmdGravar");
        a.ui.verifyDone();
        QTRY_COMPARE_WITH_TIMEOUT(b.text("txtCidade"), QStringLiteral("RECIFE"), 5000);
        QCOMPARE(b.text("txtEmail"), QStringLiteral("ana@x.com.br"));
    }

    // What is typed at a desk is kept when another desk saves the same person; the save's check
    // then refuses, as before. A change of another person leaves the shown one alone.
    void typedEditsAreNeverOverwritten() {
        const QString address = registryOnServer("vivo_digitado");
        Screen a(Screen::OnDatabase{}, address);
        Screen b(Screen::OnDatabase{}, address);
        a.set("txtEmail", QStringLiteral("digitado@x.com.br"));
        QVERIFY(hears(a, QStringLiteral("CLIENTES"), [&] {
            b.set("txtCidade", QStringLiteral("NATAL"));
            b.click("cmdGravar");
        }));
        QCOMPARE(a.text("txtEmail"), QStringLiteral("digitado@x.com.br"));
        QCOMPARE(a.text("txtCidade"), QString());
        QVERIFY(a.saveEnabled());
        a.ui.expectMessage(QStringLiteral("alterado em outro computador"));
        a.click("cmdGravar");
        a.ui.verifyDone();
        QCOMPARE(a.text("txtCidade"), QStringLiteral("NATAL"));

        // Another person changed at B: A's screen is not read again (its typing stays).
        a.set("txtEmail", QStringLiteral("outra@x.com.br"));
        b.click("CmdNavegProx");
        QVERIFY(hears(a, QStringLiteral("CLIENTES"), [&] {
            b.set("txtCidade", QStringLiteral("OLINDA"));
            b.click("cmdGravar");
        }));
        QCOMPARE(a.text("txtEmail"), QStringLiteral("outra@x.com.br"));
        QCOMPARE(a.text("txtNome"), QStringLiteral("ANA"));
    }

    // People added and deleted at one desk: the other's counter and selection follow, and the
    // person it shows stays shown; a deleted shown person gives its place to the next.
    void additionsAndDeletionsAreFollowed() {
        const QString address = registryOnServer("vivo_contador");
        Screen a(Screen::OnDatabase{}, address);
        Screen b(Screen::OnDatabase{}, address);
        a.click("CmdNavegProx");
        QCOMPARE(a.text("txtNome"), QStringLiteral("BIA"));
        QCOMPARE(a.counter(), QStringLiteral("2 / 3"));

        b.click("cmdNovo");
        b.set("txtNome", QStringLiteral("ABEL"));
        b.click("cmdGravar");
        b.ui.verifyDone();
        QTRY_COMPARE_WITH_TIMEOUT(a.counter(), QStringLiteral("2 / 4"), 5000);
        QCOMPARE(a.text("txtNome"), QStringLiteral("BIA"));
        a.click("CmdNavegUlt");
        QCOMPARE(a.text("txtNome"), QStringLiteral("ABEL"));

        // B deletes CAIO, which A does not show; then BIA, which A shows.
        a.click("CmdNavegAnt");
        a.click("CmdNavegAnt");
        QCOMPARE(a.text("txtNome"), QStringLiteral("BIA"));
        b.click("CmdNavegUlt");
        b.click("CmdNavegAnt");
        QCOMPARE(b.text("txtNome"), QStringLiteral("CAIO"));
        b.ui.expectMessage(ui::Answer::Yes);
        b.click("cmdExcluir");
        b.ui.verifyDone();
        QTRY_COMPARE_WITH_TIMEOUT(a.counter(), QStringLiteral("2 / 3"), 5000);
        QCOMPARE(a.text("txtNome"), QStringLiteral("BIA"));
        b.click("CmdNavegPri");
        b.click("CmdNavegProx");
        QCOMPARE(b.text("txtNome"), QStringLiteral("BIA"));
        b.ui.expectMessage(ui::Answer::Yes);
        b.click("cmdExcluir");
        b.ui.verifyDone();
        QTRY_COMPARE_WITH_TIMEOUT(a.counter(), QStringLiteral("2 / 2"), 5000);
        QCOMPARE(a.text("txtNome"), QStringLiteral("ABEL"));
        a.ui.verifyDone();
    }

    // A group added at one desk is offered at the other at once.
    void theChoosersFollowTheGroups() {
        const QString address = registryOnServer("vivo_grupos");
        Screen a(Screen::OnDatabase{}, address);
        Screen b(Screen::OnDatabase{}, address);
        auto* groups = a.c<QComboBox>("cmbGrupos");
        QCOMPARE(groups->findText(QStringLiteral("CORAL")), -1);
        b.db()->execute(QStringLiteral(
            "insert into GRUPOS (numero, nome, situacao) values (77, 'CORAL', 'A')"));
        QTRY_VERIFY_WITH_TIMEOUT(groups->findText(QStringLiteral("CORAL")) >= 0, 5000);
    }

    // A photo included at one desk shows at the other, byte for byte the same; deleted at the
    // other, it is gone at the first; a desk that never had it fetches it when it shows it.
    void photosAreSharedThroughTheServer() {
        const QString address = registryOnServer("vivo_fotos");
        Screen a(Screen::OnDatabase{}, address);
        Screen b(Screen::OnDatabase{}, address);
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(QColor(200, 30, 30));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        const QString chosen = b.box.dir.filePath(QStringLiteral("retrato.png"));
        Sandbox::writeFile(chosen, bytes);

        auto* atA = a.w->findChild<people::PhotoPanel*>();
        auto* atB = b.w->findChild<people::PhotoPanel*>();
        QVERIFY(atA->workPicture().isNull());
        QVERIFY(hears(a, QStringLiteral("TELMORA_FOTOS"), [&] {
            b.ui.expectOpenFile(chosen);
            b.click("cmdFotoPeq");
            b.ui.verifyDone();
        }));
        QTRY_VERIFY_WITH_TIMEOUT(!atA->workPicture().isNull(), 5000);
        QCOMPARE(atA->workPicture().size(), QSize(40, 30));
        QCOMPARE(Sandbox::readFile(atA->currentPhotoPath()), bytes);
        QVERIFY(atA->currentPhotoPath() != atB->currentPhotoPath());  // each desk its copy

        // A third desk, with an empty photo folder, shows it as it comes to the person.
        {
            Screen c(Screen::OnDatabase{}, address);
            auto* atC = c.w->findChild<people::PhotoPanel*>();
            QCOMPARE(atC->workPicture().size(), QSize(40, 30));
        }

        // Deleted at A: gone at B, its copy too.
        QVERIFY(hears(b, QStringLiteral("TELMORA_FOTOS"), [&] {
            a.ui.expectMessage(ui::Answer::Yes);
            a.click("cmdFotoExcluirPeq");
            a.ui.verifyDone();
        }));
        QTRY_VERIFY_WITH_TIMEOUT(atB->workPicture().isNull(), 5000);
        QVERIFY(!QFileInfo::exists(atB->currentPhotoPath()));
    }

    // A person deleted at one desk takes its photos from the server along: the next person
    // given its number shows none.
    void aDeletedPersonTakesItsPhotosAlong() {
        const QString address = registryOnServer("vivo_fotos_fora");
        Screen a(Screen::OnDatabase{}, address);
        const QString chosen = a.box.dir.filePath(QStringLiteral("retrato.png"));
        QImage picture(10, 10, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        picture.save(chosen, "PNG");
        a.click("CmdNavegUlt");
        QCOMPARE(a.text("txtNome"), QStringLiteral("CAIO"));
        a.ui.expectOpenFile(chosen);
        a.click("cmdFotoPeq");
        a.ui.verifyDone();
        QCOMPARE(server_test::psql(QStringLiteral("SELECT count(*) FROM telmora_fotos"),
                                   QUrl(address).path().mid(1)),
                 QStringLiteral("1"));
        auto d = db::Database::open(address);
        d->execute(QStringLiteral("delete from CLIENTES where numero = 3"));
        QCOMPARE(server_test::psql(QStringLiteral("SELECT count(*) FROM telmora_fotos"),
                                   QUrl(address).path().mid(1)),
                 QStringLiteral("0"));
    }

    // The server ends the desks' listening sessions (an administrator, a restart): each desk
    // listens again by itself, and what was saved while it heard nothing is shown.
    void aDeskListensAgainAfterItsSessionEnds() {
        const QString address = registryOnServer("vivo_de_novo");
        Screen a(Screen::OnDatabase{}, address);
        Screen b(Screen::OnDatabase{}, address);
        QSignalSpy resumed(&listenerOf(a), &db::LiveChanges::resumed);
        server_test::psql(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM "
                                         "pg_stat_activity WHERE datname = '%1' AND "
                                         "application_name = 'telmora-mesa'")
                              .arg(QUrl(address).path().mid(1)));
        b.set("txtEmail", QStringLiteral("depois@x.com.br"));
        b.click("cmdGravar");
        b.ui.verifyDone();
        QVERIFY(resumed.wait(10000));
        QTRY_COMPARE_WITH_TIMEOUT(a.text("txtEmail"), QStringLiteral("depois@x.com.br"), 5000);
        // And it hears the next change as before.
        b.set("txtCidade", QStringLiteral("CRATO"));
        b.click("cmdGravar");
        QTRY_COMPARE_WITH_TIMEOUT(a.text("txtCidade"), QStringLiteral("CRATO"), 5000);
    }

    // Another registry opened at the desk (a file): nothing of the server's stays, neither the
    // status bar nor the listening session.
    void anotherRegistryLeavesNothingBehind() {
        const QString address = registryOnServer("vivo_outro");
        Screen a(Screen::OnDatabase{}, address);
        auto* bar = a.c<QLabel>("lblOutrosComputadores");
        QVERIFY(bar->isVisibleTo(a.w));
        person_test::Quiet quiet;
        const QString file = a.box.dataFolder + QStringLiteral("Outro.dbk");
        QVERIFY(db::Cria_Banco(file, {}, quiet));
        QVERIFY(a.w->openDatabase(file));
        QVERIFY(!bar->isVisibleTo(a.w));
        QVERIFY(!a.w->findChild<shell::LiveDesk*>()->listener());
        const QString name = QUrl(address).path().mid(1);
        QTRY_COMPARE_WITH_TIMEOUT(
            server_test::psql(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname "
                                             "= '%1' AND application_name = 'telmora-mesa'")
                                  .arg(name)),
            QStringLiteral("0"), 5000);
        // And back on the server: listening again.
        QVERIFY(a.w->openDatabase(address));
        QVERIFY(bar->isVisibleTo(a.w));
        QVERIFY(a.w->findChild<shell::LiveDesk*>()->listener());
    }

    // The status bar says how many other desks have the database open.
    void theStatusBarCountsTheOtherDesks() {
        const QString address = registryOnServer("vivo_mesas");
        Screen a(Screen::OnDatabase{}, address);
        QCOMPARE(a.text("lblOutrosComputadores"),
                 QStringLiteral("Nenhum outro computador com este banco de dados aberto"));
        {
            Screen b(Screen::OnDatabase{}, address);
            QTRY_COMPARE_WITH_TIMEOUT(
                a.text("lblOutrosComputadores"),
                QStringLiteral("1 outro computador com este banco de dados aberto"), 5000);
            QCOMPARE(b.text("lblOutrosComputadores"),
                     QStringLiteral("1 outro computador com este banco de dados aberto"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(
            a.text("lblOutrosComputadores"),
            QStringLiteral("Nenhum outro computador com este banco de dados aberto"), 10000);
    }
};

QTEST_MAIN(TstLiveDesks)
#include "tst_live_desks.moc"
