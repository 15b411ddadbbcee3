#pragma once
// Private to db/: the SQLite side of the engine.
#define SQLITE_HAS_CODEC 1
#define SQLITE_ENABLE_COLUMN_METADATA 1
#include <sqlite3.h>

#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

#include "db/engine.h"
#include "db/guard.h"

namespace db {

namespace pg {
struct Connection;
qint64 changeCounterOf(const Connection& c);
}  // namespace pg

// A prepared statement that finalizes itself.
class Stmt {
  public:
    Stmt() = default;
    Stmt(sqlite3* db, const QString& sql);
    ~Stmt() { sqlite3_finalize(stmt_); }
    Stmt(Stmt&& o) noexcept
        : stmt_(o.stmt_),
          db_(o.db_),
          writes_(o.writes_),
          addsPeople_(o.addsPeople_),
          changes_(o.changes_) {
        o.stmt_ = nullptr;
    }
    Stmt& operator=(Stmt&& o) noexcept {
        std::swap(stmt_, o.stmt_);
        std::swap(db_, o.db_);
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
    bool writes_ = false;      // may change rows: its changes are counted when it ends
    bool addsPeople_ = false;  // an insert into CLIENTES on a file that keeps marks apart
    qint64 changes_ = 0;
};

// A statement of ours as the file's connection runs it: on a file that still declares the old
// collation name, that name instead of ours.
QString inFileCollation(const sqlite3* handle, const QString& sql);

// A description of the last failure of the connection, in Portuguese.
[[noreturn]] void fail(sqlite3* db, int rc, const QString& context = QString());

// A value as the field of that type keeps it, checked: text length, integer range, type.
// Returns null, qint64, double or QString (dates as their stored text).
QVariant toStorage(const Field& field, const QVariant& value);
// A stored value as the program reads it.
QVariant fromStorage(int type, sqlite3_stmt* stmt, int col);

// Field metadata from a declared column type ("TEXT(60)", "SMALLINT", ...).
Field fieldFromDecl(const QString& name, const QString& decl);
QString declOf(const Field& field);
// The column's definition in CREATE TABLE, with the checks that keep its type and size.
QString columnSql(const Field& field);

struct Database::Impl {
    sqlite3* handle = nullptr;
    // A database on a server instead of a file: every operation goes there (pg_impl.h).
    std::shared_ptr<pg::Connection> pg;
    QString path;
    QString password;  // to open the handle again after a change of the schema's text
    qint64 affected = 0;
    qint64 ddlChanges = 0;
    int transDepth = 0;                     // open transactions: the outermost, then savepoints
    guard::State guardState;                // what the engine's guard knows of this connection
    mutable QHash<QString, TableDef> defs;  // by lower-case name
    mutable QStringList names;              // creation order; empty = not read yet
    // The program's own statements (db::Statement) kept prepared between runs, by their text of
    // the dialect; one taken out while it runs, put back (reset) after. Bounded: the oldest
    // goes first. Forgotten when the tables change (the marks' rewriting may differ then).
    std::vector<std::pair<QString, std::unique_ptr<Stmt>>> idle;
    std::unique_ptr<Stmt> takeIdle(const QString& sql) {
        for (auto it = idle.begin(); it != idle.end(); ++it)
            if (it->first == sql) {
                std::unique_ptr<Stmt> s = std::move(it->second);
                idle.erase(it);
                return s;
            }
        return nullptr;
    }
    void putIdle(const QString& sql, std::unique_ptr<Stmt> s) {
        constexpr size_t kKept = 64;
        if (!handle || !s) return;
        s->reset();
        if (idle.size() >= kKept) idle.erase(idle.begin());
        idle.emplace_back(sql, std::move(s));
    }

    void exec(const QString& sql);  // plain SQLite, no translation: the engine's own statements
    // Takes a newly opened handle: the guard goes on it before any statement of a user.
    void adopt(sqlite3* h) {
        handle = h;
        guardState = {};
        guard::install(h, &guardState);
    }
    const TableDef& def(const QString& table) const;
    void schemaChanged() {
        defs.clear();
        names.clear();
        idle.clear();
        ++ddlChanges;
    }
    qint64 changeCounter() const {
        if (pg) return pg::changeCounterOf(*pg);
        return (handle ? qint64(sqlite3_total_changes(handle)) : 0) + ddlChanges;
    }
};

// The engine of an open database (private to db/).
Database::Impl* implOf(const Database& db);
std::shared_ptr<Database::Impl> sharedImplOf(const Database& db);

}  // namespace db
