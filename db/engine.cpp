// The database as the program sees it: every operation goes to the backend chosen when the
// database opened (a file or a server, db/backend.h).
#include "db/engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "db/address.h"
#include "db/pg_backend.h"
#include "db/sqlite_backend.h"
#include "db/statement.h"

namespace db {

namespace {

// Splits the connect text on ';', skipping empty parts, and returns what follows the first '=' of
// the first part whose key, trimmed, is "pwd" in any case. The value itself is not trimmed: ";PWD
// = a=b" gives " a=b". A part that starts with '=' is ignored because eq must be above 0. With no
// such part the result is an empty string.
QString passwordOf(const QString& connect) {
    for (const QString& part : connect.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq > 0 &&
            part.left(eq).trimmed().compare(QLatin1String("pwd"), Qt::CaseInsensitive) == 0)
            return part.mid(eq + 1);
    }
    return QString();
}

}  // namespace

void Database::setBusyTimeout(int ms) {
    // Both backends receive the timeout because nothing here knows which kind of connection will
    // open next. Connections that are already open keep the wait they had.
    SqliteBackend::setBusyTimeout(ms);
    pg::setLockTimeout(ms);
}

Backend& backendOf(const Database& db) {
    return *db.d;
}
std::shared_ptr<Backend> sharedBackendOf(const Database& db) {
    return db.d;
}

Database::Database(std::shared_ptr<Backend> backend) : d(std::move(backend)) {
    // When the backend brought no address, one is read from its path. This means address() always
    // returns something a second connection can open.
    if (d->address.isEmpty()) d->address = Address::of(d->path);
}
Database::~Database() {
    // Only the backend's connection is closed. The Backend object lives on while record sets still
    // hold the shared pointer.
    close();
}

std::unique_ptr<Database> Database::open(const QString& path, const QString& connectString) {
    return open(Address::of(path), connectString);
}

std::unique_ptr<Database> Database::open(const Address& address, const QString& connectString) {
    // The server keeps its own access rules; the file password has no part there.
    if (address.isServer())
        return std::unique_ptr<Database>(new Database(PgBackend::open(address, false)));
    const QString& path = address.text();
    const QFileInfo info(path);
    // A missing path and a folder are refused here, before the file backend is reached, so each
    // error names the path the caller gave.
    if (!info.exists())
        throw Error(QStringLiteral("Não foi possível encontrar o arquivo '%1'.").arg(path));
    if (info.isDir())
        throw Error(QStringLiteral("'%1' é uma pasta, não um banco de dados.").arg(path));
    return std::unique_ptr<Database>(
        new Database(SqliteBackend::open(path, passwordOf(connectString), false)));
}

std::unique_ptr<Database> Database::create(const QString& path, const QString& settings) {
    return create(Address::of(path), settings);
}

std::unique_ptr<Database> Database::create(const Address& address, const QString& settings) {
    if (address.isServer())
        return std::unique_ptr<Database>(new Database(PgBackend::open(address, true)));
    const QString& path = address.text();
    // An existing file is refused before the folder check. Creating a file over an existing
    // database therefore reports "already exists", even if its folder were somehow unusable.
    if (QFileInfo::exists(path))
        throw Error(QStringLiteral("O banco de dados '%1' já existe.").arg(path));
    const QFileInfo info(path);
    if (!info.dir().exists())
        throw Error(QStringLiteral("A pasta '%1' não existe.")
                        .arg(QDir::toNativeSeparators(info.absolutePath())));
    return std::unique_ptr<Database>(
        new Database(SqliteBackend::open(path, passwordOf(settings), true)));
}

void Database::repair(const QString& path, const QString& connectString) {
    repair(Address::of(path), connectString);
}
void Database::repair(const Address& address, const QString& connectString) {
    // A temporary Database is opened only for the repair. Its unique_ptr is destroyed at the end
    // of this statement, so the file is closed again before repair returns.
    open(address, connectString)->d->repair();
}

void Database::compact(const QString& source, const QString& destination,
                       const QString& connectString) {
    if (Address::of(source).isServer() || Address::of(destination).isServer())
        throw Error(
            QStringLiteral("Um banco de dados no servidor não é compactado pelo programa: "
                           "o próprio servidor recupera o espaço (VACUUM). Para copiar "
                           "entre um arquivo e o servidor use \"telmora-db copiar\"."));
    // Absolute paths are compared, so "a.db" and "./a.db" count as the same file and are refused.
    // This check comes before the existence test, so the caller gets the more specific message.
    if (QFileInfo(source).absoluteFilePath() == QFileInfo(destination).absoluteFilePath())
        throw Error(QStringLiteral("O banco de dados não pode ser compactado sobre ele mesmo."));
    if (QFileInfo::exists(destination))
        throw Error(QStringLiteral("O banco de dados '%1' já existe.").arg(destination));
    if (!QFileInfo::exists(source))
        throw Error(QStringLiteral("Não foi possível encontrar o arquivo '%1'.").arg(source));
    // The engine writes every table and index afresh into a new encrypted file with the same
    // password: one pass, no copy of the old file first.
    const QString key = passwordOf(connectString);
    // The source opens with the key taken from connectString. compactInto then writes the
    // destination under that same key.
    const auto from = SqliteBackend::open(source, key, false);
    {
        // Connections here never create files: the copy starts as an empty file, which the
        // engine takes for an empty database.
        QFile empty(destination);
        // NewOnly makes the open fail if the destination appeared after the existence check above,
        // so a file created in between is never overwritten.
        if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw Error(QStringLiteral("Não foi possível gravar '%1'.").arg(destination));
    }
    try {
        from->compactInto(destination, key);
    } catch (...) {
        from->close();
        QFile::remove(destination);
        throw;
    }
}

QString Database::path() const {
    return d->path;
}
const Address& Database::address() const {
    return d->address;
}
bool Database::isOpen() const {
    return d->isOpen();
}
void Database::close() {
    d->close();
}

qint64 Database::execute(const QString& sql) {
    // Translated and prepared once per distinct text (db/statement.h); the cipher's pragmas and
    // stale reads of the marks are refused by the engine's guard as it is prepared (db/guard.h).
    return Statement(*this, sql).execute();
}
qint64 Database::recordsAffected() const {
    return d->affected();
}

QStringList Database::tableNames() const {
    d->requireOpen();
    return d->tableNames();
}
QList<TableDef> Database::tableDefs() const {
    QList<TableDef> out;
    // The definitions come in tableNames() order, which is creation order. The open check happens
    // inside tableNames().
    for (const QString& n : tableNames()) out << d->def(n);
    return out;
}
TableDef Database::tableDef(const QString& name) const {
    d->requireOpen();
    return d->def(name);
}
bool Database::hasTable(const QString& name) const {
    // The match is exact and case-sensitive, because QStringList::contains compares
    // case-sensitively by default.
    return tableNames().contains(name);
}
void Database::createTable(const TableDef& table) {
    d->requireOpen();
    d->createTable(table);
}
void Database::appendField(const QString& table, const Field& field) {
    d->requireOpen();
    d->appendField(table, field);
}
void Database::createIndex(const QString& table, const Index& index) {
    d->requireOpen();
    d->createIndex(table, index, false);
}
void Database::dropIndex(const QString& table, const QString& indexName) {
    d->requireOpen();
    d->dropIndex(table, indexName);
}
void Database::ensureInternalIndex(const QString& table, const Index& index) {
    d->requireOpen();
    // The prefix test is case-sensitive, so "TELMORA_x" is refused. The third argument, true,
    // marks the index as internal, unlike createIndex, which passes false.
    if (!index.name.startsWith(QLatin1String("telmora_")))
        throw Error(QStringLiteral("Nome de índice interno inválido: '%1'.").arg(index.name));
    d->createIndex(table, index, true);
}

void Database::beginTrans() {
    d->requireOpen();
    d->beginTrans();
}
void Database::commitTrans() {
    d->requireOpen();
    d->commitTrans();
}
void Database::rollback() {
    d->requireOpen();
    d->rollback();
}
bool Database::inTransaction() const {
    return d->inTransaction();
}
int Database::transactionDepth() const {
    return d->transactionDepth();
}
int Database::preparedStatementCount() const {
    return d->preparedInUse();
}

void Database::optimize() {
    d->requireOpen();
    d->optimize();
}
QStringList Database::queryPlan(const QString& sql) const {
    d->requireOpen();
    return d->queryPlan(sql);
}
QStringList Database::integrityCheck(int max) const {
    d->requireOpen();
    return d->check(false, max);
}
QStringList Database::quickCheck(int max) const {
    d->requireOpen();
    return d->check(true, max);
}

int Database::fileForm() const {
    d->requireOpen();
    return d->fileForm();
}
bool Database::hasOldCollation() const {
    d->requireOpen();
    return d->hasOldCollation();
}
void Database::upgradeCollation(const std::function<void(int, int)>& progress) {
    d->requireOpen();
    d->upgradeCollation(progress);
}

qint64 Database::changeCounter() const {
    // A closed database reports 0 instead of throwing, so a cached find result can still compare
    // counters after close.
    return d->isOpen() ? d->changeCounter() : 0;
}

}  // namespace db
