/*
 * Builds and runs the marking window: a monospace list view over a SelectionModel of marks lines,
 * with a side panel of apply-to choices, toggle buttons, a go-to-line box and counters. Every
 * toggle path ends in toggleRows: a click with keyboard mode off, Enter in keyboard mode, or one
 * of the three buttons. toggleRows turns list rows into record numbers, or the whole listing into
 * a clone of the selection, stores the change with one call, then refreshes the model so the stars
 * follow the database. toggled_ records whether anything changed, for the caller to read after the
 * window closes. eventFilter catches the list's Enter key and the go-to box's focus.
 */
#include "selection/frm_marcar.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "middle/frame/frame.h"
#include "middle/theme/item_rows.h"
#include "middle/theme/theme.h"
#include "middle/theme/wrapped_caption.h"
#include "middle/ui/ui.h"

namespace selection {

frmMarcar::frmMarcar(db::Database& db, const db::Recordset* selection, ui::Ui& ui,
                     const theme::Cores& cores, QWidget* parent)
    : QDialog(parent), db_(db), ui_(ui) {
    setObjectName(QStringLiteral("frmMarcar"));
    setWindowTitle(frame::kProductName + QStringLiteral(" - MARCAR"));
    // The model is built before build(), which hands it to the list view and reads its row count
    // for the total label.
    model_ = std::make_unique<SelectionModel>(selection, SelectionModel::Lines::Marks);
    build(cores);
}

frmMarcar::~frmMarcar() {
    // The view must drop the model first. model_ is destroyed with the members, before QDialog
    // deletes its child list, and the list would otherwise still point at the freed model.
    list1_->setModel(nullptr);
}

void frmMarcar::build(const theme::Cores& cores) {
    auto* root = new QVBoxLayout(this);
    lblFormCaption_ = theme::formCaption(this);
    root->addWidget(lblFormCaption_);

    auto* body = new QHBoxLayout;
    root->addLayout(body, 1);
    list1_ = new QListView(this);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setAccessibleName(QStringLiteral("Pessoas da seleção atual"));
    list1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list1_->setUniformItemSizes(true);  // a million lines: never measure them all
    list1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    list1_->setFont(mono);
    theme::roomyRows(list1_);
    list1_->setModel(model_.get());
    // Lets eventFilter take Enter in the list before the view's own key handling runs.
    list1_->installEventFilter(this);
    body->addWidget(list1_, 1);

    auto* side = new QVBoxLayout;
    body->addLayout(side);
    chkTeclado_ = new QCheckBox(this);
    chkTeclado_->setObjectName(QStringLiteral("chkTeclado"));
    // Its caption wraps: on one line it would make the window wider than a small screen.
    root->addWidget(theme::wrapCaption(
        chkTeclado_,
        QStringLiteral("&Usar o teclado para marcar - use as setas e Enter. Para marcar vários "
                       "na sequencia, use o shift ao clicar e depois tecle Enter"),
        this));

    auto* fraAplicar = new QGroupBox(QStringLiteral("Aplicar a"), this);
    fraAplicar->setObjectName(QStringLiteral("fraAplicar"));
    auto* la = new QVBoxLayout(fraAplicar);
    // Index 1 is the whole listing and index 0 the selected lines. applyButton tests only index 1,
    // so when neither is checked, as when the window opens, the buttons act on the selected lines.
    optAplicar_[1] = new QRadioButton(QStringLiteral("&Toda listagem"), fraAplicar);
    optAplicar_[1]->setObjectName(QStringLiteral("optAplicar_1"));
    optAplicar_[0] = new QRadioButton(QStringLiteral("&Selecionados"), fraAplicar);
    optAplicar_[0]->setObjectName(QStringLiteral("optAplicar_0"));
    la->addWidget(optAplicar_[1]);
    la->addWidget(optAplicar_[0]);
    cmdInvertir_ = new QPushButton(QStringLiteral("Inverter Marcação"), fraAplicar);
    cmdInvertir_->setObjectName(QStringLiteral("cmdInvertir"));
    cmdNenhum_ = new QPushButton(QStringLiteral("Desmarcar Todos"), fraAplicar);
    cmdNenhum_->setObjectName(QStringLiteral("cmdNenhum"));
    cmdTodos_ = new QPushButton(QStringLiteral("Marcar Todos"), fraAplicar);
    cmdTodos_->setObjectName(QStringLiteral("cmdTodos"));
    // No button may become the default one, so Enter typed in the go-to box or the list is not
    // also taken as a button press.
    for (QPushButton* b : {cmdInvertir_, cmdNenhum_, cmdTodos_}) {
        b->setAutoDefault(false);
        la->addWidget(b);
    }
    side->addWidget(fraAplicar);

    auto* go = new QHBoxLayout;
    txtIrLinha_ = new QLineEdit(this);
    txtIrLinha_->setObjectName(QStringLiteral("txtIrLinha"));
    txtIrLinha_->setMaximumWidth(90);
    // Watched so that giving the box the focus selects its text (see eventFilter).
    txtIrLinha_->installEventFilter(this);
    auto* lblIr = new QLabel(QStringLiteral("Ir para linha:"), this);
    lblIr->setBuddy(txtIrLinha_);
    cmdIrLinha_ = new QPushButton(QStringLiteral("Ir"), this);
    cmdIrLinha_->setObjectName(QStringLiteral("cmdIrLinha"));
    cmdIrLinha_->setToolTip(QStringLiteral("Ir para a linha digitada - aparecerá no topo"));
    cmdIrLinha_->setAutoDefault(false);
    go->addWidget(lblIr);
    go->addWidget(txtIrLinha_);
    go->addWidget(cmdIrLinha_);
    side->addLayout(go);

    lblTotal_ = new QLabel(QStringLiteral("Total:"), this);
    lblTotal_->setObjectName(QStringLiteral("lblTotal"));
    lblUltimaLinha_ = new QLabel(QStringLiteral("Linha clicada:"), this);
    lblUltimaLinha_->setObjectName(QStringLiteral("lblUltimaLinha"));
    lblSelecionados_ = new QLabel(QStringLiteral("Selecionados:"), this);
    lblSelecionados_->setObjectName(QStringLiteral("lblSelecionados"));
    side->addWidget(lblTotal_);
    side->addWidget(lblUltimaLinha_);
    side->addWidget(lblSelecionados_);
    side->addStretch();

    auto* bottom = new QHBoxLayout;
    cmdAjuda_ = new QPushButton(QStringLiteral("?"), this);
    cmdAjuda_->setObjectName(QStringLiteral("cmdAjuda"));
    cmdAjuda_->setToolTip(QStringLiteral("AJUDA desta tela"));
    cmdAjuda_->setAccessibleName(QStringLiteral("AJUDA desta tela"));
    cmdAjuda_->setFixedWidth(32);
    cmdAjuda_->setAutoDefault(false);
    cmdVoltar_ = new QPushButton(QStringLiteral("Voltar para tela principal"), this);
    cmdVoltar_->setObjectName(QStringLiteral("cmdVoltar"));
    cmdVoltar_->setAutoDefault(false);
    side->addLayout(bottom);
    bottom->addWidget(cmdAjuda_);
    bottom->addWidget(cmdVoltar_);

    // The arrow beside the top line after a jump; it floats over the list's left edge.
    lblSeta_ = new QLabel(QStringLiteral("->"), this);
    lblSeta_->setObjectName(QStringLiteral("lblSeta"));
    lblSeta_->hide();

    // A click reports the row; whether it also toggles depends on the keyboard-mode box (see
    // lineClicked).
    connect(list1_, &QListView::clicked, this,
            [this](const QModelIndex& i) { lineClicked(i.row()); });
    connect(list1_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { showSelectedCount(); });
    connect(cmdInvertir_, &QPushButton::clicked, this, [this] { applyButton(Toggle::Invert); });
    connect(cmdNenhum_, &QPushButton::clicked, this, [this] { applyButton(Toggle::Unmark); });
    connect(cmdTodos_, &QPushButton::clicked, this, [this] { applyButton(Toggle::Mark); });
    connect(cmdIrLinha_, &QPushButton::clicked, this, [this] { cmdIrLinha(); });
    connect(txtIrLinha_, &QLineEdit::returnPressed, this, [this] { cmdIrLinha(); });
    connect(cmdVoltar_, &QPushButton::clicked, this, &QDialog::accept);
    // Any scroll other than the one cmdIrLinha makes hides the arrow, which would otherwise point
    // beside a line that is no longer at the top.
    connect(list1_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!jumping_) lblSeta_->hide();
    });

    const QSize screen = ui_.screenSize();
    resize(800, 560);  // fits the smallest screen the program runs on (800 x 600)
    // Centred on the screen: on an 800 x 600 screen the 800 x 560 window lands at (0, 20).
    move((screen.width() - width()) / 2, (screen.height() - height()) / 2);
    theme::Aplica_Cores(this, lblFormCaption_, cores);
    // The list gets its own base colour, set after Aplica_Cores has coloured the rest of the
    // window.
    QPalette p = list1_->palette();
    p.setColor(QPalette::Base, theme::toQColor(cores.cor_media));
    list1_->setPalette(p);
    lblFormCaption_->setText(frame::kProductName + QStringLiteral(" - ") +
                             QStringLiteral("MARCAR"));
    // Keyboard mode is on at opening, so plain clicks only select until the box is cleared.
    chkTeclado_->setChecked(true);
    lblTotal_->setText(QStringLiteral("Linhas: ") + QString::number(model_->rowCount()));
}

bool frmMarcar::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the list is consumed here, so it toggles lines and never reaches the dialog.
    if (watched == list1_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            enterInList();
            return true;
        }
    }
    if (watched == txtIrLinha_ && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, txtIrLinha_, &QLineEdit::selectAll);
    return QDialog::eventFilter(watched, event);
}

// Expands every selection range into its rows, then sorts and drops repeats. Ranges 5-7 and 2-3
// give 2, 3, 5, 6, 7, and no row goes to the toggle twice.
QList<int> frmMarcar::selectedRows() const {
    QList<int> rows;
    const QItemSelection sel = list1_->selectionModel()->selection();
    for (const QItemSelectionRange& r : sel)
        for (int i = r.top(); i <= r.bottom(); ++i) rows << i;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void frmMarcar::showSelectedCount() {
    qint64 n = 0;
    // Adds range heights rather than expanding rows, so the count stays cheap however many lines
    // are selected.
    for (const QItemSelectionRange& r : list1_->selectionModel()->selection()) n += r.height();
    lblSelecionados_->setText(QStringLiteral("Linhas selecionadas: ") + QString::number(n));
}

void frmMarcar::toggleRows(const QList<int>* rows, Toggle toggle) {
    // With a row list, the rows become record numbers and only those records are toggled. With
    // null, the whole listing is toggled through a clone of the selection, and nothing happens
    // when the model has no clone.
    try {
        qint64 changed = 0;
        if (rows)
            changed = toggleNumbers(db_, model_->numbers(*rows), toggle);
        else if (model_->clone())
            changed = toggleSelection(db_, *model_->clone(), toggle);
        // Only a change that reached at least one record counts for toggled().
        if (changed > 0) toggled_ = true;
    } catch (const db::Error& e) {
        ui_.inform(QStringLiteral("Erro ao marcar - ") + e.description(), QString(),
                   ui::Icon::Exclamation);
    }
    // Refreshed even after an error, so the stars show what the database holds.
    model_->refresh();
}

void frmMarcar::lineClicked(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    lblUltimaLinha_->setText(QStringLiteral("Linha clicada: ") + QString::number(row + 1));
    showSelectedCount();
    // With keyboard mode off, a click toggles just that line at once. With it on, the click only
    // selects, and Enter does the toggling.
    if (!chkTeclado_->isChecked()) {
        const QList<int> one{row};
        toggleRows(&one, Toggle::Invert);
    }
}

void frmMarcar::enterInList() {
    if (!chkTeclado_->isChecked()) return;
    QList<int> rows = selectedRows();
    // Nothing selected yet: Enter takes the line the list stands on (the first line, when the
    // list has just got the focus), and selects it so that the next Enter toggles it back.
    const QModelIndex current = list1_->currentIndex();
    if (rows.isEmpty() && current.isValid()) {
        list1_->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
        rows << current.row();
    }
    if (!rows.isEmpty()) toggleRows(&rows, Toggle::Invert);
}

void frmMarcar::applyButton(Toggle toggle) {
    // An empty listing has nothing to toggle, and the busy state is not raised.
    if (model_->rowCount() == 0) return;
    ui_.setBusy(true);
    if (optAplicar_[1]->isChecked()) {
        toggleRows(nullptr, toggle);
    } else {
        const QList<int> rows = selectedRows();
        // In selected-lines mode, an empty selection changes nothing.
        if (!rows.isEmpty()) toggleRows(&rows, toggle);
    }
    ui_.setBusy(false);
}

void frmMarcar::cmdIrLinha() {
    bool ok = false;
    const qint64 n = txtIrLinha_->text().trimmed().toLongLong(&ok);
    // Only whole numbers from 1 to the row count are taken; anything else is ignored without a
    // message.
    if (!ok || n < 1 || n > model_->rowCount()) return;
    // jumping_ keeps the scroll-bar handler from hiding the arrow during this scroll, because the
    // scroll bar's valueChanged is emitted before scrollTo returns.
    jumping_ = true;
    list1_->scrollTo(model_->index(int(n - 1)), QAbstractItemView::PositionAtTop);
    jumping_ = false;
    const QRect r = list1_->visualRect(model_->index(int(n - 1)));
    // The row's rectangle is in viewport coordinates; mapping its top-left corner to the dialog
    // gives the height at which the arrow is placed.
    const QPoint at = list1_->viewport()->mapTo(this, r.topLeft());
    lblSeta_->adjustSize();
    // The arrow sits left of the list, overlapping its edge by 2 pixels, and is clamped at 0. With
    // the list at x 10 and an arrow 20 wide, 10 - 20 + 2 = -8, which becomes 0.
    lblSeta_->move(
        list1_->x() - lblSeta_->width() + 2 < 0 ? 0 : list1_->x() - lblSeta_->width() + 2, at.y());
    lblSeta_->show();
    // Raised above the list, since it overlaps the list's edge.
    lblSeta_->raise();
}

}  // namespace selection
