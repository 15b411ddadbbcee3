// The start of the program through the scripted Ui: folders, "Db.txt", the password, the opening
// picture, the database at start, the title, choosers and labels, the new-database command.
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

#include "db/recordset.h"
#include "db/schema.h"
#include "ground/settings/settings.h"
#include "middle/testkit/scripted_ui.h"
#include "shell/testkit/program_fixture.h"
#include "startup/password.h"

using ui::Answer;
using ui::ScriptedUi;

namespace {

// Starts the program through a scripted Ui inside a throwaway Sandbox and checks what the first
// window shows and what is left on disk. Each test prepares settings and database files
// (makeDatabase fills one with numbered people), queues on a ScriptedUi every message, input,
// modal and file chooser it expects, builds a shell::Program, starts it with startProgram and then
// checks the window's widgets, title, connection and the files written. Expectations must be
// queued before the call that raises them, and verifyDone confirms that all were used. Quiet is
// the feedback handed to database creation, so that any message raised there stops the run.
class Quiet : public db::Feedback {
  public:
    // qFatal ends the whole test process, not just the current slot, so any message raised while a
    // fixture database is being created stops everything at once.
    void message(const QString& text) override {
        qFatal("unexpected message %s", qPrintable(text));
    }
};

// Creates the schema at path with Cria_Banco, then inserts people numbered 1..people named P1, P2
// and so on. With the default of 2, a started window shows P1 and "1 / 2". The path is returned
// unchanged so that callers can build and keep it in one expression.
QString makeDatabase(const QString& path, int people = 2) {
    // The parent folder is made first, so paths under new subfolders such as "outro lugar/" can be
    // used.
    QDir().mkpath(QFileInfo(path).absolutePath());
    Quiet q;
    db::Cria_Banco(path, {}, q);
    // Reopened on its own connection. With people at 0 the loop adds no CLIENTES rows.
    auto d = db::Database::open(path);
    for (int i = 1; i <= people; ++i)
        d->execute(QStringLiteral("insert into CLIENTES (numero,nome,nome_sem_acento,status) "
                                  "values (%1,'P%1','P%1','')")
                       .arg(i));
    return path;
}

// Looks through the actions of toolbar "tlb1" by objectName and returns nullptr when none matches.
// Callers use the result directly, so every key they pass must exist on that toolbar.
QAction* tool(shell::frmEntrada* w, const char* key) {
    for (QAction* a : w->findChild<QToolBar*>(QStringLiteral("tlb1"))->actions())
        if (a->objectName() == QLatin1String(key)) return a;
    return nullptr;
}

// True only when all four are enabled: the options menu, the FILTRAR tool, the search panel and
// Save As.
bool databaseCommandsEnabled(shell::frmEntrada* w) {
    return w->findChild<QMenu*>(QStringLiteral("mnu_opc"))->menuAction()->isEnabled() &&
           tool(w, "FILTRAR")->isEnabled() &&
           w->findChild<QWidget*>(QStringLiteral("picProcurar"))->isEnabled() &&
           w->findChild<QAction*>(QStringLiteral("mnu_arquivo_SalvarComo"))->isEnabled();
}
// Checks six controls, among them LISTAGEM, reparar and cmdNovo, which databaseCommandsEnabled
// does not look at. The two are therefore not each other's negation, and a window can satisfy
// neither.
bool databaseCommandsDisabled(shell::frmEntrada* w) {
    return !w->findChild<QMenu*>(QStringLiteral("mnu_opc"))->menuAction()->isEnabled() &&
           !tool(w, "FILTRAR")->isEnabled() && !tool(w, "LISTAGEM")->isEnabled() &&
           !w->findChild<QWidget*>(QStringLiteral("picProcurar"))->isEnabled() &&
           !w->findChild<QAction*>(QStringLiteral("mnu_arquivo_reparar"))->isEnabled() &&
           !w->findChild<QPushButton*>(QStringLiteral("cmdNovo"))->isEnabled();
}

// Starts without the opening picture unless asked, and waits for the main window.
shell::frmEntrada* startProgram(shell::Program& program, bool withPicture = false) {
    // The opening picture is turned off unless asked for, so that its pauses are not recorded;
    // firstStartWithoutDbTxt passes true to check them.
    if (!withPicture) settings::writeBool(QStringLiteral("usar_abertura"), false);
    // dicas_iniciais is written only when missing, so a value set earlier for the same sandbox is
    // kept.
    if (!settings::hasKey(QStringLiteral("dicas_iniciais")))
        settings::writeBool(QStringLiteral("dicas_iniciais"), false);
    // The spy is made before start() so that a started signal emitted inside start() is still
    // caught; the wait happens only when it has not come yet.
    QSignalSpy started(&program, &shell::Program::started);
    // start() returning false means the program refused to go on (for example, on a wrong start-up
    // password), so callers get nullptr and compare that with what they expected.
    if (!program.start()) return nullptr;
    if (started.isEmpty()) started.wait(5000);
    return program.mainWindow();
}

}  // namespace

// Each slot builds its own Sandbox and ScriptedUi. oldFormatUpgradedOnce and
// closeWritesTheWindowSettings start a second Program on the same sandbox to check what the first
// run left behind.
class TstStartup : public QObject {
    Q_OBJECT

  private slots:
    // No Db.txt exists: the program reports the database missing, writes Db.txt naming Telmora.dbk
    // in the data folder, and opens the window without a database.
    void firstStartWithoutDbTxt() {
        Sandbox box;
        ScriptedUi ui;
        ui.setScreenSize({1280, 800});
        // Queued before the Program is built, because the message comes during start.
        ui.expectMessage(QStringLiteral("Banco de dados não encontrado."));
        shell::Program program(ui, startOptions(box));
        shell::frmEntrada* w = startProgram(program, true);
        QVERIFY(w);
        // The opening picture played: 14 steps of 5 ms, then 1.5 s.
        QList<int> expected(14, 5);
        // QList<int>(14, 5) holds fourteen 5s, and appending 1500 gives fifteen entries, which
        // pauses() must match in both count and order.
        expected << 1500;
        QCOMPARE(ui.pauses(), expected);
        // Trimmed so that the line end written after the path does not matter.
        QCOMPARE(QString::fromUtf8(Sandbox::readFile(box.dataFolder + "Db.txt")).trimmed(),
                 box.dataFolder + "Telmora.dbk");
        QVERIFY(databaseCommandsDisabled(w));
        // Nothing follows "Telmora - ": there is no Nome_usu.txt and no database path in the
        // title.
        QCOMPARE(w->windowTitle(), QStringLiteral("Telmora - "));
        QVERIFY(!w->findChild<QWidget*>(QStringLiteral("txtNome"))->isVisibleTo(w));
        // The catalogue has 42 entries even before a database opens. Entry 25 is filled from
        // PARAMETROS.campo1 once one does (see startOnAValidFile), so it is empty here.
        QCOMPARE(program.Catalogo_Campos().size(), 42);
        QCOMPARE(program.Catalogo_Campos()[25].label, QString());

        // The window says what to do, and the keyboard is on its first way on.
        auto* none = w->findChild<QWidget*>(QStringLiteral("fraSemBanco"));
        QVERIFY(none->isVisibleTo(w));
        QVERIFY(w->findChild<QLabel*>(QStringLiteral("lblSemBanco"))
                    ->text()
                    .startsWith(QStringLiteral("Nenhum banco de dados está aberto.")));
        auto* novo = w->findChild<QPushButton*>(QStringLiteral("cmdSemBancoNovo"));
        // Focus lands on the new-database button, which is what the Space press below relies on.
        QCOMPARE(w->focusWidget(), novo);
        // Its open button is the File menu's "Abrir (Outro)" (here cancelled).
        ui.expectModal([](QDialog&) { return int(QDialog::Rejected); });
        w->findChild<QPushButton*>(QStringLiteral("cmdSemBancoAbrir"))->click();
        ui.verifyDone();
        QVERIFY(none->isVisibleTo(w));

        // The new-database command works from here, from its button.
        ui.expectSaveFile(box.dataFolder + "Telmora.dbk");
        // Space on the focused button clicks it. The save chooser is answered with the default
        // Telmora.dbk, which is why the title below still shows no path.
        QTest::keyClick(novo, Qt::Key_Space);
        ui.verifyDone();
        QVERIFY(ui.failures().isEmpty());
        QVERIFY(w->connection().isOpen());
        QVERIFY(databaseCommandsEnabled(w));
        QVERIFY(!none->isVisibleTo(w));
        QCOMPARE(w->windowTitle(), QStringLiteral("Telmora - "));  // the default database: no path
        QVERIFY(!w->findChild<QPushButton*>(QStringLiteral("cmdGravar"))->isEnabled());
        // A new database yields three entries in cmbGrupos; compare startOnAValidFile, where one
        // group marked 'd' leaves two.
        QCOMPARE(w->findChild<QComboBox*>(QStringLiteral("cmbGrupos"))->count(), 3);
    }

    // A database given as a start argument, in a folder other than the data folder, opens without
    // any message, while Db.txt keeps naming the default.
    void startOnAValidFile() {
        Sandbox box;
        const QString path =
            makeDatabase(box.dir.filePath(QStringLiteral("outro lugar/clube.dbk")));
        {
            auto d = db::Database::open(path);
            // campo1 gives the label "Profissão:" and the catalogue entry "Profissão " (nine
            // letters plus one space makes ten). campo2 set to null falls back to "Campo2" on the
            // label and to ten spaces in the catalogue.
            d->execute(QStringLiteral("update PARAMETROS set campo1='Profissão', campo2=null"));
            // Group 2 marked 'd' drops out of cmbGrupos: of the three groups two remain, and the
            // second item's data is 3, not 2.
            d->execute(QStringLiteral("update GRUPOS set situacao='d' where numero=2"));
            d->execute(QStringLiteral(
                "insert into TIPO_OCORRENCIA (numero_tipo,descricao_tipo,situacao) values "
                "(1,'VISITA',' ')"));
        }
        // The user name is written as UTF-8 bytes with CRLF; the title below shows it decoded and
        // without the line end.
        Sandbox::writeFile(box.dataFolder + "Nome_usu.txt", "JO\xc3\x83O\r\n");
        ScriptedUi ui;
        ui.setScreenSize({1280, 800});
        shell::Program program(ui, startOptions(box, {path}));
        shell::frmEntrada* w = startProgram(program);
        QVERIFY(w);
        QVERIFY(ui.messages().isEmpty());
        // The title format for a non-default database is "Telmora - <user> - <path>".
        QCOMPARE(w->windowTitle(), QStringLiteral("Telmora - JOÃO - ") + path);
        auto* grupos = w->findChild<QComboBox*>(QStringLiteral("cmbGrupos"));
        QCOMPARE(grupos->count(), 2);
        QCOMPARE(grupos->itemText(0), QStringLiteral("CLIENTES"));
        QCOMPARE(grupos->itemData(1).toInt(), 3);
        auto* logr = w->findChild<QComboBox*>(QStringLiteral("cmbLogr"));
        // Thirteen street-type entries, the first of them empty so that no type is a choice.
        QCOMPARE(logr->count(), 13);
        QCOMPARE(logr->itemText(0), QString());
        QCOMPARE(logr->itemText(1), QStringLiteral("Av."));
        QCOMPARE(w->findChild<QComboBox*>(QStringLiteral("cmbTipoOcorrencia"))->count(), 1);
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("lblCampo1"))->text(),
                 QStringLiteral("Profissão:"));
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("lblCampo2"))->text(),
                 QStringLiteral("Campo2"));
        // Shows position 1 of 2 people, padded on the left.
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("pwbTotal"))->text(),
                 QStringLiteral("         1 / 2"));
        QVERIFY(databaseCommandsEnabled(w));
        QVERIFY(tool(w, "SELECIONAR")->isEnabled());  // the first person is shown
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("lblNseq"))->text(), QStringLiteral("1"));
        QVERIFY(w->findChild<QWidget*>(QStringLiteral("txtNome"))->isVisibleTo(w));
        QVERIFY(!tool(w, "MOVER")->isVisible());
        QVERIFY(!tool(w, "POSICAO")->isEnabled());
        QVERIFY(!w->findChild<QWidget*>(QStringLiteral("imgFiltrando"))->isVisibleTo(w));
        // Opening the database makes an images folder beside it, named after the file's base name:
        // outro lugar/clube.dbk gives outro lugar/imagens/clube.
        QVERIFY(QFileInfo(box.dir.filePath(QStringLiteral("outro lugar/imagens/clube"))).isDir());
        // The catalogue labels of the free fields, padded to ten.
        QCOMPARE(program.Catalogo_Campos()[25].label, QStringLiteral("Profissão "));
        QCOMPARE(program.Catalogo_Campos()[26].label, QStringLiteral("          "));
        QCOMPARE(program.Catalogo_Campos()[37].column, QStringLiteral("GRUPOS"));
        // "Db.txt" keeps naming the default database.
        QCOMPARE(QString::fromUtf8(Sandbox::readFile(box.dataFolder + "Db.txt")).trimmed(),
                 box.dataFolder + "Telmora.dbk");
    }

    // kind selects how the database at start is spoiled; message is the one text the program must
    // show for it.
    void refusedFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("no PARAMETROS") << "invalid"
                                       << "Este banco de dados não é válido.";
        QTest::newRow("not a database") << "text"
                                        << "Erro ao tentar abrir banco de dados Senha incorreta";
        QTest::newRow("empty Db.txt") << "emptydbtxt"
                                      << "Banco de dados não encontrado.";
    }
    void refusedFiles() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        Sandbox box;
        const QString path = box.dataFolder + "Telmora.dbk";
        QDir().mkpath(box.dataFolder);
        if (kind == QLatin1String("invalid")) {
            // The file holds only the first table of the schema and is refused as not valid.
            auto d = db::Database::create(path);
            d->createTable(db::schemaTables()[0]);
        } else if (kind == QLatin1String("text")) {
            // 2048 'x' bytes are not a database at all; the program reports it as a wrong
            // password.
            Sandbox::writeFile(path, QByteArray(2048, 'x'));
        } else {
            makeDatabase(path);
            // A valid database exists, but Db.txt holds only a line end, so no location is named
            // and nothing opens.
            Sandbox::writeFile(box.dataFolder + "Db.txt", "\r\n");
        }
        ScriptedUi ui;
        ui.setScreenSize({1280, 800});
        ui.expectMessage(message);
        shell::Program program(ui, startOptions(box));
        shell::frmEntrada* w = startProgram(program);
        QVERIFY(w);
        ui.verifyDone();
        QVERIFY(ui.failures().isEmpty());
        QVERIFY(!w->connection().isOpen());
        QVERIFY(databaseCommandsDisabled(w));
        // New stays enabled so the user can still make a database after any of these refusals.
        QVERIFY(w->findChild<QAction*>(QStringLiteral("mnu_arquivo_Novo"))->isEnabled());
    }

    // CLIENTES is created without three columns. The first start adds and fills them and says so
    // once; the second start finds nothing to do and shows no message.
    void oldFormatUpgradedOnce() {
        Sandbox box;
        const QString path = box.dataFolder + "Telmora.dbk";
        QDir().mkpath(box.dataFolder);
        {
            auto d = db::Database::create(path);
            // t is taken by value, so the removeAt calls change only this copy, which is handed to
            // createTable.
            for (db::TableDef t : db::schemaTables()) {
                if (t.name == QLatin1String("CLIENTES"))
                    for (const char* gone : {"nome_sem_acento", "status", "dominio"})
                        t.fields.removeAt(t.fieldIndex(QString::fromLatin1(gone)));
                d->createTable(t);
            }
            d->execute(QStringLiteral(
                "insert into CLIENTES (numero,nome,email) values (1,'JOSÉ','a@B.com')"));
        }
        for (int run = 0; run < 2; ++run) {
            ScriptedUi ui;
            ui.setScreenSize({1280, 800});
            if (run == 0)
                ui.expectMessage(QStringLiteral("Banco de dados atualizado para nova versão."));
            shell::Program program(ui, startOptions(box));
            shell::frmEntrada* w = startProgram(program);
            QVERIFY(w);
            ui.verifyDone();
            QVERIFY(ui.failures().isEmpty());
            QVERIFY(w->connection().isOpen());
            // One message on the first run (the upgrade) and none on the second proves the upgrade
            // ran only once.
            QCOMPARE(ui.messages().size(), run == 0 ? 1 : 0);
            // The first window is closed before its Program is destroyed at the end of the
            // iteration, so that the second run reopens the file afresh.
            w->close();
        }
        auto d = db::Database::open(path);
        auto rs = d->openRecordset(QStringLiteral("select nome_sem_acento, dominio from CLIENTES"));
        QCOMPARE(rs->value(0).toString(), QStringLiteral("JOSE"));
        QCOMPARE(rs->value(1).toString(), QStringLiteral("B.com"));
    }

    void startUpPassword_data() {
        QTest::addColumn<QString>("stored");  // "" = key missing
        QTest::addColumn<QString>("typed");   // "<cancel>" = input cancelled
        QTest::addColumn<bool>("goesOn");
        // "Segredo" differs from "segredo" only in case and is refused, so the comparison is
        // case-sensitive.
        QTest::newRow("right") << "segredo"
                               << "segredo" << true;
        QTest::newRow("wrong") << "segredo"
                               << "Segredo" << false;
        QTest::newRow("cancelled") << "segredo"
                                   << "<cancel>" << false;
        // With the key missing, the password is still asked, but the start goes on whatever is
        // answered, even when the input is cancelled.
        QTest::newRow("key missing, empty answer") << ""
                                                   << "" << true;
        QTest::newRow("key missing, cancelled") << ""
                                                << "<cancel>" << true;
    }
    void startUpPassword() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, goesOn);
        Sandbox box;
        makeDatabase(box.dataFolder + "Telmora.dbk");
        settings::writeBool(QStringLiteral("proteger"), true);
        // The stored value is what Codifica_Senha returns for the password with 1, written under
        // that settings key; the program checks the typed text against it.
        if (!stored.isEmpty())
            settings::writeText(QStringLiteral("zylkdniq7"), theme::Codifica_Senha(stored, 1));
        ScriptedUi ui;
        ui.setScreenSize({1280, 800});
        // std::nullopt makes the scripted input box report a cancel rather than an empty answer.
        ui.expectInput(
            typed == QLatin1String("<cancel>") ? std::nullopt : std::optional<QString>(typed),
            QStringLiteral("Digite a senha"));
        if (!goesOn) ui.expectMessage(QStringLiteral("Senha incorreta"));
        shell::Program program(ui, startOptions(box));
        shell::frmEntrada* w = startProgram(program);
        ui.verifyDone();
        QVERIFY(ui.failures().isEmpty());
        QCOMPARE(w != nullptr, goesOn);
        if (!goesOn) QVERIFY(!QFile::exists(box.dataFolder + "Db.txt"));  // nothing else was opened
        // The input box is titled "Telmora" in every row, including those that go on.
        QCOMPARE(ui.callsOf(ScriptedUi::Kind::Input).first().title, QStringLiteral("Telmora"));
    }

    // use_current_folder.txt in the program folder makes that folder hold Db.txt and the default
    // database. The data folder is still created, but no Db.txt is written there.
    void penDriveMode() {
        Sandbox box;
        Sandbox::writeFile(box.programFolder + "/use_current_folder.txt", "");
        makeDatabase(box.programFolder + "/Telmora.dbk");
        Sandbox::writeFile(box.programFolder + "/Nome_usu.txt", "ANA\r\n");
        ScriptedUi ui;
        ui.setScreenSize({1280, 800});
        shell::Program program(ui, startOptions(box));
        shell::frmEntrada* w = startProgram(program);
        QVERIFY(w);
        QVERIFY(ui.messages().isEmpty());
        QVERIFY(w->connection().isOpen());
        QCOMPARE(w->connection().path(), box.programFolder + "/Telmora.dbk");
        QVERIFY(QFile::exists(box.programFolder + "/Db.txt"));
        QVERIFY(QFileInfo(box.dataFolder).isDir());  // made all the same
        QVERIFY(!QFile::exists(box.dataFolder + "Db.txt"));
        QCOMPARE(w->windowTitle(),
                 QStringLiteral("Telmora - ANA"));  // the default database of the folder
    }

    // A file that already exists under the chosen name is refused and left byte for byte as it
    // was, and the open database stays open.
    void newDatabaseRefusesAnExistingName() {
        Sandbox box;
        const QString current = makeDatabase(box.dataFolder + "Telmora.dbk");
        const QString other = box.dataFolder + "existente.dbk";
        Sandbox::writeFile(other, "conteúdo");
        ScriptedUi ui;
        ui.setScreenSize({1280, 800});
        shell::Program program(ui, startOptions(box));
        shell::frmEntrada* w = startProgram(program);
        QVERIFY(w);
        ui.expectSaveFile(other);
        ui.expectMessage(QStringLiteral("Já existe Banco de Dados com este nome, tente de novo."));
        w->mnu_arquivo_Novo();
        ui.verifyDone();
        QVERIFY(ui.failures().isEmpty());
        QCOMPARE(Sandbox::readFile(other), QByteArray("conteúdo"));
        QVERIFY(w->connection().isOpen());
        QCOMPARE(w->connection().path(), current);
        // Cancelling the dialog leaves the database open too.
        ui.expectSaveFile(QString());
        w->mnu_arquivo_Novo();
        QVERIFY(w->connection().isOpen());
        // Checks the first of the two chooser calls: the filter text the program asks with, and
        // the data folder the chooser starts in.
        QCOMPARE(ui.callsOf(ScriptedUi::Kind::SaveFile).first().file.filter,
                 QStringLiteral("*.dbk|*.dbk"));
        QCOMPARE(ui.callsOf(ScriptedUi::Kind::SaveFile).first().file.folder, box.dataFolder);
    }

    // The folder "não existe" is never created, so creation fails. The previous database comes
    // back with its commands enabled and its first person shown.
    void failedCreationBringsThePreviousDatabaseBack() {
        Sandbox box;
        const QString current = makeDatabase(box.dataFolder + "Telmora.dbk");
        ScriptedUi ui;
        ui.setScreenSize({1280, 800});
        shell::Program program(ui, startOptions(box));
        shell::frmEntrada* w = startProgram(program);
        QVERIFY(w);
        ui.expectSaveFile(box.dir.filePath(QStringLiteral("não existe/novo.dbk")));
        ui.expectMessage(QStringLiteral("Erro ao tentar criar novo banco de dados - "));
        w->mnu_arquivo_Novo();
        ui.verifyDone();
        QVERIFY(ui.failures().isEmpty());
        QVERIFY(w->connection().isOpen());
        QCOMPARE(w->connection().path(), current);
        QVERIFY(databaseCommandsEnabled(w));
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("lblNseq"))->text(), QStringLiteral("1"));
    }

    // The new database copies campo1 and campo3 from the open one's PARAMETROS exactly as stored,
    // while the catalogue keeps its ten-character padding.
    void newDatabaseCopiesTheLabelsOfTheOpenOne() {
        Sandbox box;
        const QString current = makeDatabase(box.dataFolder + "Telmora.dbk");
        {
            auto d = db::Database::open(current);
            d->execute(QStringLiteral("update PARAMETROS set campo1='Cargo', campo3='Turma'"));
        }
        ScriptedUi ui;
        ui.setScreenSize({1280, 800});
        shell::Program program(ui, startOptions(box));
        shell::frmEntrada* w = startProgram(program);
        QVERIFY(w);
        ui.expectSaveFile(box.dir.filePath(QStringLiteral("novo.dbk")));
        w->mnu_arquivo_Novo();
        QVERIFY(ui.failures().isEmpty());
        QCOMPARE(w->connection().path(), box.dir.filePath(QStringLiteral("novo.dbk")));
        QVERIFY(w->windowTitle().endsWith(box.dir.filePath(QStringLiteral("novo.dbk"))));
        auto rs = w->connection().database()->openRecordset(
            QStringLiteral("select campo1, campo3 from PARAMETROS"));
        // The labels as the open database gave them, not as the catalogue padded them.
        QCOMPARE(rs->value(0).toString(), QStringLiteral("Cargo"));
        QCOMPARE(rs->value(1).toString(), QStringLiteral("Turma"));
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("lblCampo1"))->text(),
                 QStringLiteral("Cargo:"));
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("lblCampo3"))->text(),
                 QStringLiteral("Turma:"));
        // The catalogue keeps its padded labels.
        QCOMPARE(program.Catalogo_Campos()[25].label, QStringLiteral("Cargo     "));
    }

    // 640x480 is below the 800x600 minimum: the start goes on after one exclamation message titled
    // TELMORA.
    void smallScreenIsWarned() {
        Sandbox box;
        makeDatabase(box.dataFolder + "Telmora.dbk");
        ScriptedUi ui;
        ui.setScreenSize({640, 480});
        ui.expectMessage(QStringLiteral("no mínimo 800x600."));
        shell::Program program(ui, startOptions(box));
        QVERIFY(startProgram(program));
        const auto m = ui.lastMessage();
        QCOMPARE(m.icon, ui::Icon::Exclamation);
        QCOMPARE(m.title, QStringLiteral("TELMORA"));
        QCOMPARE(
            m.text,
            QStringLiteral("Este programa requer a configuração do monitor de no mínimo 800x600.\n"
                           "A configuração atual não é apropriada para o programa ser usado "
                           "corretamente.\n\nPartes importantes da tela podem não ficar visivel."));
    }

    // The readonly setting hides every writing button at start. Modo_Leitura(false) brings cmdNovo
    // back, but cmdGravar stays disabled because nothing has been changed.
    void readOnlyModeAtStart() {
        Sandbox box;
        makeDatabase(box.dataFolder + "Telmora.dbk");
        settings::writeBool(QStringLiteral("readonly"), true);
        ScriptedUi ui;
        ui.setScreenSize({1280, 800});
        shell::Program program(ui, startOptions(box));
        shell::frmEntrada* w = startProgram(program);
        QVERIFY(w);
        auto* label = w->findChild<QLabel*>(QStringLiteral("lblReadOnly"));
        QVERIFY(label->isVisibleTo(w));
        QCOMPARE(label->text(), QStringLiteral("Somente Leitura"));
        for (const char* b :
             {"cmdNovo", "cmdExcluir", "cmdGrupoEntrar", "cmdOcorrenciasNova", "cmdGravar"})
            QVERIFY2(!w->findChild<QPushButton*>(QString::fromLatin1(b))->isEnabled(), b);
        w->Modo_Leitura(false);
        QVERIFY(!label->isVisibleTo(w));
        QVERIFY(w->findChild<QPushButton*>(QStringLiteral("cmdNovo"))->isEnabled());
        QVERIFY(!w->findChild<QPushButton*>(QStringLiteral("cmdGravar"))->isEnabled());
    }

    // Verifica_Alteracoes returns true when the caller may go on, and false when a Yes led to a
    // refused save. A Cancel answer stops navigation and closing through the same question.
    void unsavedChangesQuestion() {
        Sandbox box;
        makeDatabase(box.dataFolder + "Telmora.dbk");
        ScriptedUi ui;
        ui.setScreenSize({1280, 800});
        shell::Program program(ui, startOptions(box));
        shell::frmEntrada* w = startProgram(program);
        QVERIFY(w);
        auto* gravar = w->findChild<QPushButton*>(QStringLiteral("cmdGravar"));
        auto* nome = w->findChild<QLineEdit*>(QStringLiteral("txtNome"));
        auto storedName = [&] {
            auto rs = w->connection().database()->openRecordset(
                QStringLiteral("select nome from CLIENTES where numero=1"));
            return rs->value(0).toString();
        };
        // Without edits it asks nothing and returns true.
        QVERIFY(w->Verifica_Alteracoes());  // nothing changed: no question
        QVERIFY(ui.messages().isEmpty());
        nome->setText(QStringLiteral("P1 NOVO"));
        QVERIFY(gravar->isEnabled());
        ui.expectMessage(QStringLiteral("Deseja salvar alterações dos dados ? "), Answer::No);
        QVERIFY(w->Verifica_Alteracoes());
        QCOMPARE(storedName(), QStringLiteral("P1"));  // No saves nothing
        QCOMPARE(ui.lastMessage().title, QStringLiteral("Telmora-DADOS ALTERADOS"));
        QCOMPARE(ui.lastMessage().buttons, ui::Buttons::YesNo);
        // Yes with a person the save refuses: the caller stops.
        nome->setText(QStringLiteral("  "));
        // An expectation with an answer but no text matches the next message whatever its text;
        // the same question is asked again here.
        ui.expectMessage(Answer::Yes);
        ui.expectMessage(QStringLiteral("Preencha o nome obrigatóriamente."));
        QVERIFY(!w->Verifica_Alteracoes());
        QVERIFY(gravar->isEnabled());
        // Yes with a person the save takes: saved as by the save button.
        nome->setText(QStringLiteral("P1 NOVO"));
        ui.expectMessage(Answer::Yes);
        QVERIFY(w->Verifica_Alteracoes());
        QCOMPARE(storedName(), QStringLiteral("P1 NOVO"));
        QVERIFY(!gravar->isEnabled());
        // Esc keeps the typed person on the screen and stops whatever was asked: moving to
        // another person, closing the window.
        nome->setText(QStringLiteral("P1 DIGITADO"));
        ui.expectMessage(QStringLiteral("Deseja salvar alterações dos dados ? "), Answer::Cancel);
        w->findChild<QPushButton*>(QStringLiteral("CmdNavegProx"))->click();
        QCOMPARE(nome->text(), QStringLiteral("P1 DIGITADO"));
        QVERIFY(gravar->isEnabled());
        QCOMPARE(storedName(), QStringLiteral("P1 NOVO"));
        ui.expectMessage(Answer::Cancel);
        // close() returns false when the question is cancelled, and the window stays visible with
        // the typed name.
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QCOMPARE(nome->text(), QStringLiteral("P1 DIGITADO"));
        // Then saved as the user meant to, and on to the next person.
        ui.expectMessage(Answer::Yes);
        w->findChild<QPushButton*>(QStringLiteral("CmdNavegProx"))->click();
        QCOMPARE(storedName(), QStringLiteral("P1 DIGITADO"));
        // After Yes, the save comes before the move, so P1 DIGITADO is stored and P2 is shown.
        QCOMPARE(nome->text(), QStringLiteral("P2"));
        // A refused save also keeps the window open.
        nome->setText(QString());
        ui.expectMessage(Answer::Yes);
        ui.expectMessage(QStringLiteral("Preencha o nome obrigatóriamente."));
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        ui.verifyDone();
        QVERIFY(ui.failures().isEmpty());
    }

    // The toolbar takes the window's inner width, however wide the window is made.
    void toolbarFollowsTheWindowWidth() {
        Sandbox box;
        makeDatabase(box.dataFolder + "Telmora.dbk");
        ScriptedUi ui;
        ui.setScreenSize({1280, 800});
        shell::Program program(ui, startOptions(box));
        shell::frmEntrada* w = startProgram(program);
        QVERIFY(w);
        auto* tlb = w->findChild<QToolBar*>(QStringLiteral("tlb1"));
        for (int width : {1100, 900, 1200}) {
            w->resize(width, w->height());
            // QTRY_COMPARE waits because the layout follows the resize through queued events.
            QTRY_COMPARE(w->centralWidget()->width(), width);
            QCOMPARE(tlb->width(), w->centralWidget()->width() - 1);
        }
        // The designed area is the least the window gives.
        w->resize(600, 400);
        // Below the designed size, the central widget stays at least 792 wide even though the
        // window was asked for 600.
        QTRY_VERIFY(w->centralWidget()->width() >= 792);
        QCOMPARE(tlb->width(), w->centralWidget()->width() - 1);
    }

    // Closing writes positions and choices to the ini file, and the next start on the same sandbox
    // reads them back.
    void closeWritesTheWindowSettings() {
        Sandbox box;
        makeDatabase(box.dataFolder + "Telmora.dbk");
        ScriptedUi ui;
        ui.setScreenSize({1280, 800});
        shell::Program program(ui, startOptions(box));
        shell::frmEntrada* w = startProgram(program);
        QVERIFY(w);
        // First start: every panel at its default place, not at 30, 30.
        QCOMPARE(w->findChild<QWidget*>(QStringLiteral("picGrupos"))->pos(), QPoint(56, 456));
        QCOMPARE(w->findChild<QWidget*>(QStringLiteral("picFotoGrande"))->pos(),
                 w->findChild<QWidget*>(QStringLiteral("txtDesc"))->pos());
        w->findChild<QWidget*>(QStringLiteral("picTotal"))->move(600, 44);
        // Choosing the second search-field option is saved as campo_buscar=2.
        w->findChild<QRadioButton*>(QStringLiteral("optProcurarCampo_2"))->setChecked(true);
        QVERIFY(w->close());
        const QString ini = QString::fromUtf8(Sandbox::readFile(settings::iniFilePath()));
        QVERIFY2(ini.contains(QLatin1String("campo_buscar=2")), qPrintable(ini));
        QVERIFY(ini.contains(QLatin1String("posx_total=600")));
        QVERIFY(ini.contains(QLatin1String("posy_grupo=456")));
        // These two keys are written at close as well, although the test never changed them.
        QVERIFY(ini.contains(QLatin1String("caption_sobre=False")));
        QVERIFY(ini.contains(QLatin1String("ult_tam_foto=&Grande")));

        // The next start puts the panels back where they were left.
        ScriptedUi ui2;
        ui2.setScreenSize({1280, 800});
        shell::Program again(ui2, startOptions(box));
        shell::frmEntrada* w2 = startProgram(again);
        // The total panel comes back at 600, 44, where it was moved before closing, not at its
        // default place.
        QCOMPARE(w2->findChild<QWidget*>(QStringLiteral("picTotal"))->pos(), QPoint(600, 44));
        QVERIFY(w2->findChild<QRadioButton*>(QStringLiteral("optProcurarCampo_2"))->isChecked());
    }
};

QTEST_MAIN(TstStartup)
#include "tst_startup.moc"
