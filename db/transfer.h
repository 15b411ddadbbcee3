#pragma once
// A whole database copied into another, either way between a file and a server.
#include <QList>
#include <QString>

#include "db/address.h"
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

// A whole copy to a server is built under a name of its own and takes the name asked for only
// when complete, so that a copy cut short is never opened as the registry.
// The address a copy into address is built under: the database's name with "__incompleto" (the
// same server, reached the same way).
Address incompleteCopyOf(const Address& address);
// Whether the database of address exists on its server (asked through the server's own list).
bool serverDatabaseExists(const Address& address);
// Removes the database of address from its server (nobody may be connected to it).
void dropServerDatabase(const Address& address);
// Gives the database of address the name newName on its server.
void renameServerDatabase(const Address& address, const QString& newName);

}  // namespace db
