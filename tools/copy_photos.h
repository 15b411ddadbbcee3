#pragma once
// The photos that go with a whole copy (telmora-db copiar): a file registry's photo folder
// (beside the file) into the server database's photos, or the server's photos into the folder
// beside the new file; every photo byte for byte, checked again at the end.
#include <functional>

#include "db/address.h"

namespace db {
class Database;
}

namespace tools {

struct PhotoCount {
    qint64 source = 0;       // photos of the source's people
    qint64 destination = 0;  // of them, those the destination holds byte for byte
};

// Copies the photos of from (at source) into to (at destination: a file's photo folder is the
// one beside destination, the name the copy takes when complete). A photo file of a number no
// person has is told to skipped and left out (a server keeps no photo of nobody). A db::Error is
// thrown.
PhotoCount copyPhotos(const db::Address& source, db::Database& from, const db::Address& destination,
                      db::Database& to, const std::function<void(const QString&)>& skipped = {});

}  // namespace tools
