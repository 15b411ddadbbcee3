/*
 * Runs the registry on an encrypted SQLite file through SQLCipher. connect opens and checks a
 * handle, and open wraps it in a SqliteBackend. The backend caches table names, table definitions
 * and a short list of idle prepared statements; schemaChanged drops all three after a schema
 * change, a rollback or an analysis. FileStatement borrows an idle statement for one run and gives
 * it back when destroyed, translating the dialect only when it must prepare anew. Transactions
 * nest as savepoints counted by transDepth_, and upgradeCollation ends by replacing the handle
 * with a fresh connection.
 */
#include "db/sqlite_backend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <atomic>

#include "db/collation.h"
#include "db/dialect.h"
#include "db/journal_file.h"

namespace db {

namespace {
// How long a new connection waits for another one's lock.
std::atomic<int> busyTimeoutMs{3000};

// Opens the SQLite handle with the key and our settings; throws with a clear description.
sqlite3* connect(const QString& path, const QString& password, bool create) {
    sqlite3* h = nullptr;
    // NOMUTEX leaves the connection unserialised by SQLite, and the file is created only when
    // create is set.
    const int flags =
        SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &h, flags, nullptr);
    // Whatever fail throws, the handle is closed before the exception leaves, so a failed open
    // keeps no handle.
    auto bail = [&](int code) {
        try {
            fail(h, code);
        } catch (...) {
            sqlite3_close(h);
            throw;
        }
    };
    // sqlite3_open_v2 can hand back a handle even when it fails; bail closes it.
    if (rc != SQLITE_OK) bail(rc);
    const QByteArray key = password.toUtf8();
    // The key must be set before the first read of a page. The key is taken from the password's
    // UTF-8 bytes, with their count, so no terminator is relied on.
    rc = sqlite3_key(h, key.constData(), int(key.size()));
    if (rc != SQLITE_OK) bail(rc);
    {
        // A plain SQLite would ignore the key and write an unprotected file: refuse it.
        sqlite3_stmt* st = nullptr;
        bool cipher = false;
        if (sqlite3_prepare_v2(h, "PRAGMA cipher_version", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            cipher = sqlite3_column_text(st, 0) != nullptr;
        sqlite3_finalize(st);
        if (!cipher) {
            sqlite3_close(h);
            throw Error(QStringLiteral(
                "O SQLite instalado não tem criptografia (SQLCipher); o banco de dados não "
                "pode ser aberto com senha."));
        }
    }
    // The timeout is read as each connection opens, so setBusyTimeout reaches only connections
    // opened after it.
    sqlite3_busy_timeout(h, busyTimeoutMs.load());
    // This is the first read of a page, where a wrong key shows up as SQLITE_NOTADB. The mask
    // keeps the primary code out of an extended one.
    rc = sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        if ((rc & 0xFF) == SQLITE_NOTADB) {
            QFile f(path);
            QByteArray head;
            // An unencrypted SQLite file begins with the 15-byte header text, while an encrypted
            // one does not. This tells a plain file apart from a wrong password.
            if (f.open(QIODevice::ReadOnly)) head = f.read(16);
            sqlite3_close(h);
            if (head.startsWith(QByteArray("SQLite format 3", 15)))
                throw Error(QStringLiteral(
                    "O arquivo é um banco de dados sem senha, que não pertence a este "
                    "programa."));
            throw Error(QStringLiteral(
                "Senha incorreta, ou o arquivo não é um banco de dados, ou está danificado."));
        }
        // Any other failure of the test read goes through bail, which closes the handle.
        bail(rc);
    }
    // A large page cache: a first pass over a million people decrypts every page once.
    sqlite3_exec(h, "PRAGMA cache_size = -65536; PRAGMA temp_store = MEMORY;", nullptr, nullptr,
                 nullptr);
    registerDialect(h);
    return h;
}

// Index names are per table here, as the registry names every index "ind1".
QString indexSql(const TableDef& t, const Index& index, bool ifMissing) {
    QStringList cols;
    for (const QString& f : index.fields) cols << sqlIdentifier(f);
    return QStringLiteral("CREATE %1INDEX %2%3 ON %4 (%5)")
        .arg(index.unique || index.primary ? QStringLiteral("UNIQUE ") : QString(),
             ifMissing ? QStringLiteral("IF NOT EXISTS ") : QString(),
             sqlIdentifier(t.name + QLatin1Char('.') + index.name), sqlIdentifier(t.name),
             cols.join(QStringLiteral(", ")));
}

bool isClientes(const QString& table) {
    return table.compare(QLatin1String("CLIENTES"), Qt::CaseInsensitive) == 0;
}

// A statement of db::Statement on a file: taken from the connection's kept ones, put back after.
class FileStatement final : public StatementRun {
  public:
    // Idle statements are looked up by the untranslated text, so a reused one skips both
    // translation and preparation.
    FileStatement(std::shared_ptr<SqliteBackend> c, const QString& sql)
        : c_(std::move(c)), sql_(sql) {
        stmt_ = c_->takeIdle(sql);
        if (!stmt_) stmt_ = std::make_unique<Stmt>(*c_, dialect::translate(sql));
    }
    ~FileStatement() override {
        // The statement goes back only while the connection is open; putIdle checks this again.
        if (c_->handle) c_->putIdle(sql_, std::move(stmt_));
    }
    bool isSelect() override {
        return sqlite3_stmt_readonly(stmt_->get()) && sqlite3_column_count(stmt_->get()) > 0;
    }
    // Steps to the end, discarding any rows, then resets so the kept statement can run again.
    qint64 execute(const QList<QVariant>& values) override {
        bindAll(values);
        while (stmt_->step()) {
        }
        // The rows the statement itself changed: not the marks its triggers or people changed.
        c_->setAffected(stmt_->changes());
        stmt_->reset();
        return c_->affected();
    }
    // Values are bound only on the first call. Later calls keep stepping the same run until reset
    // clears stepped_.
    bool next(const QList<QVariant>& values) override {
        if (!stepped_) {
            bindAll(values);
            stepped_ = true;
        }
        row_ = stmt_->step();
        return row_;
    }
    int columnCount() const override { return sqlite3_column_count(stmt_->get()); }
    // The value follows each cell's storage class; any other class, blob included, is read as
    // text.
    QVariant value(int column) const override {
        if (!row_) throw Error(QStringLiteral("Não há registro atual."));
        sqlite3_stmt* s = stmt_->get();
        switch (sqlite3_column_type(s, column)) {
            case SQLITE_NULL:
                return {};
            case SQLITE_INTEGER:
                return qint64(sqlite3_column_int64(s, column));
            case SQLITE_FLOAT:
                return sqlite3_column_double(s, column);
            default:
                return stmt_->text(column);
        }
    }
    void reset() override {
        stmt_->reset();
        stepped_ = row_ = false;
    }

  private:
    // requireOpen throws on a closed connection before any bind. Parameters are numbered from 1,
    // so values[0] binds to ?1.
    void bindAll(const QList<QVariant>& values) {
        c_->requireOpen();
        stmt_->reset();
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QVariant& v = values[i];
            // Dates as the file keeps them: 'yyyy-mm-dd', with the time when there is one.
            stmt_->bind(int(i + 1), v.typeId() == QMetaType::QDateTime
                                        ? QVariant(dialect::storedDate(v.toDateTime()))
                                        : v);
        }
    }
    std::shared_ptr<SqliteBackend> c_;
    QString sql_;
    std::unique_ptr<Stmt> stmt_;
    bool stepped_ = false;
    bool row_ = false;
};

}  // namespace

void SqliteBackend::setBusyTimeout(int ms) {
    busyTimeoutMs.store(ms);
}

std::shared_ptr<SqliteBackend> SqliteBackend::open(const QString& path, const QString& password,
                                                   bool create) {
    auto c = std::make_shared<SqliteBackend>();
    // The absolute path and the password are kept so that upgradeCollation can open the same file
    // again.
    c->adopt(connect(path, password, create));
    c->path = QFileInfo(path).absoluteFilePath();
    c->password = password;
    if (create) {
        // Writes the first page, so the file exists (encrypted) from now on.
        c->exec(QStringLiteral("PRAGMA user_version = %1").arg(Database::kFileForm));
    } else {
        // Only existing files are checked for the old collation and get marks and journal
        // prepared. A new file gets those when createTable makes CLIENTES and the other tables.
        c->oldForm = c->hasOldCollation();
        marks::prepare(*c);
        journal::file::prepare(*c);
    }
    return c;
}

SqliteBackend::~SqliteBackend() {
    closeHandle();
}

void SqliteBackend::adopt(sqlite3* h) {
    handle = h;
    // The guard state is cleared before install, so a handle that replaces another starts with no
    // leftover state.
    guardState = {};
    guard::install(h, &guardState);
}

sqlite3* SqliteBackend::handleOrThrow() const {
    if (!handle) throw Error(QStringLiteral("O banco de dados está fechado."));
    return handle;
}

void SqliteBackend::requireOpen() const {
    handleOrThrow();
}

// Runs any number of statements in one text. SQLite's message buffer is freed here, and fail
// reports from the handle.
void SqliteBackend::exec(const QString& sql) {
    guard::EngineOwn own;
    char* err = nullptr;
    const int rc = sqlite3_exec(handleOrThrow(), sql.toUtf8().constData(), nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK) fail(handle, rc);
}

// Besides clearing the caches, this counts schema changes, which sqlite3_total_changes does not
// include, so changeCounter still moves after DDL.
void SqliteBackend::schemaChanged() {
    defs_.clear();
    names_.clear();
    idle_.clear();
    ++ddlChanges_;
}

void SqliteBackend::closeHandle() {
    if (!handle) return;
    idle_.clear();
    // Idle statements and marks are released before the handle goes.
    marks::forget(*this);
    // The record sets' statements may outlive the connection: it goes when the last does.
    sqlite3_close_v2(handle);
    handle = nullptr;
}

void SqliteBackend::close() {
    closeHandle();
    oldForm = false;
    // After close, no transaction is counted, so the next beginTrans issues a real BEGIN.
    transDepth_ = 0;
    schemaChanged();
}

qint64 SqliteBackend::changeCounter() const {
    // The sum of SQLite's row changes and schema changes: 10 row changes and 2 schema changes give
    // 12. It is 0 plus the schema count when the handle is closed.
    return (handle ? qint64(sqlite3_total_changes(handle)) : 0) + ddlChanges_;
}

// Linear search; a match is removed, so one prepared statement serves one FileStatement at a time.
// A second statement with the same text prepares its own.
std::unique_ptr<Stmt> SqliteBackend::takeIdle(const QString& sql) {
    for (auto it = idle_.begin(); it != idle_.end(); ++it)
        if (it->first == sql) {
            std::unique_ptr<Stmt> s = std::move(it->second);
            idle_.erase(it);
            return s;
        }
    return nullptr;
}

void SqliteBackend::putIdle(const QString& sql, std::unique_ptr<Stmt> s) {
    constexpr size_t kKept = 64;
    // A long text is a statement made for one run (a block of a file's rows): not kept.
    constexpr qsizetype kLong = 4096;
    // Nothing is kept after close, for a null statement or for text longer than 4096 characters.
    if (!handle || !s || sql.size() > kLong) return;
    s->reset();
    // With 64 kept, the oldest, at the front, is dropped. The 65th put discards the first one
    // stored.
    if (idle_.size() >= kKept) idle_.erase(idle_.begin());
    idle_.emplace_back(sql, std::move(s));
}

// ---------------------------------------------------------------------------------------------
// Tables

QStringList SqliteBackend::tableNames() {
    // The list is cached until the next schemaChanged. SQLite's own tables and the engine's
    // telmora_ tables are left out; ESCAPE makes the underscore literal, and rowid gives creation
    // order.
    requireOpen();
    if (names_.isEmpty()) {
        Stmt s(*this,
               QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                              "'sqlite\\_%' ESCAPE '\\' AND name NOT LIKE 'telmora\\_%' ESCAPE "
                              "'\\' ORDER BY rowid"));
        while (s.step()) names_ << s.text(0);
    }
    return names_;
}

const TableDef& SqliteBackend::def(const QString& table) {
    // The cache key is lower-case and the lookup ignores case, so "clientes" and "CLIENTES" share
    // one entry with the stored spelling.
    const QString key = table.toLower();
    auto it = defs_.find(key);
    if (it != defs_.end()) return *it;
    TableDef t;
    {
        Stmt s(*this,
               QStringLiteral(
                   "SELECT name FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE"));
        s.bind(1, table);
        if (!s.step())
            throw Error(QStringLiteral("Não foi encontrada a tabela ou consulta '%1'.").arg(table));
        t.name = s.text(0);
    }
    {
        Stmt s(*this, QStringLiteral("PRAGMA table_info(%1)").arg(sqlIdentifier(t.name)));
        while (s.step()) t.fields << fieldFromDecl(s.text(1), s.text(2));
    }
    {
        Stmt s(*this, QStringLiteral("PRAGMA index_list(%1)").arg(sqlIdentifier(t.name)));
        while (s.step()) {
            Index ix;
            const QString physical = s.text(1);
            // Autoindexes back UNIQUE constraints and have no name of their own to list.
            if (physical.startsWith(QLatin1String("sqlite_autoindex"))) continue;
            const QString prefix = t.name + QLatin1Char('.');
            // The table prefix that indexSql adds is removed, so callers see "ind1" again.
            ix.name = physical.startsWith(prefix) ? physical.mid(prefix.size()) : physical;
            if (ix.name.startsWith(QLatin1String("telmora_"))) continue;  // the engine's own
            // Column 2 of index_list is the unique flag.
            ix.unique = sqlite3_column_int(s.get(), 2) != 0;
            Stmt cols(*this, QStringLiteral("PRAGMA index_info(%1)").arg(sqlIdentifier(physical)));
            while (cols.step()) ix.fields << cols.text(2);
            t.indexes.prepend(ix);  // index_list gives the newest first
        }
    }
    return *defs_.insert(key, t);
}

void SqliteBackend::createTable(const TableDef& table) {
    requireOpen();
    // A table with no fields is refused before any SQL runs.
    if (table.fields.isEmpty())
        throw Error(
            QStringLiteral("A tabela '%1' precisa de pelo menos um campo.").arg(table.name));
    QStringList cols;
    for (const Field& f : table.fields) cols << columnSql(f);
    exec(QStringLiteral("CREATE TABLE %1 (%2)")
             .arg(sqlIdentifier(table.name), cols.join(QStringLiteral(", "))));
    // The caches are cleared before the indexes, so def in createIndex reads the new table.
    schemaChanged();
    for (const Index& ix : table.indexes) createIndex(table.name, ix, false);
    // Marks are prepared for CLIENTES only; the journal is prepared after every table.
    if (isClientes(table.name)) marks::prepare(*this);
    journal::file::prepare(*this);
}

void SqliteBackend::appendField(const QString& table, const Field& field) {
    requireOpen();
    const TableDef& t = def(table);
    for (const Field& f : t.fields)
        if (f.name.compare(field.name, Qt::CaseInsensitive) == 0)
            throw Error(
                QStringLiteral("O campo '%1' já existe na tabela '%2'.").arg(field.name, t.name));
    // The name is copied because schemaChanged below clears defs_, which t refers into.
    const QString name = t.name;
    exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(sqlIdentifier(name), columnSql(field)));
    schemaChanged();
    if (isClientes(name)) marks::prepare(*this);
    journal::file::prepare(*this);
}

void SqliteBackend::createIndex(const QString& table, const Index& index, bool ifMissing) {
    requireOpen();
    exec(indexSql(def(table), index, ifMissing));
    schemaChanged();
}

void SqliteBackend::dropIndex(const QString& table, const QString& indexName) {
    requireOpen();
    const TableDef& t = def(table);
    // The physical name is rebuilt as indexSql forms it, table and index joined by a dot.
    exec(QStringLiteral("DROP INDEX %1").arg(sqlIdentifier(t.name + QLatin1Char('.') + indexName)));
    schemaChanged();
}

QSet<QString> SqliteBackend::indexedColumns(const QString& table) {
    QSet<QString> columns;
    // Only indexes with SQL text are read, which leaves out autoindexes.
    Stmt s(*this, QStringLiteral("SELECT sql FROM sqlite_master WHERE type='index' "
                                 "AND tbl_name=?1 COLLATE NOCASE AND sql IS NOT NULL"));
    s.bind(1, table);
    // Captures the first word after the first parenthesis, the leading column. "CREATE INDEX
    // "CLIENTES.ind1" ON "CLIENTES" ("nome")" gives nome.
    static const QRegularExpression first(QStringLiteral(R"(\(\s*"?(\w+))"));
    while (s.step()) {
        const auto m = first.match(s.text(0));
        if (m.hasMatch()) columns << m.captured(1).toLower();
    }
    return columns;
}

// ---------------------------------------------------------------------------------------------
// Transactions nest: the outermost is a real transaction, the inner ones are savepoints, so a
// procedure that guards its own work (a person's deletion) can run inside a caller's chunk.

void SqliteBackend::beginTrans() {
    requireOpen();
    // Depth 0 begins a real transaction; depth 1 makes savepoint telmora_sp1, depth 2 makes
    // telmora_sp2, and so on.
    if (transDepth_ == 0)
        exec(QStringLiteral("BEGIN"));
    else
        exec(QStringLiteral("SAVEPOINT telmora_sp%1").arg(transDepth_));
    ++transDepth_;
}

void SqliteBackend::commitTrans() {
    requireOpen();
    if (transDepth_ == 0) throw Error(QStringLiteral("Não há transação aberta para confirmar."));
    // At depth 2 the level is 1, so it releases telmora_sp1, the savepoint made when depth was 1.
    const int level = transDepth_ - 1;
    if (level == 0)
        exec(QStringLiteral("COMMIT"));  // when it fails the transaction stays open
    else
        exec(QStringLiteral("RELEASE telmora_sp%1").arg(level));
    // The depth drops only after the statement succeeds.
    transDepth_ = level;
}

void SqliteBackend::rollback() {
    requireOpen();
    if (transDepth_ == 0) throw Error(QStringLiteral("Não há transação aberta para desfazer."));
    // Here the depth drops before any statement runs, so it is lowered even when the rollback
    // throws.
    const int level = --transDepth_;
    if (level == 0) {
        // SQLite may already have ended the transaction on its own, so ROLLBACK is sent only while
        // one is still open.
        if (sqlite3_get_autocommit(handle) == 0) exec(QStringLiteral("ROLLBACK"));
    } else {
        // ROLLBACK TO undoes the work but keeps the savepoint, and RELEASE then removes it.
        exec(QStringLiteral("ROLLBACK TO telmora_sp%1").arg(level));
        exec(QStringLiteral("RELEASE telmora_sp%1").arg(level));
    }
    // Rolled-back DDL would leave the caches describing tables that no longer exist.
    schemaChanged();
}

bool SqliteBackend::inTransaction() const {
    // Reads SQLite's own state rather than transDepth_.
    return handle && sqlite3_get_autocommit(handle) == 0;
}

// ---------------------------------------------------------------------------------------------
// Statements and checks

std::unique_ptr<StatementRun> SqliteBackend::statement(const QString& jetSql) {
    requireOpen();
    // The statement holds a shared pointer to the backend, so the backend lives as long as any
    // statement.
    return std::make_unique<FileStatement>(
        std::static_pointer_cast<SqliteBackend>(shared_from_this()), jetSql);
}

int SqliteBackend::preparedInUse() const {
    int n = 0;
    // Counts every prepared statement on the handle, idle ones included, then takes the idle ones
    // away.
    if (handle)
        for (sqlite3_stmt* s = sqlite3_next_stmt(handle, nullptr); s;
             s = sqlite3_next_stmt(handle, s))
            ++n;
    // Those kept for their next run are not in use.
    return n - int(idle_.size());
}

void SqliteBackend::optimize() {
    requireOpen();
    exec(QStringLiteral("ANALYZE"));
    // Clearing the kept statements makes later runs prepare again under the new statistics.
    schemaChanged();
}

QStringList SqliteBackend::queryPlan(const QString& jetSql) {
    requireOpen();
    Stmt s(*this, QStringLiteral("EXPLAIN QUERY PLAN ") + dialect::translate(jetSql));
    QStringList steps;
    while (s.step()) steps << s.text(3);
    return steps;
}

QStringList SqliteBackend::check(bool quick, int max) {
    requireOpen();
    Stmt s(*this,
           QStringLiteral("PRAGMA %1(%2)")
               .arg(quick ? QStringLiteral("quick_check") : QStringLiteral("integrity_check"))
               .arg(std::max(1, max)));
    QStringList problems;
    while (s.step()) problems << s.text(0);
    return problems;
}

void SqliteBackend::repair() {
    // Only index damage can be cured by REINDEX. Anything left afterwards is thrown with up to 20
    // messages.
    if (check(false, 20) == QStringList{QStringLiteral("ok")}) return;
    exec(QStringLiteral("REINDEX"));
    const QStringList left = check(false, 20);
    if (left != QStringList{QStringLiteral("ok")})
        throw Error(QStringLiteral("O banco de dados está danificado e não pôde ser reparado: %1")
                        .arg(left.join(QLatin1Char('\n'))));
}

int SqliteBackend::fileForm() {
    requireOpen();
    Stmt s(*this, QStringLiteral("PRAGMA user_version"));
    return s.step() ? sqlite3_column_int(s.get(), 0) : 0;
}

bool SqliteBackend::hasOldCollation() {
    requireOpen();
    Stmt s(*this, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND "
                                 "instr(sql, 'COLLATE %1') > 0")
                      .arg(QLatin1String(text::kOldCollation)));
    // Counts tables whose CREATE text names the old collation, so one such table is enough.
    return s.step() && sqlite3_column_int(s.get(), 0) > 0;
}

void SqliteBackend::compactInto(const QString& destination, const QString& key) {
    // KEY opens the copy as an encrypted file under the given key, the same one or another.
    exec(QStringLiteral("ATTACH DATABASE %1 AS telmora_copia KEY %2")
             .arg(sqlText(destination), sqlText(key)));
    try {
        // The cipher's export and the copy's marks are the engine's own work.
        guard::EngineOwn own;
        {
            Stmt exportAll(*this, QStringLiteral("SELECT sqlcipher_export('telmora_copia')"));
            exportAll.step();
        }
        // The copy may number its people afresh: their marks follow them.
        marks::renumberCopy(*this, QStringLiteral("telmora_copia"));
        // The file's form travels with it.
        int form = 0;
        {
            Stmt version(*this, QStringLiteral("PRAGMA main.user_version"));
            if (version.step()) form = sqlite3_column_int(version.get(), 0);
        }
        exec(QStringLiteral("PRAGMA telmora_copia.user_version = %1").arg(form));
        exec(QStringLiteral("DETACH DATABASE telmora_copia"));
    } catch (...) {
        // A failure to detach is swallowed, so the original exception is the one that leaves.
        try {
            exec(QStringLiteral("DETACH DATABASE telmora_copia"));
        } catch (...) {
        }
        throw;
    }
}

void SqliteBackend::upgradeCollation(const std::function<void(int, int)>& progress) {
    requireOpen();
    // Refused inside a transaction, because the work below issues its own BEGIN IMMEDIATE and
    // COMMIT.
    if (transDepth_ > 0)
        throw Error(
            QStringLiteral("O banco de dados não pode ser atualizado durante uma transação."));
    // The indexes whose keys compare text by the old name.
    QStringList indexes;
    {
        Stmt s(*this, QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND "
                                     "sql IS NOT NULL ORDER BY rowid"));
        while (s.step()) {
            const QString name = s.text(0);
            Stmt cols(*this, QStringLiteral("PRAGMA index_xinfo(%1)").arg(sqlIdentifier(name)));
            bool text = false;
            // In index_xinfo, column 5 flags key columns and column 4 names their collation. Only
            // key columns compared by the old name select the index.
            while (cols.step())
                if (sqlite3_column_int(cols.get(), 5) != 0 &&
                    cols.text(4).compare(QLatin1String(text::kOldCollation), Qt::CaseInsensitive) ==
                        0)
                    text = true;
            if (text) indexes << name;
        }
    }
    // One step per index plus one for the rewrite: with 3 indexes, progress reports 0, 1, 2, then
    // 3, and 4 once the file is reopened.
    const int total = int(indexes.size()) + 1;
    int version = 0;
    {
        Stmt s(*this, QStringLiteral("PRAGMA schema_version"));
        // The schema version is read before the rewrite and set one higher after it, so other
        // connections read the edited schema again.
        if (s.step()) version = sqlite3_column_int(s.get(), 0);
    }
    // Everything below is one transaction: a crash leaves the old form or the new, never a mix.
    exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        // Rebuilt under the old name, which our connection already compares by our rules: the
        // indexes come out exactly as the new name orders them, and rows that another tool put
        // in its own order take their places.
        for (int i = 0; i < indexes.size(); ++i) {
            if (progress) progress(i, total);
            exec(QStringLiteral("REINDEX %1").arg(sqlIdentifier(indexes[i])));
        }
        if (progress) progress(total - 1, total);
        // sqlite_master can be updated only while writable_schema is on.
        exec(QStringLiteral("PRAGMA writable_schema = ON"));
        exec(QStringLiteral("UPDATE sqlite_master SET sql = replace(sql, 'COLLATE %1', "
                            "'COLLATE %2') WHERE type IN ('table','index') AND "
                            "instr(sql, 'COLLATE %1') > 0")
                 .arg(QLatin1String(text::kOldCollation), QLatin1String(text::kCollation)));
        exec(QStringLiteral("PRAGMA schema_version = %1").arg(version + 1));
        exec(QStringLiteral("PRAGMA writable_schema = OFF"));
        exec(QStringLiteral("PRAGMA user_version = %1").arg(Database::kFileForm));
        exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // writable_schema is turned off first, then any open transaction is rolled back, and the
        // caches are cleared before rethrowing.
        sqlite3_exec(handle, "PRAGMA writable_schema = OFF", nullptr, nullptr, nullptr);
        if (sqlite3_get_autocommit(handle) == 0)
            sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        schemaChanged();
        throw;
    }
    // This connection still holds the schema as it was parsed: open the file again.
    sqlite3* fresh = connect(path, password, false);
    closeHandle();
    adopt(fresh);
    oldForm = false;
    schemaChanged();
    marks::prepare(*this);
    journal::file::prepare(*this);
    if (progress) progress(total, total);
}

}  // namespace db
