// The main window's entries that open the output windows.
#include "shell/frm_entrada.h"
#include "shell/wire.h"

namespace shell {

void wireOutput(frmEntrada& w) {
    (void)w;
}

}  // namespace shell
