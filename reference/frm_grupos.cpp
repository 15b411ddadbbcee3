/*
 * Edits groups. Each line carries the group's number, name and disabled flag in item roles and
 * shows a state prefix, the name, and a key suffix when the group is bound. Four extra buttons
 * bind the selected group to one of four key slots. The slots are copied from settings.FKey at
 * construction and written back only by closing. Delete first disables a group and removes it only
 * when it has no members; deleting a disabled group enables it again. Member counts are read once
 * at construction.
 */
#include "reference/frm_grupos.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "ground/settings/settings.h"
#include "middle/ui/ui.h"

namespace reference {

namespace {

EditorBase::Captions captions() {
    EditorBase::Captions c;
    c.objectName = "frmGrupos";
    c.banner = ui::kProgramTitle + QStringLiteral(" - ") + QStringLiteral("GRUPOS");
    c.instruction = QStringLiteral(
        "Escolha um grupo da lista para alterar ou, clique em novo para acrescentar um.");
    c.listName = "lstgrupos";
    c.novo = QStringLiteral("Novo Grupo");
    c.gravar = QStringLiteral("Salvar Grupo");
    c.excluir = QStringLiteral("Excluir ou Desabilitar Grupo");
    c.voltar = QStringLiteral("Voltar");
    c.nameSize = kGroupNameSize;
    return c;
}
}  // namespace

frmGrupos::frmGrupos(db::Database& db, settings::Settings& settings, ui::Ui& ui, QWidget* parent)
    : EditorBase(captions(), db, settings, ui, parent), settingsRw_(settings), table_(db) {
    // A slot holds a group number, and 0 means the slot is free.
    slots_ = settings.FKey;
    for (int k = 0; k < 4; ++k) {
        // Buttons k = 0 to 3 are captioned F5 to F8 (k + 5).
        auto* b = new QPushButton(QStringLiteral("Atribuir F%1 para o grupo").arg(k + 5), this);
        b->setObjectName(QStringLiteral("cmdF_%1").arg(k));
        b->setAutoDefault(false);
        buttons_->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, k] { assignKey(k); });
        cmdF_[size_t(k)] = b;
    }
    lblMembros_ = new QLabel(this);
    lblMembros_->setObjectName(QStringLiteral("lblMembros"));
    // Index 2 puts the members label after the instruction and the list and above the name row.
    listColumn_->insertWidget(2, lblMembros_);
    cmdVoltar_->setToolTip(QStringLiteral("Voltar para a tela principal"));
    showPicture(false);
    load();
    // How many people each group holds, shown beside the selected group.
    run([this] { members_ = table_.memberCounts(); });
    finish({560, 400});
    cmdGravar_->setEnabled(false);
}

void frmGrupos::showPicture(bool enable) {
    showExcluirPicture(enable, QStringLiteral("Habilitar o grupo"),
                       QStringLiteral("Excluir ou desabilitar o grupo"));
}

void frmGrupos::load() {
    QList<Entry> rows;
    // If the read fails, the list keeps its old lines.
    if (!run([&] { rows = table_.load(); })) return;
    quietly([&] {
        list_->clear();
        for (const Entry& e : rows) addLine(e);
        list_->setCurrentRow(-1);
    });
    // The old items are gone, so no row is being edited.
    editedRow_ = -1;
    lblMembros_->clear();
}

QListWidgetItem* frmGrupos::addLine(const Entry& e) {
    auto* item = new QListWidgetItem(list_);
    item->setData(kNumberRole, e.number);
    item->setData(kNameRole, e.name);
    item->setData(kDisabledRole, e.disabled);
    refreshLine(item);
    return item;
}

// The line: state prefix, name, and the key suffix while the group holds a key.
void frmGrupos::refreshLine(QListWidgetItem* item) {
    const int number = item->data(kNumberRole).toInt();
    QString text =
        statePrefix(item->data(kDisabledRole).toBool()) + item->data(kNameRole).toString();
    // Only the first slot holding the number adds a suffix. assignKey keeps each number in at most
    // one slot.
    for (int k = 0; k < 4; ++k)
        if (slots_[size_t(k)] == number) {
            text += keySuffix(k);
            break;
        }
    item->setText(text);
}

void frmGrupos::showMembers(int row) {
    if (row < 0 || row >= list_->count()) {
        lblMembros_->clear();
        return;
    }
    // value gives 0 for a number not in members_, such as a group added in this window.
    const qint64 n = members_.value(numberAt(row));
    // Exactly 1 takes the singular text. Other counts use Brazilian grouping, for example 1500 as
    // 1.500.
    lblMembros_->setText(n == 1 ? QStringLiteral("1 pessoa neste grupo")
                                : QLocale(QLocale::Portuguese, QLocale::Brazil).toString(n) +
                                      QStringLiteral(" pessoas neste grupo"));
}

void frmGrupos::lineChosen(int row) {
    showPicture(list_->item(row)->data(kDisabledRole).toBool());
    showMembers(row);
}

void frmGrupos::novo() {
    if (!pendingChange()) return;
    txtgr_->setEnabled(true);
    setNameQuietly(QString());
    cmdGravar_->setEnabled(false);
    clearSelectionQuietly();
    lblMembros_->clear();
    txtgr_->setFocus();
    // newMode_ is set last, after the quiet clears, so saveName adds a row rather than renaming.
    newMode_ = true;
}

void frmGrupos::salvar() {
    bool added = false;
    const int number = saveName(
        table_,
        {QStringLiteral("Preencher o nome do grupo."),
         QStringLiteral("Escolher um grupo primeiro."), QStringLiteral("Nome do grupo já existe.")},
        &added);
    if (number < 0) return;
    const QString name = txtgr_->text();
    if (added) {
        // The new line starts enabled and unselected.
        quietly([&] { addLine({number, name, false}); });
    } else {
        // editedRow_ is the row saveName just renamed.
        QListWidgetItem* item = list_->item(editedRow_);
        item->setData(kNameRole, name);
        refreshLine(item);
    }
    newMode_ = false;
    setNameQuietly(QString());
    cmdGravar_->setEnabled(false);
}

void frmGrupos::excluir() {
    const int row = selectedRow();
    if (row < 0) return;
    QListWidgetItem* item = list_->item(row);
    const int number = numberAt(row);
    // A disabled group is only enabled again; it is never deleted from here.
    if (item->data(kDisabledRole).toBool()) {
        if (!run([&] { table_.setDisabled(number, false); })) return;
        item->setData(kDisabledRole, false);
        refreshLine(item);
        showPicture(false);
        return;
    }
    // The group is disabled first, and it stays disabled when deletion is refused or fails.
    if (!run([&] { table_.setDisabled(number, true); })) return;
    item->setData(kDisabledRole, true);
    refreshLine(item);
    showPicture(true);
    qint64 count = 0;
    if (!run([&] { count = table_.memberCount(number); })) return;
    if (count > 0) {
        ui_.inform(QStringLiteral("O grupo ficou Desabilitado,") + QChar(13) +
                   QStringLiteral("mas não é possível excluir pois existem ") +
                   QString::number(count) + QStringLiteral(" pessoas associadas a ele."));
        return;
    }
    if (!run([&] { table_.remove(number); })) return;
    // A key bound to the deleted group is freed, so a group made later does not inherit it.
    for (int& slot : slots_)
        if (slot == number) slot = 0;
    members_.remove(number);
    // The reload clears the selection, editedRow_ and the members label.
    load();
}

// A group holds at most one key: its number is cleared from every slot and then put in slot k,
// replacing any group there. For example, with group 12 in slot 0, assigning k = 2 sets slot 0 to
// 0 and slot 2 to 12. Every line is redrawn because two suffixes may change.
void frmGrupos::assignKey(int k) {
    const int row = selectedRow();
    if (row < 0) return;
    const int number = numberAt(row);
    for (int& slot : slots_)
        if (slot == number) slot = 0;
    slots_[size_t(k)] = number;
    for (int i = 0; i < list_->count(); ++i) refreshLine(list_->item(i));
}

void frmGrupos::closing() {
    // Slot k is written as key k + 1.
    for (int k = 0; k < 4; ++k) settingsRw_.write_FKey(k + 1, slots_[size_t(k)]);
}

}  // namespace reference
