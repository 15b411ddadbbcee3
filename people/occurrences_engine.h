#pragma once
// Occurrences of a person without widgets: the record set of one person's occurrences, the time
// check, the texts of the list panel and of the listings, and the next occurrence number.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "db/engine.h"
#include "db/recordset.h"

namespace people {

// The statement of a person's occurrence set, oldest first.
QString occurrenceSetSql(qint64 person);
// The person's occurrences as an updatable set positioned on its newest (last) row.
std::unique_ptr<db::Recordset> openOccurrenceSet(db::Database& db, qint64 person);
// The number the person's next occurrence gets: the highest so far plus one, or 1.
int nextOccurrenceNumber(db::Database& db, qint64 person);

// A typed time "hh:mm": exactly five characters once the outer blanks are cut, hours up to 23,
// minutes up to 59; a blank digit reads as part of the number around it ("1 :30" is 1 h 30).
bool Hora_Valida(const QString& time);
// The time Hora_Valida accepts, as a value; nullopt when it refuses it.
std::optional<QTime> timeFromText(const QString& time);

// "03/12": the position (from 1) and the count, each with at least two digits.
QString positionText(int position, int count);
// The date part "dd/mm/yyyy" and the time part "hh:mm" of a stored occurrence date; empty for
// Null.
QString occurrenceDate(const QVariant& value);
QString occurrenceTime(const QVariant& value);

// Every occurrence type by number, enabled or not.
QHash<int, QString> occurrenceTypeNames(db::Database& db);

// The text of the list panel: from the newest to the oldest row of set (which does not move),
// per occurrence the line "type - dd/mm/yyyy hh:mm - pp/cc", the note and 74 hyphens, each ended
// by CR LF. typeName answers the description of a type, or nullopt when it is not offered.
QString allOccurrencesText(const db::Recordset& set,
                           const std::function<std::optional<QString>(int type)>& typeName);

// How a text area of the caller breaks a note into the lines it shows.
using WrapLines = std::function<QStringList(const QString& note)>;
// Breaks at the note's own line breaks and then at word boundaries so that no line is longer
// than columns characters (a longer word is cut).
QStringList wrapAtColumns(const QString& note, int columns);

// The occurrences of a person as an HTML fragment for the listings, newest first: per row
// "Data: dd/mm/yyyy hh:mm  tipo: <description><br />", then each line of the note as wrap breaks
// it, followed by "<br />". Texts are HTML-escaped. types, when given, saves reading the types
// for every person of a listing.
QString Texto_Ocorrencias(db::Database& db, qint64 person, const WrapLines& wrap,
                          const QHash<int, QString>* types = nullptr);

}  // namespace people
