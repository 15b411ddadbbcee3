/*
 * Edits street types. Lines show only the name and carry the row number. An unsaved name is
 * tracked by changed_ rather than the save button, so clearing the box in novo can enable save
 * without counting as a pending change. Delete removes the row from the table and its line at
 * once; there is no disabled state.
 */
#include "reference/frm_logradouros.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "middle/ui/ui.h"

namespace reference {

namespace {
EditorBase::Captions captions() {
    EditorBase::Captions c;
    c.objectName = "frmLogradouros";
    c.banner = ui::kProgramTitle + QStringLiteral(" - ") + QStringLiteral("LOGRADOUROS");
    c.instruction = QStringLiteral(
        "Escolha um logradouro da lista para alterar ou, clique em novo para acrescentar um.");
    c.listName = "lstLogradouros";
    c.novo = QStringLiteral("Novo");
    c.gravar = QStringLiteral("Salvar");
    c.excluir = QStringLiteral("Excluir");
    c.voltar = QStringLiteral("Voltar");
    c.nameSize = kStreetTypeNameSize;
    return c;
}
}  // namespace

frmLogradouros::frmLogradouros(db::Database& db, const settings::Settings& settings, ui::Ui& ui,
                               QWidget* parent)
    : EditorBase(captions(), db, settings, ui, parent), table_(db) {
    load();
    finish({460, 360});
}

void frmLogradouros::load() {
    QList<Entry> rows;
    // If the read fails, the list keeps its old lines.
    if (!run([&] { rows = table_.load(); })) return;
    quietly([&] {
        list_->clear();
        for (const Entry& e : rows) {
            auto* item = new QListWidgetItem(e.name, list_);
            item->setData(kNumberRole, e.number);
        }
        list_->setCurrentRow(-1);
    });
}

void frmLogradouros::nameEdited() {
    // The flag and the button are both set, because nameUnsaved reads only changed_.
    changed_ = true;
    cmdGravar_->setEnabled(true);
}

bool frmLogradouros::nameUnsaved() const {
    return changed_;
}

void frmLogradouros::nameSettled() {
    changed_ = false;
}

// lineSelected's fill is quiet, so choosing a line leaves nothing unsaved.
void frmLogradouros::lineChosen(int) {
    changed_ = false;
}

void frmLogradouros::novo() {
    if (!pendingChange()) return;
    txtgr_->setEnabled(true);
    txtgr_->clear();  // a change of the box: the save button is enabled by it
    // Reset after the clear, so the window's own emptying is never asked about.
    changed_ = false;
    clearSelectionQuietly();
    txtgr_->setFocus();
    newMode_ = true;
    // Nothing can be deleted while adding.
    cmdExcluir_->setEnabled(false);
}

void frmLogradouros::salvar() {
    bool added = false;
    const int number = saveName(table_,
                                {QStringLiteral("Preencher o nome do logradouro."),
                                 QStringLiteral("Escolher um logradouro primeiro."),
                                 QStringLiteral("Nome do logradouro já existe.")},
                                &added);
    if (number < 0) return;
    const QString name = txtgr_->text();
    if (added) {
        quietly([&] {
            auto* item = new QListWidgetItem(name, list_);
            item->setData(kNumberRole, number);
        });
    } else {
        // The line's text is the name itself, so it is replaced directly.
        list_->item(editedRow_)->setText(name);
    }
    newMode_ = false;
    changed_ = false;
    cmdGravar_->setEnabled(false);
}

void frmLogradouros::excluir() {
    // The action works on editedRow_, the line last chosen, not on the current selection.
    if (editedRow_ < 0 || editedRow_ >= list_->count()) return;
    const int number = numberAt(editedRow_);
    if (!run([&] { table_.remove(number); })) return;
    quietly([&] {
        // takeItem removes the line and delete frees it; both run quietly so the row change does
        // not reach the handler.
        delete list_->takeItem(editedRow_);
        list_->clearSelection();
        list_->setCurrentRow(-1);
    });
    editedRow_ = -1;
    cmdExcluir_->setEnabled(false);
}

// Nothing is stored on close.
void frmLogradouros::closing() {}

}  // namespace reference
