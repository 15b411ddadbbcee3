// The history windows over the open database, and the person shown again after they changed it.
#include "shell/wire_history.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

#include "db/journal.h"
#include "db/recordset.h"
#include "ground/settings/settings.h"
#include "history/frm_desfazer.h"
#include "history/frm_historico.h"
#include "history/journal_keeper.h"
#include "history/kept_photos.h"
#include "history/person_data.h"
#include "middle/frame/frame.h"
#include "middle/theme/theme.h"
#include "middle/ui/ui.h"
#include "people/person_screen.h"
#include "people/photos_panel.h"
#include "shell/frm_entrada.h"
#include "shell/wire.h"

namespace shell {

namespace {

// The history windows get the background and foreground colours from the settings, so they match
// the main window's theme.
theme::Cores coresOf(frmEntrada& w) {
    return theme::Cores::of(w.context().settings.cor_fundo, w.context().settings.cor_frente);
}

// The person on screen read again: a field put back or an undo changed the registry under it,
// and a stale screen would write the old values back at the next save.
void showAgain(frmEntrada& w) {
    // The count is checked again first, since an undo or an erasure may add or remove people;
    // showCurrentAgain then reloads with force, or hides the fields when the selection has
    // emptied.
    w.screen().Verif_tot_reg();
    showCurrentAgain(w);
}

bool journalKept(frmEntrada& w) {
    // Callers check that a database is open before this runs. When it keeps no journal, the user
    // is told and the caller stops before any history window opens.
    if (history::HistoryEngine(*w.connection().database()).available()) return true;
    w.context().ui.message(QStringLiteral("Este banco de dados não guarda o histórico."),
                           ui::Buttons::Ok, ui::Icon::Exclamation);
    return false;
}

// Export, erasure, photo keeping and undo all derive the photos folder from this one call, so they
// agree on where the files are.
QString imagesOf(frmEntrada& w) {
    return frame::Pasta_Imagens(w.connection().path(), w.context().folders.dataFolder);
}

// The journal's older entries forgotten in the background after each open; the work stops when
// the database closes.
void forgetOlderEntries(frmEntrada& w) {
    // Each load starts a new keeper. Its months come from the settings, with a default, and it is
    // parented to the window.
    db::Database* d = w.connection().database();
    if (!d) return;
    auto* keeper = new history::JournalKeeper(
        *d, settings::readInt(history::kMonthsKey, history::kDefaultMonths), w.context().ui.now(),
        &w);
    keeper->setObjectName(QStringLiteral("journalKeeper"));
    // The folder is computed now, so the finished handler works on the folder of the database the
    // keeper was started for. Errors there are swallowed because no one is waiting on this
    // background work.
    const QString images = imagesOf(w);
    QObject::connect(keeper, &history::JournalKeeper::finished, keeper, [d, images, keeper] {
        // The photos kept for deletions the journal no longer holds go with them.
        try {
            history::forgetKeptPhotos(*d, images);
        } catch (const db::Error&) {
        }
        keeper->deleteLater();
    });
    // When the database closes first, the keeper is stopped and released, so it never works on a
    // closed database.
    w.connection().onClosing(keeper, [keeper] {
        keeper->stop();
        keeper->deleteLater();
    });
    keeper->start();
}

// The person on screen, when one is saved and shown: its record set's row.
db::Recordset* shownPerson(frmEntrada& w, const QString& purpose) {
    // This returns null silently when no database is open or the user declines the pending-change
    // question. It shows a message when the person is new or the cursor is off a row. Example:
    // purpose "ver o histórico" gives "Escolha uma pessoa gravada para ver o histórico.".
    if (!w.connection().isOpen() || !w.connection().database() || !w.Verifica_Alteracoes())
        return nullptr;
    db::Recordset* rs = w.selection().recordset();
    if (w.screen().isNew() || !rs || rs->recordCount() == 0 || rs->eof() || rs->bof()) {
        w.context().ui.message(
            QStringLiteral("Escolha uma pessoa gravada para ") + purpose + QLatin1Char('.'),
            ui::Buttons::Ok, ui::Icon::Exclamation);
        return nullptr;
    }
    return rs;
}

}  // namespace

void exportPersonData(frmEntrada& w) {
    db::Recordset* rs = shownPerson(w, QStringLiteral("gravar os dados dela"));
    if (!rs) return;
    // The number is read from the record set's row, not the screen. Number 42 gives the suggested
    // name dados_pessoa_42.html.
    const qint64 numero = rs->value(QStringLiteral("numero")).toLongLong();
    ui::FileRequest request;
    request.title = QStringLiteral("Dados da pessoa");
    request.fileName = QStringLiteral("dados_pessoa_%1.html").arg(numero);
    request.filter = QStringLiteral("Página HTML (*.html)|*.html");
    request.defaultExt = QStringLiteral("html");
    const QString path = w.context().ui.saveFileName(request);
    // An empty path means the user cancelled, so nothing is collected.
    if (path.isEmpty()) return;
    // why is filled either by writePersonData on failure or by the database error. Both paths end
    // in the same exclamation message; only success returns early.
    QString why;
    try {
        const history::PersonData data =
            history::collectPersonData(*w.connection().database(), numero, imagesOf(w));
        if (history::writePersonData(data, w.context().ui.now(), path, &why)) {
            w.context().ui.message(
                QStringLiteral("Os dados de %1 foram gravados em %2.").arg(data.nome, path),
                ui::Buttons::Ok, ui::Icon::Information);
            return;
        }
    } catch (const db::Error& e) {
        why = e.description();
    }
    w.context().ui.message(why, ui::Buttons::Ok, ui::Icon::Exclamation);
}

void forgetPerson(frmEntrada& w) {
    db::Recordset* rs = shownPerson(w, QStringLiteral("esquecê-la"));
    if (!rs) return;
    // The number and name are read before erasing, because the requery below moves the record set
    // off this row.
    const qint64 numero = rs->value(QStringLiteral("numero")).toLongLong();
    const QString nome = rs->value(QStringLiteral("nome")).toString();
    // The question defaults to No, and any answer but Yes leaves everything untouched.
    if (w.context().ui.message(
            QStringLiteral("Esquecer %1 (nº %2) para sempre?\rO cadastro, os grupos, as "
                           "ocorrências, os movimentos, as fotos e todo o histórico desta pessoa "
                           "serão apagados. Isto não pode ser desfeito.")
                .arg(nome)
                .arg(numero),
            ui::Buttons::YesNo, ui::Icon::Exclamation, QString(),
            ui::Answer::No) != ui::Answer::Yes)
        return;
    history::Erasure erased;
    try {
        erased = history::erasePerson(*w.connection().database(), numero, imagesOf(w));
    } catch (const db::Error& e) {
        // On a database error the screen and record set are left as they were, and only the error
        // is shown.
        w.context().ui.message(
            QStringLiteral("Não foi possível esquecer esta pessoa.\r") + e.description(),
            ui::Buttons::Ok, ui::Icon::Exclamation);
        return;
    }
    // After the requery the erased person is gone, and showAgain moves to the first row when the
    // cursor fell off the end.
    rs->requery();
    showAgain(w);
    QString done = QStringLiteral("%1 foi esquecida.").arg(nome);
    // Photos that could not be deleted are listed by name, and the icon becomes an exclamation
    // instead of information.
    if (!erased.photosLeft.isEmpty())
        done += QStringLiteral("\rNão foi possível apagar estas fotos: ") +
                erased.photosLeft.join(QStringLiteral(", "));
    w.context().ui.message(
        done, ui::Buttons::Ok,
        erased.photosLeft.isEmpty() ? ui::Icon::Information : ui::Icon::Exclamation);
}

void openPersonHistory(frmEntrada& w) {
    db::Recordset* rs = shownPerson(w, QStringLiteral("ver o histórico"));
    // The journal is checked after shownPerson, so the pending-change question and the person
    // check come first.
    if (!rs || !journalKept(w)) return;
    const qint64 numero = rs->value(QStringLiteral("numero")).toLongLong();
    const QString nome = rs->value(QStringLiteral("nome")).toString();
    history::frmHistorico dlg(*w.connection().database(), w.context().ui, numero, nome, coresOf(w),
                              &w);
    frmEntrada* win = &w;
    // The screen is read again when the window puts a field back; otherwise a later save would
    // write the old value over it.
    dlg.restored = [win] { showAgain(*win); };
    w.context().ui.runModal(dlg);
}

void openUndo(frmEntrada& w) {
    if (!w.connection().isOpen() || !w.connection().database() || !w.Verifica_Alteracoes()) return;
    if (!journalKept(w)) return;
    history::frmDesfazer dlg(*w.connection().database(), w.context().ui, coresOf(w), &w);
    // The undo window gets the same photos folder where the kept photo bytes are written.
    dlg.setImagesFolder(imagesOf(w));
    frmEntrada* win = &w;
    dlg.undone = [win] { showAgain(*win); };
    w.context().ui.runModal(dlg);
}

void wirePhotoJournal(frmEntrada& w, people::PhotoPanel& panel) {
    // The photo as it was before the panel's change: read before, kept once the change is
    // journaled.
    struct Before {
        QString path;
        bool existed = false;
        QByteArray bytes;
    };
    // Both panel callbacks hold the same Before, so the state read before a change reaches the
    // handler after it.
    auto before = std::make_shared<Before>();
    panel.photoChanging = [before](qint64, const QString& path) {
        before->path = path;
        before->existed = QFileInfo::exists(path);
        before->bytes.clear();
        QFile f(path);
        // Bytes are read only when the file existed and opens; an unreadable old file leaves them
        // empty.
        if (before->existed && f.open(QIODevice::ReadOnly)) before->bytes = f.readAll();
    };
    frmEntrada* win = &w;
    panel.photoChanged = [win, before](qint64 person, const QString& path) {
        // A path that differs from the one announced before, or a closed database, journals
        // nothing. Clearing the path makes a repeated photoChanged without a new photoChanging do
        // nothing.
        if (before->path != path || !win->connection().database()) return;
        const bool now = QFileInfo::exists(path);
        before->path.clear();
        // The kind is chosen from before and after. A missing file that appears gives I, an
        // existing one still there gives U, and an existing one now gone gives D. Missing before
        // and after gives nothing.
        if (!before->existed && !now) return;
        const QString name = QFileInfo(path).fileName();
        try {
            const qint64 op = db::journal::recordPhoto(*win->connection().database(),
                                                       {person, name,
                                                        !before->existed ? QStringLiteral("I")
                                                        : now            ? QStringLiteral("U")
                                                                         : QStringLiteral("D")});
            // The old bytes are kept under the operation number only when the journal returned one
            // and there was an old file; an insert keeps nothing.
            if (op > 0 && before->existed)
                history::keepPhotoBytes(imagesOf(*win), op, name, before->bytes);
        } catch (const db::Error& e) {
            // A journal failure does not undo the photo change itself; the user is only told it is
            // missing from the history.
            win->context().ui.message(
                QStringLiteral("A mudança da foto não entrou no histórico.\r") + e.description(),
                ui::Buttons::Ok, ui::Icon::Exclamation);
        }
    };
}

void wireHistory(frmEntrada& w) {
    // "Desfazer Operações" after "Recarregar" in the File menu.
    if (QAction* reload = w.frameWidgets().mnu_arquivo_Recarregar) {
        if (auto* file = qobject_cast<QMenu*>(reload->parent())) {
            const QList<QAction*> actions = file->actions();
            // When reload is last, value(at + 1) is null and insertAction appends; when it is not
            // found, at is -1 and the entry goes first.
            const int at = int(actions.indexOf(reload));
            auto* entry = new QAction(QStringLiteral("&Desfazer Operações"), file);
            entry->setObjectName(QStringLiteral("mnu_arquivo_desfazer"));
            file->insertAction(actions.value(at + 1), entry);
            w.addEntry(entry);
        }
    }
    // "Histórico da pessoa" at the end of the Options menu.
    if (QMenu* opc = w.frameWidgets().mnu_opc) {
        auto* entry = new QAction(QStringLiteral("&Histórico da Pessoa"), opc);
        entry->setObjectName(QStringLiteral("mnu_opc_historico"));
        entry->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
        // Because the shortcut only fires inside the entry's own widget, the menu shows Ctrl+H
        // while the key handler below runs it, and one press opens the window once.
        entry->setShortcutContext(Qt::WidgetShortcut);  // the key table below runs the key
        opc->addAction(entry);
        w.addEntry(entry);
        // What the law lets a person ask: everything held about them, and to be forgotten.
        auto* data = new QAction(QStringLiteral("Dados da Pessoa (LGPD)"), opc);
        data->setObjectName(QStringLiteral("mnu_opc_dados_pessoa"));
        opc->addAction(data);
        w.addEntry(data);
        auto* forget = new QAction(QStringLiteral("Esquecer Pessoa (LGPD)"), opc);
        forget->setObjectName(QStringLiteral("mnu_opc_esquecer_pessoa"));
        opc->addAction(forget);
        w.addEntry(forget);
    }
    frmEntrada* win = &w;
    // A deleted person's photos are kept until the journal forgets the deletion.
    w.screen().engine().keepPhotos = [win](qint64 operation, const QStringList& files) {
        return history::keepPhotos(imagesOf(*win), operation, files);
    };
    // Any handler already set is kept and called first, so this wiring adds the journal cleanup
    // without replacing another window's load handling.
    std::function<void()> loaded = w.connection().onLoaded;
    w.connection().onLoaded = [win, loaded] {
        if (loaded) loaded();
        forgetOlderEntries(*win);
    };
    w.onCommand(QStringLiteral("mnu_arquivo_desfazer"), [win] { openUndo(*win); });
    w.onCommand(QStringLiteral("mnu_opc_historico"), [win] { openPersonHistory(*win); });
    w.onCommand(QStringLiteral("mnu_opc_dados_pessoa"), [win] { exportPersonData(*win); });
    w.onCommand(QStringLiteral("mnu_opc_esquecer_pessoa"), [win] { forgetPerson(*win); });
    w.onKey(Qt::Key_H, Qt::ControlModifier, [win] {
        openPersonHistory(*win);
        return true;
    });
}

}  // namespace shell
