#pragma once
// frmParametros, the settings window: four pages of per-user settings, the row of PARAMETROS of
// the open database, the default database ("Db.txt") and the user name ("Nome_usu.txt"). Only
// cmdVoltar saves; every value is checked before anything is written.
#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace shell {

class frmEntrada;

class frmParametros : public QDialog {
    Q_OBJECT
  public:
    explicit frmParametros(frmEntrada& main);

    void cmdAba(int page);
    void cmdVoltar();

  private:
    void load();
    bool save();
    QPushButton* button(QWidget* parent, const char* name, const QString& caption);
    QLineEdit* input(QWidget* parent, const char* name, QLabel* caption);
    QCheckBox* check(QWidget* parent, const char* name, const QString& caption);
    void chooseColour(int which);
    void showColour(int which, quint32 bgr);

    frmEntrada& main_;
    std::array<QWidget*, 4> fraTab_{};
    std::array<QPushButton*, 4> cmdAba_{};
    std::array<QLineEdit*, 12> txtNomeCampo1_{};
    QWidget* fraCampos_ = nullptr;
    QWidget* fraDefaults_ = nullptr;
    QLineEdit *txtCidade_, *txtEstado_, *txtPais_, *txtEmpresa_;
    QComboBox* cmbGrupos_;
    QLabel* picPLogo_;
    QLineEdit *txtBancoPadrao_, *txtEmUso_, *txtPasta1_, *txtPastaBackup_, *txtEditorExterno_;
    QLabel *lblPastaFotos1_, *lblPastaFotos2_;
    QPushButton* cmdAbrirPasta2_;
    QWidget* rowEmUso_;
    QCheckBox *chkLembrar1_, *chkLembrarPastaBackup_, *chkSomenteLeitura_, *chkDeformar_;
    QCheckBox *chkUsarWebCam_, *chkJanela_;
    QLineEdit *txtLargura_, *txtAltura_, *txtFormato_;
    std::array<QRadioButton*, 5> optMostrarFoto_{};  // 1 … 4
    std::array<QLabel*, 2> lblCor_{};
    std::array<quint32, 2> cores_{};
    QCheckBox *chkSenha_, *chkDicasIniciais_, *chkEsc_, *chkAbertura_, *chkSempreMover_;
    QCheckBox *chkmatriculasRepetidas_, *chkNomeRepetidos_, *chkMiusculas_;
    QLineEdit* txtSenha_;
    std::array<QRadioButton*, 4> optMostrar_{};  // 1 … 3
    QComboBox* cmbTipoOcorrencia_;
    QString logo_;
    QLabel* sample_ = nullptr;  // a plain title: the colours follow from it
};

}  // namespace shell
