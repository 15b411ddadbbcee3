#pragma once
// telmora-db duplicados ARQ [--limiar N] [--avaliar]: the duplicate finder's proposals, one per
// line, strongest first.
#include <QStringList>

#include "db/address.h"

namespace tools {

// options: what follows the address on the command line. Returns the program's exit code.
int duplicados(const db::Address& address, const QStringList& options);

}  // namespace tools
