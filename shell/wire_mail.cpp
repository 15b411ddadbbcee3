// The main window's entries that open the mail windows.
#include "mail/frm_env_mail.h"
#include "middle/keyring/password_store.h"
#include "middle/ui/ui.h"
#include "shell/frm_entrada.h"
#include "shell/wire.h"

namespace shell {

void wireMail(frmEntrada& w) {
    // The SMTP password, when no keyring runs, lives here for as long as the program does.
    auto passwords = std::make_shared<keyring::PasswordStore>();
    w.onCommand(QStringLiteral("mnu_opc_EnvMails"), [&w, passwords] {
        if (!w.Verifica_Alteracoes()) return;
        mail::frmEnvMail::Sources s;
        s.selection = w.selection().recordset();
        // The labels of the open database's free fields go with its columns.
        s.catalogue = frame::Catalogo_Campos(w.connection().database());
        s.cores = theme::Cores::of(w.context().settings.cor_fundo, w.context().settings.cor_frente);
        s.dataFolder = w.context().folders.dataFolder;
        mail::frmEnvMail dlg(w.context().ui, *passwords, std::move(s), &w);
        w.context().ui.runModal(dlg);
    });
}

}  // namespace shell
