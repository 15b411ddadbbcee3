#pragma once
// Where a database lives: a ".dbk" file, or a database on a PostgreSQL server given by its
// address ("postgresql://user@host:port/name"). Database::open and create choose the engine from
// it; a caller only needs this to skip what belongs to files (existence checks, temporary names).
#include <QString>

namespace db {

inline bool isServerAddress(const QString& location) {
    const QString s = location.trimmed();
    return s.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           s.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

}  // namespace db
