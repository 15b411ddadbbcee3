#pragma once
// Private to db/: the engine under a Database, chosen once when it opens: an encrypted file
// (sqlite_backend.h) or a database on a PostgreSQL server (pg_backend.h). Each backend owns its
// connection and everything that belongs to it (the cipher, the collation's form, the marks, the
// statements kept prepared, the server's session); Database, Recordset and Statement only
// forward to it, so no engine is chosen anywhere else.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "db/address.h"
#include "db/dialect_target.h"
#include "db/engine.h"

namespace db {

// One statement of the program's own, prepared (db::Statement runs through it).
class StatementRun {
  public:
    virtual ~StatementRun() = default;
    virtual bool isSelect() = 0;
    // Runs a change with these values; the rows it changed.
    virtual qint64 execute(const QList<QVariant>& values) = 0;
    // The first call runs the query with these values; each call moves to the next row.
    virtual bool next(const QList<QVariant>& values) = 0;
    virtual int columnCount() const = 0;
    // A value of the current row: null, qint64, double or QString (dates as stored text).
    virtual QVariant value(int column) const = 0;
    // Ends the run; the next next() runs again.
    virtual void reset() = 0;
};

// The rows of one table by row id, as a record set over that table reads and writes them.
class TableRows {
  public:
    virtual ~TableRows() = default;
    // The whole row ids[pos] (read when the cursor moved there; read again after a change).
    virtual const std::vector<QVariant>& row(const std::vector<qint64>& ids, qint64 pos) = 0;
    // One column of it: a backend may read only the columns asked for.
    virtual const QVariant& cell(const std::vector<qint64>& ids, qint64 pos, int column) = 0;
    // The cursor moved: what was read of the row is read again when asked.
    virtual void moved() = 0;
    // The rows may have changed (a requery): nothing read is kept.
    virtual void forget() = 0;
    // Of these ids, in their order, the index of the first whose row meets the criterion of
    // the dialect; -1 when none does.
    virtual qsizetype firstMatch(const QString& criteria, const std::vector<qint64>& ids) = 0;
    // Every id of the table whose row meets it.
    virtual std::unordered_set<qint64> matching(const QString& criteria) = 0;
    // Writes the fields marked dirty (values as toStorage() made them); insert returns the
    // new row's id. An update whose row another desk changed since it was read is refused
    // with an Error of kind Changed.
    virtual qint64 insert(const std::vector<bool>& dirty, const std::vector<QVariant>& values) = 0;
    virtual void update(qint64 id, const std::vector<bool>& dirty,
                        const std::vector<QVariant>& values) = 0;
    virtual void remove(qint64 id) = 0;
    // (ordem, column) of the rows with these ids, in order, into the temporary table; rows gone
    // since are left out. Returns the rows written.
    virtual qint64 copyColumn(const QString& tempTable, int column,
                              const std::vector<qint64>& ids) = 0;
};

class Backend : public std::enable_shared_from_this<Backend> {
  public:
    virtual ~Backend() = default;

    // The file's absolute path, or the server's address (without a password).
    QString path;
    // Where it was opened, with this run's password for a server: another connection to the
    // same database (a thread's, a listener's) opens from here.
    Address address;

    virtual dialect::Target target() const = 0;
    virtual bool isOpen() const = 0;
    virtual void requireOpen() const = 0;
    virtual void close() = 0;
    // Rows changed by the last change; every change made through the connection, for caches.
    virtual qint64 affected() const = 0;
    virtual qint64 changeCounter() const = 0;

    // Tables, in creation order; definitions by name (any case).
    virtual QStringList tableNames() = 0;
    virtual const TableDef& def(const QString& table) = 0;
    virtual void createTable(const TableDef& table) = 0;
    virtual void appendField(const QString& table, const Field& field) = 0;
    virtual void createIndex(const QString& table, const Index& index, bool ifMissing) = 0;
    virtual void dropIndex(const QString& table, const QString& indexName) = 0;
    // The lower-case columns that lead an index of the table.
    virtual QSet<QString> indexedColumns(const QString& table) = 0;

    virtual void beginTrans() = 0;
    virtual void commitTrans() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
    virtual int transactionDepth() const = 0;

    // A statement of the dialect, kept prepared for the next run of the same text.
    virtual std::unique_ptr<StatementRun> statement(const QString& jetSql) = 0;
    virtual int preparedInUse() const = 0;
    virtual void optimize() = 0;
    virtual QStringList queryPlan(const QString& jetSql) = 0;
    // The engine's check: {"ok"} when sound.
    virtual QStringList check(bool quick, int max) = 0;
    virtual void repair() = 0;

    // The form of the file and the old collation's upgrade (a server is always current).
    virtual int fileForm() = 0;
    virtual bool hasOldCollation() = 0;
    virtual void upgradeCollation(const std::function<void(int, int)>& progress) = 0;

    // Record sets: the ids of a table's rows in stored order; a keyset query's ids; a query read
    // whole with its fields; one table's rows by id.
    virtual QString allRowIds(const TableDef& table) = 0;
    virtual std::vector<qint64> keyset(const QString& sql, bool distinct) = 0;
    virtual void materialize(const QString& sql, QList<Field>& fields,
                             std::vector<std::vector<QVariant>>& rows) = 0;
    virtual std::unique_ptr<TableRows> tableRows(const QString& table,
                                                 const QList<Field>& fields) = 0;
    // A table just filled (a temporary list of numbers): its statistics, for the planner.
    virtual void analyze(const QString&) {}
    // (ordem, value) into a temporary table, in order.
    virtual qint64 copyValues(const QString& tempTable, const QList<QVariant>& values) = 0;

    // Rows into a table inside the open transaction, through the engine's fastest path (a
    // whole-database copy).
    virtual void copyRows(const QString& table, const QList<Field>& fields,
                          const std::vector<std::vector<QVariant>>& rows) = 0;
};

// The backend of a database (private to db/).
Backend& backendOf(const Database& db);
std::shared_ptr<Backend> sharedBackendOf(const Database& db);

}  // namespace db
