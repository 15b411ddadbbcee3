#pragma once
// Private to db/: a registry in a database of a PostgreSQL server. The backend owns the server's
// session (pg::Connection: the marks' rewriting, the statements prepared on the server, the
// session renewed after the server lost it) and answers every operation through it.
#include <memory>

#include "db/address.h"
#include "db/backend.h"
#include "db/pg_impl.h"

namespace db {

class PgBackend final : public Backend {
  public:
    // Opens the database at the address, or creates it on its server (refusing an existing one).
    static std::shared_ptr<PgBackend> open(const Address& address, bool create);

    pg::Connection& connection() const { return *conn_; }

    dialect::Target target() const override { return dialect::Target::Postgres; }
    bool isOpen() const override { return conn_->isOpen(); }
    void requireOpen() const override { conn_->requireOpen(); }
    void close() override { conn_->close(); }
    qint64 affected() const override { return conn_->affected; }
    qint64 changeCounter() const override { return conn_->changes; }

    QStringList tableNames() override { return pg::tableNames(*conn_); }
    const TableDef& def(const QString& table) override { return conn_->def(table); }
    void createTable(const TableDef& table) override { pg::createTable(*conn_, table); }
    void appendField(const QString& table, const Field& field) override {
        pg::appendField(*conn_, table, field);
    }
    void createIndex(const QString& table, const Index& index, bool ifMissing) override {
        pg::createIndex(*conn_, table, index, ifMissing);
    }
    void dropIndex(const QString& table, const QString& indexName) override {
        pg::dropIndex(*conn_, table, indexName);
    }
    QSet<QString> indexedColumns(const QString& table) override {
        return pg::indexedColumns(*conn_, table);
    }

    void beginTrans() override { pg::beginTrans(*conn_); }
    void commitTrans() override { pg::commitTrans(*conn_); }
    void rollback() override { pg::rollback(*conn_); }
    bool inTransaction() const override { return pg::inTransaction(*conn_); }
    int transactionDepth() const override { return conn_->transDepth; }

    std::unique_ptr<StatementRun> statement(const QString& jetSql) override;
    // The server keeps no statement of ours open between calls.
    int preparedInUse() const override { return 0; }
    void optimize() override;
    QStringList queryPlan(const QString& jetSql) override { return pg::queryPlan(*conn_, jetSql); }
    // The server checks its own pages as it reads them; a connection that answers is sound.
    QStringList check(bool, int) override;
    void repair() override;

    // A server database is always made in the current form.
    int fileForm() override;
    bool hasOldCollation() override { return false; }
    void upgradeCollation(const std::function<void(int, int)>&) override {}

    QString allRowIds(const TableDef& table) override;
    std::vector<qint64> keyset(const QString& sql, bool distinct) override {
        return pg::keyset(*conn_, sql, distinct);
    }
    void materialize(const QString& sql, QList<Field>& fields,
                     std::vector<std::vector<QVariant>>& rows) override {
        pg::materialize(*conn_, sql, fields, rows);
    }
    std::unique_ptr<TableRows> tableRows(const QString& table, const QList<Field>& fields) override;
    // The server gathers no statistics of a temporary table by itself: without them it takes a
    // list of a million numbers for 200 and plans a lookup of each.
    void analyze(const QString& table) override {
        conn_->run(QStringLiteral("ANALYZE ") + sqlIdentifier(pg::physical(table)));
    }
    qint64 copyValues(const QString& tempTable, const QList<QVariant>& values) override {
        return pg::copyValues(*conn_, tempTable, values);
    }
    void copyRows(const QString& table, const QList<Field>& fields,
                  const std::vector<std::vector<QVariant>>& rows) override {
        pg::copyRows(*conn_, table, fields, rows);
    }

  private:
    std::unique_ptr<pg::Connection> conn_;
};

}  // namespace db
