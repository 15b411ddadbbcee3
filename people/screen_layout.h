#pragma once
// The widgets of the person screen, built in one place and held as typed members. The main
// window's frame builds the panels and hands them in; the person screen fills them. Object names
// are those of the screen's controls, which the tests and the other windows' panels use.
#include <QList>
#include <QPoint>
#include <array>

#include "people/panel_widgets.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace people {

class MaskedEdit;

// What the frame around the person screen holds and hands in: the panels the screen fills, and
// the widgets of the occurrence and photo panels and of the toolbar that the screen clears,
// enables or disables with the person.
struct ScreenFrame {
    QWidget* client = nullptr;  // the window's area under the menu bar
    QWidget* picGrupos = nullptr;
    QWidget* picTotal = nullptr;
    QWidget* picProcurar = nullptr;
    QWidget* picRegistros = nullptr;
    // Toolbar keys and menu entries that need a shown person.
    QList<QAction*> personCommands;
    QAction* groupsEditor = nullptr;  // the groups entry of the menu
    // The occurrence and photo panels, whose inputs and buttons go with the person's.
    OccurrenceWidgets occurrences;
    PhotoWidgets photos;
};

struct ScreenWidgets {
    // Row 0: number and registration date.
    QLabel* lblNseq;
    QLabel* lblDtCadastro;
    QLabel* lblCadastro;
    QLabel* lblDtInclusao;
    // Row 1
    QLineEdit* txtNome;
    MaskedEdit* txtNascimento;
    QComboBox* cmbSexo;
    QLabel* lblNome;
    QLabel* lblDtNasc;
    QLabel* lblSexo;
    QFrame* shpNome;
    // Row 2
    QPlainTextEdit* txtDesc;
    QLabel* lblObs;
    // Row 3
    QComboBox* cmbLogr;
    QLineEdit* txtEnder;
    QLineEdit* txtNumeroCasa;
    QLineEdit* txtComplemento;
    QLabel* lblEnder;
    QLabel* lblNumRua;
    QLabel* lblCompl;
    // Row 4
    QLineEdit* txtBairro;
    QLineEdit* txtCidade;
    QLabel* lblBairro;
    QLabel* lblCidade;
    // Row 5
    MaskedEdit* txtCep;
    QLineEdit* txtEstado;
    QLineEdit* txtPais;
    QLineEdit* txtDDD;
    QLabel* lblCep;
    QLabel* lblUf;
    QLabel* lblPais;
    QLabel* lblDdd;
    // Rows 6 to 8: telephones and e-mail.
    QLineEdit* txtTel;
    QLineEdit* txttel2;
    QLineEdit* txtCelular;
    QLineEdit* txtFax;
    QLineEdit* txtEmail;
    QPushButton* cmdDiscar1;
    QPushButton* cmdDiscar2;
    QPushButton* cmdDiscar3;
    QPushButton* cmdT1;
    QPushButton* cmdT2;
    QPushButton* cmdContatoEnvEmail;
    QLabel* lblTel1;
    QLabel* lblTel2;
    QLabel* lblCel;
    QLabel* lblFax;
    QLabel* lblEmail;
    // Row 9
    QLineEdit* txtMatricula;
    MaskedEdit* txtdtAdmissao;
    QCheckBox* chkSel;
    QLabel* lblMatricula;
    QLabel* lblAdesao;
    QLabel* lblMarcado;
    // Rows 10 to 15: the twelve free fields.
    std::array<QLineEdit*, 12> txtCampo;
    std::array<QLabel*, 12> lblCampo;
    // The groups panel.
    QListWidget* lstGrupos;
    QComboBox* cmbGrupos;
    QPushButton* cmdGrupoEntrar;
    QPushButton* cmdGrupoSair;
    QPushButton* cmdGrupos;
    // The counter.
    QLabel* pwbTotal;
    // The search panel.
    QLineEdit* txtProcurar;
    QPushButton* cmdProcurar;
    QPushButton* cmdBuscar;
    QPushButton* cmdProcurarProximo;
    std::array<QRadioButton*, 4> optProcurarCampo;
    std::array<QRadioButton*, 2> optProcurar;
    QPushButton* CmdNavegPri;
    QPushButton* CmdNavegAnt;
    QPushButton* CmdNavegProx;
    QPushButton* CmdNavegUlt;
    QPushButton* cmdListar;
    // The record buttons.
    QPushButton* cmdNovo;
    QPushButton* cmdGravar;
    QPushButton* cmdExcluir;
    QPushButton* cmdAjuda;
};

// Builds every widget of the person screen on the frame's client area and panels.
ScreenWidgets buildScreen(const ScreenFrame& frame);

// The widest counter the banner must show whole: a million people and more.
inline constexpr const char* kWidestCounter = "9999999 / 9999999";
// A button of the window that does not act on the shown person (it is given this property set
// to true): hiding the person leaves it as it is.
inline constexpr const char* kNotForThePerson = "telmora_not_for_the_person";
// Sizes the banner's face so that the widest counter fits its inner width.
void fitCounterFont(QLabel* banner);

}  // namespace people
