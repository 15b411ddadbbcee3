#pragma once
// The history of the registry without widgets: one person's changes, the last operations with
// their counts, the people a later operation changed, the undo of an operation with progress and
// cancel, and one field's earlier value put back. Everything goes through the database's journal.
#include <QList>
#include <QString>

#include "db/chunked.h"
#include "db/journal.h"

namespace history {

// How the windows name what the journal holds.
QString actionCaption(const QString& action);  // "I", "U", "D"
QString tableCaption(const QString& table);    // CLIENTES, CLIENTES_GRUPOS, OCORRENCIAS
QString stateCaption(const db::journal::OperationRow& op);

struct PersonName {
    qint64 numero = 0;
    QString nome;  // empty when the person is no longer in the registry
};

class HistoryEngine {
  public:
    explicit HistoryEngine(db::Database& db) : db_(db) {}

    // Whether the database keeps a journal at all.
    bool available() const;
    // One person's changes, the newest first.
    QList<db::journal::ChangeRow> personChanges(qint64 numero) const;
    // The last operations, the newest first.
    QList<db::journal::OperationRow> lastOperations(int limit = 200) const;
    // The people a later operation changed, with their names as the registry holds them now.
    QList<PersonName> conflicts(qint64 operation) const;

    // Whether a change is a field's, whose earlier value can be put back.
    static bool restorable(const db::journal::ChangeRow& change);
    // Puts the field's earlier value back as a change of its own ("restauração"); the number of
    // that operation (0: the field already held it). Throws db::Error.
    qint64 restoreField(const db::journal::ChangeRow& change);

    // Undoes an operation: progress and cancel through the observer (a cancel changes nothing).
    // People changed later are left as they are unless conflictsToo. Throws db::Error.
    db::journal::UndoResult undo(qint64 operation, bool conflictsToo,
                                 db::WorkObserver* observer = nullptr);

    // After an undo: the photos the undone operation's deletions took, back in the images
    // folder for the people who came back; how many.
    int restorePhotos(qint64 operation, const QString& imagesFolder);

  private:
    db::Database& db_;
};

}  // namespace history
