#pragma once
// Mode 1 of the batch window: an operation over the current selection (leave a group, move to
// another, enter one, delete everybody, add an occurrence to everybody).
#include <QList>

#include "batch/massa_mode.h"

class QComboBox;
class QGroupBox;
class QLineEdit;

namespace batch {

class SelectionMode : public MassaMode {
  public:
    using MassaMode::MassaMode;
    QWidget* build(QWidget* window) override;
    void load() override;
    void efetuar() override;

  private:
    QList<QRadioButton*> opt1_;
    QComboBox* cmbGrupoAtual_ = nullptr;
    QComboBox* cmbOutroGrupo_ = nullptr;
    QGroupBox* fraOcorrencias_ = nullptr;
    QComboBox* cmbTipoOcorrencia_ = nullptr;
    QLineEdit* txtDtOcorr_ = nullptr;
    QLineEdit* txtOcorr_ = nullptr;
};

}  // namespace batch
