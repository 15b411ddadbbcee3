// The main window's entries that open the batch windows.
#include "shell/frm_entrada.h"
#include "shell/wire.h"

namespace shell {

void wireBatch(frmEntrada& w) {
    (void)w;
}

}  // namespace shell
