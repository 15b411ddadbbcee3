#pragma once
// A whole database copied into another, either way between a file and a server.
#include <QList>
#include <QString>

#include "db/chunked.h"
#include "db/engine.h"

namespace db {

struct TableCount {
    QString table;
    qint64 source = 0;       // rows in the source
    qint64 destination = 0;  // rows in the destination after the copy
};

// Copies every row of every table of from into to, in stored order, replacing what to held in
// those tables (a new registry database holds its starting rows); a table to lacks is made with
// from's fields and indexes. Rows go in chunks of chunkSize, each chunk one transaction of to;
// observer hears rows done of all rows and may stop between chunks (what was copied stays).
// Returns each table's count in both databases, read again at the end.
QList<TableCount> copyDatabase(Database& from, Database& to, WorkObserver* observer = nullptr,
                               qint64 chunkSize = kDefaultChunk);

}  // namespace db
