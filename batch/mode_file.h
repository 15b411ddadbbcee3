#pragma once
// Mode 3 of the batch window: a text file of addresses imported as people, or its names and
// addresses marked among the people.
#include <QList>

#include "batch/massa_mode.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;

namespace batch {

class FileMode : public MassaMode {
  public:
    using MassaMode::MassaMode;
    QWidget* build(QWidget* window) override;
    void load() override;
    void efetuar() override;

  private:
    void chooseImportOption(int option);
    void cmdProcurarArquivo();
    void cmdExtrator();

    QList<QRadioButton*> optImpExc_;
    QGroupBox* fraOperArqText_ = nullptr;
    QLabel* lblArqTexto_ = nullptr;
    QLineEdit* txtArquivo_ = nullptr;
    QLabel* lblGrupoImportar_ = nullptr;
    QComboBox* cmbGrupoImportar_ = nullptr;
    QList<QRadioButton*> optNomes_;
    QCheckBox* chkDuplicado_ = nullptr;
    QCheckBox* chkDesmarcarTodos_ = nullptr;
    QCheckBox* chkFiltrarMarcados_ = nullptr;
};

}  // namespace batch
