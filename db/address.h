#pragma once
// Where a database lives: a ".dbk" file, or a database on a PostgreSQL server given by its
// address ("postgresql://user@host:port/name"). An Address is read once where the user or a
// setting gives it and passed on; Database::open and create choose the backend from it, and
// everything shown of it goes through shown(). The free functions below are the same questions
// asked of a text, for code that still holds one.
#include <pwd.h>
#include <unistd.h>

#include <QString>
#include <QStringList>
#include <QUrl>

namespace db {

inline bool isServerAddress(const QString& location) {
    const QString s = location.trimmed();
    return s.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           s.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

// Where a password may be written into a server's address, found as text, not through a URL
// parser, so that an address the parser would read otherwise (a password holding "/") never
// shows its password either: the user information's (whatever it holds, "/" and "@" included:
// everything from the first ":" after "//" up to the last "@" when that colon comes first), and
// the query's parameters by their decoded names.
struct PasswordPlaces {
    QString text;                   // the address, trimmed
    qsizetype colon = -1, at = -1;  // the user information's password is (colon, at); -1: none
    qsizetype query = -1;           // the "?" of the query; -1: none
    bool hasUserPassword() const { return colon >= 0; }
    static QString keyOf(const QString& part) {
        return QUrl::fromPercentEncoding(part.section(QLatin1Char('='), 0, 0).toUtf8()).trimmed();
    }
    QStringList queryParts() const {
        return query < 0 ? QStringList() : text.mid(query + 1).split(QLatin1Char('&'));
    }
};
inline PasswordPlaces passwordPlaces(const QString& location) {
    PasswordPlaces p;
    p.text = location.trimmed();
    const qsizetype start = p.text.indexOf(QLatin1String("://"));
    if (start < 0) return p;
    const qsizetype from = start + 3;
    const qsizetype at = p.text.lastIndexOf(QLatin1Char('@'));
    const qsizetype colon = p.text.indexOf(QLatin1Char(':'), from);
    if (at > from && colon >= 0 && colon < at) {
        p.colon = colon;
        p.at = at;
    }
    // The query is looked for after the user information is taken out of the way.
    const qsizetype query = p.text.indexOf(QLatin1Char('?'), p.hasUserPassword() ? at : from);
    p.query = query;
    return p;
}

// A server's address without any password written into it: the user information's and every
// query parameter named ...password (any case, encoded or not).
inline QString withoutPassword(const QString& location) {
    const PasswordPlaces p = passwordPlaces(location);
    QString head = p.query < 0 ? p.text : p.text.left(p.query);
    if (p.hasUserPassword()) head = head.left(p.colon) + head.mid(p.at);
    if (p.query < 0) return head;
    QStringList kept;
    for (const QString& part : p.queryParts())
        if (!PasswordPlaces::keyOf(part).endsWith(QLatin1String("password"), Qt::CaseInsensitive))
            kept << part;
    return head + (kept.isEmpty() ? QString() : QLatin1Char('?') + kept.join('&'));
}

// The password written into a server's address: its user information's or its query parameter
// "password", decoded; empty when none.
inline QString passwordWrittenIn(const QString& location) {
    const PasswordPlaces p = passwordPlaces(location);
    if (p.hasUserPassword())
        return QUrl::fromPercentEncoding(p.text.mid(p.colon + 1, p.at - p.colon - 1).toUtf8());
    for (const QString& part : p.queryParts())
        if (PasswordPlaces::keyOf(part).compare(QLatin1String("password"), Qt::CaseInsensitive) ==
            0)
            return QUrl::fromPercentEncoding(part.section(QLatin1Char('='), 1).toUtf8());
    return {};
}

// A location as it may be shown: a server's address without a password written into it.
inline QString shownLocation(const QString& location) {
    if (!isServerAddress(location)) return location;
    return withoutPassword(location);
}

// The login a server database is opened with: the address's user, else PGUSER, else the
// system's user name (as the server's client library chooses); empty for a file.
inline QString serverLogin(const QString& location) {
    if (!isServerAddress(location)) return {};
    const QString user = QUrl(location.trimmed()).userName();
    if (!user.isEmpty()) return user;
    const QString pgUser = qEnvironmentVariable("PGUSER");
    if (!pgUser.isEmpty()) return pgUser;
    const passwd* account = getpwuid(geteuid());
    return account ? QString::fromLocal8Bit(account->pw_name) : qEnvironmentVariable("USER");
}

// The address that names a server database, whatever password is written into it: what the
// password of this run is known by, and the name it is kept under in the desktop's keyring.
// Empty for a file.
inline QString serverKey(const QString& location) {
    if (!isServerAddress(location)) return {};
    QUrl url(withoutPassword(location));
    url.setPassword(QString());
    if (url.userName().isEmpty()) url.setUserName(serverLogin(location));
    return url.toString();
}

class Address {
  public:
    Address() = default;
    // What a user, a setting or a command line gives: a server's address or a file's path. A
    // password written into a server's address is taken out of its text and kept as the
    // address's password.
    static Address of(const QString& given) {
        Address a;
        a.text_ = given.trimmed();
        a.server_ = isServerAddress(a.text_);
        if (a.server_) {
            a.password_ = passwordWrittenIn(a.text_);
            a.text_ = withoutPassword(a.text_);
        }
        return a;
    }

    bool isEmpty() const { return text_.isEmpty(); }
    bool isServer() const { return server_; }
    bool isFile() const { return !server_ && !text_.isEmpty(); }
    // As given, without any password written into it (withoutPassword).
    const QString& text() const { return text_; }
    // Safe to show: a server's address without any password written into it.
    QString shown() const { return server_ ? withoutPassword(text_) : text_; }
    // The name a server database's password is known by (the keyring's); empty for a file.
    QString key() const { return serverKey(text_); }
    // The login a server database is opened with; empty for a file.
    QString login() const { return serverLogin(text_); }
    // The database on its server (empty for a file).
    QString databaseName() const;
    // Another database of the same server, reached the same way (the same password).
    Address withDatabase(const QString& name) const;

    // The password of this run for a server database (written into the address given, typed,
    // or read from the keyring); never part of text(). Empty: the server's own means
    // (~/.pgpass, PGPASSWORD). It travels with the address to every connection opened from it,
    // and nowhere else: the program keeps no table of passwords.
    const QString& password() const { return password_; }
    void setPassword(const QString& password) { password_ = password; }

    bool operator==(const Address& o) const { return text_ == o.text_; }

  private:
    QString text_;
    bool server_ = false;
    QString password_;
};

}  // namespace db
