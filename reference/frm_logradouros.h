#pragma once
// frmLogradouros, the street types editor: the short words offered with an address. A person
// keeps the word itself, so renaming or deleting an entry leaves stored addresses alone.
#include "reference/editor_base.h"
#include "reference/reference_tables.h"

namespace reference {

class frmLogradouros : public EditorBase {
    Q_OBJECT
  public:
    frmLogradouros(db::Database& db, const settings::Settings& settings, ui::Ui& ui,
                   QWidget* parent = nullptr);

  protected:
    void reload() override { load(); }
    void lineChosen(int row) override;
    void novo() override;
    void salvar() override;
    void excluir() override;
    void closing() override;
    void nameEdited() override;

  private:
    void load();
    bool nameUnsaved() const override;
    void nameSettled() override;

    StreetTypesTable table_;
    bool changed_ = false;
};

}  // namespace reference
