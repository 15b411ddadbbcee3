#pragma once
// A DISTINCTROW select that joins its first table to others only to filter it ("the rows of A
// that have a match") run as a semi-join: the rows of A whose key is in the matching rows of
// each joined table, each row once, instead of a join of every match deduplicated afterwards.
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace db::dialect {

// The statement giving the row ids of the first table, in the query's order, or nullopt when
// the statement is not of that shape: its FROM clause is the first table inner-joined to
// others on an equality between a column of the first table and one of the joined one; each
// condition joined by "and" in its WHERE clause names the columns of one table only; its ORDER
// BY names columns of the first table only. columnsOf gives the lower-case column names of a
// table.
std::optional<QString> semiJoinKeyset(
    const QString& jetSql, const std::function<QSet<QString>(const QString&)>& columnsOf);

// A statement over one table whose WHERE clause joins with "and", among other conditions, a
// condition "column not in (select c from T)" on an indexed column (nobody of the table T, such as
// "in no group"): the statement giving the row ids, in the query's order, that settles that
// condition on the column's index alone before any row is read, or nullopt for any other
// statement. indexedColumns gives the lower-case columns that lead an index of a table.
std::optional<QString> notInKeyset(
    const QString& jetSql, const std::function<QSet<QString>(const QString&)>& indexedColumns);

}  // namespace db::dialect
