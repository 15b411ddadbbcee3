#pragma once
// Private to db/: the marks of the people (CLIENTES.sel) kept in a narrow table of their own.
//
// A person's row is about 500 bytes; a mark is one letter. Marking or unmarking everybody by
// rewriting CLIENTES rewrote the whole table (half a gigabyte on a million people). On a file,
// the marks live in `telmora_marcas(id, sel)`, one row per person keyed by the person's row id.
// A person added through this connection gets its row right after the insert (a trigger would
// make every single-row insert keep a statement journal, tripling the cost of adding people);
// triggers of the file itself remove the row of a person deleted and follow a mark written into
// CLIENTES by any program; people that another program added are given their rows at the next
// open. Every statement the program runs on such a file is rewritten here so
// that CLIENTES.sel is read from that table, and an update that changes only marks writes only
// that table. The column CLIENTES.sel stays in the table, so the table's definition, its fields
// and every statement of the program are unchanged; what it holds is no longer read.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "db/engine.h"

struct sqlite3_stmt;

namespace db {
class SqliteBackend;
}

namespace db::marks {

inline constexpr char kTable[] = "telmora_marcas";

// The statement with every reference to CLIENTES.sel read from the marks table: a join added to
// each select that reads it, `*` and `CLIENTES.*` spelled out (columns: CLIENTES's columns in
// order), an update that sets only the mark sent to the marks table, and a WHERE of an update or
// deletion that reads the mark turned into a select. Statements that do not read the mark come
// back unchanged.
// hasMark tells whether another table of the statement has a column named sel (a bare sel
// inside a subquery over it is that table's, as the engine resolves names).
using TableHasMark = std::function<bool(const QString& table)>;
QString rewrite(const QString& sql, const QStringList& columns, const TableHasMark& hasMark = {});

// Whether a statement (as rewritten) adds people: an insert into CLIENTES.
bool addsPeople(const QString& sql);

// What a connection to a file knows of its marks: CLIENTES's columns when the marks are kept
// apart (its statements are rewritten), and the statements that give the people just added their
// marks (prepared at the first addition, finalized with the connection).
struct Split {
    QStringList columns;                // empty: the marks are read from CLIENTES
    sqlite3_stmt* addedMany = nullptr;  // the marks of a range of people, as CLIENTES has them
    sqlite3_stmt* readOne = nullptr;    // one person's mark in CLIENTES
    sqlite3_stmt* addOne = nullptr;     // one marks row, from a value
};

// After people were added with these row ids (as the engine reported each row it inserted):
// their marks, as CLIENTES.sel has them.
void added(SqliteBackend& c, const std::vector<qint64>& ids);

// Makes the marks table, its index and triggers when the file has CLIENTES with a mark column and
// no marks table yet (one transaction), mends a file whose triggers went missing, and keeps the
// marks apart on the connection from then on. A file that cannot be written stays as it is, read
// as before.
void prepare(SqliteBackend& c);
// Forgets what the connection knew (before it closes).
void forget(SqliteBackend& c);

// After a compaction: the copy's people keep their order but may have new row ids (the engine
// keeps them only when it copies a table whole); its marks are written again in that order from
// the source's, so each person keeps their own.
void renumberCopy(SqliteBackend& source, const QString& attachedCopy);

}  // namespace db::marks
