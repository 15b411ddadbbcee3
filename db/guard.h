#pragma once
// Private to db/: what no statement may do on a file, decided by the engine as it compiles the
// statement (SQLite's authorizer), whatever the text looks like around it.
//
// - The cipher's pragmas (key, rekey, cipher_...) act while a statement is being prepared, even
//   under EXPLAIN or after an empty statement: they are refused there, so the password of a
//   registry file never changes through a statement.
// - On a file that keeps the marks apart (db/marks.h), CLIENTES.sel no longer holds them: a
//   statement that still reads that column would return stale marks, so it is refused with its
//   text instead of answering.
// The engine's own statements run inside an EngineOwn scope and pass.
#include <QString>

struct sqlite3;

namespace db::guard {

// What the authorizer of a connection needs to know about it.
struct State {
    bool marksApart = false;  // CLIENTES.sel is kept in the marks table
};

// Puts the guard on a connection; the state must outlive it.
void install(sqlite3* handle, const State* state);

// While one lives on this thread, statements are the engine's own and pass the guard.
class EngineOwn {
  public:
    EngineOwn();
    ~EngineOwn();
    EngineOwn(const EngineOwn&) = delete;
    EngineOwn& operator=(const EngineOwn&) = delete;
};

// Forgets what the guard refused before: called before a statement is prepared.
void clear();
// Whether the guard refused something since (the engine may then report another error, such as a
// syntax error further on, for the same statement).
bool refusedSince();

// A statement the guard refused while it was prepared: the reason in Portuguese, naming the
// statement. Clears the reason.
[[noreturn]] void refused(const QString& sql);

}  // namespace db::guard
