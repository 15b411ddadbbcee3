#pragma once
// Where a database lives: a ".dbk" file, or a database on a PostgreSQL server given by its
// address ("postgresql://user@host:port/name"). Database::open and create choose the engine from
// it; a caller only needs this to skip what belongs to files (existence checks, temporary names).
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

// A server's address without any password written into it: the user information's (whatever
// it holds, "/" and "@" included: everything from the first ":" after "//" up to the last "@"
// when that colon comes first) and every query parameter named ...password (any case, encoded or
// not). Taken out as text, not through a URL parser, so that an address the parser would read
// otherwise (a password holding "/") never shows its password either.
inline QString withoutPassword(const QString& location) {
    QString s = location.trimmed();
    const qsizetype start = s.indexOf(QLatin1String("://"));
    if (start < 0) return s;
    const qsizetype from = start + 3;
    const qsizetype at = s.lastIndexOf(QLatin1Char('@'));
    const qsizetype colon = s.indexOf(QLatin1Char(':'), from);
    if (at > from && colon >= 0 && colon < at) s = s.left(colon) + s.mid(at);
    const qsizetype query = s.indexOf(QLatin1Char('?'), from);
    if (query < 0) return s;
    QStringList kept;
    for (const QString& part : s.mid(query + 1).split(QLatin1Char('&'))) {
        const QString key =
            QUrl::fromPercentEncoding(part.section(QLatin1Char('='), 0, 0).toUtf8()).trimmed();
        if (!key.endsWith(QLatin1String("password"), Qt::CaseInsensitive)) kept << part;
    }
    return s.left(query) + (kept.isEmpty() ? QString() : QLatin1Char('?') + kept.join('&'));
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

// A server's password is never part of the address the program keeps (that address goes to
// "Db.txt", the title, messages): the password typed or read from the keyring is given here,
// for this run, and every connection to that database (by serverKey) uses it. An empty password
// forgets it, and the server's own means apply again (~/.pgpass, PGPASSWORD). A password written
// into the address itself wins over this one. Files have their own password in the connect
// string (";pwd=") and are not concerned.
void setServerPassword(const QString& location, const QString& password);
bool hasServerPassword(const QString& location);

}  // namespace db
