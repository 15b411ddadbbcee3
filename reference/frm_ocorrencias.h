#pragma once
// frmOcorrencias, the occurrence types editor: add, rename, disable and enable again. Types are
// never deleted: occurrences keep pointing to them.
#include "reference/editor_base.h"
#include "reference/reference_tables.h"

namespace reference {

class frmOcorrencias : public EditorBase {
    Q_OBJECT
  public:
    frmOcorrencias(db::Database& db, const settings::Settings& settings, ui::Ui& ui,
                   QWidget* parent = nullptr);

  protected:
    void reload() override { load(); }
    void lineChosen(int row) override;
    void novo() override;
    void salvar() override;
    void excluir() override;
    void closing() override;

  private:
    void load();
    void showPicture(bool enable);

    OccurrenceTypesTable table_;
};

}  // namespace reference
