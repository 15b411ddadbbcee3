// The main window's entries that open the reference windows.
#include "shell/frm_entrada.h"
#include "shell/wire.h"

namespace shell {

void wireReference(frmEntrada& w) {
    (void)w;
}

}  // namespace shell
