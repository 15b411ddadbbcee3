/*
 * Builds the dialog shared by the reference editors: a list of numbered lines, a name box with a
 * length limit, and new, save, delete and back buttons whose clicks go to the derived editor's
 * novo, salvar, excluir and reject. Choosing a line first passes pendingChange, which may ask
 * about an unsaved name; lineSelected then fills the box and calls lineChosen. The quiet_ flag is
 * set only through quietly and marks the window's own list and box changes, so the row and text
 * handlers ignore them. A derived editor calls finish once its widgets exist, and done runs its
 * closing steps once.
 */
#include "reference/editor_base.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "ground/settings/settings.h"
#include "middle/theme/item_rows.h"
#include "middle/theme/theme.h"
#include "middle/ui/ui.h"
#include "reference/reference_tables.h"

namespace reference {

EditorBase::EditorBase(const Captions& c, db::Database& db, const settings::Settings& settings,
                       ui::Ui& ui, QWidget* parent)
    : QDialog(parent), db_(db), settings_(settings), ui_(ui) {
    setObjectName(QString::fromLatin1(c.objectName));
    setWindowTitle(c.banner);
    setModal(true);

    lblGrupos_ = new QLabel(c.instruction, this);
    lblGrupos_->setObjectName(QStringLiteral("lblGrupos"));
    lblGrupos_->setWordWrap(true);
    list_ = new QListWidget(this);
    list_->setObjectName(QString::fromLatin1(c.listName));
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(10);
    list_->setFont(mono);
    theme::roomyRows(list_);
    list_->setAccessibleName(c.instruction);
    lblGrupos_->setBuddy(list_);
    txtgr_ = new QLineEdit(this);
    txtgr_->setObjectName(QStringLiteral("txtgr"));
    txtgr_->setMaxLength(c.nameSize);
    txtgr_->setEnabled(false);
    auto* nameLabel = new QLabel(QStringLiteral("&Nome:"), this);
    nameLabel->setObjectName(QStringLiteral("lblNome"));
    nameLabel->setBuddy(txtgr_);

    // Each button has autoDefault off, so none becomes the dialog's default just by taking focus.
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    cmdNovo_ = button("cmdNovo", c.novo);
    cmdGravar_ = button("cmdGravar", c.gravar);
    cmdExcluir_ = button("cmdExcluir", c.excluir);
    cmdVoltar_ = button("cmdVoltar", c.voltar);
    // Delete and save start disabled: no line is chosen and nothing is typed yet.
    cmdExcluir_->setEnabled(false);
    cmdGravar_->setEnabled(false);

    listColumn_ = new QVBoxLayout;
    listColumn_->addWidget(lblGrupos_);
    listColumn_->addWidget(list_, 1);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(txtgr_, 1);
    listColumn_->addLayout(nameRow);
    // The box takes no more than the table keeps; what did not fit is said, not dropped
    // silently (a pasted name, a name typed on without looking).
    lblLimite_ =
        new QLabel(QStringLiteral("O nome pode ter no máximo %1 caracteres: o restante não coube.")
                       .arg(c.nameSize),
                   this);
    lblLimite_->setObjectName(QStringLiteral("lblLimite"));
    lblLimite_->setWordWrap(true);
    lblLimite_->hide();
    listColumn_->addWidget(lblLimite_);
    // The beep sounds only on the first rejection while the note is hidden; later rejected keys
    // just keep it shown. The note's text also becomes the box's accessible description.
    connect(txtgr_, &QLineEdit::inputRejected, this, [this] {
        if (lblLimite_->isHidden()) ui_.beep();
        lblLimite_->show();
        txtgr_->setAccessibleDescription(lblLimite_->text());
    });
    buttons_ = new QVBoxLayout;
    for (QPushButton* b : {cmdNovo_, cmdGravar_, cmdExcluir_}) buttons_->addWidget(b);
    auto* outer = new QHBoxLayout(this);
    outer->addLayout(listColumn_, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(buttons_);
    right->addStretch(1);
    right->addWidget(cmdVoltar_);
    outer->addLayout(right);

    // Leaving a line settles any unsaved name first. If the question is closed with Esc, the list
    // is put back quietly on shownRow_, or cleared when that row no longer exists, so the typed
    // name stays.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (quiet_ || row < 0) return;
        if (!pendingChange()) {
            // Esc on the question: back on the line being edited, its name as typed.
            const int back = shownRow_ < list_->count() ? shownRow_ : -1;
            quietly([&] {
                if (back >= 0) {
                    list_->setCurrentRow(back, QItemSelectionModel::ClearAndSelect);
                } else {
                    list_->clearSelection();
                    list_->setCurrentRow(-1);
                }
            });
            return;
        }
        // shownRow_ changes only after pendingChange passed, so Esc always returns to the line
        // whose name the box holds.
        shownRow_ = row;
        // The line shown is the line chosen: the list makes its first line current (not
        // selected) when it gets the keyboard, and the window's buttons act on the selection.
        quietly([&] {
            if (QListWidgetItem* item = list_->item(row); item && !item->isSelected())
                list_->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
        });
        // setCurrentItem ran quietly, so lineSelected is called here once, with the row the signal
        // gave.
        lineSelected(row);
    });
    // The note goes away once the text is shorter than the maximum. For example, with a maximum of
    // 50, deleting one character of a 50-character name hides it. Only changes made outside
    // quietly reach nameEdited.
    connect(txtgr_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.size() < txtgr_->maxLength()) {
            lblLimite_->hide();
            txtgr_->setAccessibleDescription(QString());
        }
        if (!quiet_) nameEdited();
    });
    connect(cmdNovo_, &QPushButton::clicked, this, [this] { novo(); });
    connect(cmdGravar_, &QPushButton::clicked, this, [this] { salvar(); });
    connect(cmdExcluir_, &QPushButton::clicked, this, [this] { excluir(); });
    connect(cmdVoltar_, &QPushButton::clicked, this, [this] { reject(); });
}

void EditorBase::finish(QSize size) {
    // resize comes before centre because centre uses the dialog's current width and height.
    resize(size);
    centre();
    theme::Aplica_Cores(this, lblGrupos_,
                        theme::Cores::of(settings_.cor_fundo, settings_.cor_frente));
}

// If Esc closes the question, closing_ stays false and the next close asks again. Once it is set,
// later calls skip both the question and closing().
void EditorBase::done(int result) {
    if (!closing_) {
        if (!pendingChange()) return;  // Esc on the question: the window stays
        closing_ = true;
        closing();
    }
    QDialog::done(result);
}

// Lines are matched again by number, not position, because reload may reorder or drop them. For
// example, number 17 chosen at row 3 and found at row 5 after the reload makes row 5 current. If
// it is gone, no line is chosen again.
void EditorBase::refreshList() {
    if (newMode_ || nameUnsaved()) return;
    const int row = selectedRow();
    const int chosen = row >= 0 ? numberAt(row) : -1;
    reload();
    for (int i = 0; i < list_->count(); ++i)
        if (chosen >= 0 && numberAt(i) == chosen) {
            // The row change is made quietly, so lineSelected is called by hand to fill the box.
            quietly([&] { list_->setCurrentRow(i); });
            lineSelected(i);
            return;
        }
}

bool EditorBase::nameUnsaved() const {
    // The enabled state of the save button serves as the unsaved flag.
    return cmdGravar_->isEnabled();
}

void EditorBase::nameSettled() {
    cmdGravar_->setEnabled(false);
}

// No unsaved name: it settles and returns true. Yes runs salvar and No drops the name; both then
// settle. Esc returns false before nameSettled, so the flag and the typed name remain.
bool EditorBase::pendingChange() {
    if (nameUnsaved()) {
        const std::optional<bool> save = askSaveChanges();
        if (!save) return false;
        if (*save) salvar();
    }
    nameSettled();
    return true;
}

// Precondition: row names an existing item. The name comes from kNameRole when the line carries it
// (lines that show a state prefix), else from the shown text. Save is disabled after the quiet
// fill.
void EditorBase::lineSelected(int row) {
    editedRow_ = row;
    txtgr_->setEnabled(true);
    cmdExcluir_->setEnabled(true);
    newMode_ = false;
    txtgr_->setFocus();
    QListWidgetItem* item = list_->item(row);
    const QVariant name = item->data(kNameRole);
    setNameQuietly(name.isValid() ? name.toString() : item->text());
    cmdGravar_->setEnabled(false);
    lineChosen(row);
}

void EditorBase::nameEdited() {
    cmdGravar_->setEnabled(true);
}

void EditorBase::setNameQuietly(const QString& text) {
    quietly([&] { txtgr_->setText(text); });
}

void EditorBase::clearSelectionQuietly() {
    shownRow_ = -1;
    quietly([&] {
        list_->clearSelection();
        list_->setCurrentRow(-1);
    });
}

// The previous quiet_ value is restored rather than false, so a nested call does not end the outer
// one's silence early.
void EditorBase::quietly(const std::function<void()>& work) {
    const bool was = quiet_;
    quiet_ = true;
    work();
    quiet_ = was;
}

int EditorBase::selectedRow() const {
    const QList<QListWidgetItem*> items = list_->selectedItems();
    // The first selected item's row, or -1 when nothing is selected.
    return items.isEmpty() ? -1 : list_->row(items.first());
}

int EditorBase::numberAt(int row) const {
    // Precondition: row must exist, because the item is dereferenced.
    return list_->item(row)->data(kNumberRole).toInt();
}

void EditorBase::centre() {
    const QSize screen = ui_.screenSize();
    // Each coordinate is clamped at 0, so a dialog larger than the screen sits at the top left.
    // For example, a screen 1024 wide and a dialog 560 wide give x = 232.
    move(std::max(0, (screen.width() - width()) / 2),
         std::max(0, (screen.height() - height()) / 2));
}

// Only db::Error is caught; any other exception passes on. The message joins a fixed line and the
// error's description with a carriage return.
bool EditorBase::run(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const db::Error& e) {
        ui_.inform(QStringLiteral("Não foi possível gravar no banco de dados.") + QChar(13) +
                       e.description(),
                   QString(), ui::Icon::Exclamation);
        return false;
    }
}

std::optional<bool> EditorBase::askSaveChanges() {
    const ui::Answer a =
        ui_.message(QStringLiteral("Deseja salvar as alterações ?"), ui::Buttons::YesNo,
                    ui::Icon::Question, QString(), ui::Answer::Yes);
    // Cancel gives no answer, and any answer other than Yes counts as No.
    if (a == ui::Answer::Cancel) return std::nullopt;
    return a == ui::Answer::Yes;
}

QString EditorBase::excluirPicture() const {
    // Reads back the dynamic property that showExcluirPicture sets.
    return cmdExcluir_->property("picture").toString();
}

void EditorBase::showExcluirPicture(bool enable, const QString& enableTip,
                                    const QString& disableTip) {
    // The property, the standard icon and the tip always change together. true shows the apply
    // icon and enableTip, and false shows the cancel icon and disableTip.
    cmdExcluir_->setProperty("picture",
                             enable ? QStringLiteral("enable") : QStringLiteral("disable"));
    cmdExcluir_->setIcon(style()->standardIcon(enable ? QStyle::SP_DialogApplyButton
                                                      : QStyle::SP_DialogCancelButton));
    cmdExcluir_->setToolTip(enable ? enableTip : disableTip);
}

// The checks run in order: a name that is blank after trimming, then an edit with no selection or
// no valid edited row, then duplicates. The untrimmed text is what gets saved.
int EditorBase::saveName(NamedTable& table, const NameTexts& texts, bool* added) {
    *added = false;
    const QString name = txtgr_->text();
    if (name.trimmed().isEmpty()) {
        ui_.inform(texts.fill);
        return -1;
    }
    const int edited =
        !newMode_ && editedRow_ >= 0 && editedRow_ < list_->count() ? numberAt(editedRow_) : -1;
    if (!newMode_ && (selectedRow() < 0 || edited < 0)) {
        ui_.inform(texts.chooseFirst);
        return -1;
    }
    QList<int> found;
    if (!run([&] { found = table.numbersNamed(name); })) return -1;
    // When adding, any row with the name refuses it. When renaming, only another row's number
    // does. For example, editing number 7 passes with {7} and is refused with {7, 9}.
    for (int n : found)
        if (newMode_ || n != edited) {
            ui_.inform(texts.exists);
            return -1;
        }
    if (!newMode_) return run([&] { table.rename(edited, name); }) ? edited : -1;
    int number = 0;
    // nextNumber and add run under one run, so if either fails, -1 comes back and added stays
    // false.
    if (!run([&] {
            number = table.nextNumber();
            table.add(number, name);
        }))
        return -1;
    *added = true;
    return number;
}

}  // namespace reference
