// "Desfazer": the last operations and the undo of one of them.
#include "history/frm_desfazer.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "history/kept_photos.h"
#include "middle/ui/ui.h"

namespace history {

namespace {

// The "Quando" column's format: day/month/year and 24-hour time down to the second.
const QString kWhen = QStringLiteral("dd/MM/yyyy HH:mm:ss");

// The undo's progress on the window's bar; the window's events are served between chunks so
// that "Cancelar" can be pressed.
class BarObserver : public db::WorkObserver {
  public:
    // The observer keeps a reference to the window's cancel flag, not a copy. A "Cancelar" click
    // served by processEvents is therefore seen at the next cancelRequested. The observer must not
    // outlive that flag; cmdDesfazer keeps it on its stack for the length of the undo.
    BarObserver(QProgressBar* bar, const bool& cancel) : bar_(bar), cancel_(cancel) {}
    void progress(qint64 done, qint64 total) override {
        // The bar works on a fixed 0..1000 scale so that qint64 totals fit its int range. For
        // example, done 3 of total 8 gives 375. A total of 0 or less sets maximum 0, which with
        // minimum 0 makes Qt show a busy bar instead of a fraction.
        bar_->setMaximum(total > 0 ? 1000 : 0);
        bar_->setValue(total > 0 ? int(done * 1000 / total) : 0);
        // Serving events here repaints the bar and lets clicks through while the undo runs. The
        // window is reentrant during that time, which is why cmdDesfazer, reject and closeEvent
        // check running_.
        QApplication::processEvents();
    }
    // Called by the undo between chunks. The events are served first so that a click on "Cancelar"
    // queued since the last chunk has already set the flag when it is read.
    bool cancelRequested() override {
        QApplication::processEvents();
        return cancel_;
    }

  private:
    QProgressBar* bar_;
    const bool& cancel_;
};

// conflicts gives an empty name for a number with no row in CLIENTES any more. That person is
// shown by number with a note instead of "numero - nome".
QString personText(const PersonName& p) {
    return p.nome.isEmpty() ? QStringLiteral("%1 (não está mais no cadastro)").arg(p.numero)
                            : QStringLiteral("%1 - %2").arg(p.numero).arg(p.nome);
}

}  // namespace

// Builds the widgets and their layout, wires the buttons, and fills the list last.
frmDesfazer::frmDesfazer(db::Database& db, ui::Ui& ui, const theme::Cores& cores, QWidget* parent)
    : QDialog(parent), engine_(db), ui_(ui) {
    setObjectName(QStringLiteral("frmDesfazer"));
    setWindowTitle(QStringLiteral("Desfazer"));
    resize(880, 520);

    lblOperacoes_ = new QLabel(QStringLiteral("Últimas &operações:"), this);
    lblOperacoes_->setObjectName(QStringLiteral("lblOperacoes"));
    lstOperacoes_ = new QTreeWidget(this);
    lstOperacoes_->setObjectName(QStringLiteral("lstOperacoes"));
    lstOperacoes_->setRootIsDecorated(false);
    lstOperacoes_->setUniformRowHeights(true);
    lstOperacoes_->setAllColumnsShowFocus(true);
    lstOperacoes_->setHeaderLabels({QStringLiteral("Nº"), QStringLiteral("Tipo"),
                                    QStringLiteral("Descrição"), QStringLiteral("Quem"),
                                    QStringLiteral("Quando"), QStringLiteral("Mudanças"),
                                    QStringLiteral("Pessoas"), QStringLiteral("Situação")});
    lblOperacoes_->setBuddy(lstOperacoes_);

    lblConflitos_ = new QLabel(
        QStringLiteral("&Pessoas alteradas depois (ficam como estão ao desfazer):"), this);
    lblConflitos_->setObjectName(QStringLiteral("lblConflitos"));
    lstConflitos_ = new QListWidget(this);
    lstConflitos_->setObjectName(QStringLiteral("lstConflitos"));
    lblConflitos_->setBuddy(lstConflitos_);
    chkConflitos_ =
        new QCheckBox(QStringLiteral("Desfazer &também as pessoas alteradas depois"), this);
    chkConflitos_->setObjectName(QStringLiteral("chkConflitos"));

    lblProgresso_ = new QLabel(QStringLiteral("Progresso:"), this);
    lblProgresso_->setObjectName(QStringLiteral("lblProgresso"));
    prgDesfazer_ = new QProgressBar(this);
    prgDesfazer_->setObjectName(QStringLiteral("prgDesfazer"));
    prgDesfazer_->setAccessibleName(QStringLiteral("Progresso"));
    prgDesfazer_->setValue(0);
    prgDesfazer_->setMaximum(1000);
    prgDesfazer_->setTextVisible(false);
    lblProgresso_->setBuddy(prgDesfazer_);

    cmdDesfazer_ = new QPushButton(QStringLiteral("&Desfazer"), this);
    cmdDesfazer_->setObjectName(QStringLiteral("cmdDesfazer"));
    cmdDesfazer_->setAutoDefault(false);
    cmdCancelar_ = new QPushButton(QStringLiteral("&Cancelar"), this);
    cmdCancelar_->setObjectName(QStringLiteral("cmdCancelar"));
    cmdCancelar_->setAutoDefault(false);
    // "Cancelar" is enabled only between the start and the end of an undo in cmdDesfazer.
    cmdCancelar_->setEnabled(false);
    cmdFechar_ = new QPushButton(QStringLiteral("&Fechar"), this);
    cmdFechar_->setObjectName(QStringLiteral("cmdFechar"));
    cmdFechar_->setAutoDefault(false);

    auto* top = new QVBoxLayout(this);
    top->addWidget(lblOperacoes_);
    top->addWidget(lstOperacoes_, 3);
    top->addWidget(lblConflitos_);
    top->addWidget(lstConflitos_, 1);
    top->addWidget(chkConflitos_);
    auto* progress = new QHBoxLayout;
    progress->addWidget(lblProgresso_);
    progress->addWidget(prgDesfazer_, 1);
    top->addLayout(progress);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdDesfazer_);
    buttons->addWidget(cmdCancelar_);
    buttons->addStretch(1);
    buttons->addWidget(cmdFechar_);
    top->addLayout(buttons);

    connect(lstOperacoes_, &QTreeWidget::currentItemChanged, this, [this] { currentChanged(); });
    connect(cmdDesfazer_, &QPushButton::clicked, this, [this] { cmdDesfazer(); });
    // This only raises the flag. The running undo stops at its next cancelRequested, and
    // cmdDesfazer restores the buttons afterwards.
    connect(cmdCancelar_, &QPushButton::clicked, this, [this] { cancel_ = true; });
    connect(cmdFechar_, &QPushButton::clicked, this, [this] {
        // "Fechar" is also disabled during an undo. The running_ test keeps a queued click from
        // closing the window under it.
        if (!running_) accept();
    });

    theme::Aplica_Cores(this, lblOperacoes_, cores);
    // reload runs after every widget exists, because it ends in currentChanged, which uses
    // cmdDesfazer_ and lstConflitos_.
    reload();
}

void frmDesfazer::reload() {
    lstOperacoes_->clear();
    try {
        // Reads the newest operations, up to HistoryEngine's default limit of 200. On a database
        // error the list stays empty and the error is shown.
        operations_ = engine_.lastOperations();
    } catch (const db::Error& e) {
        operations_.clear();
        ui_.message(e.description(), ui::Buttons::Ok, ui::Icon::Critical);
    }
    for (const db::journal::OperationRow& op : operations_) {
        auto* item = new QTreeWidgetItem(lstOperacoes_);
        item->setText(0, QString::number(op.id));
        item->setText(1, op.kind);
        item->setText(2, op.description);
        // The "Quem" column shows the user alone, or "user (computer)" when the computer was
        // recorded.
        item->setText(3, op.computer.isEmpty()
                             ? op.user
                             : QStringLiteral("%1 (%2)").arg(op.user, op.computer));
        item->setText(4, op.when.toString(kWhen));
        item->setText(5, QString::number(op.changes));
        item->setText(6, QString::number(op.people));
        item->setText(7, stateCaption(op));
        // Number, change count and people count are right-aligned like figures.
        for (int c : {0, 5, 6}) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    for (int i = 0; i < lstOperacoes_->columnCount(); ++i) lstOperacoes_->resizeColumnToContents(i);
    if (lstOperacoes_->topLevelItemCount() > 0)
        lstOperacoes_->setCurrentItem(lstOperacoes_->topLevelItem(0));
    // This call is explicit so that an empty list still clears the conflicts and disables
    // "Desfazer". With no item, setCurrentItem is never called and no signal fires.
    currentChanged();
}

// Relies on reload adding exactly one item per operation, in the same order, so the row index is
// the index in operations_. No current item gives row -1 and so nullptr. The pointer is valid only
// until the next reload replaces operations_.
const db::journal::OperationRow* frmDesfazer::chosen() const {
    const int row = lstOperacoes_->indexOfTopLevelItem(lstOperacoes_->currentItem());
    return row >= 0 && row < operations_.size() ? &operations_[row] : nullptr;
}

void frmDesfazer::currentChanged() {
    lstConflitos_->clear();
    const db::journal::OperationRow* op = chosen();
    // An erasure keeps nothing to put back, and an operation is undone once.
    cmdDesfazer_->setEnabled(!running_ && op && op->undoneBy == 0 &&
                             op->kind != db::operation::kErase);
    // An operation already undone, or no choice, lists no conflicts. cmdDesfazer's question then
    // adds no line about later changes.
    if (!op || op->undoneBy != 0) return;
    try {
        for (const PersonName& p : engine_.conflicts(op->id)) {
            auto* item = new QListWidgetItem(personText(p), lstConflitos_);
            // The person's number is kept with the item, apart from the shown text.
            item->setData(Qt::UserRole, p.numero);
        }
    } catch (const db::Error& e) {
        ui_.message(e.description(), ui::Buttons::Ok, ui::Icon::Critical);
    }
}

void frmDesfazer::cmdDesfazer() {
    const db::journal::OperationRow* op = chosen();
    // The running_ test stops a second undo from starting through events served during the first.
    if (!op || running_) return;
    // The id and the checkbox are read up front. op points into operations_, which reload replaces
    // at the end, so only id is used after the question.
    const qint64 id = op->id;
    const bool conflictsToo = chkConflitos_->isChecked();
    QString question =
        QStringLiteral("Desfazer a operação %1 (%2%3)?")
            .arg(id)
            .arg(op->kind)
            .arg(op->description.isEmpty() ? QString() : QStringLiteral(": ") + op->description);
    // The count comes from the conflicts list. For example, with 3 people the question adds "As 3
    // pessoas alteradas depois ...", worded by the checkbox. "\r" starts the added line.
    if (lstConflitos_->count() > 0)
        question += conflictsToo
                        ? QStringLiteral(
                              "\rAs %1 pessoas alteradas depois também voltarão "
                              "ao que eram antes dela.")
                              .arg(lstConflitos_->count())
                        : QStringLiteral("\rAs %1 pessoas alteradas depois ficarão como estão.")
                              .arg(lstConflitos_->count());
    // "No" is the default answer, so Enter alone does not start an undo.
    if (ui_.message(question, ui::Buttons::YesNo, ui::Icon::Question, QString(), ui::Answer::No) !=
        ui::Answer::Yes)
        return;

    running_ = true;
    // The flag is reset so that a click left over from an earlier undo does not cancel this one at
    // once.
    cancel_ = false;
    cmdDesfazer_->setEnabled(false);
    cmdFechar_->setEnabled(false);
    lstOperacoes_->setEnabled(false);
    chkConflitos_->setEnabled(false);
    // While running, "Cancelar" is the only control enabled, and it takes the focus so Enter or
    // Space stops the undo.
    cmdCancelar_->setEnabled(true);
    cmdCancelar_->setFocus();
    prgDesfazer_->setValue(0);
    BarObserver observer(prgDesfazer_, cancel_);
    ui_.setBusy(true);
    QString outcome;
    ui::Icon icon = ui::Icon::Information;
    bool changed = false;
    try {
        const db::journal::UndoResult r = engine_.undo(id, conflictsToo, &observer);
        // The engine reports that a cancel changes nothing, so only a message follows and changed
        // stays false.
        if (r.cancelled) {
            outcome = QStringLiteral("Desfazer cancelado: nada foi alterado.");
        } else {
            // changed drives the undone callback, which is heard only when at least one change was
            // put back.
            changed = r.restored > 0;
            prgDesfazer_->setValue(prgDesfazer_->maximum());
            // Photo files are handled only when setImagesFolder gave a folder. Without one, the
            // database is undone and no files are touched.
            if (!imagesFolder_.isEmpty()) {
                // The photo changes first: then the photos a deletion of people kept.
                putPhotosBack(imagesFolder_, id, r.operation, r.photos);
                engine_.restorePhotos(id, imagesFolder_);
            }
            // An r.operation of 0 is reported as nothing undone, because every person the
            // operation changed was changed later.
            outcome = r.operation == 0 ? QStringLiteral(
                                             "Nada a desfazer na operação %1: as pessoas que ela "
                                             "mudou foram alteradas depois.")
                                             .arg(id)
                                       : QStringLiteral(
                                             "A operação %1 foi desfeita: %2 mudanças voltaram ao "
                                             "que eram.")
                                             .arg(id)
                                             .arg(r.restored);
            // When the later-changed people were left alone, their count is added. With
            // conflictsToo they were undone too, so nothing is added.
            if (!r.conflicts.isEmpty() && !conflictsToo)
                outcome += QStringLiteral("\r%1 pessoas alteradas depois ficaram como estão.")
                               .arg(r.conflicts.size());
        }
    } catch (const db::Error& e) {
        // A database error shows its own text with the critical icon. The bar stays where the undo
        // stopped.
        outcome = e.description();
        icon = ui::Icon::Critical;
    }
    // The controls come back whether the undo finished, was cancelled or failed. The checkbox is
    // cleared, so each undo must ask again to include later changes.
    ui_.setBusy(false);
    running_ = false;
    cmdCancelar_->setEnabled(false);
    cmdFechar_->setEnabled(true);
    lstOperacoes_->setEnabled(true);
    chkConflitos_->setEnabled(true);
    chkConflitos_->setChecked(false);
    ui_.message(outcome, ui::Buttons::Ok, icon);
    // undone is a std::function that may be empty. It is called only when set and something was
    // restored.
    if (changed && undone) undone();
    // Re-reading shows the undone operation's new state and the new operation that undid it.
    reload();
    lstOperacoes_->setFocus();
}

void frmDesfazer::reject() {
    // Esc while an undo runs asks it to stop instead of closing the window under it.
    if (running_) {
        // Esc only requests the cancel. The dialog stays open until the undo returns.
        cancel_ = true;
        return;
    }
    QDialog::reject();
}

// Closing from the title bar during an undo requests the cancel and ignores the close. The window
// must be closed again once the undo has stopped.
void frmDesfazer::closeEvent(QCloseEvent* event) {
    if (running_) {
        cancel_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace history
