/*
 * Runs the names window: the current selection's names, shown through a SelectionModel of name
 * lines, from which one person is chosen to be shown. The constructor only builds the widgets and
 * raises the selection's stale flag. activate builds the model when that flag is set, when there
 * is no model, or when the selection's record set differs from the one the list was built from.
 * Choosing a line moves the selection's record set to that person, closes the window as accepted,
 * then calls showPerson. The verificaAlteracoes and showPerson callbacks are skipped when unset.
 */
#include "selection/frm_nomes.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include "middle/frame/frame.h"
#include "middle/theme/item_rows.h"
#include "middle/theme/theme.h"
#include "middle/ui/ui.h"

namespace selection {

frmNomes::frmNomes(Selection& selection, ui::Ui& ui, QWidget* parent)
    : QDialog(parent), selection_(selection), ui_(ui) {
    setObjectName(QStringLiteral("frmNomes"));
    setWindowTitle(frame::kProductName + QStringLiteral(" - NOMES"));
    auto* root = new QVBoxLayout(this);
    lblFormCaption_ = theme::formCaption(this);
    root->addWidget(lblFormCaption_);
    list1_ = new QListView(this);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setAccessibleName(QStringLiteral("Nomes da seleção atual"));
    list1_->setUniformItemSizes(true);  // a million lines: never measure them all
    list1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list1_->setSelectionMode(QAbstractItemView::SingleSelection);
    theme::roomyRows(list1_);
    root->addWidget(list1_, 1);
    auto* bottom = new QHBoxLayout;
    label1_ = new QLabel(QStringLiteral("Obs.:"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    auto* hint = new QLabel(
        QStringLiteral("clique duas vezes no nome ou use o botão para mostrar a pessoa"), this);
    bottom->addWidget(label1_);
    bottom->addWidget(hint, 1);
    cmdEscolher_ = new QPushButton(QStringLiteral("Mostrar"), this);
    cmdEscolher_->setObjectName(QStringLiteral("cmdEscolher"));
    cmdEscolher_->setToolTip(QStringLiteral("Mostrar pessoa selecionada"));
    cmdAjuda_ = new QPushButton(QStringLiteral("?"), this);
    cmdAjuda_->setObjectName(QStringLiteral("cmdAjuda"));
    cmdAjuda_->setToolTip(QStringLiteral("AJUDA desta tela"));
    cmdAjuda_->setAccessibleName(QStringLiteral("AJUDA desta tela"));
    cmdAjuda_->setFixedWidth(32);
    cmdVoltar_ = new QPushButton(QStringLiteral("Voltar"), this);
    cmdVoltar_->setObjectName(QStringLiteral("cmdVoltar"));
    cmdVoltar_->setToolTip(QStringLiteral("Voltar para tela principal"));
    for (QPushButton* b : {cmdEscolher_, cmdAjuda_, cmdVoltar_}) {
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    root->addLayout(bottom);
    connect(cmdEscolher_, &QPushButton::clicked, this, [this] { cmdEscolher(); });
    connect(cmdVoltar_, &QPushButton::clicked, this, [this] { cmdVoltar(); });
    connect(list1_, &QListView::doubleClicked, this, [this] { cmdEscolher(); });

    // Loading: centred, the banner, and a list to build.
    resize(460, 560);
    const QSize screen = ui_.screenSize();
    move((screen.width() - width()) / 2, (screen.height() - height()) / 2);
    lblFormCaption_->setText(frame::kProductName + QStringLiteral(" - ") + QStringLiteral("NOMES"));
    // Marks the list for building, so the first activate builds the model.
    selection_.setNameListStale(true);
}

frmNomes::~frmNomes() {
    // The view must drop the model first: model_ is freed with the members, before QDialog deletes
    // the child list that still points at it.
    list1_->setModel(nullptr);
}

void frmNomes::activate(const theme::Cores& cores) {
    theme::Aplica_Cores(this, label1_, cores);
    // A selection replaced by a path that did not raise the flag is rebuilt all the same: a
    // list over a record set that is gone would show nothing true.
    const db::Recordset* current = selection_.recordset();
    // The list is reused only when nothing has flagged it, a model exists, and it was built from
    // this same record set.
    if (!selection_.nameListStale() && model_ && current == builtFrom_) return;
    ui_.setBusy(true);
    // The view lets go of the old model before the assignment below frees it.
    list1_->setModel(nullptr);
    model_ = std::make_unique<SelectionModel>(current, SelectionModel::Lines::Names);
    list1_->setModel(model_.get());
    builtFrom_ = current;
    ++builds_;
    list1_->setFocus(Qt::OtherFocusReason);
    selection_.setNameListStale(false);
    ui_.setBusy(false);
}

void frmNomes::cmdEscolher() {
    const QModelIndex i = list1_->currentIndex();
    // Only a line that is both current and selected is shown. The Enter handler selects the
    // current line first, so a line that is only current passes this test.
    if (!model_ || !i.isValid() || !list1_->selectionModel()->isSelected(i)) return;
    const qint64 numero = model_->number(i.row());
    db::Recordset* rs = selection_.recordset();
    // A negative number gives no person, and without a record set there is nothing to move.
    if (numero < 0 || !rs) return;
    // Unsaved edits of the shown person are asked about before it is replaced.
    if (verificaAlteracoes && !verificaAlteracoes()) return;
    try {
        // Moves the selection's own record set to the person. With no match, the window stays
        // open.
        rs->findFirst(QStringLiteral("numero=") + QString::number(numero));
        if (rs->noMatch()) return;
    } catch (const db::Error& e) {
        ui_.inform(e.description(), QString(), ui::Icon::Exclamation);
        return;
    }
    // The window is hidden and closed before showPerson runs.
    hide();
    done(QDialog::Accepted);
    if (showPerson) showPerson();
}

void frmNomes::cmdVoltar() {
    hide();
    done(QDialog::Rejected);
}

void frmNomes::keyPressEvent(QKeyEvent* event) {
    // F12 with no modifier closes the window as Voltar does.
    if (event->key() == Qt::Key_F12 && event->modifiers() == Qt::NoModifier) {
        cmdVoltar();
        return;
    }
    // F1 is swallowed here and never reaches the dialog.
    if (event->key() == Qt::Key_F1) return;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        // Enter on a button presses it; anywhere else it shows the person of the line the list
        // stands on, selected or not (the first line stands ready before any is clicked).
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            button->click();
            return;
        }
        const QModelIndex current = list1_->currentIndex();
        if (current.isValid()) {
            list1_->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
            cmdEscolher();
        }
        return;
    }
    // Every other key keeps the dialog's own handling.
    QDialog::keyPressEvent(event);
}

}  // namespace selection
