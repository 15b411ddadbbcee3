#include "startup/server_login.h"

#include <optional>

#include "db/address.h"
#include "db/engine.h"
#include "middle/keyring/password_store.h"
#include "middle/ui/ui.h"
#include "startup/frm_senha_servidor.h"

namespace startup {

ServerLogin::ServerLogin(ui::Ui& ui, keyring::PasswordStore& passwords)
    : ui_(ui), passwords_(passwords) {}

bool ServerLogin::open(const QString& given,
                       const std::function<bool(const db::Address&)>& openAt) {
    db::Address address = db::Address::of(given);
    // A file keeps its own password.
    if (!address.isServer()) return openAt(address);
    const QString key = keyring::databaseKey(address.text());
    if (address.password().isEmpty()) address.setPassword(accepted_.value(address.key()));
    // Where the password in use came from. The keyring is read only once the server asks for a
    // password: a server that wants none (or a file) never wakes a locked keyring.
    enum class Source { Run, Keyring, Typed } source = Source::Run;
    bool keyringRead = false;
    QString typed;
    bool keep = false;
    for (;;) {
        try {
            const bool opened = openAt(address);
            if (opened && source == Source::Typed) {
                if (keep)
                    passwords_.keep(key, typed);
                else
                    passwords_.forget(key);  // an older one the user no longer wants kept
            }
            if (opened && !address.password().isEmpty())
                accepted_.insert(address.key(), address.password());
            return opened;
        } catch (const db::Error& e) {
            if (e.kind() != db::ErrorKind::Password) throw;
            QString notice;
            if (!address.password().isEmpty()) {
                // Refused: forgotten for this run; one not typed just now may have come from the
                // keyring, where it is no use any more.
                address.setPassword(QString());
                accepted_.remove(address.key());
                if (source == Source::Typed) {
                    notice = QStringLiteral("Usuário ou senha incorretos. Tente de novo.");
                } else {
                    passwords_.forget(key);
                    keyringRead = true;
                    notice = source == Source::Keyring
                                 ? QStringLiteral(
                                       "A senha guardada neste computador não foi "
                                       "aceita pelo servidor. Digite a senha de novo.")
                                 : QStringLiteral(
                                       "A senha não foi aceita pelo servidor. Digite "
                                       "a senha de novo.");
                }
            } else if (source == Source::Typed) {
                notice = QStringLiteral(
                    "Digite a senha: o servidor não abre o banco de dados "
                    "sem ela.");
            }
            if (!keyringRead) {
                keyringRead = true;
                if (const std::optional<QString> kept = passwords_.find(key)) {
                    address.setPassword(*kept);
                    source = Source::Keyring;
                    continue;
                }
            }
            frmSenhaServidor ask(address.shown(), address.login(), notice);
            if (ui_.runModal(ask) != QDialog::Accepted) throw;
            typed = ask.password();
            keep = ask.keep();
            source = Source::Typed;
            address.setPassword(typed);
        }
    }
}

}  // namespace startup
