#pragma once
// Private to db/: SQLite's prepared statements as the file backend runs them, the engine's
// failures in Portuguese, and the registry's values as the file keeps them.
#define SQLITE_HAS_CODEC 1
#define SQLITE_ENABLE_COLUMN_METADATA 1
#include <sqlite3.h>

#include <QString>
#include <QVariant>
#include <utility>

#include "db/engine.h"
#include "db/values.h"

namespace db {

class SqliteBackend;

// A prepared statement that finalizes itself. On a file that keeps the marks apart it is
// rewritten to read and write them there; on a file of the old form it names the old
// collation.
class Stmt {
  public:
    Stmt() = default;
    Stmt(SqliteBackend& c, const QString& sql);
    ~Stmt() { sqlite3_finalize(stmt_); }
    Stmt(Stmt&& o) noexcept
        : stmt_(o.stmt_),
          db_(o.db_),
          c_(o.c_),
          writes_(o.writes_),
          addsPeople_(o.addsPeople_),
          changes_(o.changes_) {
        o.stmt_ = nullptr;
    }
    Stmt& operator=(Stmt&& o) noexcept {
        std::swap(stmt_, o.stmt_);
        std::swap(db_, o.db_);
        std::swap(c_, o.c_);
        std::swap(writes_, o.writes_);
        std::swap(addsPeople_, o.addsPeople_);
        std::swap(changes_, o.changes_);
        return *this;
    }
    sqlite3_stmt* get() const { return stmt_; }
    // SQLITE_ROW -> true, SQLITE_DONE -> false, anything else throws.
    bool step();
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    void bind(int i, const QVariant& v);  // QVariant as prepared by toStorage()
    void bindInt(int i, qint64 v) { sqlite3_bind_int64(stmt_, i, v); }
    QString text(int col) const;
    // The rows the statement itself changed in its last run (not those its triggers or the
    // marks of the people it added changed).
    qint64 changes() const { return changes_; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    sqlite3* db_ = nullptr;
    SqliteBackend* c_ = nullptr;
    bool writes_ = false;      // may change rows: its changes are counted when it ends
    bool addsPeople_ = false;  // an insert into CLIENTES on a file that keeps marks apart
    qint64 changes_ = 0;
};

// "COLLATE <ours>" outside quoted texts and names becomes "COLLATE <old>": a statement as a file
// that still declares the old collation name runs it (the same rules on our connections; the
// planner uses the file's indexes over text only under their own name).
QString withOldCollation(const QString& sql);

// A description of the last failure of the connection, in Portuguese.
[[noreturn]] void fail(sqlite3* db, int rc, const QString& context = QString());

// A stored value as the program reads it.
QVariant fromStorage(int type, sqlite3_stmt* stmt, int col);

// Field metadata from a declared column type ("TEXT(60)", "SMALLINT", ...).
Field fieldFromDecl(const QString& name, const QString& decl);
QString declOf(const Field& field);
// The column's definition in CREATE TABLE, with the checks that keep its type and size.
QString columnSql(const Field& field);

// The dialect's functions and the registry's collation (both names), on a new connection.
void registerDialect(sqlite3* db);

}  // namespace db
