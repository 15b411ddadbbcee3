#pragma once
// The database engine as the rest of the program sees it: encrypted files, the Jet dialect,
// record sets and table definitions. Nothing outside this folder includes an SQLite header.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>

namespace db {

// Every database of the registry is protected by this password.
inline const QString kPassword = QStringLiteral("rTqx482uzw");
inline const QString kConnect = QStringLiteral(";pwd=") + kPassword;
// Creation settings: collating order and code page, then the password.
inline const QString kCreateSettings =
    QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0;pwd=") + kPassword;

// What kind of failure an Error is, for callers that must tell a refused statement (which
// simply finds nothing) from a file that cannot be read or written right now.
enum class ErrorKind {
    Refused,  // the statement or a value was refused: syntax, unknown name, type, size
    Locked,   // another program holds the file
    Damaged,  // the file is damaged or not a database of ours
    Io,       // reading or writing the file failed (also: the file or its folder cannot be
              // opened or written, the disk is full)
    Changed,  // the row was changed or deleted by another desk since this cursor read it
    Other,
    Password,  // the server asks for a password, or refused the one it was given
};

// Every failure of the engine: a description to show inside the caller's own message.
class Error : public std::exception {
  public:
    explicit Error(QString description, ErrorKind kind = ErrorKind::Refused)
        : description_(std::move(description)), utf8_(description_.toUtf8()), kind_(kind) {}
    const QString& description() const { return description_; }
    const char* what() const noexcept override { return utf8_.constData(); }
    ErrorKind kind() const { return kind_; }
    // Only a refused statement may read as "nothing found"; every other kind must be shown.
    bool refused() const { return kind_ == ErrorKind::Refused; }

  private:
    QString description_;
    QByteArray utf8_;
    ErrorKind kind_;
};

// Type codes of fields.
enum FieldType : int { Integer = 3, Long = 4, Single = 6, Double = 7, Date = 8, Text = 10 };

struct Field {
    QString name;
    int type = Text;
    int size = 0;  // characters for Text; bytes of the value otherwise
    bool allowZeroLength = true;
};

struct Index {
    QString name;
    QStringList fields;
    bool primary = false;
    bool unique = false;
};

struct TableDef {
    QString name;
    QList<Field> fields;
    QList<Index> indexes;
    bool updatable = true;
    int fieldIndex(const QString& field) const;  // -1 when absent (exact name)
};

enum class RecordsetType { Default = 0, Dynaset = 2, Snapshot = 4 };

class Recordset;
class Backend;
class Address;

class Database {
  public:
    // Opens an existing file shared and read-write. connect is ";pwd=" followed by the password.
    static std::unique_ptr<Database> open(const QString& path, const QString& connect = kConnect);
    // The same for an address already read (db/address.h): a server's carries this run's
    // password.
    static std::unique_ptr<Database> open(const Address& address,
                                          const QString& connect = kConnect);
    // Creates a new file; settings hold the password after ";pwd=". Refuses an existing file.
    static std::unique_ptr<Database> create(const QString& path,
                                            const QString& settings = kCreateSettings);
    static std::unique_ptr<Database> create(const Address& address,
                                            const QString& settings = kCreateSettings);
    // Checks the file and rebuilds its indexes; a file beyond repair gives an Error.
    static void repair(const QString& path, const QString& connect = kConnect);
    static void repair(const Address& address, const QString& connect = kConnect);
    // Writes a compacted copy of source into destination, which opens with the same password.
    static void compact(const QString& source, const QString& destination,
                        const QString& connect = kConnect);
    // How long a connection opened from now on waits for another one's lock before it reports
    // the file as locked; 3000 ms unless set (tests set it short).
    static void setBusyTimeout(int ms);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString path() const;
    // Where it was opened, with this run's password for a server: what another connection to
    // the same database opens.
    const Address& address() const;
    bool isOpen() const;
    void close();

    // A table name or a select statement of the dialect.
    std::unique_ptr<Recordset> openRecordset(const QString& source,
                                             RecordsetType type = RecordsetType::Default);
    // Runs a statement that changes data; returns the rows affected (also kept for
    // recordsAffected()).
    qint64 execute(const QString& sql);
    qint64 recordsAffected() const;

    // Table definitions, in creation order.
    QStringList tableNames() const;
    QList<TableDef> tableDefs() const;
    TableDef tableDef(const QString& name) const;  // throws when there is no such table
    bool hasTable(const QString& name) const;      // exact name
    void createTable(const TableDef& table);
    void appendField(const QString& table, const Field& field);
    void createIndex(const QString& table, const Index& index);
    void dropIndex(const QString& table, const QString& indexName);
    // An index of the engine's own (its name begins with "telmora_"): made when missing, never
    // listed among the table's indexes.
    void ensureInternalIndex(const QString& table, const Index& index);

    // Work done between begin and commit is written at once; rollback forgets it. They nest:
    // inside an open transaction, begin opens a savepoint that commit releases and rollback
    // undoes, leaving the outer work alone.
    void beginTrans();
    void commitTrans();
    void rollback();
    bool inTransaction() const;
    int transactionDepth() const;
    // Statements prepared on the connection and in use (open record sets hold some); those kept
    // prepared for their next run (db/statement.h) are not counted.
    int preparedStatementCount() const;

    // Gathers the statistics the query planner uses (kept in the file).
    void optimize();

    // How the engine would run a statement of the dialect (one line a step), for measuring.
    QStringList queryPlan(const QString& sql) const;

    // The engine's own check of the whole file: {"ok"} when sound, else up to max problems.
    QStringList integrityCheck(int max = 20) const;
    // The lighter check of the file's structure (pages, records, not index contents): for a file
    // just rebuilt whole, whose indexes were written fresh.
    QStringList quickCheck(int max = 20) const;

    // The form of the file (kept in the file's header): 0 for a file written by another tool,
    // 1 for files whose text columns declare SQLite's NOCASE, kFileForm for files that name our
    // own collation.
    static constexpr int kFileForm = 2;
    int fileForm() const;
    // Whether some table still declares the old collation name.
    bool hasOldCollation() const;
    // Renames the old collation to ours in the schema and rebuilds every index over text, in one
    // transaction: after a crash the file has either the old form or the new one. progress hears
    // (done, total) steps. An Error leaves the file as it was.
    void upgradeCollation(const std::function<void(int done, int total)>& progress = {});

    // Counts every change made through this connection (cached find results use it).
    qint64 changeCounter() const;

  private:
    explicit Database(std::shared_ptr<Backend> backend);
    // The engine of the file or the server, chosen when the database opens (db/backend.h);
    // shared with the record sets, which outlive a close safely.
    std::shared_ptr<Backend> d;
    friend Backend& backendOf(const Database& db);
    friend std::shared_ptr<Backend> sharedBackendOf(const Database& db);
};

// Commits on commit(), rolls back when it goes out of scope without one. Guards nest (the inner
// ones are savepoints). Never copied; its destructor never throws.
class Transaction {
  public:
    explicit Transaction(Database& db) : db_(db) { db_.beginTrans(); }
    ~Transaction() {
        if (!done_) try {
                db_.rollback();
            } catch (...) {
            }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        db_.commitTrans();
        done_ = true;
    }

  private:
    Database& db_;
    bool done_ = false;
};

}  // namespace db
