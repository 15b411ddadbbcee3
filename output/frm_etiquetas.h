/*
 * Declares the label-printing window and the context it runs on. LabelsContext holds references to
 * the Ui, the selection and the printer that the window shares with its caller, plus its own copy
 * of the colours. The window reaches them through c_. It takes part in printLabels through the
 * private LabelObserver interface.
 */
#pragma once
// The batch window in its label mode: frmMassa opened by "Etiquetas Mala Direta", with the mode
// chooser hidden and only label printing offered.
#include "db/recordset.h"
#include "middle/theme/theme.h"
#include "output/labels.h"
#include "output/run_window.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {
class Ui;
}
namespace print {
class Printer;
}

namespace output {

// Only cores is held by value; ui, selection and printer are references, so the objects they refer
// to must outlive the window.
struct LabelsContext {
    ui::Ui& ui;
    const db::Recordset& selection;  // the current selection; walked through a clone
    print::Printer& printer;
    theme::Cores cores;
};

// LabelObserver is inherited privately, so only the window itself hands this to printLabels.
class frmMassaEtiquetas : public RunWindow, private LabelObserver {
    Q_OBJECT
  public:
    explicit frmMassaEtiquetas(LabelsContext& context, QWidget* parent = nullptr);

    void cmdefetuar_Click();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build();
    void chooseModel(int index);
    void fillPrinters();
    void setRunState(bool on);
    LabelFields fields() const;
    void progress(qint64 count) override;
    // A stop asked for through the run buttons is what printLabels sees as a cancel.
    bool cancelRequested() override { return stopRequested(); }

    // A reference to the caller's context; the window keeps no copy of it.
    LabelsContext& c_;

    QLabel* lblFormCaption_ = nullptr;
    QGroupBox* fraModo_ = nullptr;
    QGroupBox* picLivre4_ = nullptr;
    QComboBox* cmbModelo_ = nullptr;
    QComboBox* cmbImpressora_ = nullptr;
    QCheckBox* chkBairro_ = nullptr;
    QLineEdit* txtNomeFonte_ = nullptr;
    QLineEdit* txtTamanhoFonte_ = nullptr;
    QLineEdit* txtColunas_ = nullptr;
    QLineEdit* txtLinhas_ = nullptr;
    QLineEdit* txtLargura_ = nullptr;
    QLineEdit* txtAltura_ = nullptr;
    QLineEdit* txtEsquerda_ = nullptr;
    QLineEdit* txtSuperior_ = nullptr;
    QLineEdit* txtEspLinhas_ = nullptr;
    QLineEdit* txtEspColunas_ = nullptr;
    QGroupBox* fraAlterados_ = nullptr;
    QLabel* lblTotal_ = nullptr;
    QPushButton* cmdefetuar_ = nullptr;
    QPushButton* cmdCancelar_ = nullptr;
    QPushButton* cmdVoltar_ = nullptr;
};

}  // namespace output
