#pragma once
// Private to db/: the PostgreSQL side of the engine, through libpq. A database on a server is
// chosen by its address ("postgresql://user@host:port/name"); everything above db/ sees the same
// Database and Recordset as for a file.
#include <libpq-fe.h>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "db/address.h"
#include "db/engine.h"

namespace db::pg {

// A query's result, cleared when it goes.
class Result {
  public:
    explicit Result(PGresult* r = nullptr) : r_(r) {}
    ~Result() { PQclear(r_); }
    Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    Result& operator=(Result&& o) noexcept {
        std::swap(r_, o.r_);
        return *this;
    }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    PGresult* get() const { return r_; }
    int rows() const { return r_ ? PQntuples(r_) : 0; }
    int columns() const { return r_ ? PQnfields(r_) : 0; }
    bool isNull(int row, int col) const { return PQgetisnull(r_, row, col) != 0; }
    QString text(int row, int col) const {
        return QString::fromUtf8(PQgetvalue(r_, row, col), PQgetlength(r_, row, col));
    }
    qint64 integer(int row, int col) const {
        return std::strtoll(PQgetvalue(r_, row, col), nullptr, 10);
    }
    qint64 affected() const {
        const char* n = r_ ? PQcmdTuples(r_) : "";
        return *n ? std::strtoll(n, nullptr, 10) : 0;
    }

  private:
    PGresult* r_;
};

// The open connection to one database of a server.
struct Connection {
    PGconn* conn = nullptr;
    QString address;
    Address at;  // the same with this run's password: what another session opens
    int transDepth = 0;
    qint64 changes = 0;  // every change made through this connection, for caches
    qint64 affected = 0;
    QHash<QString, TableDef> defs;  // by lower-case name
    QStringList names;              // creation order; empty = not read yet
    // The marks of the people kept in telmora_marcas (as on a file): CLIENTES's columns, by
    // their names on the server, when every statement is rewritten to read the marks there.
    QStringList marksColumns;
    QHash<QString, bool> hasMark;  // whether a table (lower-case) has a column named sel
    // The program's own statements (db::Statement): translated and rewritten once, prepared once
    // per session of the server, by their text of the dialect. A renewed session forgets what
    // the server had prepared; a change of the tables forgets the texts.
    struct Prepared {
        QByteArray name;
        QByteArray sql;
        bool select = false;
        bool marks = false;       // our rewriting made it an update of the marks table
        bool readsMarks = false;  // our rewriting made it read or write the marks table
        qint64 session = -1;      // the session the server prepared it in
    };
    QHash<QString, Prepared> prepared;
    Prepared oneOff;  // the last long text (made for one run), never prepared on the server
    QString oneOffText;
    qint64 session = 0;
    qint64 preparedNames = 0;

    ~Connection();
    bool isOpen() const { return conn != nullptr; }
    // Renews a session the server lost (restarted, stopped, ended by an administrator) when no
    // transaction is open; an Error in Portuguese when the server still does not answer.
    // lost: the last statement said the session ended, whatever the library's state says.
    void revive(bool lost = false);
    void close();
    void requireOpen() const;

    // Runs one statement of the server's own language with text parameters (null for Null).
    // Inside a transaction each statement is its own savepoint, so a refused statement leaves
    // the work before it standing, as on a file.
    Result run(const QString& sql, const QList<QVariant>& params = {});
    // A statement that changes data or tables: counted for the caches.
    Result change(const QString& sql, const QList<QVariant>& params = {});
    // A statement of the dialect with its values bound to ?1, ?2, …: translated and rewritten
    // at its first use, kept (see prepared); the reference stays valid until the next prepare.
    Prepared& prepare(const QString& jetSql);
    // Runs it, prepared on the server once per session; a change is counted for the caches and
    // its rows kept as affected.
    Result runPrepared(Prepared& p, const QList<QVariant>& params);
    // The statement with CLIENTES.sel read from and written to the marks table.
    QString withMarks(const QString& sql);
    const TableDef& def(const QString& table);
    void schemaChanged() {
        defs.clear();
        names.clear();
        hasMark.clear();
        prepared.clear();
        oneOffText.clear();
        ++changes;
    }

  private:
    // After an update of the marks table that changed rows people: its statistics are stale when
    // many changed, and counted again before the next statement that chooses people by them.
    void afterMarksUpdate(qint64 rows);
    void beforeMarksRead(const QString& rewritten);
    bool marksStale = false;
    // Runs once (and once more on a renewed session when the server lost the first), inside its
    // own savepoint within a transaction; throws the server's failure in Portuguese.
    template <typename Send>
    Result guarded(bool savepoint, Send send);
};

// Makes the marks table, its functions and triggers when CLIENTES has a mark column and the
// database has no marks table yet (one transaction), and from then on reads and writes the marks
// there. Called when a database opens and when CLIENTES is created.
void prepareMarks(Connection& c);

// How long a statement waits for another desk's lock before it reports the data as locked.
void setLockTimeout(int ms);

// Opens the database at the address; a server that does not answer gives an Error within a few
// seconds.
std::unique_ptr<Connection> connect(const Address& address);
// Creates the database named by the address on its server (refusing an existing one) with the
// registry's collation and functions, and opens it.
std::unique_ptr<Connection> create(const Address& address);

// The physical name of a table or column: the server folds unquoted names to lower case.
QString physical(const QString& name);

// Database operations.
qint64 execute(Connection& c, const QString& jetSql);
QStringList tableNames(Connection& c);
void createTable(Connection& c, const TableDef& table);
void appendField(Connection& c, const QString& table, const Field& field);
void createIndex(Connection& c, const QString& table, const Index& index, bool ifMissing);
void dropIndex(Connection& c, const QString& table, const QString& indexName);
void beginTrans(Connection& c);
void commitTrans(Connection& c);
void rollback(Connection& c);
bool inTransaction(const Connection& c);
QStringList queryPlan(Connection& c, const QString& jetSql);
// The lower-case columns that lead an index of the table.
QSet<QString> indexedColumns(Connection& c, const QString& table);

// Record sets.
std::vector<qint64> keyset(Connection& c, const QString& sql, bool distinct);
// A query read whole: its fields (from the result's column types) and rows.
void materialize(Connection& c, const QString& sql, QList<Field>& fields,
                 std::vector<std::vector<QVariant>>& rows);

// Rows of one table read by row id a page at a time around the current position.
class RowPages {
  public:
    RowPages(QString table, QList<Field> fields)
        : table_(std::move(table)), fields_(std::move(fields)) {}
    // The row of ids[pos], reading its page when needed; throws when the row is gone.
    const std::vector<QVariant>& row(Connection& c, const std::vector<qint64>& ids, qint64 pos);
    void forget() {
        rows_.clear();
        versions_.clear();
    }
    // The version of a row read (the server's transaction id that wrote it); empty when the
    // row is not among those read.
    QString version(qint64 id) const {
        const auto it = versions_.find(id);
        return it == versions_.end() ? QString() : it->second;
    }

  private:
    QString table_;
    QList<Field> fields_;
    qint64 counter_ = -1;
    std::unordered_map<qint64, std::vector<QVariant>> rows_;
    std::unordered_map<qint64, QString> versions_;
    qint64 last_ = -1;
};

// The ids among candidates that meet a condition (already in the server's language).
std::unordered_set<qint64> matching(Connection& c, const QString& table, const QString& where,
                                    const std::vector<qint64>* candidates = nullptr);
qint64 insertRow(Connection& c, const QString& table, const QStringList& columns,
                 const QList<QVariant>& values);
// Changes row id. With a version, only when the row still has it (another desk has not changed
// it since it was read); otherwise an Error of kind Changed. Returns the row's new version.
QString updateRow(Connection& c, const QString& table, const QStringList& columns,
                  const QList<QVariant>& values, qint64 id, const QString& version = QString());
void deleteRow(Connection& c, const QString& table, qint64 id);
// (ordem, column) of the rows with these ids, in this order, into a temporary table.
qint64 copyColumn(Connection& c, const QString& tempTable, const QString& table,
                  const QString& column, const std::vector<qint64>& ids);
qint64 copyValues(Connection& c, const QString& tempTable, const QList<QVariant>& values);

// Bulk loading of one table (COPY), for whole-database copies.
void copyRows(Connection& c, const QString& table, const QList<Field>& fields,
              const std::vector<std::vector<QVariant>>& rows);

}  // namespace db::pg
