// The main window's Help entries of the frame itself: the about window.
#include "middle/ui/ui.h"
#include "shell/frm_about.h"
#include "shell/frm_entrada.h"
#include "shell/wire.h"

namespace shell {

void wireHelp(frmEntrada& w) {
    w.onCommand(QStringLiteral("mnu_help_about"), [&w] {
        frmAbout about(w.context().ui, w.context().settings, &w);
        w.context().ui.runModal(about);
    });
}

}  // namespace shell
