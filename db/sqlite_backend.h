#pragma once
// Private to db/: a registry in an encrypted file (SQLCipher). The connection and everything
// that belongs to it: the key, the collation's form of the file, the marks kept apart, the
// engine's guard, the statements kept prepared.
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

#include "db/backend.h"
#include "db/guard.h"
#include "db/marks.h"
#include "db/sqlite_stmt.h"

namespace db {

class SqliteBackend final : public Backend {
  public:
    // Opens (or creates) the file with the key; throws with a clear description.
    static std::shared_ptr<SqliteBackend> open(const QString& path, const QString& password,
                                               bool create);
    // How long a connection opened from now on waits for another one's lock.
    static void setBusyTimeout(int ms);
    ~SqliteBackend() override;

    sqlite3* handle = nullptr;
    QString password;      // to open the handle again after a change of the schema's text
    bool oldForm = false;  // the file still declares the old collation name
    marks::Split marks;    // CLIENTES.sel kept in the marks table (marks.h)
    guard::State guardState;

    sqlite3* handleOrThrow() const;
    // Plain SQLite, no translation: the engine's own statements.
    void exec(const QString& sql);
    void schemaChanged();

    // A compacted copy of this file into destination (an empty file), with the same key.
    void compactInto(const QString& destination, const QString& key);

    dialect::Target target() const override { return dialect::Target::SQLite; }
    bool isOpen() const override { return handle != nullptr; }
    void requireOpen() const override;
    void close() override;
    qint64 affected() const override { return affected_; }
    qint64 changeCounter() const override;

    QStringList tableNames() override;
    const TableDef& def(const QString& table) override;
    void createTable(const TableDef& table) override;
    void appendField(const QString& table, const Field& field) override;
    void createIndex(const QString& table, const Index& index, bool ifMissing) override;
    void dropIndex(const QString& table, const QString& indexName) override;
    QSet<QString> indexedColumns(const QString& table) override;

    void beginTrans() override;
    void commitTrans() override;
    void rollback() override;
    bool inTransaction() const override;
    int transactionDepth() const override { return transDepth_; }

    std::unique_ptr<StatementRun> statement(const QString& jetSql) override;
    int preparedInUse() const override;
    void optimize() override;
    QStringList queryPlan(const QString& jetSql) override;
    QStringList check(bool quick, int max) override;
    void repair() override;

    int fileForm() override;
    bool hasOldCollation() override;
    void upgradeCollation(const std::function<void(int, int)>& progress) override;

    QString allRowIds(const TableDef& table) override;
    std::vector<qint64> keyset(const QString& sql, bool distinct) override;
    void materialize(const QString& sql, QList<Field>& fields,
                     std::vector<std::vector<QVariant>>& rows) override;
    std::unique_ptr<TableRows> tableRows(const QString& table, const QList<Field>& fields) override;
    qint64 copyValues(const QString& tempTable, const QList<QVariant>& values) override;
    void copyRows(const QString& table, const QList<Field>& fields,
                  const std::vector<std::vector<QVariant>>& rows) override;

    // The statements of db::Statement kept prepared between runs, by their text of the
    // dialect; one taken out while it runs, put back (reset) after. Bounded: the oldest goes
    // first. Forgotten when the tables change (the marks' rewriting may differ then).
    std::unique_ptr<Stmt> takeIdle(const QString& sql);
    void putIdle(const QString& sql, std::unique_ptr<Stmt> s);
    void setAffected(qint64 n) { affected_ = n; }

  private:
    // Takes a newly opened handle: the guard goes on it before any statement of a user.
    void adopt(sqlite3* h);
    void closeHandle();

    qint64 affected_ = 0;
    qint64 ddlChanges_ = 0;
    int transDepth_ = 0;             // open transactions: the outermost, then savepoints
    QHash<QString, TableDef> defs_;  // by lower-case name
    QStringList names_;              // creation order; empty = not read yet
    std::vector<std::pair<QString, std::unique_ptr<Stmt>>> idle_;
};

}  // namespace db
