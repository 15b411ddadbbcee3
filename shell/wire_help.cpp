// The frame's own windows: the settings window (File menu) and the about window (Help menu).
#include <QAction>

#include "middle/ui/ui.h"
#include "people/person_screen.h"
#include "shell/frm_about.h"
#include "shell/frm_entrada.h"
#include "shell/frm_parametros.h"
#include "shell/wire.h"

namespace shell {

void wireHelp(frmEntrada& w) {
    w.onCommand(QStringLiteral("mnu_arquivo_parametros"), [&w] {
        if (!w.Verifica_Alteracoes()) return;
        w.screen().Mostra_Campos(false);
        {
            frmParametros settings(w);
            w.context().ui.runModal(settings);
        }
        // The person comes back as it is stored, with the labels and colours just chosen.
        w.screen().Carrega_Pessoa();
    });
    // The toolbar key and Ctrl+T open the settings window as the menu entry does.
    QAction* settingsEntry = w.frameWidgets().mnu_arquivo_parametros;
    w.onCommand(QStringLiteral("PROPRIEDADES"), [settingsEntry] { settingsEntry->trigger(); });
    w.onKey(Qt::Key_T, Qt::ControlModifier, [settingsEntry] {
        settingsEntry->trigger();
        return true;
    });
    w.onCommand(QStringLiteral("mnu_help_about"), [&w] {
        frmAbout about(w.context().ui, w.context().settings, &w);
        w.context().ui.runModal(about);
    });
}

}  // namespace shell
