/*
 * Holds the record set of the current selection for one connection and forwards position, move and
 * find calls to it. The set is owned by rows_; open, replace and databaseOpened swap it, mark the
 * name list stale and emit changed(), while the connection's closing notice drops it. With no set,
 * every query falls back to a neutral answer (0, -1, an empty string or false) and every move or
 * requery does nothing.
 */
#include "middle/selection/selection.h"

#include "db/engine.h"

namespace selection {

// Once the rows are dropped, recordset() is null, so every method below takes its no-selection
// branch until a set is opened again.
Selection::Selection(db::Connection& connection, QObject* parent)
    : QObject(parent), connection_(connection) {
    // The rows go before the database they read.
    connection_.onClosing(this, [this] { rows_.reset(); });
}

db::Recordset* Selection::recordset() const {
    return rows_.get();
}

QString Selection::statement() const {
    const db::Recordset* rs = recordset();
    return rs ? rs->source() : QString();
}

void Selection::replace(std::unique_ptr<db::Recordset> rows) {
    rows_ = std::move(rows);
    nameListStale_ = true;
    emit changed();
}

void Selection::open(const QString& statement) {
    // openRecordset runs before replace, so if it throws, the old rows, the stale flag and
    // changed() all stay untouched.
    replace(connection_.database()->openRecordset(statement, db::RecordsetType::Dynaset));
}

void Selection::databaseOpened() {
    rows_ = connection_.database()->openRecordset(QStringLiteral("clientes"),
                                                  db::RecordsetType::Dynaset);
    nameListStale_ = true;
    emit changed();
}

int Selection::count() const {
    const db::Recordset* rs = recordset();
    return rs ? rs->recordCount() : 0;
}

int Selection::position() const {
    const db::Recordset* rs = recordset();
    return rs ? rs->absolutePosition() : -1;
}

void Selection::setPosition(int position) {
    if (db::Recordset* rs = recordset()) rs->setAbsolutePosition(position);
}

bool Selection::hasCurrentRow() const {
    const db::Recordset* rs = recordset();
    return rs && !rs->bof() && !rs->eof() && rs->absolutePosition() >= 0;
}

bool Selection::moveFirst() {
    db::Recordset* rs = recordset();
    if (!rs || rs->recordCount() == 0) return false;
    rs->moveFirst();
    return true;
}

bool Selection::movePrevious() {
    db::Recordset* rs = recordset();
    if (!rs || rs->recordCount() == 0) return false;
    if (!rs->bof()) rs->movePrevious();
    // Stepping back from the first row leaves the set before its start; moveFirst puts it back on
    // row 0, so the call still returns true.
    if (rs->bof()) rs->moveFirst();
    return true;
}

bool Selection::moveNext() {
    db::Recordset* rs = recordset();
    if (!rs || rs->recordCount() == 0) return false;
    // After the last row was deleted the set stands past its end: next shows the last row.
    if (!rs->eof()) rs->moveNext();
    if (rs->eof()) rs->moveLast();
    return true;
}

bool Selection::moveLast() {
    db::Recordset* rs = recordset();
    if (!rs || rs->recordCount() == 0) return false;
    rs->moveLast();
    return true;
}

bool Selection::findFirst(const QString& criterion) {
    db::Recordset* rs = recordset();
    if (!rs) return false;
    rs->findFirst(criterion);
    return !rs->noMatch();
}

bool Selection::findNext(const QString& criterion) {
    db::Recordset* rs = recordset();
    if (!rs) return false;
    rs->findNext(criterion);
    return !rs->noMatch();
}

void Selection::requery() {
    if (db::Recordset* rs = recordset()) rs->requery();
}

}  // namespace selection
