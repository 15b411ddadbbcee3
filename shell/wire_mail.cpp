// The main window's entries that open the mail windows.
#include "shell/frm_entrada.h"
#include "shell/wire.h"

namespace shell {

void wireMail(frmEntrada& w) {
    (void)w;
}

}  // namespace shell
