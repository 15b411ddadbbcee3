// The main window's entries that open the selection windows.
#include "shell/frm_entrada.h"
#include "shell/wire.h"

namespace shell {

void wireSelection(frmEntrada& w) {
    (void)w;
}

}  // namespace shell
