#pragma once
// What the settings window keeps in the open database (the row of PARAMETROS) and the checks
// made before anything is written, so that a refused value never leaves half the settings saved.
#include <QList>
#include <QString>
#include <QStringList>

#include "db/connection.h"

namespace db {
class Database;
}

namespace shell {

struct ParametrosRow {
    QStringList campos;  // campo1 … campo12
    QString cidade, estado, pais;
    int grupo = 0;
    int tipoOcorrencia = 0;
};

// The first value longer than its column, as a message; empty when everything fits.
QString checkParametros(db::Database& db, const ParametrosRow& row);
// Writes the row (edits the first one, or adds it) in one transaction.
void saveParametros(db::Database& db, const ParametrosRow& row);

// Every group by name, for the default group of a new person.
QList<db::ChooserItem> everyGroupByName(db::Database& db);

// A start-up password that cannot be read back exactly is refused: the message, or empty.
QString checkStartupPassword(const QString& password);

}  // namespace shell
