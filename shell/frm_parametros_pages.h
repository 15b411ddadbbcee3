#pragma once
// The four pages of the settings window frmParametros, one class each: the page builds its
// inputs, fills them from the settings and writes them back; the window keeps the tabs and the
// order in which everything is checked and saved.
#include <QWidget>
#include <array>

#include "shell/parametros.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;

namespace settings {
struct Settings;
}

namespace shell {

class frmEntrada;

// The inputs the window is made of, with the object names the tests find them by.
namespace page {
QPushButton* button(QWidget* parent, const char* name, const QString& caption);
QLineEdit* input(QWidget* parent, const char* name, QLabel* caption);
QCheckBox* check(QWidget* parent, const char* name, const QString& caption);
}  // namespace page

// A page: an empty widget at first, so that the window can lay out its tabs before the pages'
// inputs exist (the keyboard goes through them in that order).
class ParametrosPage : public QWidget {
  public:
    ParametrosPage(frmEntrada& main, QWidget* parent) : QWidget(parent), main_(main) {}
    virtual void build() = 0;
    virtual void load() = 0;

  protected:
    frmEntrada& main_;
};

// Campos: the titles of the twelve free fields and the defaults of a new person (the database's
// row of PARAMETROS), the user name and the logo.
class FieldsPage : public ParametrosPage {
  public:
    using ParametrosPage::ParametrosPage;
    void build() override;
    void load() override;
    // The row of PARAMETROS as typed.
    ParametrosRow row() const;
    QString logo() const { return logo_; }
    // A plain caption of the page: the window's colours follow from it.
    QLabel* sample() const { return sample_; }

  private:
    void buildDefaults(QVBoxLayout* v);
    void buildUserAndLogo(QVBoxLayout* v);

    std::array<QLineEdit*, 12> txtNomeCampo1_{};
    QWidget* fraCampos_ = nullptr;
    QWidget* fraDefaults_ = nullptr;
    QLineEdit *txtCidade_ = nullptr, *txtEstado_ = nullptr, *txtPais_ = nullptr;
    QLineEdit* txtEmpresa_ = nullptr;
    QComboBox* cmbGrupos_ = nullptr;
    QLabel* picPLogo_ = nullptr;
    QLabel* sample_ = nullptr;
    QString logo_;
};

// Pastas: the default database, the one in use, the photo and backup folders, read only.
class FoldersPage : public ParametrosPage {
  public:
    using ParametrosPage::ParametrosPage;
    void build() override;
    void load() override;
    void save(settings::Settings& s) const;
    QString defaultDatabase() const;

  private:
    void connectButtons(QPushButton* procurarBanco, QPushButton* abrirPasta, QPushButton* procurar1,
                        QPushButton* procurarBackup, QPushButton* penDrive);

    QLineEdit *txtBancoPadrao_ = nullptr, *txtEmUso_ = nullptr, *txtPasta1_ = nullptr;
    QLineEdit* txtPastaBackup_ = nullptr;
    QLabel *lblPastaFotos1_ = nullptr, *lblPastaFotos2_ = nullptr;
    QPushButton* cmdAbrirPasta2_ = nullptr;
    QWidget* rowEmUso_ = nullptr;
    QCheckBox *chkLembrar1_ = nullptr, *chkLembrarPastaBackup_ = nullptr;
    QCheckBox* chkSomenteLeitura_ = nullptr;
};

// Fotos: the first size of a photo, deforming, the external editor, the camera.
class PhotosPage : public ParametrosPage {
  public:
    using ParametrosPage::ParametrosPage;
    void build() override;
    void load() override;
    void save(settings::Settings& s) const;

  private:
    QWidget* buildCamera();

    QLineEdit* txtEditorExterno_ = nullptr;
    QCheckBox *chkDeformar_ = nullptr, *chkUsarWebCam_ = nullptr, *chkJanela_ = nullptr;
    QLineEdit *txtLargura_ = nullptr, *txtAltura_ = nullptr, *txtFormato_ = nullptr;
    std::array<QRadioButton*, 5> optMostrarFoto_{};  // 1 … 4
};

// Gerais: the colours, the start-up password and the general options, the occurrences.
class GeneralPage : public ParametrosPage {
  public:
    using ParametrosPage::ParametrosPage;
    void build() override;
    void load() override;
    // Shows the chosen colours in their samples (again after the window took its colours).
    void showColours();
    // The password typed, when it is asked for and cannot be kept: the message; else empty.
    QString refusedPassword() const;
    void focusPassword();
    int tipoOcorrencia() const;
    void save(settings::Settings& s) const;

  private:
    void buildColours(QVBoxLayout* v);
    void buildGeneral(QVBoxLayout* v);
    void buildOccurrences(QVBoxLayout* v);
    void chooseColour(int which);
    void showColour(int which, quint32 bgr);

    std::array<QLabel*, 2> lblCor_{};
    std::array<quint32, 2> cores_{};
    QCheckBox *chkSenha_ = nullptr, *chkDicasIniciais_ = nullptr, *chkEsc_ = nullptr;
    QCheckBox *chkAbertura_ = nullptr, *chkSempreMover_ = nullptr;
    QCheckBox *chkmatriculasRepetidas_ = nullptr, *chkNomeRepetidos_ = nullptr;
    QCheckBox* chkMiusculas_ = nullptr;
    QSpinBox* spnMesesHistorico_ = nullptr;  // months the history keeps (0: all)
    QLineEdit* txtSenha_ = nullptr;
    std::array<QRadioButton*, 4> optMostrar_{};  // 1 … 3
    QComboBox* cmbTipoOcorrencia_ = nullptr;
};

}  // namespace shell
