#pragma once
// The panel of charts in the main window: the Options menu's "Painel" and Ctrl+P.
namespace shell {

class frmEntrada;

// Opens the panel over the open database (nothing when none is open or a change is not saved).
void openPanel(frmEntrada& w);

}  // namespace shell
