#include "shell/file_commands.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUrl>
#include <cstdio>

#include "db/address.h"
#include "db/connection.h"
#include "db/engine.h"
#include "db/recordset.h"
#include "db/schema.h"
#include "db/transfer.h"
#include "ground/settings/settings.h"
#include "middle/frame/frame.h"
#include "middle/ui/ui.h"
#include "people/person_screen.h"
#include "shell/frm_abrir_outro.h"
#include "shell/frm_entrada.h"

namespace shell {

namespace {

const QString kRepairFailed = QStringLiteral(
    "Não foi possivel Reparar o Banco de Dados - possivelmente o programa está sendo utilizado "
    "por outro usuário");
const QString kServerRepairNote = QStringLiteral(
    "O banco de dados está em um servidor: seus índices foram refeitos. Compactar não se aplica "
    "a ele: o próprio servidor recupera o espaço livre (VACUUM), e as cópias bk.bak e bk_2.dbk "
    "não são feitas.");
const QString kBackupFailed = QStringLiteral(
    "Não foi possivel Salvar o arquivo   - possivelmente o programa está sendo utilizado por "
    "outro usuário");

// Copies source to target through a temporary file in target's folder, replacing target only
// when the whole copy is on disk.
void copyReplacing(const QString& source, const QString& target) {
    const QString temporary = target + QStringLiteral(".tmp");
    QFile::remove(temporary);
    if (!QFile::copy(source, temporary))
        throw db::Error(
            QStringLiteral("Não foi possível copiar %1 para %2.").arg(source, temporary));
    // On disk before the rename, so a machine that dies leaves the old file or the whole new one.
    QFile out(temporary);
    if (out.open(QIODevice::ReadWrite)) ::fsync(out.handle());
    out.close();
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) !=
        0) {
        QFile::remove(temporary);
        throw db::Error(QStringLiteral("Não foi possível substituir %1.").arg(target));
    }
}

void busy(frmEntrada& w, bool on) {
    w.context().ui.setBusy(on);
}

}  // namespace

QString backupName(const QString& databasePath, const QDate& today) {
    return frame::Nome_Base(databasePath) + QLatin1Char('_') +
           today.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".dbk");
}

QString freeBackupName(const QString& chosen) {
    QString name = chosen;
    for (int counter = 2; QFileInfo::exists(name); ++counter)
        name = chosen.left(chosen.size() - 4) + QLatin1Char('-') +
               QStringLiteral("%1").arg(counter, 3, 10, QLatin1Char('0')) + QStringLiteral(".dbk");
    return name;
}

void repairAndCompact(const QString& databasePath, const QString& dataFolder) {
    const QString copy = dataFolder + QStringLiteral("bk_2.dbk");
    const QString saved = dataFolder + QStringLiteral("bk.bak");
    // Room for the compacted copy and the replacement's temporary file.
    const qint64 size = QFileInfo(databasePath).size();
    const QStorageInfo here(dataFolder);
    if (here.isValid() && here.bytesAvailable() < 2 * size + (64 << 20))
        throw db::Error(
            QStringLiteral("Não há espaço livre suficiente na pasta %1.").arg(dataFolder));
    // The compaction reads every row and writes every table and index afresh, which mends what
    // a damaged index holds; only when it fails is the file repaired in place first.
    QFile::remove(copy);
    try {
        db::Database::compact(databasePath, copy);
    } catch (const db::Error&) {
        QFile::remove(copy);
        db::Database::repair(databasePath);
        db::Database::compact(databasePath, copy);
    }
    // The copy must open with the same password and its structure be sound.
    {
        auto check = db::Database::open(copy);
        const QStringList problems = check->quickCheck();
        if (problems != QStringList{QStringLiteral("ok")})
            throw db::Error(QStringLiteral("A cópia compactada não passou na verificação: %1")
                                .arg(problems.join(QLatin1Char(' '))));
    }
    // The database file becomes a copy of bk_2.dbk (which stays, as it always has), and the file
    // as it was stays as bk.bak: a second name for the old file, then one rename over it.
    const QString temporary = databasePath + QStringLiteral(".novo");
    QFile::remove(temporary);
    if (!QFile::copy(copy, temporary))
        throw db::Error(QStringLiteral("Não foi possível copiar %1 para %2.").arg(copy, temporary));
    {
        QFile out(temporary);
        if (out.open(QIODevice::ReadWrite)) ::fsync(out.handle());
    }
    QFile::remove(saved);
    if (::link(QFile::encodeName(databasePath).constData(), QFile::encodeName(saved).constData()) !=
        0)
        copyReplacing(databasePath, saved);  // a file system without links: a real copy
    if (::rename(QFile::encodeName(temporary).constData(),
                 QFile::encodeName(databasePath).constData()) != 0) {
        QFile::remove(temporary);
        throw db::Error(QStringLiteral("Não foi possível substituir %1.").arg(databasePath));
    }
}

void mnu_arquivo_Abrir(frmEntrada& w) {
    if (!w.Verifica_Alteracoes()) return;
    w.screen().Mostra_Campos(false);
    ui::Ui& ui = w.context().ui;
    // A file (chosen next in the file dialog) or a database on a server, by its address.
    frmAbrirOutro choice(w.connection().address(), &w);
    if (ui.runModal(choice) != QDialog::Accepted) {
        w.screen().Carrega_Pessoa();
        return;
    }
    QString name;
    if (choice.server()) {
        name = choice.address();  // (a password typed into it is taken out when it opens)
    } else {
        name = ui.openFileName({QString(), w.context().folders.dataFolder, QString(),
                                QStringLiteral("*.dbk|*.dbk"), QStringLiteral("dbk")})
                   .trimmed();
        if (name.isEmpty() || !QFileInfo::exists(name)) {
            w.screen().Carrega_Pessoa();
            return;
        }
    }
    if (w.connection().isOpen()) w.connection().Fecha_Banco();
    const bool opened =
        w.openDatabase(name, QStringLiteral("Erro ao tentar abrir outro banco de dados - "));
    w.Desabilita_Tudo(opened);
    if (opened) w.screen().Carrega_Pessoa();
}

void copyServerToFile(const db::Address& address, const QString& file, db::WorkObserver* observer) {
    // Built beside its name and put in place only when whole and counted.
    const QString part = file + QStringLiteral(".parcial");
    QFile::remove(part);
    class Reasons : public db::Feedback {
      public:
        void message(const QString& text) override { texts << text; }
        QStringList texts;
    } reasons;
    if (!db::Cria_Banco(part, {}, reasons)) {
        QFile::remove(part);
        throw db::Error(reasons.texts.join(QLatin1Char(' ')));
    }
    try {
        auto from = db::Database::open(address);
        auto to = db::Database::open(part);
        const QList<db::TableCount> counts = db::copyDatabase(*from, *to, observer);
        to->close();
        for (const db::TableCount& c : counts)
            if (c.source != c.destination)
                throw db::Error(QStringLiteral("A cópia da tabela %1 ficou incompleta (%2 de %3 "
                                               "registros).")
                                    .arg(c.table)
                                    .arg(c.destination)
                                    .arg(c.source));
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    if (QFileInfo::exists(file) || !QFile::rename(part, file)) {
        QFile::remove(part);
        throw db::Error(QStringLiteral("Não foi possível gravar '%1'.").arg(file));
    }
}

namespace {

// The copy of a server database shown on the main window's message strip; Esc stops it
// between chunks.
class CopyProgress : public QObject, public db::WorkObserver {
  public:
    explicit CopyProgress(QLabel* strip) : strip_(strip) { qApp->installEventFilter(this); }
    ~CopyProgress() override {
        qApp->removeEventFilter(this);
        strip_->hide();
    }
    void progress(qint64 done, qint64 total) override {
        strip_->setText(QStringLiteral("Copiando o banco de dados do servidor: %1 de %2 "
                                       "registros (Esc interrompe)")
                            .arg(done)
                            .arg(total));
        strip_->adjustSize();
        strip_->raise();
        strip_->show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QCoreApplication::sendPostedEvents();
    }
    bool cancelRequested() override {
        QCoreApplication::processEvents();
        return cancelled_;
    }
    bool cancelled() const { return cancelled_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            cancelled_ = true;
            return true;
        }
        // Nothing else is typed or clicked while the copy runs.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick)
            return true;
        return QObject::eventFilter(watched, event);
    }

  private:
    QLabel* strip_;
    bool cancelled_ = false;
};

// Where the backup of the database at current goes: the file the user chose in the backup
// folder (or the data folder), empty when the choice was cancelled.
QString chooseBackupFile(frmEntrada& w, const QString& current) {
    ui::Ui& ui = w.context().ui;
    const settings::Settings& s = w.context().settings;
    const QString folder =
        s.pasta_backup.isEmpty() ? w.context().folders.dataFolder : s.pasta_backup;
    return ui.saveFileName({QString(), folder, backupName(current, ui.today()),
                            QStringLiteral("*.dbk|*.dbk"), QStringLiteral("dbk")});
}

// A server database's backup: a ".dbk" file holding a copy of it, made while it stays open (the
// other computers go on working on it).
void backupServer(frmEntrada& w, const db::Address& current) {
    ui::Ui& ui = w.context().ui;
    settings::Settings& s = w.context().settings;
    const QString chosen = chooseBackupFile(w, current.text());
    if (chosen.isEmpty()) {
        w.screen().Carrega_Pessoa();
        return;
    }
    busy(w, true);
    QString failure;
    bool stopped = false;
    try {
        CopyProgress progress(w.frameWidgets().picMens);
        try {
            copyServerToFile(current, freeBackupName(chosen), &progress);
        } catch (const db::Error&) {
            if (!progress.cancelled()) throw;
            stopped = true;
        }
        if (!stopped && s.pasta_backup_lembrar) s.write_pasta_backup(frame::Pasta_De(chosen));
    } catch (const db::Error& e) {
        failure = e.description();
    }
    busy(w, false);
    if (stopped)
        ui.inform(QStringLiteral("Cópia interrompida: nenhum arquivo foi gravado."));
    else if (!failure.isEmpty())
        ui.inform(kBackupFailed + QChar(13) + failure);
    w.screen().Carrega_Pessoa();
}

}  // namespace

void mnu_arquivo_SalvarComo(frmEntrada& w) {
    if (!w.Verifica_Alteracoes()) return;
    w.screen().Mostra_Campos(false);
    ui::Ui& ui = w.context().ui;
    settings::Settings& s = w.context().settings;
    const QString current = w.connection().path();
    if (w.connection().address().isServer()) {
        backupServer(w, w.connection().address());
        return;
    }
    const QString chosen = chooseBackupFile(w, current);
    if (chosen.isEmpty()) {
        w.screen().Carrega_Pessoa();
        return;
    }
    w.connection().Fecha_Banco();
    busy(w, true);
    bool ok = false;
    try {
        const QString name = freeBackupName(chosen);
        // QFile::copy never overwrites: a name taken meanwhile fails instead of being lost.
        ok = QFile::copy(current, name);
        if (ok && s.pasta_backup_lembrar) s.write_pasta_backup(frame::Pasta_De(chosen));
    } catch (...) {
        ok = false;
    }
    busy(w, false);
    if (!ok) ui.inform(kBackupFailed);
    const bool opened = w.openDatabase(current);
    w.Desabilita_Tudo(opened);
    if (opened) w.screen().Carrega_Pessoa();
}

void mnu_arquivo_reparar(frmEntrada& w) {
    if (!w.Verifica_Alteracoes()) return;
    w.screen().Mostra_Campos(false);
    ui::Ui& ui = w.context().ui;
    const QString current = w.connection().path();
    const db::Address at = w.connection().address();
    const bool onServer = at.isServer();
    const bool reopenMain =
        !ui.ask(QStringLiteral("Reparar Banco de Dados agora ?"), QString(), ui::Answer::No);
    if (!reopenMain) {
        busy(w, true);
        QString failure;
        try {
            if (onServer) {
                // The server keeps its files sound and recovers free space itself; what is left
                // to do is rebuilding the indexes, with the database open (others work on it).
                db::Database::repair(at);
            } else {
                w.connection().Fecha_Banco();
                repairAndCompact(current, w.context().folders.dataFolder);
            }
        } catch (const db::Error& e) {
            failure = e.description();
        }
        busy(w, false);
        if (failure.isEmpty())
            ui.inform(onServer ? QStringLiteral("Reparar-Terminado") + QChar(13) + kServerRepairNote
                               : QStringLiteral("Reparar-Terminado"));
        else
            ui.inform(kRepairFailed + QChar(13) + failure);
        if (!onServer) w.Desabilita_Tudo(w.openDatabase(current));
    }
    if (w.connection().isOpen() && (reopenMain || onServer)) {
        // The main record set is opened again: a filter that was active is gone.
        w.selection().replace(w.connection().database()->openRecordset(QStringLiteral("clientes"),
                                                                       db::RecordsetType::Dynaset));
        w.screen().Verif_tot_reg();
    }
    if (w.connection().isOpen()) w.screen().Carrega_Pessoa();
}

void mnu_arquivo_Recarregar(frmEntrada& w) {
    if (!w.Verifica_Alteracoes()) return;
    db::Recordset* rs = w.selection().recordset();
    if (!rs) return;
    try {
        rs->requery();
    } catch (const db::Error& e) {
        w.context().ui.inform(e.description());
        return;
    }
    w.selection().setNameListStale(true);
    w.screen().Mostra_Campos(false);
    w.screen().CmdNavegPri();
    w.screen().Verif_tot_reg();
    w.screen().Carrega_Pessoa();
}

void mnu_arquivo_ImpExp(frmEntrada& w) {
    if (!w.Verifica_Alteracoes()) return;
    ui::Ui& ui = w.context().ui;
    if (!ui.ask(QStringLiteral("A importação e exportação de dados é feita em programa separado.") +
                    QChar(13) + QStringLiteral("Deseja inicia-lo agora ?"),
                QStringLiteral("Importação/Exportação (Arquivo texto)")))
        return;
    // The companion gets the open database; a failure to start it is not reported.
    QStringList arguments;
    if (w.connection().isOpen()) arguments << w.connection().path();
    ui.startProgram(w.context().folders.programFolder + kImportExportProgram, arguments,
                    w.context().folders.tempFolder);
}

void mnu_arquivo_impressora(frmEntrada& w) {
    ui::Ui& ui = w.context().ui;
    // The desktop's printer settings when installed, else the print service's own page.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("system-config-printer"));
    if (tool.isEmpty() || !ui.startProgram(tool, {}))
        ui.openUrl(QUrl(QStringLiteral("http://localhost:631/printers/")));
}

}  // namespace shell
