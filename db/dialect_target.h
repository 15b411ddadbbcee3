#pragma once
// Private to db/: the dialect translated for either engine. The functions of dialect.h and
// semijoin.h give SQLite's statements; these give the same for a PostgreSQL server, whose
// registry database holds the same jet_* functions, the collation and the like operators.
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "db/dialect.h"

namespace db::dialect {

enum class Target { SQLite, Postgres };

QString translate(const QString& jetSql, Target target);
SelectShape analyse(const QString& jetSql, Target target);
std::optional<QString> semiJoinKeyset(const QString& jetSql,
                                      const std::function<QSet<QString>(const QString&)>& columnsOf,
                                      Target target);
std::optional<QString> notInKeyset(
    const QString& jetSql, const std::function<QSet<QString>(const QString&)>& indexedColumns,
    Target target);

}  // namespace db::dialect
