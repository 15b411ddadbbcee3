#pragma once
// Every control of the main window frmEntrada, by object name, at its designed place (pixels of
// the window's client area, below the menu bar). Behaviour lives elsewhere; this only builds.
#include <QPoint>
#include <QString>

class QWidget;
class QToolBar;
class QMenuBar;

namespace shell {

// The nine movable panels, in the order of their handles picBolinha(0) … picBolinha(8).
inline const char* const kPanels[9] = {"picGrupos",       "fraOcorrencias", "fraFotos",
                                       "picFoto",         "picTotal",       "picProcurar",
                                       "fraOcorrencias2", "picRegistros",   "picFotoGrande"};
// Default places of the panels; picFotoGrande's is the place of the observation input txtDesc.
QPoint defaultPanelPlace(int handle);

inline constexpr int kClientWidth = 792;
inline constexpr int kClientHeight = 540;

// Builds the toolbar tlb1 (24 buttons, each an action named by its key), the panels and every
// person input and title on client, and the menus on menuBar.
void buildEntrada(QWidget* client, QMenuBar* menuBar);

// The toolbar's 24 keys in order, and the tooltip of each ("" for separators).
struct ToolButton {
    const char* key;
    const char* tooltip;
};
extern const ToolButton kToolButtons[24];

}  // namespace shell
