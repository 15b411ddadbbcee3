// The journal's entry points: the operation a program names, and the journal's reading and
// undo, each on the engine of the database.
#include "db/journal.h"

#include <pwd.h>
#include <unistd.h>

#include <QMutex>

#include "db/backend.h"
#include "db/journal_file.h"
#include "db/journal_server.h"
#include "db/pg_backend.h"
#include "db/sqlite_backend.h"
#include "db/statement.h"

namespace db {
namespace {

// Guards the user name shared by every thread. userName() builds its static on first use.
QMutex userLock;
QString& userName() {
    static QString name;
    return name;
}

// Null when the database's backend is not a file backend.
SqliteBackend* fileOf(Database& db) {
    return dynamic_cast<SqliteBackend*>(&backendOf(db));
}

// A server backend that is closed counts as none, so every dispatch below falls through to its
// empty result or Error.
pg::Connection* serverOf(Database& db) {
    auto* b = dynamic_cast<PgBackend*>(&backendOf(db));
    return b && b->isOpen() ? &b->connection() : nullptr;
}

}  // namespace

void Operation::setUser(const QString& user) {
    QMutexLocker lock(&userLock);
    userName() = user.trimmed();
}

// The lock is released before the account lookup. The USER variable is read only when the
// effective user has no account entry.
QString Operation::user() {
    {
        QMutexLocker lock(&userLock);
        if (!userName().isEmpty()) return userName();
    }
    const passwd* account = getpwuid(geteuid());
    return account ? QString::fromLocal8Bit(account->pw_name) : qEnvironmentVariable("USER");
}

// begun_ is set only after begin() returned. An Error from begin() leaves it false, so the
// destructor calls no end(). The 0 means a named operation undoes nothing.
Operation::Operation(Database& db, const QString& kind, const QString& description) : db_(db) {
    // Naming the operation never stops the work: the changes are journaled all the same, as
    // changes of their own.
    try {
        if (SqliteBackend* f = fileOf(db_)) {
            journal::file::begin(*f, kind, description, 0);
            begun_ = true;
        } else if (pg::Connection* s = serverOf(db_)) {
            journal::server::begin(*s, kind, description);
            begun_ = true;
        }
    } catch (const Error&) {
    }
}

// Every exception is swallowed so that the destructor never throws.
Operation::~Operation() {
    if (!begun_) return;
    try {
        if (SqliteBackend* f = fileOf(db_)) journal::file::end(*f);
        if (pg::Connection* s = serverOf(db_)) journal::server::end(*s);
    } catch (...) {
    }
}

// 0 when there is no journal or the lookup throws.
qint64 Operation::id() const {
    try {
        if (SqliteBackend* f = fileOf(db_)) return journal::file::current(*f);
        if (pg::Connection* s = serverOf(db_)) return journal::server::current(*s);
    } catch (const Error&) {
    }
    return 0;
}

// On a file, file_ is set only when the journal was on, so the destructor rebuilds it only then.
// On a server, server_ keeps what switchTriggers returned, so the triggers are switched back on
// only when they were switched off.
Unjournaled::Unjournaled(Database& db) : db_(db) {
    try {
        if (SqliteBackend* f = fileOf(db_)) {
            if (journal::file::enabled(*f)) {
                journal::file::suspend(*f);
                file_ = true;
            }
        } else if (pg::Connection* s = serverOf(db_)) {
            if (journal::server::enabled(*s)) server_ = journal::server::switchTriggers(*s, false);
        }
    } catch (const Error&) {
    }
}

// prepare() recreates the current-operation table and the triggers that suspend() dropped.
Unjournaled::~Unjournaled() {
    try {
        if (file_)
            if (SqliteBackend* f = fileOf(db_)) journal::file::prepare(*f);
        if (server_)
            if (pg::Connection* s = serverOf(db_)) journal::server::switchTriggers(*s, true);
    } catch (...) {
    }
}

namespace journal {

bool enabled(Database& db) {
    if (SqliteBackend* f = fileOf(db)) return file::enabled(*f);
    if (pg::Connection* s = serverOf(db)) return server::enabled(*s);
    return false;
}

QList<OperationRow> operations(Database& db, int limit) {
    if (SqliteBackend* f = fileOf(db)) return file::operations(*f, limit);
    if (pg::Connection* s = serverOf(db)) return server::operations(*s, limit);
    return {};
}

QList<ChangeRow> personChanges(Database& db, qint64 numero) {
    if (SqliteBackend* f = fileOf(db)) return file::personChanges(*f, numero);
    if (pg::Connection* s = serverOf(db)) return server::personChanges(*s, numero);
    return {};
}

QList<qint64> conflicts(Database& db, qint64 operationId) {
    if (SqliteBackend* f = fileOf(db)) return file::conflicts(*f, operationId);
    if (pg::Connection* s = serverOf(db)) return server::conflicts(*s, operationId);
    return {};
}

UndoResult undo(Database& db, qint64 operationId,
                const std::function<void(qint64, qint64)>& progress,
                const std::function<bool()>& cancelled, bool conflictsToo) {
    if (SqliteBackend* f = fileOf(db))
        return file::undo(*f, operationId, progress, cancelled, conflictsToo);
    if (pg::Connection* s = serverOf(db))
        return server::undo(*s, operationId, progress, cancelled, conflictsToo);
    // Only a backend that is neither a file nor an open server reaches here.
    throw Error(QStringLiteral("Este banco de dados não guarda o histórico."));
}

qint64 recordPhoto(Database& db, const PhotoChange& change) {
    if (SqliteBackend* f = fileOf(db)) return file::recordPhoto(*f, change);
    if (pg::Connection* s = serverOf(db)) return server::recordPhoto(*s, change);
    return 0;
}

qint64 restoreField(Database& db, qint64 changeId) {
    if (SqliteBackend* f = fileOf(db)) return file::restoreField(*f, changeId);
    if (pg::Connection* s = serverOf(db)) return server::restoreField(*s, changeId);
    throw Error(QStringLiteral("Este banco de dados não guarda o histórico."));
}

qint64 erasePerson(Database& db, qint64 numero) {
    SqliteBackend* f = fileOf(db);
    // A backend is a file or a server, so the server is looked up only when it is not a file.
    pg::Connection* s = f ? nullptr : serverOf(db);
    // What is deleted is overwritten in the file, not only unlinked from its pages.
    if (f) file::secureDelete(*f, true);
    qint64 id = 0;
    try {
        // Locals are destroyed in reverse order, so the transaction ends before the operation is
        // closed.
        Operation op(db, operation::kErase, QStringLiteral("Pessoa esquecida a pedido"));
        Transaction tx(db);
        const QList<QVariant> n{numero};
        // Texts of the person that an operation's description may hold (a statement typed in
        // the companion, a file's name): read before the person goes.
        QStringList texts;
        {
            // Only a name or e-mail of at least 3 characters after trimming is passed on to
            // purgePerson.
            Statement who(db, QStringLiteral("select nome, email from CLIENTES where numero=?1"));
            who.bind(1, numero);
            if (who.next())
                for (int i = 0; i < 2; ++i)
                    if (who.text(i).trimmed().size() >= 3) texts << who.text(i).trimmed();
        }
        // The movements name their person in a 16-bit column: a larger number has none.
        if (numero >= -32768 && numero <= 32767 && db.hasTable(QStringLiteral("MOVIMENTOS_PLANO")))
            execute(db, QStringLiteral("delete from MOVIMENTOS_PLANO where numero_cliente=?1"), n);
        execute(db, QStringLiteral("delete from OCORRENCIAS where numero_cliente=?1"), n);
        execute(db, QStringLiteral("delete from CLIENTES_GRUPOS where numero_cliente=?1"), n);
        const qint64 people =
            execute(db, QStringLiteral("delete from CLIENTES where numero=?1"), n);
        // Read after the deletes: the operation's id is known only once its first change was
        // journaled.
        id = op.id();
        if (f && file::enabled(*f)) file::purgePerson(*f, numero, id, texts);
        if (s && server::enabled(*s)) server::purgePerson(*s, numero, id, texts);
        tx.commit();
        // With no such person the other deletes still commit, but 0 is returned.
        if (people == 0) id = 0;
    } catch (...) {
        // Secure deletion is switched off on both paths, and the error is rethrown.
        if (f) file::secureDelete(*f, false);
        throw;
    }
    if (f) file::secureDelete(*f, false);
    return id;
}

qint64 forget(Database& db, const QDateTime& before, qint64 chunk) {
    if (SqliteBackend* f = fileOf(db)) return file::forget(*f, before, chunk);
    if (pg::Connection* s = serverOf(db)) return server::forget(*s, before, chunk);
    return 0;
}

}  // namespace journal
}  // namespace db
