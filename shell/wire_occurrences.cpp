// The main window's entries that open the occurrences windows.
#include "shell/frm_entrada.h"
#include "shell/wire.h"

namespace shell {

void wireOccurrences(frmEntrada& w) {
    (void)w;
}

}  // namespace shell
