#pragma once
// Opening a database on a server that wants a password: the one kept in the desktop's keyring
// when there is one, else the one the user types (frmSenhaServidor), kept there when the user
// wishes. A kept password the server refuses is forgotten and asked again. The password never
// becomes part of the address the program keeps (settings, "Db.txt", the title, messages).
#include <QHash>
#include <QString>
#include <functional>

#include "db/address.h"

namespace ui {
class Ui;
}
namespace keyring {
class PasswordStore;
}

namespace startup {

class ServerLogin {
  public:
    ServerLogin(ui::Ui& ui, keyring::PasswordStore& passwords);

    // Runs open on location (open opens the address it is given and returns whether it did).
    // For a server database the password the server asks for is found or asked first and open
    // runs again with the address carrying it; a file, or a server that wants none, is opened as
    // it is. A password written into the address is taken out of its text and used like a typed
    // one. The password a server accepted is remembered by this login for the rest of the run
    // (another open of the same database asks nothing). Engine errors other than a missing or
    // refused password reach the caller, as does the one the user cancels the question on.
    bool open(const QString& location, const std::function<bool(const db::Address&)>& open);

  private:
    // The passwords servers accepted in this run, by the address's key.
    QHash<QString, QString> accepted_;
    ui::Ui& ui_;
    keyring::PasswordStore& passwords_;
};

}  // namespace startup
