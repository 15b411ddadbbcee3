#pragma once
// The frame of the main window frmEntrada at its designed place (pixels of the window's client
// area, below the menu bar): the toolbar, the menus, the nine movable panels, and the contents of
// the occurrence and photo panels. The person screen builds its own inputs into this frame.
// Behaviour lives elsewhere; this only builds.
#include <QHash>
#include <QPoint>
#include <QString>
#include <array>

#include "people/panel_widgets.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QComboBox;
class QToolBar;
class QWidget;
namespace people {
class MaskedEdit;
}

namespace shell {

// The nine movable panels, in the order of their handles picBolinha(0) … picBolinha(8).
inline const char* const kPanels[9] = {"picGrupos",       "fraOcorrencias", "fraFotos",
                                       "picFoto",         "picTotal",       "picProcurar",
                                       "fraOcorrencias2", "picRegistros",   "picFotoGrande"};
// Default places of the panels; picFotoGrande's is the place of the observation input txtDesc.
QPoint defaultPanelPlace(int handle);

inline constexpr int kClientWidth = 792;
inline constexpr int kClientHeight = 540;

// What the frame holds, as typed members.
struct EntradaFrame {
    QToolBar* tlb1 = nullptr;
    QHash<QString, QAction*> tools;    // the toolbar's actions by key
    QHash<QString, QAction*> entries;  // the menus' entries by object name
    // The panels by handle index (the order of kPanels).
    std::array<QWidget*, 9> panels{};
    // Their handles picBolinha_0 … picBolinha_8, shown in move mode.
    std::array<QLabel*, 9> handles{};
    QWidget* picGrupos = nullptr;
    QWidget* fraOcorrencias = nullptr;
    QWidget* picTotal = nullptr;
    QWidget* picProcurar = nullptr;
    QWidget* picRegistros = nullptr;
    // Menus and entries the window itself switches.
    QMenu* mnu_opc = nullptr;
    QMenu* mnu_etiquetas = nullptr;
    QAction* mnu_arquivo_Novo = nullptr;
    QAction* mnu_arquivo_SalvarComo = nullptr;
    QAction* mnu_arquivo_reparar = nullptr;
    QAction* mnu_arquivo_Recarregar = nullptr;
    QAction* mnu_arquivo_sair = nullptr;
    QAction* mnu_opc_grupos = nullptr;
    QAction* mnu_opc_tipos_ocorrencias = nullptr;
    QAction* mnu_opc_mover = nullptr;
    QAction* mnu_opc_EtiqMala = nullptr;
    QAction* mnu_opc_EnvMails = nullptr;
    QAction* mnu_listagem = nullptr;
    QAction* mnu_etiq_Imprimir = nullptr;
    QAction* mnu_etiq_Teste_CodBarras = nullptr;
    QAction* p10 = nullptr;
    QAction* mnu_help_help = nullptr;
    QAction* mnu_help_Atalhos = nullptr;
    QAction* mnu_arquivo_Abrir = nullptr;
    QAction* mnu_arquivo_parametros = nullptr;
    // The occurrence and photo panels' widgets, handed to the panels.
    people::OccurrenceWidgets occurrences;
    people::PhotoWidgets photos;
    // The occurrence panel's widgets the window itself uses.
    QComboBox* cmbTipoOcorrencia = nullptr;
    people::MaskedEdit* txtDtOcorr = nullptr;
    people::MaskedEdit* txtHoraOcorr = nullptr;
    QPlainTextEdit* txtOcorr = nullptr;
    QPushButton* cmdOcorrencias = nullptr;
    QPushButton* cmdOcorrencias2 = nullptr;
    QPushButton* cmdOcorrenciasNova = nullptr;
    QPushButton* cmdOcorrenciasSalvar = nullptr;
    // The photo panel's widgets the window itself uses.
    QPushButton* cmdFotoPeq = nullptr;
    QPushButton* cmdFotoCapturar = nullptr;
    QPushButton* cmdFotoExcluirPeq = nullptr;
    QPushButton* cmdFotoJanela = nullptr;
    QPushButton* cmdEditarFoto = nullptr;
    QPushButton* cmdFotoTam = nullptr;
    QPushButton* cmdFotoFonte = nullptr;
    QLabel* imgFoto = nullptr;
    QLabel* imgFotoGrande = nullptr;
    QLabel* lblFotoNum = nullptr;
    // The filter mark under the counter, the logo, the read-only notice, the message strip.
    QLabel* imgFiltrando = nullptr;
    QLabel* picLogo = nullptr;
    QLabel* lblReadOnly = nullptr;
    QLabel* picMens = nullptr;
    // Shown while no database is open: what to do first, with its two commands.
    QWidget* fraSemBanco = nullptr;
    QPushButton* cmdSemBancoNovo = nullptr;
    QPushButton* cmdSemBancoAbrir = nullptr;
};

// Builds the toolbar tlb1 (24 buttons, each an action named by its key) and the panels on
// client, and the menus on menuBar. The person screen fills the panels that are its own.
EntradaFrame buildEntrada(QWidget* client, QMenuBar* menuBar);
// The toolbar's height; the window's area starts below it.
inline constexpr int kToolbarHeight = 36;

// The toolbar's 24 keys in order, and the tooltip of each ("" for separators).
struct ToolButton {
    const char* key;
    const char* tooltip;
};
extern const ToolButton kToolButtons[24];

}  // namespace shell
