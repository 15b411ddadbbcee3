#pragma once
// Private to db/: a value as the field of its type keeps it, on either engine.
#include <QVariant>

#include "db/engine.h"

namespace db {

// Checked: text length, integer range, type. Returns null, qint64, double or QString (dates as
// their stored text).
QVariant toStorage(const Field& field, const QVariant& value);

// A value bound to a statement: numbers as qint64 or double, a yes/no as -1 or 0, texts as
// QString, dates as QDateTime in UTC (each backend writes them in its own form), null as null.
QVariant boundValue(const QVariant& value);

}  // namespace db
