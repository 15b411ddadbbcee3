#pragma once
// Where the program's passwords are kept (the mail account's, a server database's): the
// desktop's keyring (Secret Service, KWallet) through QtKeychain, never the settings file. Where no
// keyring runs, the password lives in this object's memory only, for as long as the program runs.
#include <QHash>
#include <QString>
#include <optional>

namespace db {
class Address;
}

namespace keyring {

// The name the password of a database on a server is kept under (the program asks for it and
// keeps it; the command-line tools read it).
QString databaseKey(const QString& location);

class PasswordStore;
// A database on a server that asks for a password gets the one kept in store as the address's
// password for this run, when one is (else the server's own means apply, as for any PostgreSQL
// tool: ~/.pgpass, PGPASSWORD). The keyring is asked only when the server asks for a password;
// files, servers that want none and addresses that carry their password are left alone. For the
// programs that open a database without asking anybody (Permuto, telmora-db).
void useKeptPassword(db::Address& address, PasswordStore& store);

class PasswordStore {
  public:
    // service names the program's entries in the keyring.
    explicit PasswordStore(QString service = QStringLiteral("Telmora"));

    // The password kept under key: from memory, else from the keyring; nullopt when neither
    // knows it.
    std::optional<QString> find(const QString& key);
    // Keeps the password in memory and, when a keyring runs, there too. True when the keyring
    // holds it.
    bool keep(const QString& key, const QString& password);
    // Forgets it here and in the keyring.
    void forget(const QString& key);

    // Whether the last keyring call reached a keyring; nullopt before any call.
    std::optional<bool> keyringRuns() const { return keyringRuns_; }

  private:
    QString service_;
    QHash<QString, QString> memory_;
    std::optional<bool> keyringRuns_;
};

}  // namespace keyring
