#pragma once
// What the batch window reads and writes beside its runs: the lists it offers and the marks it
// clears, kept here so that the window holds no statement of its own.
#include <QList>
#include <memory>

#include "db/chunked.h"
#include "db/connection.h"
#include "db/engine.h"
#include "db/recordset.h"

namespace batch {

class TempNumbers;

// The occurrence types not deleted (situacao <> 'd') that have a description, in stored order.
QList<db::ChooserItem> occurrenceTypesInUse(db::Database& db);
// Everybody's name and number, by name (a dynaset: rows read on demand).
std::unique_ptr<db::Recordset> everybodyByName(db::Database& db);
// The name and number of the people of a group, by name.
std::unique_ptr<db::Recordset> groupByName(db::Database& db, int group);
// Appends the numbers of listed at positions top to bottom (inclusive) to chosen, in order.
void appendListed(TempNumbers& chosen, const db::NumberList& listed, qint64 top, qint64 bottom);
// Every person unmarked, in one transaction.
void unmarkEveryone(db::Database& db);

}  // namespace batch
