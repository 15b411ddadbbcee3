/*
 * Edits occurrence types. Each line carries the number, name and disabled flag in item roles and
 * shows lineOf's state prefix and name. The delete button toggles the disabled flag in the table
 * and on the line, so rows are never removed here. Loading, new and save follow the same steps as
 * the groups editor, without key bindings or member counts.
 */
#include "reference/frm_ocorrencias.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

#include "middle/ui/ui.h"

namespace reference {

namespace {

EditorBase::Captions captions() {
    EditorBase::Captions c;
    c.objectName = "frmOcorrencias";
    c.banner = ui::kProgramTitle + QStringLiteral(" - TIPOS DE OCORRÊNCIAS      ");
    c.instruction = QStringLiteral(
        "Escolha um tipo de ocorrência da lista para alterar ou, "
        "clique em novo para acrescentar um.");
    c.listName = "lstOcorrencias";
    c.novo = QStringLiteral("Nova");
    c.gravar = QStringLiteral("Salvar");
    c.excluir = QStringLiteral("Excluir/Desabilitar");
    c.voltar = QStringLiteral("Voltar para tela principal");
    c.nameSize = kOccurrenceTypeNameSize;
    return c;
}

// The text is rebuilt from the roles each time the name or the flag changes, so it always matches
// them.
QString lineOf(const QListWidgetItem* item) {
    return statePrefix(item->data(kDisabledRole).toBool()) + item->data(kNameRole).toString();
}
}  // namespace

frmOcorrencias::frmOcorrencias(db::Database& db, const settings::Settings& settings, ui::Ui& ui,
                               QWidget* parent)
    : EditorBase(captions(), db, settings, ui, parent), table_(db) {
    // No line is chosen yet, so the button starts as disable.
    showPicture(false);
    load();
    finish({520, 360});
    cmdGravar_->setEnabled(false);
}

void frmOcorrencias::showPicture(bool enable) {
    showExcluirPicture(enable, QStringLiteral("Habilitar o tipo"),
                       QStringLiteral("Desabilitar o tipo"));
}

void frmOcorrencias::load() {
    QList<Entry> rows;
    // If the read fails, the list keeps its old lines.
    if (!run([&] { rows = table_.load(); })) return;
    quietly([&] {
        list_->clear();
        for (const Entry& e : rows) {
            auto* item = new QListWidgetItem(list_);
            item->setData(kNumberRole, e.number);
            item->setData(kNameRole, e.name);
            item->setData(kDisabledRole, e.disabled);
            item->setText(lineOf(item));
        }
        list_->setCurrentRow(-1);
    });
    // The old items are gone, so no row is being edited.
    editedRow_ = -1;
}

void frmOcorrencias::lineChosen(int row) {
    // A disabled line shows the enable picture, so the button offers to enable it again.
    showPicture(list_->item(row)->data(kDisabledRole).toBool());
}

void frmOcorrencias::novo() {
    if (!pendingChange()) return;
    txtgr_->setEnabled(true);
    // The box is cleared quietly and save is disabled after it, so an empty new entry is not
    // pending.
    setNameQuietly(QString());
    cmdGravar_->setEnabled(false);
    clearSelectionQuietly();
    txtgr_->setFocus();
    newMode_ = true;
}

void frmOcorrencias::salvar() {
    bool added = false;
    const int number = saveName(
        table_,
        {QStringLiteral("Preencher o nome da ocorrência."),
         QStringLiteral("Escolher uma ocorrência primeiro."), QStringLiteral("Tipo já existe.")},
        &added);
    if (number < 0) return;
    const QString name = txtgr_->text();
    if (added) {
        // The new line starts enabled and unselected, and the box is emptied below.
        quietly([&] {
            auto* item = new QListWidgetItem(list_);
            item->setData(kNumberRole, number);
            item->setData(kNameRole, name);
            item->setData(kDisabledRole, false);
            item->setText(lineOf(item));
        });
    } else {
        // editedRow_ is the row saveName just renamed.
        QListWidgetItem* item = list_->item(editedRow_);
        item->setData(kNameRole, name);
        item->setText(lineOf(item));
    }
    newMode_ = false;
    setNameQuietly(QString());
    cmdGravar_->setEnabled(false);
}

void frmOcorrencias::excluir() {
    const int row = selectedRow();
    if (row < 0) return;
    QListWidgetItem* item = list_->item(row);
    const bool disabled = item->data(kDisabledRole).toBool();
    // The table is written first; the line and the picture change only after it succeeds. For
    // example, an enabled line calls setDisabled(n, true), its flag turns true and the button
    // shows enable.
    if (!run([&] { table_.setDisabled(numberAt(row), !disabled); })) return;
    item->setData(kDisabledRole, !disabled);
    item->setText(lineOf(item));
    showPicture(!disabled);
}

// Nothing is stored on close.
void frmOcorrencias::closing() {}

}  // namespace reference
