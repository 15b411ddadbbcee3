#pragma once
// The Jet SQL dialect that the program writes, turned into statements SQLite runs.
// String literals are never touched except to re-quote them.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace db {

// Quotes typed text as an SQL text literal: 'D''ÁVILA'. Every statement built from typed text
// goes through this one helper.
QString sqlText(const QString& text);

// Quotes a table, column or index name for the engine: "nome" (an inner " is doubled).
QString sqlIdentifier(const QString& name);

namespace dialect {

// How a date is kept in a file: 'yyyy-mm-dd' at midnight, 'yyyy-mm-dd hh:mm:ss' otherwise, so
// that text order is date order.
QString storedDate(const QDateTime& value);
std::optional<QDateTime> parseStoredDate(const QString& text);

// Reads the inside of a Jet date literal (month/day/year, optionally a time; or yyyy-mm-dd).
std::optional<QDateTime> parseJetDate(const QString& literal);

// Translation of one statement. Throws db::Error on a malformed literal.
QString translate(const QString& jetSql);

// A find criterion of the form left$(column,n)='text' (n the length of the text) as a condition
// SQLite can answer from an index on the column: the range of texts that sort from 'text' up to
// 'text' followed by the last code point, with the criterion itself kept to filter the range.
// Under the registry's text rules every text that starts with 'text' lies in that range.
std::optional<QString> prefixRange(const QString& jetCriterion);

// What a select statement is, for record sets: when its rows are rows of one table, the
// record set can keep just their row ids (a keyset) and read the rows on demand.
struct SelectShape {
    bool isSelect = false;
    bool rowsOfOneTable = false;  // updatable as rows of `table`
    QString table;                // the table's name as the statement writes it
    QString tableRef;             // the name or alias that qualifies its columns
    QStringList columns;          // the selected columns; empty means all columns of `table`
    bool distinctRow = false;     // DISTINCTROW: each row of `table` once
    bool ordered = false;         // has an ORDER BY; without one rows come in stored order
    QString keysetSql;            // SQLite statement giving the row ids in the query's order
};
SelectShape analyse(const QString& jetSql);

// A bare table name (letters, digits, underscores) rather than a statement.
bool isTableName(const QString& source);

}  // namespace dialect
}  // namespace db
