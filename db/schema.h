#pragma once
// The tables of a registry database, and the creation of a new, empty one.
#include <QList>
#include <QStringList>

#include "db/address.h"
#include "db/engine.h"

namespace db {

class Feedback;

// The twenty tables in creation order, every field with its type and size, the "ind1" indexes.
const QList<TableDef>& schemaTables();

// The engine's own indexes on CLIENTES (not listed among the table's indexes): the mark (the
// smallest index, so a count reads little; the marked selection), the person number (the next
// number, saves and marks by number) and the folded name (searches by the start of the name).
const QList<Index>& internalIndexes();
// Makes those that are missing (seconds on a large file, once); false when the file cannot be
// written, which only makes it slower.
bool ensureInternalIndexes(Database& db);

// Creates the file at path with every table and the starting rows: one PARAMETROS row holding
// the twelve free-field labels given (empty texts when none), the twelve street types and the
// three groups. Errors are shown through feedback ("Erro ao tentar criar novo banco de dados - "
// and the description) and what was created so far stays. Returns whether all of it was done.
bool Cria_Banco(const QString& path, const QStringList& freeFieldLabels, Feedback& feedback);
bool Cria_Banco(const Address& address, const QStringList& freeFieldLabels, Feedback& feedback);

}  // namespace db
