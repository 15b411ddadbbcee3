// The File menu on the database file: backup names, backups that never change the open
// database, repair that keeps the old file until the new one is sound, open another, reload,
// and the import/export companion.
#include <QAction>
#include <QCryptographicHash>
#include <QDialog>
#include <QProcess>
#include <QRandomGenerator>

#include "shell/file_commands.h"
#include "shell/testkit/program_fixture.h"

using person_test::Row;
using person_test::Screen;

namespace {
// SHA-256 of the whole file, so two files compare equal only byte for byte; a file that cannot be
// opened gives an empty array.
QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}
void trigger(Screen& s, const char* name) {
    s.w->findChild<QAction*>(QString::fromLatin1(name))->trigger();
}
// "Abrir (Outro)" first asks what to open; a file is proposed while a file is open.
int chooseAFile(QDialog& d) {
    // Records a test failure when the file choice is absent or not preselected, then presses OK
    // anyway and hands the dialog's result back as the modal's answer.
    auto* file = d.findChild<QRadioButton*>(QStringLiteral("optArquivo"));
    if (!file || !file->isChecked()) QTest::qFail("a file is not proposed", __FILE__, __LINE__);
    d.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    return d.result();
}
// Three people; the third name has an accent, so the accent-free column differs from the name.
QList<Row> somePeople() {
    return {Row(1, QStringLiteral("ANA")), Row(2, QStringLiteral("BRUNO")),
            Row(3, QStringLiteral("CÉLIA"))};
}
}  // namespace

class TstFileCommands : public QObject {
    Q_OBJECT

  private slots:
    // A dated name is returned unchanged while no file has it; once it exists, "-002" goes before
    // the extension, and "-003" once "-002" exists too.
    void backupNames() {
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("Telmora.dbk"));
        const QString first = dir.filePath(shell::backupName(db, QDate(2009, 3, 5)));
        QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("Telmora_05-03-2009.dbk"));
        QCOMPARE(shell::freeBackupName(first), first);
        Sandbox::writeFile(first, "1");
        QCOMPARE(shell::freeBackupName(first),
                 dir.filePath(QStringLiteral("Telmora_05-03-2009-002.dbk")));
        Sandbox::writeFile(dir.filePath(QStringLiteral("Telmora_05-03-2009-002.dbk")), "2");
        QCOMPARE(shell::freeBackupName(first),
                 dir.filePath(QStringLiteral("Telmora_05-03-2009-003.dbk")));
    }

    void backupTwiceTheSameDay() {
        Screen s(somePeople());
        const QString current = s.databasePath();
        // The fixture's fixed clock makes both backups fall on the same day, so the second keeps
        // the proposed name but is stored under the next free one.
        for (const char* expected : {"Telmora_15-03-2024.dbk", "Telmora_15-03-2024-002.dbk"}) {
            // The dialog proposes the dated name; the user keeps it.
            s.ui.expectSaveFile(s.box.dataFolder + QStringLiteral("Telmora_15-03-2024.dbk"));
            trigger(s, "mnu_arquivo_SalvarComo");
            s.ui.verifyDone();
            const QString copy = s.box.dataFolder + QString::fromLatin1(expected);
            QVERIFY2(QFileInfo::exists(copy), expected);
            // Each copy must open as a database on its own and hold all three people.
            auto opened = db::Database::open(copy);
            QCOMPARE(opened
                         ->openRecordset(QStringLiteral("select count(*) from CLIENTES"),
                                         db::RecordsetType::Snapshot)
                         ->value(0)
                         .toInt(),
                     3);
        }
        // The dialog was offered the dated name itself, not the numbered one.
        const auto request = s.ui.callsOf(ui::ScriptedUi::Kind::SaveFile).first().file;
        QCOMPARE(request.fileName, QStringLiteral("Telmora_15-03-2024.dbk"));
        QCOMPARE(s.w->connection().path(), current);  // the open database did not change
        QVERIFY(s.w->connection().isOpen());
        QCOMPARE(s.text("txtNome"), QStringLiteral("ANA"));
    }

    void repairReplacesTheFileWithItsCompactedCopy() {
        Screen s(somePeople());
        const QByteArray before = digest(s.databasePath());
        s.ui.expectMessage(QStringLiteral("Reparar Banco de Dados agora ?"), ui::Answer::Yes);
        s.ui.expectMessage(QStringLiteral("Reparar-Terminado"));
        trigger(s, "mnu_arquivo_reparar");
        s.ui.verifyDone();
        // The repair question defaults to No, so a stray Enter does not start it.
        QCOMPARE(s.ui.messages().first().defaultButton, ui::Answer::No);
        QVERIFY(s.w->connection().isOpen());
        QCOMPARE(s.people(), 3);
        // The file as it was before the repair is kept as bk.bak, byte for byte.
        QCOMPARE(digest(s.box.dataFolder + QStringLiteral("bk.bak")), before);
        s.w->connection().Fecha_Banco();
        // The connection is closed first; the database file must then equal the compacted copy
        // bk_2.dbk.
        QCOMPARE(digest(s.box.dataFolder + QStringLiteral("bk_2.dbk")), digest(s.databasePath()));
    }

    void failedRepairLeavesTheFileAlone() {
        Screen s(somePeople());
        // The compacted copy cannot be made: a folder stands where it would go.
        QDir().mkpath(s.box.dataFolder + QStringLiteral("bk_2.dbk/x"));
        // The digest is taken with the database closed; it is then reopened through the window, as
        // a user would have it before repairing.
        s.w->connection().Fecha_Banco();
        const QByteArray before = digest(s.databasePath());
        QVERIFY(s.w->openDatabase(s.databasePath()));
        s.ui.expectMessage(QStringLiteral("Reparar Banco de Dados agora ?"), ui::Answer::Yes);
        s.ui.expectMessage(
            QStringLiteral("Não foi possivel Reparar o Banco de Dados - possivelmente"));
        trigger(s, "mnu_arquivo_reparar");
        s.ui.verifyDone();
        QVERIFY(s.w->connection().isOpen());
        s.w->connection().Fecha_Banco();
        // A repair that fails leaves the database file byte for byte as it was.
        QCOMPARE(digest(s.databasePath()), before);
    }

    void repairAnsweredNoDropsTheFilter() {
        Screen s(somePeople());
        // Narrows the selection to the third person, as a filter would.
        s.w->selection().replace(s.db()->openRecordset(
            QStringLiteral("select * from CLIENTES where numero=3"), db::RecordsetType::Dynaset));
        s.ui.expectMessage(QStringLiteral("Reparar Banco de Dados agora ?"), ui::Answer::No);
        trigger(s, "mnu_arquivo_reparar");
        s.ui.verifyDone();
        // Even when the repair is refused, the filter is dropped: all three rows are back and the
        // first person is shown.
        QCOMPARE(s.rs()->recordCount(), 3);
        QCOMPARE(s.text("txtNome"), QStringLiteral("ANA"));
    }

    void openingAFileThatIsNoDatabase() {
        Screen s(somePeople());
        const QString other = s.box.dataFolder + QStringLiteral("outro.dbk");
        // 4096 bytes of 'x', which the engine refuses to open as a database.
        Sandbox::writeFile(other, QByteArray(4096, 'x'));
        s.ui.expectModal(chooseAFile, QStringLiteral("frmAbrirOutro"));
        s.ui.expectOpenFile(other);
        // Only the presence of a message is expected, because its wording comes from the engine.
        s.ui.expectMessage();  // the engine's reason, whatever its words
        trigger(s, "mnu_arquivo_Abrir");
        s.ui.verifyDone();
        // A failed open leaves no database open and disables repair, since there is nothing to
        // repair.
        QVERIFY(!s.w->connection().isOpen());
        QVERIFY(!s.w->findChild<QAction*>(QStringLiteral("mnu_arquivo_reparar"))->isEnabled());
        // Another database of ours brings the commands back.
        s.ui.expectModal(chooseAFile, QStringLiteral("frmAbrirOutro"));
        s.ui.expectOpenFile(s.databasePath());
        trigger(s, "mnu_arquivo_Abrir");
        s.ui.verifyDone();
        QVERIFY(s.w->connection().isOpen());
        QVERIFY(s.w->findChild<QAction*>(QStringLiteral("mnu_arquivo_reparar"))->isEnabled());
        QCOMPARE(s.text("txtNome"), QStringLiteral("ANA"));
    }

    void importExportStartsTheCompanion() {
        Screen s(somePeople());
        s.ui.expectMessage(QStringLiteral("Deseja inicia-lo agora ?"), ui::Answer::Yes);
        trigger(s, "mnu_arquivo_ImpExp");
        s.ui.verifyDone();
        QCOMPARE(s.ui.messages().first().title,
                 QStringLiteral("Importação/Exportação (Arquivo texto)"));
        const auto started = s.ui.startedPrograms();
        QCOMPARE(started.size(), 1);
        // The companion is started beside the program with the open database's path as its only
        // argument, and the database stays open.
        QVERIFY(started.first().program.endsWith(QStringLiteral("/permuto")));
        QCOMPARE(started.first().arguments, QStringList{s.databasePath()});
        QVERIFY(s.w->connection().isOpen());
    }

    // Killed at any moment, a repair leaves the old file or the compacted one, never a mix.
    void repairKilledHalfWay() {
        QTemporaryDir dir;
        const QString original = dir.filePath(QStringLiteral("orig.dbk"));
        QProcess make;
        // Builds a database of 20000 people with the helper tool; the wait allows up to 300000 ms
        // for it.
        make.start(QStringLiteral(TELMORA_DB_BIN),
                   {QStringLiteral("demo"), original, QStringLiteral("20000")});
        QVERIFY(make.waitForFinished(300000));
        QCOMPARE(make.exitCode(), 0);
        const QByteArray old = digest(original);
        // Each of the five rounds repairs a fresh copy in a folder of its own, so no round sees
        // the files of an earlier one.
        for (int round = 0; round < 5; ++round) {
            const QString folder = dir.filePath(QStringLiteral("r%1/").arg(round));
            QDir().mkpath(folder);
            const QString path = folder + QStringLiteral("Telmora.dbk");
            QVERIFY(QFile::copy(original, path));
            QProcess worker;
            // The path and the folder match the two arguments repair_worker requires; with any
            // other count it exits with code 2.
            worker.start(QStringLiteral(REPAIR_WORKER_BIN), {path, folder});
            QVERIFY(worker.waitForStarted());
            // Waits between 50 and 1549 ms before the kill, so the rounds stop the repair at
            // different stages.
            QTest::qWait(50 + int(QRandomGenerator::global()->bounded(1500)));
            worker.kill();
            worker.waitForFinished();
            const QByteArray now = digest(path);
            const bool isOld = now == old;
            // If the worker died before writing bk_2.dbk, digest gives an empty array, so only the
            // old contents can match.
            const bool isNew = now == digest(folder + QStringLiteral("bk_2.dbk"));
            QVERIFY2(isOld || isNew, qPrintable(QStringLiteral("round %1").arg(round)));
            // Whichever file was left must still open and hold all 20000 people.
            auto d = db::Database::open(path);
            QCOMPARE(d->openRecordset(QStringLiteral("select count(*) from CLIENTES"),
                                      db::RecordsetType::Snapshot)
                         ->value(0)
                         .toInt(),
                     20000);
        }
    }
};

QTEST_MAIN(TstFileCommands)
#include "tst_file_commands.moc"
