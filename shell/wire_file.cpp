// The File menu's commands on the database file as a whole.
#include "shell/file_commands.h"
#include "shell/frm_entrada.h"
#include "shell/wire.h"

namespace shell {

// Each command name runs its file command; PROPRIEDADESIMPRESSORA runs the same printer function
// as the menu entry, so both open one window. The lambdas hold w by reference, so they rely on the
// window outliving its command registrations.
void wireFile(frmEntrada& w) {
    w.onCommand(QStringLiteral("mnu_arquivo_Abrir"), [&w] { mnu_arquivo_Abrir(w); });
    w.onCommand(QStringLiteral("mnu_arquivo_SalvarComo"), [&w] { mnu_arquivo_SalvarComo(w); });
    w.onCommand(QStringLiteral("mnu_arquivo_reparar"), [&w] { mnu_arquivo_reparar(w); });
    w.onCommand(QStringLiteral("mnu_arquivo_Recarregar"), [&w] { mnu_arquivo_Recarregar(w); });
    w.onCommand(QStringLiteral("mnu_arquivo_ImpExp"), [&w] { mnu_arquivo_ImpExp(w); });
    w.onCommand(QStringLiteral("mnu_arquivo_impressora"), [&w] { mnu_arquivo_impressora(w); });
    w.onCommand(QStringLiteral("PROPRIEDADESIMPRESSORA"), [&w] { mnu_arquivo_impressora(w); });
}

}  // namespace shell
