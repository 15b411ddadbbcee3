#pragma once
// Where a database lives: a ".dbk" file, or a database on a PostgreSQL server given by its
// address ("postgresql://user@host:port/name"). Database::open and create choose the engine from
// it; a caller only needs this to skip what belongs to files (existence checks, temporary names).
#include <QString>
#include <QUrl>

namespace db {

inline bool isServerAddress(const QString& location) {
    const QString s = location.trimmed();
    return s.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           s.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

// A location as it may be shown: a server's address without a password written into it.
inline QString shownLocation(const QString& location) {
    if (!isServerAddress(location)) return location;
    QUrl url(location.trimmed());
    url.setPassword(QString());
    return url.toString();
}

// The login a server database is opened with: the address's user, else PGUSER, else the
// system's user name (as the server's client library chooses); empty for a file.
inline QString serverLogin(const QString& location) {
    if (!isServerAddress(location)) return {};
    const QString user = QUrl(location.trimmed()).userName();
    if (!user.isEmpty()) return user;
    const QString pgUser = qEnvironmentVariable("PGUSER");
    return pgUser.isEmpty() ? qEnvironmentVariable("USER") : pgUser;
}

}  // namespace db
