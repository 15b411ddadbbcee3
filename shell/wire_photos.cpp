// The main window's entries that open the photos windows.
#include "shell/frm_entrada.h"
#include "shell/wire.h"

namespace shell {

void wirePhotos(frmEntrada& w) {
    (void)w;
}

}  // namespace shell
