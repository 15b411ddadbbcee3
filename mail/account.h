#pragma once
// The SMTP account messages are sent through, kept with the other per-user settings (file
// riv2.ini, group [config]) so that administrators can deploy it. The password is never kept
// there: see PasswordStore.
#include <QString>

namespace mail {

enum class Security { None, StartTls, Tls };

// The text form of each choice in the settings: "nenhuma", "starttls", "tls".
QString securityText(Security s);
// An unknown or empty text reads as the default, STARTTLS.
Security securityFromText(const QString& text);

struct Account {
    QString server;                          // smtp_servidor; empty: not configured
    int port = 587;                          // smtp_porta
    Security security = Security::StartTls;  // smtp_seguranca
    QString user;                            // smtp_usuario; empty: no authentication
    QString senderName;                      // smtp_remetente_nome
    QString senderEmail;                     // smtp_remetente_email
    int perMinute = 0;                       // smtp_por_minuto; 0: no limit
    // smtp_certificado: a certificate file (PEM) trusted for this server besides the system's
    // own store; empty: the system's store alone.
    QString certificate;

    bool configured() const { return !server.trimmed().isEmpty(); }
    bool needsPassword() const { return !user.isEmpty(); }
    // The key the password is kept under in the keyring.
    QString passwordKey() const;
    // "Name <address>", or the address alone.
    QString senderText() const;

    friend bool operator==(const Account&, const Account&) = default;
};

// The keys, as administrators write them.
inline constexpr const char* kKeyServer = "smtp_servidor";
inline constexpr const char* kKeyPort = "smtp_porta";
inline constexpr const char* kKeySecurity = "smtp_seguranca";
inline constexpr const char* kKeyUser = "smtp_usuario";
inline constexpr const char* kKeySenderName = "smtp_remetente_nome";
inline constexpr const char* kKeySenderEmail = "smtp_remetente_email";
inline constexpr const char* kKeyPerMinute = "smtp_por_minuto";
inline constexpr const char* kKeyCertificate = "smtp_certificado";

// Reads the account; a missing or unreadable value gives its default.
Account loadAccount();
void saveAccount(const Account& account);

}  // namespace mail
