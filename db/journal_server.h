#pragma once
// Private to db/: the journal of a registry on a server (journal.h). Its tables, functions and
// triggers are the database's own, so every program's changes are journaled; the current
// operation is known to the session (its settings telmora.op_*), and a change made outside a
// named operation is an operation of its own, one per transaction.
#include <QString>

#include "db/journal.h"

namespace db::pg {
struct Connection;
}

namespace db::journal::server {

// Makes the journal's tables, functions and triggers on the journaled tables that exist (when
// missing, or when a table's columns changed) and tells the session who it is. A login that may
// not change the database keeps no journal.
void prepare(pg::Connection& c);
bool enabled(pg::Connection& c);

// Switches the journal's triggers of every journaled table off or on again (for every session);
// false when the login may not.
bool switchTriggers(pg::Connection& c, bool on);

void begin(pg::Connection& c, const QString& kind, const QString& description);
void end(pg::Connection& c);
qint64 current(pg::Connection& c);

QList<OperationRow> operations(pg::Connection& c, int limit);
QList<ChangeRow> personChanges(pg::Connection& c, qint64 numero);
UndoResult undo(pg::Connection& c, qint64 operationId,
                const std::function<void(qint64, qint64)>& progress,
                const std::function<bool()>& cancelled, bool conflictsToo);
QList<qint64> conflicts(pg::Connection& c, qint64 operationId);
qint64 restoreField(pg::Connection& c, qint64 changeId);
qint64 recordPhoto(pg::Connection& c, const PhotoChange& change);
qint64 forget(pg::Connection& c, const QDateTime& before, qint64 chunk);
// Removes every journal entry of one person and the operations left with no change (but keep);
// the descriptions of the others that hold one of texts are cleared.
void purgePerson(pg::Connection& c, qint64 numero, qint64 keep, const QStringList& texts);

}  // namespace db::journal::server
