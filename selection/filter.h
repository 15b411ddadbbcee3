#pragma once
// The filter of the current selection: the criteria of the filter window, the statement they
// build, and saved filters (rows of CONSTANTES with tipo_const 1). No widgets here.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace db {
class Database;
}

namespace selection {

// Everybody, in the engine's order: the selection after an empty filter is declined.
inline const QString kEverybodyStatement = QStringLiteral("select * from CLIENTES");

// An empty date input as it shows.
inline const QString kEmptyDate = QStringLiteral("  /  /    ");

// The criteria on the filter window.
struct FilterCriteria {
    int marks = 0;         // 0 everybody, 1 marked only, 2 unmarked only
    QList<int> groups;     // numbers of the selected groups, in list order
    bool noGroup = false;  // "Só os sem grupos"
    int sex = 0;           // position in the sex chooser: 0 none, 1 "M", 2 "F"
    QString birth1 = kEmptyDate, birth2 = kEmptyDate;  // as shown
    bool monthOnly = false;                            // "Usar somente o mes das datas acima"
    bool withOccurrence = true;                        // "com" (true) or "sem"
    int occurrenceType = 0;                            // 0: no type chosen
    QString occurrence1 = kEmptyDate, occurrence2 = kEmptyDate;
    int orderOption = 0;     // 0..7; 7 is "Grupo"
    QString order1, order2;  // column names of the two order keys; empty: none
};

// Checks the two date ranges as the window does before applying: each range is either both
// empty or both valid dates (two-digit years are written out). Returns the message to show,
// or an empty text when the criteria may be applied.
QString checkDates(FilterCriteria& criteria);

// Empties each date range that checkDates would refuse (a saved filter may hold one written
// before such dates were refused). Returns the messages of the ranges emptied.
QStringList clearRefusedDates(FilterCriteria& criteria);

struct FilterStatement {
    QString sql;
    bool indicator = false;  // the main window's "FILTRADO" sign
};
// The selection statement of the criteria. columns are the columns of the current selection,
// in order.
FilterStatement buildFilterStatement(const FilterCriteria& criteria, const QStringList& columns);

// ---- Saved filters --------------------------------------------------------------------------

inline constexpr int kSavedGroupsMax = 11;
inline constexpr int kSavedNameMax = 20;

// The criteria in the stored fixed-position form (the "com"/"sem" choice, "Só os sem grupos"
// and the order keys are not kept).
QString encodeSavedFilter(const FilterCriteria& criteria);
// Reads a stored text into criteria. A text shorter than 40 characters changes nothing and
// answers false. Only the kept parts are set; the groups read are at most 11.
bool decodeSavedFilter(const QString& text, FilterCriteria& criteria);

// The names of the saved filters, in the order the table returns them.
QStringList savedFilterNames(db::Database& db);
// The stored text of a saved filter, or nullopt when there is no such name.
std::optional<QString> savedFilterText(db::Database& db, const QString& name);
// Stores text under name: a new row numbered after the highest of the table, or the existing
// row overwritten. Returns true when the row was created.
bool saveFilter(db::Database& db, const QString& name, const QString& text);

}  // namespace selection
