// A registry on a PostgreSQL server (TELMORA_PG_ADDRESS, started by scripts/pg-cluster.sh)
// through the program: opened at start from "Db.txt" (the password asked when the server wants
// one, never written anywhere), through "Abrir (Outro)" by its address, and the File menu's
// backup and repair on it.
#include <QDialog>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QUrl>

#include "db/address.h"
#include "db/tests/server_password_role.h"
#include "shell/file_commands.h"
#include "shell/testkit/program_fixture.h"
#include "shell/tests/server_registry.h"

using person_test::Row;
using person_test::Screen;

namespace {

void trigger(shell::frmEntrada* w, const char* name) {
    w->findChild<QAction*>(QString::fromLatin1(name))->trigger();
}

QString trustedRegistry(const char* name) {
    const QString address = server_test::newDatabase(name);
    server_test::makeRegistry(address);
    return address;
}

// A program started with "Db.txt" naming location, its scripted Ui prepared by expect first.
struct Desk {
    Sandbox box;
    ui::ScriptedUi ui;
    std::unique_ptr<shell::Program> program;
    shell::frmEntrada* w = nullptr;

    Desk(const QString& location, const std::function<void(ui::ScriptedUi&)>& expect) {
        QDir().mkpath(box.dataFolder);
        settings::writeDbTxt(box.dataFolder, location);
        settings::writeBool(QStringLiteral("usar_abertura"), false);
        settings::writeBool(QStringLiteral("dicas_iniciais"), false);
        ui.setScreenSize({1280, 800});
        ui.setNow(QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
        expect(ui);
        program = std::make_unique<shell::Program>(ui, startOptions(box));
        QSignalSpy started(program.get(), &shell::Program::started);
        program->start();
        if (started.isEmpty()) started.wait(5000);
        w = program->mainWindow();
    }
    QString nome() const { return w->findChild<QLineEdit*>(QStringLiteral("txtNome"))->text(); }
    // Every file the program may have written: settings, "Db.txt", the data folder.
    QByteArray everythingWritten() const {
        QByteArray all;
        QDirIterator it(box.dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) all += Sandbox::readFile(it.next());
        return all;
    }
};

// Answers the password window with password (not kept: no keyring runs here).
std::function<int(QDialog&)> typePassword(const QString& password) {
    return [password](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("txtSenha"))->setText(password);
        d.findChild<QCheckBox*>(QStringLiteral("chkGuardar"))->setChecked(false);
        d.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        return d.result();
    };
}

// Answers "Abrir (Outro)": a server address typed, or a file when address is empty.
std::function<int(QDialog&)> chooseToOpen(const QString& address,
                                          const QString& proposed = QString()) {
    return [=](QDialog& d) {
        auto* field = d.findChild<QLineEdit*>(QStringLiteral("txtEndereco"));
        auto* label = d.findChild<QLabel*>(QStringLiteral("lblEndereco"));
        if (!field || !label || label->buddy() != field)
            QTest::qFail("the address field lacks its label", __FILE__, __LINE__);
        if (field->text() != proposed)
            QTest::qFail(qPrintable(QStringLiteral("proposed: ") + field->text()), __FILE__,
                         __LINE__);
        if (address.isEmpty()) {
            d.findChild<QRadioButton*>(QStringLiteral("optArquivo"))->setChecked(true);
        } else {
            d.findChild<QRadioButton*>(QStringLiteral("optServidor"))->setChecked(true);
            if (!field->isEnabled())
                QTest::qFail("the address is not open to typing", __FILE__, __LINE__);
            field->setText(address);
        }
        d.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        return d.result();
    };
}

int peopleIn(const QString& location) {
    auto d = db::Database::open(location);
    return d
        ->openRecordset(QStringLiteral("select count(*) from CLIENTES"),
                        db::RecordsetType::Snapshot)
        ->value(0)
        .toInt();
}

}  // namespace

class TstServerFiles : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        qputenv("PGPASSFILE", "/nonexistent");  // nothing from the user's own file
        qunsetenv("PGPASSWORD");
    }

    // "Db.txt" names a server database that wants a password: asked at start, the registry
    // opens; the password is in no file the program wrote, nor in the title. Cancelling the
    // question leaves no database open and says why.
    void serverInDbTxtAsksForItsPassword() {
        const QString address = server_test::passwordDatabase("dbtxt");
        server_test::makeRegistry(address, server_test::kRolePassword);
        {
            Desk desk(address, [](ui::ScriptedUi& ui) {
                ui.expectModal(typePassword(server_test::kRolePassword),
                               QStringLiteral("frmSenhaServidor"));
            });
            desk.ui.verifyDone();
            QVERIFY(desk.w->connection().isOpen());
            QCOMPARE(desk.w->connection().path(), address);
            QCOMPARE(desk.nome(), QStringLiteral("ANA"));
            QVERIFY2(desk.w->windowTitle().contains(QUrl(address).path().mid(1)),
                     qPrintable(desk.w->windowTitle()));
            QVERIFY(!desk.w->windowTitle().contains(server_test::kRolePassword));
            desk.w->close();
            const QByteArray written = desk.everythingWritten();
            QVERIFY(written.contains(address.toUtf8()));  // "Db.txt" keeps the address
            QVERIFY(!written.contains(server_test::kRolePassword.toUtf8()));
        }
        // A new run of the program: nothing of the password is left but in the keyring, where
        // it was not kept.
        Desk desk(address, [](ui::ScriptedUi& ui) {
            ui.expectModal(
                [](QDialog& d) {
                    d.reject();
                    return int(QDialog::Rejected);
                },
                QStringLiteral("frmSenhaServidor"));
            ui.expectMessage(QStringLiteral("Erro ao tentar abrir banco de dados "));
        });
        desk.ui.verifyDone();
        QVERIFY2(desk.ui.lastMessage().text.contains(QStringLiteral("o servidor pede uma senha")),
                 qPrintable(desk.ui.lastMessage().text));
        QVERIFY(!desk.w->connection().isOpen());
        QVERIFY(!desk.w->findChild<QAction*>(QStringLiteral("mnu_arquivo_reparar"))->isEnabled());
    }

    // From a file to a server database by its address and back; a password written into the
    // typed address opens it but is kept out of the program's address; a server nobody answers
    // at is a message within a few seconds and leaves the commands disabled.
    void openAnotherTakesAnAddress() {
        const QString address = trustedRegistry("abrir");
        Screen s({Row(1, QStringLiteral("ZECA"))});
        QCOMPARE(s.text("txtNome"), QStringLiteral("ZECA"));
        QUrl typed(address);
        typed.setPassword(QStringLiteral("qualquer"));  // the test server takes any
        s.ui.expectModal(chooseToOpen(typed.toString()), QStringLiteral("frmAbrirOutro"));
        trigger(s.w, "mnu_arquivo_Abrir");
        s.ui.verifyDone();
        QVERIFY(s.w->connection().isOpen());
        QCOMPARE(s.w->connection().path(), address);
        QCOMPARE(s.text("txtNome"), QStringLiteral("ANA"));
        QVERIFY(!s.w->windowTitle().contains(QStringLiteral("qualquer")));
        QVERIFY(s.w->findChild<QAction*>(QStringLiteral("mnu_arquivo_reparar"))->isEnabled());

        // The server's address is proposed again; the user goes back to the file.
        s.ui.expectModal(chooseToOpen(QString(), address), QStringLiteral("frmAbrirOutro"));
        s.ui.expectOpenFile(s.databasePath());
        trigger(s.w, "mnu_arquivo_Abrir");
        s.ui.verifyDone();
        QCOMPARE(s.w->connection().path(), s.databasePath());
        QCOMPARE(s.text("txtNome"), QStringLiteral("ZECA"));

        // Cancelled: nothing changes.
        s.ui.expectModal(
            [](QDialog& d) {
                d.reject();
                return int(QDialog::Rejected);
            },
            QStringLiteral("frmAbrirOutro"));
        trigger(s.w, "mnu_arquivo_Abrir");
        s.ui.verifyDone();
        QCOMPARE(s.w->connection().path(), s.databasePath());

        // Nobody listening there (typed without the "postgresql://" part, which is added).
        const QString nobody = QStringLiteral("postgres@127.0.0.1:1/cadastro");
        s.ui.expectModal(chooseToOpen(nobody), QStringLiteral("frmAbrirOutro"));
        s.ui.expectMessage(
            QStringLiteral("Erro ao tentar abrir outro banco de dados - "
                           "Não foi possível conectar ao banco de dados "
                           "'postgresql://postgres@127.0.0.1:1/cadastro'"));
        QElapsedTimer clock;
        clock.start();
        trigger(s.w, "mnu_arquivo_Abrir");
        QVERIFY(clock.elapsed() < 8000);
        s.ui.verifyDone();
        QVERIFY(!s.w->connection().isOpen());
        QVERIFY(!s.w->findChild<QAction*>(QStringLiteral("mnu_arquivo_reparar"))->isEnabled());
    }

    // The backup of a server database is a ".dbk" file holding all of it, made while the
    // database stays open; a backup that cannot be written says so and changes nothing.
    void backupOfAServerDatabaseIsAFile() {
        const QString address = trustedRegistry("copia");
        Screen s(Screen::OnDatabase{}, address);
        const QString proposed = s.box.dataFolder + shell::backupName(address, QDate(2024, 3, 15));
        QVERIFY2(proposed.endsWith(QStringLiteral("_15-03-2024.dbk")), qPrintable(proposed));
        s.ui.expectSaveFile(proposed);
        trigger(s.w, "mnu_arquivo_SalvarComo");
        s.ui.verifyDone();
        QVERIFY(QFileInfo::exists(proposed));
        QVERIFY(!QFileInfo::exists(proposed + QStringLiteral(".parcial")));
        QCOMPARE(peopleIn(proposed), 3);
        QCOMPARE(peopleIn(address), 3);
        QVERIFY(s.w->connection().isOpen());
        QCOMPARE(s.w->connection().path(), address);
        QCOMPARE(s.text("txtNome"), QStringLiteral("ANA"));
        // A second backup the same day gets the next free name.
        s.ui.expectSaveFile(proposed);
        trigger(s.w, "mnu_arquivo_SalvarComo");
        s.ui.verifyDone();
        QCOMPARE(peopleIn(proposed.left(proposed.size() - 4) + QStringLiteral("-002.dbk")), 3);

        s.ui.expectSaveFile(s.box.dataFolder + QStringLiteral("nao_ha/copia.dbk"));
        s.ui.expectMessage(QStringLiteral("Não foi possivel Salvar o arquivo"));
        trigger(s.w, "mnu_arquivo_SalvarComo");
        s.ui.verifyDone();
        QVERIFY(s.w->connection().isOpen());
        QVERIFY(!QFileInfo::exists(s.box.dataFolder + QStringLiteral("nao_ha")));
    }

    // Esc stops the backup between chunks: no file is left, and the user is told.
    void backupStoppedWithEsc() {
        const QString address = trustedRegistry("parada");
        server_test::psql(QStringLiteral("insert into clientes (numero,nome,nome_sem_acento,"
                                         "sel,status) select g, 'P' || g, 'P' || g, 'N', '' from "
                                         "generate_series(4, 25003) g"),
                          QUrl(address).path().mid(1));
        Screen s(Screen::OnDatabase{}, address);
        const QString target = s.box.dataFolder + QStringLiteral("parada.dbk");
        s.ui.expectSaveFile(target);
        s.ui.expectMessage(QStringLiteral("Cópia interrompida: nenhum arquivo foi gravado."));
        // Pressed while the copy runs: waiting among the program's events.
        QCoreApplication::postEvent(
            s.w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        trigger(s.w, "mnu_arquivo_SalvarComo");
        s.ui.verifyDone();
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(!QFileInfo::exists(target + QStringLiteral(".parcial")));
        QVERIFY(s.w->connection().isOpen());
        QCOMPARE(s.people(), 25003);
        // Without Esc the same copy is whole.
        s.ui.expectSaveFile(target);
        trigger(s.w, "mnu_arquivo_SalvarComo");
        s.ui.verifyDone();
        QCOMPARE(peopleIn(target), 25003);
    }

    // On a server too a person's save is one whole with its group links: refused links leave
    // the new person unsaved, and saving again once they are taken writes both.
    void wholeSaveOnTheServer() {
        const QString address = trustedRegistry("inteira");
        const QString database = QUrl(address).path().mid(1);
        server_test::psql(
            QStringLiteral("CREATE FUNCTION teste_recusa() RETURNS trigger LANGUAGE plpgsql AS "
                           "$f$BEGIN RAISE EXCEPTION 'vínculo recusado'; END$f$; CREATE TRIGGER "
                           "teste_recusa BEFORE INSERT ON clientes_grupos FOR EACH ROW EXECUTE "
                           "FUNCTION teste_recusa()"),
            database);
        Screen s(Screen::OnDatabase{}, address);
        s.click("cmdNovo");
        s.set("txtNome", QStringLiteral("DORA"));
        s.c<QComboBox>("cmbGrupos")->setCurrentIndex(0);
        s.click("cmdGrupoEntrar");
        s.ui.expectMessage(QStringLiteral("Não foi possível salvar os dados desta pessoa.\r"));
        s.click("cmdGravar");
        s.ui.verifyDone();
        QCOMPARE(peopleIn(address), 3);
        QCOMPARE(s.count(QStringLiteral("select count(*) from CLIENTES_GRUPOS")), 0);
        QCOMPARE(s.rs()->recordCount(), 3);
        QCOMPARE(s.text("txtNome"), QStringLiteral("DORA"));
        QVERIFY(s.saveEnabled());

        server_test::psql(QStringLiteral("DROP TRIGGER teste_recusa ON clientes_grupos"), database);
        s.click("cmdGravar");
        s.ui.verifyDone();
        QCOMPARE(peopleIn(address), 4);
        QCOMPARE(s.count(QStringLiteral("select count(*) from CLIENTES_GRUPOS")), 1);
        QCOMPARE(s.rs()->recordCount(), 4);
        QCOMPARE(s.text("txtNome"), QStringLiteral("DORA"));
        QVERIFY(!s.saveEnabled());
    }

    // Repairing a server database rebuilds its indexes and says that compacting does not apply
    // (no bk.bak, no bk_2.dbk); either answer drops an active filter.
    void repairOfAServerDatabase() {
        const QString address = trustedRegistry("reparo");
        Screen s(Screen::OnDatabase{}, address);
        for (const ui::Answer answer : {ui::Answer::Yes, ui::Answer::No}) {
            s.w->selection().replace(
                s.db()->openRecordset(QStringLiteral("select * from CLIENTES where numero=3"),
                                      db::RecordsetType::Dynaset));
            s.ui.expectMessage(QStringLiteral("Reparar Banco de Dados agora ?"), answer);
            if (answer == ui::Answer::Yes)
                s.ui.expectMessage(
                    QStringLiteral("Reparar-Terminado\rO banco de dados está em "
                                   "um servidor: seus índices foram refeitos. "
                                   "Compactar não se aplica a ele"));
            trigger(s.w, "mnu_arquivo_reparar");
            s.ui.verifyDone();
            QVERIFY(s.w->connection().isOpen());
            QCOMPARE(s.rs()->recordCount(), 3);
            QCOMPARE(s.text("txtNome"), QStringLiteral("ANA"));
        }
        QVERIFY(!QFileInfo::exists(s.box.dataFolder + QStringLiteral("bk.bak")));
        QVERIFY(!QFileInfo::exists(s.box.dataFolder + QStringLiteral("bk_2.dbk")));
    }
};

QTEST_MAIN(TstServerFiles)
#include "tst_server_files.moc"
