// "Histórico" of one person.
#include "history/frm_historico.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "middle/ui/ui.h"

namespace history {

namespace {
// Same "Quando" format as the Desfazer window: date and 24-hour time to the second.
const QString kWhen = QStringLiteral("dd/MM/yyyy HH:mm:ss");
}

// Builds the list and the two buttons, then reads the person's changes. For example, number 12
// gives the title "Histórico de <nome> (nº 12)".
frmHistorico::frmHistorico(db::Database& db, ui::Ui& ui, qint64 numero, const QString& nome,
                           const theme::Cores& cores, QWidget* parent)
    : QDialog(parent), engine_(db), ui_(ui), numero_(numero) {
    setObjectName(QStringLiteral("frmHistorico"));
    setWindowTitle(QStringLiteral("Histórico de %1 (nº %2)").arg(nome).arg(numero));
    resize(860, 420);

    lblMudancas_ = new QLabel(QStringLiteral("&Mudanças, da mais recente à mais antiga:"), this);
    lblMudancas_->setObjectName(QStringLiteral("lblMudancas"));
    lstMudancas_ = new QTreeWidget(this);
    lstMudancas_->setObjectName(QStringLiteral("lstMudancas"));
    lstMudancas_->setRootIsDecorated(false);
    lstMudancas_->setUniformRowHeights(true);
    lstMudancas_->setAllColumnsShowFocus(true);
    lstMudancas_->setHeaderLabels({QStringLiteral("Operação"), QStringLiteral("Quem"),
                                   QStringLiteral("Quando"), QStringLiteral("Mudança"),
                                   QStringLiteral("Campo"), QStringLiteral("Antes"),
                                   QStringLiteral("Depois")});
    lblMudancas_->setBuddy(lstMudancas_);

    cmdRestaurar_ = new QPushButton(QStringLiteral("&Restaurar o valor anterior"), this);
    cmdRestaurar_->setObjectName(QStringLiteral("cmdRestaurar"));
    cmdRestaurar_->setAutoDefault(false);
    cmdFechar_ = new QPushButton(QStringLiteral("&Fechar"), this);
    cmdFechar_->setObjectName(QStringLiteral("cmdFechar"));
    cmdFechar_->setAutoDefault(false);

    auto* top = new QVBoxLayout(this);
    top->addWidget(lblMudancas_);
    top->addWidget(lstMudancas_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdRestaurar_);
    buttons->addStretch(1);
    buttons->addWidget(cmdFechar_);
    top->addLayout(buttons);

    connect(lstMudancas_, &QTreeWidget::currentItemChanged, this, [this] { currentChanged(); });
    // Enter or a double-click restores only when the button is enabled. An insertion, deletion or
    // photo row cannot be restored this way.
    connect(lstMudancas_, &QTreeWidget::itemActivated, this, [this] {
        if (cmdRestaurar_->isEnabled()) cmdRestaurar();
    });
    connect(cmdRestaurar_, &QPushButton::clicked, this, [this] { cmdRestaurar(); });
    connect(cmdFechar_, &QPushButton::clicked, this, &QDialog::accept);

    theme::Aplica_Cores(this, lblMudancas_, cores);
    reload();
}

void frmHistorico::reload() {
    lstMudancas_->clear();
    try {
        // A database error leaves the list empty and shows the error text.
        changes_ = engine_.personChanges(numero_);
    } catch (const db::Error& e) {
        changes_.clear();
        ui_.message(e.description(), ui::Buttons::Ok, ui::Icon::Critical);
    }
    for (const db::journal::ChangeRow& c : changes_) {
        auto* item = new QTreeWidgetItem(lstMudancas_);
        // Shows the operation's number followed by its kind in parentheses.
        item->setText(0, QStringLiteral("%1 (%2)").arg(c.operation).arg(c.kind));
        item->setText(1, c.user);
        item->setText(2, c.when.toString(kWhen));
        // Reads as action and table. For example, action "U" on table OCORRENCIAS shows "alteração
        // de ocorrência".
        item->setText(3, actionCaption(c.action) + QStringLiteral(" de ") + tableCaption(c.table));
        item->setText(4, c.field);
        item->setText(5, c.before);
        item->setText(6, c.after);
    }
    // All columns except the last two ("Antes" and "Depois") fit their contents, so a long value
    // does not widen the table.
    for (int i = 0; i < lstMudancas_->columnCount() - 2; ++i)
        lstMudancas_->resizeColumnToContents(i);
    if (lstMudancas_->topLevelItemCount() > 0)
        lstMudancas_->setCurrentItem(lstMudancas_->topLevelItem(0));
    currentChanged();
}

void frmHistorico::currentChanged() {
    const int row = lstMudancas_->indexOfTopLevelItem(lstMudancas_->currentItem());
    // The button is enabled only for a row inside changes_ that restorable accepts: a journaled
    // update of a named field outside the photos.
    cmdRestaurar_->setEnabled(row >= 0 && row < changes_.size() &&
                              HistoryEngine::restorable(changes_[row]));
}

void frmHistorico::cmdRestaurar() {
    const int row = lstMudancas_->indexOfTopLevelItem(lstMudancas_->currentItem());
    if (row < 0 || row >= changes_.size()) return;
    // The change is copied because reload, at the end, replaces changes_.
    const db::journal::ChangeRow change = changes_[row];
    // A null earlier value is shown as "(vazio)" in the question. The change itself is passed
    // unaltered.
    const QString before = change.before.isNull() ? QStringLiteral("(vazio)") : change.before;
    if (ui_.message(QStringLiteral("Restaurar no campo %1 o valor anterior \"%2\"?")
                        .arg(change.field, before),
                    ui::Buttons::YesNo, ui::Icon::Question, QString(),
                    ui::Answer::No) != ui::Answer::Yes)
        return;
    try {
        // A result above 0 is the new restoration operation. A result of 0 means the field already
        // held the value, and restored is not heard.
        const qint64 op = engine_.restoreField(change);
        ui_.message(
            op > 0
                ? QStringLiteral("O valor anterior do campo %1 foi restaurado.").arg(change.field)
                : QStringLiteral("O campo %1 já tem esse valor.").arg(change.field),
            ui::Buttons::Ok, ui::Icon::Information);
        if (op > 0 && restored) restored();
    } catch (const db::Error& e) {
        // A failed restoration shows the error as a warning. The list is still re-read below.
        ui_.message(e.description(), ui::Buttons::Ok, ui::Icon::Exclamation);
    }
    // After a restoration, the new change appears at the top, since the list is newest first.
    reload();
    lstMudancas_->setFocus();
}

}  // namespace history
