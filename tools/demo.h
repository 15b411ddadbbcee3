#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

#include "db/engine.h"

namespace tools {

// Fills a new registry database at path with count realistic people (deterministic for a given
// count), spread over the three starting groups, with occurrences of a few kinds. The file is
// built beside path and renamed into place only when complete. Throws db::Error.
void makeDemo(const QString& path, int count, const std::function<void(int done)>& progress = {});

// Adds copies of percent % of the people of an open registry, each typed again with the
// variations desks really make (tools/demo_duplicates.cpp), under new numbers, and keeps which
// person each copies in a table of the engine's own. Returns the copies added.
int addDemoDuplicates(db::Database& db, double percent, unsigned seed = 20240601u);
// (original, copy) for every copy added.
QList<QPair<qint64, qint64>> demoCopies(db::Database& db);

}  // namespace tools
