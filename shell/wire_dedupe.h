#pragma once
// The duplicate finder in the main window: the Options menu's "Pessoas repetidas".
namespace shell {

class frmEntrada;

// Opens the finder over the open database (nothing when none is open or a change is not saved).
void openDuplicates(frmEntrada& w);

}  // namespace shell
