#pragma once
// Marks (CLIENTES.sel: "S" marked, anything else not), the marked filter and its removal, and
// the list model the marking window and the name picker show. No widgets here.
#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <memory>
#include <unordered_map>

#include "db/chunked.h"
#include "db/engine.h"
#include "db/recordset.h"

namespace selection {

inline const QString kMarkAll = QStringLiteral("update clientes set sel='S'");
inline const QString kUnmarkAll = QStringLiteral("update clientes set sel='N'");
inline const QString kMarkedFilter = QStringLiteral("select * from CLIENTES where sel=") +
                                     QStringLiteral("'S'") + QStringLiteral(" order by nome");
inline const QString kNoFilter = QStringLiteral("select * from CLIENTES order by nome");

// "Marcar Todos" / "Desmarcar Todos" of the menu: every person of the database, one statement in
// one transaction. Returns the rows changed.
qint64 markWholeDatabase(db::Database& db, bool mark);

// What the marking window's buttons do to the lines they take.
enum class Toggle {
    Invert,  // every line taken changes
    Unmark,  // the marked lines taken become unmarked
    Mark,    // the unmarked lines taken become marked
};

// The statement that changes the people whose numbers are listed by numbersSubquery (a
// "select numero from ..." text).
QString toggleStatement(Toggle toggle, const QString& numbersSubquery);

// Toggles the given people, set-based: their numbers go to a temporary table, then one update
// in one transaction. Returns the rows changed.
qint64 toggleNumbers(db::Database& db, const QList<qint64>& numbers, Toggle toggle);
// The same over every row of selection (a record set of db, walked by a clone).
qint64 toggleSelection(db::Database& db, const db::Recordset& selection, Toggle toggle);

// One line per row of a selection, read when the view asks for it. The model works on its own
// clone of the selection, so the selection's current row never moves. The number of lines is
// fixed when the model is built (people added later are not listed).
class SelectionModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum class Lines {
        Names,  // the name as text
        Marks,  // "*" or a blank, then the name
    };
    static constexpr int NumberRole = Qt::UserRole;
    static constexpr int MarkedRole = Qt::UserRole + 1;

    SelectionModel(const db::Recordset* selection, Lines lines, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The list's own key search (a name's first letters typed on the list) asks for the first
    // line from start whose name begins with the text: answered by the engine's find on the
    // folded name, through its index, instead of reading every line (a million on a large
    // registry). Accents and case do not count; the mark of a marking line is not part of it.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith |
                                                                Qt::MatchWrap)) const override;
    // The first row from `from` on (then from the top) whose name begins with typed; -1 if none.
    int findName(const QString& typed, int from) const;

    qint64 number(int row) const;
    bool marked(int row) const;
    QString line(int row) const;
    // The lines read again (after marks were stored).
    void refresh();
    // The numbers of the rows given, in the order given.
    QList<qint64> numbers(const QList<int>& rows) const;
    const db::Recordset* clone() const { return clone_.get(); }

  private:
    struct Row {
        qint64 numero = 0;
        QString nome;
        bool marked = false;
        bool valid = false;
    };
    const Row& row(int r) const;

    std::unique_ptr<db::Recordset> clone_;
    Lines lines_;
    int count_ = 0;
    mutable std::unordered_map<int, Row> rows_;  // the rows read so far
};

}  // namespace selection
