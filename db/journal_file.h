#pragma once
// Private to db/: the journal of a file (journal.h). Its tables live in the file; the triggers
// that write it are the connection's own (temporary), made when the connection opens, so that
// they always see the connection's current operation (a temporary table of one row) and a
// program that does not know the journal is not refused by it.
#include <QString>

#include "db/journal.h"

namespace db {
class SqliteBackend;
}

namespace db::journal::file {

// Makes the journal's tables when missing and the connection's triggers on the journaled
// tables that exist. A file that cannot be written keeps no journal.
void prepare(SqliteBackend& c);
bool enabled(SqliteBackend& c);
// Takes the connection's triggers away (its changes are no longer journaled): for measuring
// what the journal costs.
void suspend(SqliteBackend& c);

// Names the current operation (nested: only the outermost names it) and ends it.
void begin(SqliteBackend& c, const QString& kind, const QString& description, qint64 undoes);
void end(SqliteBackend& c);
qint64 current(SqliteBackend& c);

QList<OperationRow> operations(SqliteBackend& c, int limit);
QList<ChangeRow> personChanges(SqliteBackend& c, qint64 numero);
UndoResult undo(SqliteBackend& c, qint64 operationId,
                const std::function<void(qint64, qint64)>& progress,
                const std::function<bool()>& cancelled, bool conflictsToo);
QList<qint64> conflicts(SqliteBackend& c, qint64 operationId);
qint64 restoreField(SqliteBackend& c, qint64 changeId);
qint64 recordPhoto(SqliteBackend& c, const PhotoChange& change);
qint64 forget(SqliteBackend& c, const QDateTime& before, qint64 chunk);
// Removes every journal entry of one person and the operations left with no change (but keep);
// the descriptions of the others that hold one of texts are cleared.
void purgePerson(SqliteBackend& c, qint64 numero, qint64 keep, const QStringList& texts);
// Deleted content overwritten (on) or only unlinked (off, the engine's default).
void secureDelete(SqliteBackend& c, bool on);

}  // namespace db::journal::file
