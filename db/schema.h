#pragma once
// The tables of a registry database, and the creation of a new, empty one.
#include <QList>
#include <QStringList>

#include "engine.h"

namespace db {

class Feedback;

// The twenty tables in creation order, every field with its type and size, the "ind1" indexes.
const QList<TableDef>& schemaTables();

// The engine's own index on the mark: the smallest index of CLIENTES, so a count reads little,
// and the one the marked selection uses.
inline const Index kMarkIndex{QStringLiteral("telmora_sel"), {QStringLiteral("sel")}, false, false};

// Creates the file at path with every table and the starting rows: one PARAMETROS row holding
// the twelve free-field labels given (empty texts when none), the twelve street types and the
// three groups. Errors are shown through feedback ("Erro ao tentar criar novo banco de dados - "
// and the description) and what was created so far stays. Returns whether all of it was done.
bool Cria_Banco(const QString& path, const QStringList& freeFieldLabels, Feedback& feedback);

}  // namespace db
