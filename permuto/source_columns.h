#pragma once
// What the names of a file's columns say, beside the mapping of a header (source.h): shared by
// the mapping and the reading of a row.
#include <QString>

namespace permuto {

// The kind of telephone a label names: celular, fax, telefone1 (home, main, none) or telefone2
// (work, other); -1 for one that has no field (a pager).
int tipoTelefone(const QString& label);

}  // namespace permuto
