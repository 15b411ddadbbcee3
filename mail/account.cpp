/*
 * Reads and writes the SMTP account in the user's INI settings, inside the same group as the
 * program's other settings. Each load or save builds its own Store, which opens the settings and
 * enters that group before any key is touched. Loading gives each field its default when the value
 * is missing, unparseable or out of range. Saving writes every field back as text, trimmed
 * wherever loading trims it too.
 */
#include "mail/account.h"

#include <QSettings>

#include "ground/settings/settings.h"

namespace mail {

namespace {

// The user's own riv2 file, group [config], as every other setting of the program.
class Store {
  public:
    // INI format in the user scope. With fallbacks off, a key missing from the user's own file is
    // not read from the system-wide or organization-wide files, so every value comes from that one
    // file or from its default.
    Store()
        : s_(QSettings::IniFormat, QSettings::UserScope, settings::kOrganization,
             settings::kAppMain) {
        s_.setFallbacksEnabled(false);
        s_.beginGroup(settings::kGroup);
    }
    QString text(const char* key, const QString& def = QString()) {
        const QVariant v = s_.value(QLatin1String(key));
        // A key that is absent reads as def; an empty value that is present reads as an empty
        // text.
        if (!v.isValid()) return def;
        // A value typed by hand with an unquoted comma comes back as a list.
        if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(u',');
        return v.toString();
    }
    int number(const char* key, int def, int min, int max) {
        bool ok = false;
        // Surrounding spaces are ignored. Text that is not a number, or a number outside [min,
        // max], gives def. For example, a port of "70000" is above 65535, so it reads as 587.
        const int n = text(key).trimmed().toInt(&ok);
        return ok && n >= min && n <= max ? n : def;
    }
    void write(const char* key, const QString& value) { s_.setValue(QLatin1String(key), value); }

  private:
    QSettings s_;
};

}  // namespace

QString securityText(Security s) {
    switch (s) {
        case Security::None:
            return QStringLiteral("nenhuma");
        case Security::Tls:
            return QStringLiteral("tls");
        case Security::StartTls:
            // StartTls leaves the switch and reaches the final return, so "starttls" is also the
            // text for any value the cases do not match.
            break;
    }
    return QStringLiteral("starttls");
}

Security securityFromText(const QString& text) {
    // Case and surrounding spaces are ignored, so " TLS " reads as Tls.
    const QString t = text.trimmed().toLower();
    if (t == u"nenhuma") return Security::None;
    if (t == u"tls") return Security::Tls;
    return Security::StartTls;
}

QString Account::passwordKey() const {
    // The user is used as stored and the server is trimmed. For example, user u, server " host "
    // and port 587 give smtp:u@host:587.
    return QStringLiteral("smtp:%1@%2:%3").arg(user, server.trimmed()).arg(port);
}

QString Account::senderText() const {
    if (senderName.trimmed().isEmpty()) return senderEmail.trimmed();
    return QStringLiteral("%1 <%2>").arg(senderName.trimmed(), senderEmail.trimmed());
}

Account loadAccount() {
    Store s;
    Account a;
    a.server = s.text(kKeyServer).trimmed();
    a.port = s.number(kKeyPort, 587, 1, 65535);
    a.security = securityFromText(s.text(kKeySecurity));
    a.user = s.text(kKeyUser);
    a.senderName = s.text(kKeySenderName);
    a.senderEmail = s.text(kKeySenderEmail).trimmed();
    // 0, the default, means no limit. Anything negative or unreadable also falls back to 0.
    a.perMinute = s.number(kKeyPerMinute, 0, 0, 1000000);
    a.certificate = s.text(kKeyCertificate).trimmed();
    return a;
}

void saveAccount(const Account& a) {
    // Every key is overwritten, including those left empty. Nothing here writes the password.
    Store s;
    s.write(kKeyServer, a.server.trimmed());
    s.write(kKeyPort, QString::number(a.port));
    s.write(kKeySecurity, securityText(a.security));
    s.write(kKeyUser, a.user);
    s.write(kKeySenderName, a.senderName);
    s.write(kKeySenderEmail, a.senderEmail.trimmed());
    s.write(kKeyPerMinute, QString::number(a.perMinute));
    s.write(kKeyCertificate, a.certificate.trimmed());
}

}  // namespace mail
