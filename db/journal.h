#pragma once
// The journal of every change made to people (CLIENTES), their group links (CLIENTES_GRUPOS) and
// their occurrences (OCORRENCIAS), kept in tables of the engine's own and written by the
// database itself, in the same transaction as the change: one row per operation (when, who,
// which computer, what kind) in `telmora_operacoes`, and in `telmora_mudancas` one row per changed
// field (value before and after), per inserted row (where it is: the row itself is the table's
// until a later change journals it) and per deleted row (the whole row: on a file in
// `telmora_linhas_<table>`, on a server as JSON beside it). The marks are a working selection and
// are not journaled.
//
// Every change belongs to an operation. A program names its operation for as long as it runs:
//
//     db::Operation op(db, db::operation::kBatch, QStringLiteral("Alteração em massa"));
//     ... chunks of work, each in its own transaction ...
//
// A change made without one (another statement of the program, or of the command-line
// companion) is an operation of its own, one per transaction. The operation's row is written
// with its first change, so an operation that changed nothing leaves nothing.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "db/engine.h"

namespace db {

// The kinds of operation our programs name.
namespace operation {
inline const QString kSave = QStringLiteral("gravação");
inline const QString kDelete = QStringLiteral("exclusão");
inline const QString kBatch = QStringLiteral("lote");
inline const QString kImport = QStringLiteral("importação");
inline const QString kMerge = QStringLiteral("junção");
inline const QString kUndo = QStringLiteral("desfazer");
inline const QString kSql = QStringLiteral("sql");
inline const QString kChange = QStringLiteral("alteração");     // a change made without a name
inline const QString kRestore = QStringLiteral("restauração");  // a field's earlier value put back
inline const QString kErase = QStringLiteral("esquecimento");   // a person erased for good
}  // namespace operation

// Names the operation of every change made through this database while it lives. Operations
// nest: an inner one inside another adds to the outer one. Never throws from its destructor.
class Operation {
  public:
    Operation(Database& db, const QString& kind, const QString& description = {});
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    // The operation's number once its first change was written; 0 before.
    qint64 id() const;

    // Who is written with the operations of this process: the program's user name (the
    // computer's login until set).
    static void setUser(const QString& user);
    static QString user();

  private:
    Database& db_;
    bool begun_ = false;
};

// The changes made through a database while this lives are not journaled: for a whole database
// a program makes (a demo, a copy), whose rows are nobody's change. Only for a database nobody
// else changes meanwhile: on a server the journal's triggers are the database's own, switched
// off for every session (when the login may; else the rows are journaled as before).
class Unjournaled {
  public:
    explicit Unjournaled(Database& db);
    ~Unjournaled();
    Unjournaled(const Unjournaled&) = delete;
    Unjournaled& operator=(const Unjournaled&) = delete;

  private:
    Database& db_;
    bool file_ = false;
    bool server_ = false;
};

namespace journal {

struct OperationRow {
    qint64 id = 0;
    QDateTime when;
    QString user;
    QString computer;
    QString kind;
    QString description;
    qint64 undoes = 0;    // the operation this one undid (0: none)
    qint64 undoneBy = 0;  // the operation that undid this one (0: none)
    qint64 changes = 0;   // journal rows
    qint64 people = 0;    // distinct people touched
};

struct ChangeRow {
    qint64 id = 0;
    qint64 operation = 0;
    QDateTime when;
    QString user;
    QString kind;    // of the operation
    QString table;   // CLIENTES, CLIENTES_GRUPOS, OCORRENCIAS
    QString action;  // "I" inserted, "U" updated, "D" deleted
    QString field;   // the changed field; empty for a whole row
    QString before;  // a field's value (a whole row: its fields, "campo=valor; …")
    QString after;
};

// Whether the database keeps a journal (a file that cannot be written keeps none).
bool enabled(Database& db);
// The newest operations first.
QList<OperationRow> operations(Database& db, int limit = 100);
// One person's changes (by number), the newest first.
QList<ChangeRow> personChanges(Database& db, qint64 numero);

// A person's photo file written, replaced or deleted: journaled under the table name "FOTOS"
// (the file itself is kept by the program that changed it).
inline const QString kPhotos = QStringLiteral("FOTOS");
struct PhotoChange {
    qint64 numero = 0;
    QString file;    // the photo's file name, "00012P01.jpg"
    QString action;  // "I" added, "U" replaced, "D" deleted
};

struct UndoResult {
    qint64 operation = 0;     // the undo's own operation (0 when nothing was changed)
    qint64 restored = 0;      // journal rows put back
    QList<qint64> conflicts;  // people a later operation changed: left as they are
    bool cancelled = false;   // nothing was changed
    // The photo changes of the operation, newest first, that the caller puts back (the database
    // holds no photo): those of people left as they are are not listed.
    QList<PhotoChange> photos;
};

// Journals one photo change under the current operation (or one of its own); returns the
// operation's number (0 when the database keeps no journal).
qint64 recordPhoto(Database& db, const PhotoChange& change);

// The people an operation changed that a later operation changed too (an undo leaves them as
// they are unless asked otherwise), by number.
QList<qint64> conflicts(Database& db, qint64 operationId);

// Puts back what the operation changed, newest change first, in one transaction walked in
// chunks (progress hears (done, total); cancel, asked after each chunk, rolls everything back):
// after a crash the operation is wholly undone or not at all. People that a later operation
// changed are left as they are and listed, unless conflictsToo puts them back as well (still
// listed). The undo is itself an operation (kind "desfazer"). Throws an Error for an operation
// that does not exist or was already undone.
UndoResult undo(Database& db, qint64 operationId,
                const std::function<void(qint64 done, qint64 total)>& progress = {},
                const std::function<bool()>& cancelled = {}, bool conflictsToo = false);

// Puts back the value one field had before the change changeId (a field's change of
// personChanges): a new change of its own, journaled as an operation of kind "restauração".
// Returns that operation's number (0 when the field already holds that value). Throws an Error
// for a change that is not a field's or whose row is no longer in the registry.
qint64 restoreField(Database& db, qint64 changeId);

// Erases one person for good, in one transaction: the person's record, group links,
// occurrences and movements, and every entry of the journal about them (changes, kept rows, and
// the operations left with no other change). The erasure itself is journaled as an operation of
// kind "esquecimento" without the person's data (not even the number); on a file the freed space
// is overwritten. Returns that operation's number (0 when there was no such person).
qint64 erasePerson(Database& db, qint64 numero);

// Forgets the operations older than `before` (their changes and kept rows), at most about
// `chunk` changes in one transaction: the number of changes and operations forgotten, 0 when
// nothing older is left. Called again and again between the events of a window, so that a long
// journal is forgotten without blocking it.
qint64 forget(Database& db, const QDateTime& before, qint64 chunk = 2000);

}  // namespace journal
}  // namespace db
