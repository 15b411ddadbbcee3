#pragma once
// The current selection: the statement whose people the main window moves through, its record
// set, its current row, and a notice when it is replaced. The shell owns the one selection and
// hands it to every window that reads or replaces it.
#include <QObject>
#include <QString>
#include <memory>

#include "db/connection.h"
#include "db/recordset.h"

namespace selection {

class Selection : public QObject {
    Q_OBJECT
  public:
    // The selection of the database open on connection (none while none is open).
    explicit Selection(db::Connection& connection, QObject* parent = nullptr);

    // The record set of the selection; null with no database open.
    db::Recordset* recordset() const;
    // The statement the selection was opened from ("" with none).
    QString statement() const;
    // The people of rows become the selection; changed() follows.
    void replace(std::unique_ptr<db::Recordset> rows);
    // The people of statement become the selection (a dynaset); an engine error is thrown and
    // leaves the selection as it was.
    void open(const QString& statement);
    // A database was opened: its whole registry is the selection; changed() follows. An engine
    // error is thrown.
    void databaseOpened();

    // ---- Position -------------------------------------------------------------------------------
    int count() const;  // 0 with none
    // 0-based; -1 when there is no current row.
    int position() const;
    void setPosition(int position);
    // A row stands under the position (not before the first, not past the last).
    bool hasCurrentRow() const;
    // The moves of the screen: false (nothing moved) on an empty or missing selection.
    bool moveFirst();
    bool movePrevious();  // stays on the first row
    bool moveNext();      // stays on the last row (also when standing past the end)
    bool moveLast();
    // A find from the first row or from the current one; true when a row matched (then it is
    // current). An engine error is thrown.
    bool findFirst(const QString& criterion);
    bool findNext(const QString& criterion);
    // The rows read again from the statement (another window changed them).
    void requery();

    // ---- The name picker's list --------------------------------------------------------------
    // The list of names built from the selection is out of date: the selection was replaced or
    // its order changed since.
    bool nameListStale() const { return nameListStale_; }
    void setNameListStale(bool stale) { nameListStale_ = stale; }

  signals:
    // The selection was replaced (a filter, a sort, another database).
    void changed();

  private:
    db::Connection& connection_;
    std::unique_ptr<db::Recordset> rows_;
    bool nameListStale_ = false;
};

}  // namespace selection
