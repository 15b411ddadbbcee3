/*
 * Turns marking requests into one set-based update of CLIENTES.sel per call, each inside its own
 * transaction, and serves the rows of a record set to list views. toggleNumbers puts the numbers
 * in a temporary table through TempNumbers, and toggleSelection does the same through
 * db::NumberList. Both then hand that table, as a subquery, to toggleStatement. SelectionModel
 * reads rows lazily from its own clone and caches them in rows_ until refresh empties the cache.
 * Its match and findName push a prefix search down to the engine's find on nome_sem_acento instead
 * of scanning lines.
 */
#include "selection/marking.h"

#include "db/dialect.h"
#include "ground/text_rules/text_rules.h"

namespace selection {

qint64 markWholeDatabase(db::Database& db, bool mark) {
    db::Transaction tr(db);
    // The result is the count execute reports. kMarkAll touches every row, already marked or not,
    // so a ten-person registry returns 10.
    const qint64 n = db.execute(mark ? kMarkAll : kUnmarkAll);
    tr.commit();
    return n;
}

QString toggleStatement(Toggle toggle, const QString& numbers) {
    switch (toggle) {
        // iif sends 'S' to 'N' and everything else, 'N' or Null, to 'S', so every listed row
        // changes.
        case Toggle::Invert:
            return QStringLiteral(
                       "update CLIENTES set sel=iif(sel='S','N','S') where numero in (") +
                   numbers + QStringLiteral(")");
        // The sel='S' test keeps rows that are already unmarked out of the count. Unmarking
        // {1,3,6,99} when 1, 3 and 6 are marked returns 3.
        case Toggle::Unmark:
            return QStringLiteral("update CLIENTES set sel='N' where sel='S' and numero in (") +
                   numbers + QStringLiteral(")");
        // nz treats a Null mark as unmarked. Without it, Null<>'S' is not true, and people with a
        // Null mark would be skipped.
        case Toggle::Mark:
            return QStringLiteral(
                       "update CLIENTES set sel='S' where nz(sel,'')<>'S' and numero in (") +
                   numbers + QStringLiteral(")");
    }
    // Reached only for a value outside the three enumerators; the caller then gets an empty
    // statement.
    return {};
}

namespace {
// The counter gives each temporary table its own numbered name, so two lists alive at once never
// share a table.
int g_tables = 0;

// A temporary table of numbers, dropped when it goes.
class TempNumbers {
  public:
    TempNumbers(db::Database& db, const QList<qint64>& numbers)
        : db_(db), name_(QStringLiteral("telmora_marcar%1").arg(++g_tables)) {
        db_.execute(QStringLiteral("create temp table %1 (numero integer primary key)").arg(name_));
        // A few hundred numbers per statement: a thousand lines cost a handful of statements.
        for (qsizetype i = 0; i < numbers.size(); i += 400) {
            // "insert or ignore" against the primary key drops repeated numbers rather than
            // failing.
            QString sql =
                QStringLiteral("insert or ignore into temp.%1 (numero) values ").arg(name_);
            for (qsizetype k = i; k < std::min(numbers.size(), i + 400); ++k) {
                // The comma goes only between tuples, never before the first one.
                if (k > i) sql += QLatin1Char(',');
                sql += QLatin1Char('(') + QString::number(numbers[k]) + QLatin1Char(')');
            }
            db_.execute(sql);
        }
    }
    // Errors are swallowed because a destructor that throws during unwinding, for example after a
    // failed update, would terminate the program.
    ~TempNumbers() {
        try {
            db_.execute(QStringLiteral("drop table temp.%1").arg(name_));
        } catch (...) {
        }
    }
    QString subquery() const { return QStringLiteral("select numero from temp.") + name_; }

  private:
    db::Database& db_;
    QString name_;
};
}  // namespace

qint64 toggleNumbers(db::Database& db, const QList<qint64>& numbers, Toggle toggle) {
    // An empty list opens no transaction and runs no statement.
    if (numbers.isEmpty()) return 0;
    db::Transaction tr(db);
    qint64 n = 0;
    {
        TempNumbers list(db, numbers);
        n = db.execute(toggleStatement(toggle, list.subquery()));
    }
    tr.commit();
    return n;
}

qint64 toggleSelection(db::Database& db, const db::Recordset& selection, Toggle toggle) {
    db::Transaction tr(db);
    qint64 n = 0;
    {
        db::NumberList list(db, selection);
        // An empty selection returns 0 before any update and leaves the transaction without a
        // commit.
        if (list.count() == 0) return 0;
        n = db.execute(
            toggleStatement(toggle, QStringLiteral("select numero from temp.") + list.table()));
    }
    tr.commit();
    return n;
}

// ---- SelectionModel -------------------------------------------------------------------------

SelectionModel::SelectionModel(const db::Recordset* selection, Lines lines, QObject* parent)
    : QAbstractListModel(parent), lines_(lines) {
    // A null selection gives an empty model: no clone, and a row count of 0.
    if (!selection) return;
    clone_ = selection->clone();
    // The line count is fixed here. Rows that a later requery adds are never listed, and findName
    // ignores them.
    count_ = clone_->recordCount();
}

int SelectionModel::rowCount(const QModelIndex& parent) const {
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : count_;
}

const SelectionModel::Row& SelectionModel::row(int r) const {
    auto it = rows_.find(r);
    if (it != rows_.end()) return it->second;
    Row out;
    try {
        // Bounds are checked against the clone's current record count. A row outside it stays
        // invalid and is cached as an empty line.
        if (clone_ && r >= 0 && r < clone_->recordCount()) {
            clone_->setAbsolutePosition(r);
            out.numero = clone_->value(QStringLiteral("numero")).toLongLong();
            out.nome = text_rules::Texto_Campo(clone_->value(QStringLiteral("nome")));
            out.marked = clone_->value(QStringLiteral("sel")).toString() == QLatin1String("S");
            out.valid = true;
        }
    } catch (const db::Error&) {
        // A row gone since the list was built shows as an empty line that finds nobody.
    }
    // The views ask for the rows on screen; keep only a screenful or so of them around.
    if (rows_.size() > 4096) rows_.clear();
    // Invalid rows are cached too, so a missing row is not read again until refresh.
    return rows_.emplace(r, out).first->second;
}

QVariant SelectionModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count_) return {};
    if (role == Qt::DisplayRole) return line(index.row());
    if (role == NumberRole) return number(index.row());
    if (role == MarkedRole) return marked(index.row());
    return {};
}

QModelIndexList SelectionModel::match(const QModelIndex& start, int role, const QVariant& value,
                                      int hits, Qt::MatchFlags flags) const {
    // Only a single-hit starts-with search on the display text goes to the engine. Any other
    // request uses the base class's scan over data().
    if (role != Qt::DisplayRole || (flags & Qt::MatchTypeMask) != Qt::MatchStartsWith || hits != 1)
        return QAbstractListModel::match(start, role, value, hits, flags);
    QString typed = value.toString();
    // On mark lines a leading "*" or blank is dropped from the typed text, so typing "*JU"
    // searches names starting "JU".
    if (lines_ == Lines::Marks &&
        (typed.startsWith(QLatin1Char('*')) || typed.startsWith(QLatin1Char(' '))))
        typed.remove(0, 1);
    const int from = start.isValid() ? start.row() : 0;
    int found = findName(typed, from);
    // The second pass from the top runs only when wrap was asked for and the first pass did not
    // already start at row 0.
    if (found < 0 && (flags & Qt::MatchWrap) && from > 0) found = findName(typed, 0);
    if (found < 0) return {};
    return {index(found)};
}

int SelectionModel::findName(const QString& typed, int from) const {
    // Empty text, a missing clone or a start outside the listed rows finds nothing without asking
    // the engine.
    if (!clone_ || typed.isEmpty() || from < 0 || from >= count_) return -1;
    const QString folded = text_rules::Remove_Acentos(typed);
    // The criterion compares the first n characters of nome_sem_acento, n being the length of the
    // folded text, with that text quoted by db::sqlText. For three folded characters it reads
    // left$(nome_sem_acento,3)= followed by the quoted text.
    const QString criterion = QStringLiteral("left$(nome_sem_acento,") +
                              QString::number(folded.size()) + QStringLiteral(")=") +
                              db::sqlText(folded);
    try {
        if (from == 0) {
            clone_->findFirst(criterion);
        } else {
            // Positioning one row before from lets findNext test row from itself.
            clone_->setAbsolutePosition(from - 1);
            clone_->findNext(criterion);
        }
        if (clone_->noMatch()) return -1;
        const int at = clone_->absolutePosition();
        // A match beyond count_ is a row added after the model was built, so it counts as no
        // match.
        return at < count_ ? at : -1;
    } catch (const db::Error&) {
        return -1;  // a selection the engine cannot search finds nobody
    }
}

qint64 SelectionModel::number(int r) const {
    const Row& x = row(r);
    // Unreadable rows give -1, which numbers() filters out.
    return x.valid ? x.numero : -1;
}
bool SelectionModel::marked(int r) const {
    return row(r).marked;
}
QString SelectionModel::line(int r) const {
    const Row& x = row(r);
    if (lines_ == Lines::Names) return x.nome;
    return (x.marked ? QStringLiteral("*") : QStringLiteral(" ")) + x.nome;
}

void SelectionModel::refresh() {
    rows_.clear();
    // dataChanged over every row makes the views ask again. The row count stays as it was built.
    if (count_ > 0) emit dataChanged(index(0), index(count_ - 1));
}

QList<qint64> SelectionModel::numbers(const QList<int>& rows) const {
    QList<qint64> out;
    out.reserve(rows.size());
    for (int r : rows) {
        const qint64 n = number(r);
        // Invalid rows are dropped, so -1 never reaches the temporary table.
        if (n >= 0) out << n;
    }
    return out;
}

}  // namespace selection
