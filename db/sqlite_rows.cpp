// The rows a record set over a file reads and writes: keysets, queries read whole, one table's
// rows by row id, and the bulk paths of batch work and whole copies.
#include <algorithm>
#include <unordered_map>

#include "db/dialect.h"
#include "db/sqlite_backend.h"

namespace db {

namespace {

// One table's rows by row id. A row is read once per row and only the columns the cursor has
// been asked for are converted (a listing walking a million rows for four of forty columns
// converts four); a column asked for the first time reads the row again.
class FileRows final : public TableRows {
  public:
    // Holds the backend through a shared pointer, so the connection outlives this cursor. The
    // order of fields fixes the column order of the read statement, the cache and the write
    // statements.
    FileRows(std::shared_ptr<SqliteBackend> c, QString table, QList<Field> fields)
        : c_(std::move(c)), table_(std::move(table)), fields_(std::move(fields)) {}

    // row: Marks every column as wanted and asks cell for each one, so the whole row is read once
    // and fully converted. Because wanted_ stays all true, later cells also convert every column.
    // The returned vector is the cache, which the next row or cell call overwrites.
    const std::vector<QVariant>& row(const std::vector<qint64>& ids, qint64 pos) override {
        // sizeCache runs first so that wanted_ already has one entry per field before it is reset
        // to true.
        sizeCache();
        wanted_.assign(wanted_.size(), true);
        for (int k = 0; k < fields_.size(); ++k) cell(ids, pos, k);
        return cache_;
    }

    // cell: The cached row counts as current only while both the row id and the backend's change
    // counter match what they were when it was read. For example, cell(ids,5,2) followed by
    // cell(ids,5,3) on the same row reads the row again. That second read converts only column 3
    // and any other wanted column not yet filled, and keeps column 2.
    const QVariant& cell(const std::vector<qint64>& ids, qint64 pos, int c) override {
        const qint64 id = ids[size_t(pos)];
        const qint64 counter = c_->changeCounter();
        sizeCache();
        const bool sameRow = cacheId_ == id && cacheCounter_ == counter;
        if (sameRow && filled_[size_t(c)]) return cache_[size_t(c)];
        // The read statement selects every field and is built on the first miss, then reused for
        // all later rows.
        if (!read_) {
            QStringList cols;
            for (const Field& f : fields_) cols << sqlIdentifier(f.name);
            read_ = std::make_unique<Stmt>(
                *c_, QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?1")
                         .arg(cols.join(QLatin1Char(',')), sqlIdentifier(table_)));
        }
        read_->reset();
        read_->bindInt(1, id);
        // No row for the id means it was deleted after the keyset was read. The reset before
        // throwing leaves the statement ready for the next call.
        if (!read_->step()) {
            read_->reset();
            throw Error(QStringLiteral("O registro foi excluído."));
        }
        const size_t n = cache_.size();
        // A different row, or the same id after a change, clears filled_, so every wanted column
        // is converted afresh.
        if (!sameRow) filled_.assign(n, false);
        // Column c is marked wanted before the loop so that this read converts it. It also stays
        // wanted for the rows that follow.
        wanted_[size_t(c)] = true;
        for (size_t k = 0; k < n; ++k)
            if (wanted_[k] && !filled_[k]) {
                // Column k of the result is field k, because the select list was built in the
                // order of fields_.
                cache_[k] = fromStorage(fields_[int(k)].type, read_->get(), int(k));
                filled_[k] = true;
            }
        read_->reset();
        cacheId_ = id;
        cacheCounter_ = counter;
        return cache_[size_t(c)];
    }

    // Cache validity depends on the row id and the change counter, not on the cursor's position,
    // so a move needs no work.
    void moved() override {}
    // Dropping the cached id makes the next cell read its row from the table again.
    void forget() override { cacheId_ = -1; }

    // firstMatch: Probes the ids in order, one lookup each, and returns the index of the first id
    // whose row satisfies the criteria, or -1. The probe statement is rebuilt only when the
    // criteria text changes, so repeated searches with the same criteria reuse it.
    qsizetype firstMatch(const QString& criteria, const std::vector<qint64>& ids) override {
        if (probeCriteria_ != criteria || !probe_) {
            probe_ = std::make_unique<Stmt>(
                *c_, QStringLiteral("SELECT 1 FROM %1 WHERE rowid=?1 AND (%2)")
                         .arg(sqlIdentifier(table_), dialect::translate(criteria)));
            probeCriteria_ = criteria;
        }
        for (size_t k = 0; k < ids.size(); ++k) {
            probe_->reset();
            probe_->bindInt(1, ids[k]);
            const bool hit = probe_->step();
            probe_->reset();
            if (hit) return qsizetype(k);
        }
        return -1;
    }

    // matching: Returns the row ids of every row in the table that meets the criteria, whatever
    // the current keyset holds.
    std::unordered_set<qint64> matching(const QString& criteria) override {
        // A criterion on the start of a text reads only its range of an index when there is one.
        const QString narrowed =
            dialect::prefixRange(criteria).value_or(dialect::translate(criteria));
        Stmt all(
            *c_,
            QStringLiteral("SELECT rowid FROM %1 WHERE %2").arg(sqlIdentifier(table_), narrowed));
        std::unordered_set<qint64> ids;
        while (all.step()) ids.insert(sqlite3_column_int64(all.get(), 0));
        return ids;
    }

    // insert: Writes only the dirty columns, so the rest take the table's defaults. The returned
    // id is the row id of the last insert on this connection.
    qint64 insert(const std::vector<bool>& dirty, const std::vector<QVariant>& values) override {
        write(true, -1, dirty, values);
        cacheId_ = -1;
        return sqlite3_last_insert_rowid(c_->handleOrThrow());
    }
    void update(qint64 id, const std::vector<bool>& dirty,
                const std::vector<QVariant>& values) override {
        // An update with no dirty field runs no statement but still drops the cached row.
        if (std::find(dirty.begin(), dirty.end(), true) != dirty.end())
            write(false, id, dirty, values);
        cacheId_ = -1;
    }
    // remove: Deleting an id that no longer exists changes nothing and throws nothing, because
    // step simply returns false at the end.
    void remove(qint64 id) override {
        Stmt s(*c_, QStringLiteral("DELETE FROM %1 WHERE rowid=?1").arg(sqlIdentifier(table_)));
        s.bindInt(1, id);
        s.step();
        cacheId_ = -1;
    }

    qint64 copyColumn(const QString& tempTable, int col, const std::vector<qint64>& ids) override;

  private:
    // sizeCache: Sizes the three per-column vectors to the field count and otherwise leaves them
    // alone. Any resize also drops the cached id, since the old contents would no longer line up
    // with the fields.
    void sizeCache() {
        const size_t n = size_t(fields_.size());
        if (cache_.size() == n && filled_.size() == n && wanted_.size() == n) return;
        cache_.assign(n, QVariant());
        filled_.assign(n, false);
        wanted_.assign(n, false);
        cacheId_ = -1;
    }

    // The statement for this set of changed fields, built once per set.
    void write(bool insert, qint64 id, const std::vector<bool>& dirty,
               const std::vector<QVariant>& values) {
        // The key is 'I' or 'U' followed by one digit per field. For example, an insert with dirty
        // {true,false,true} gives "I101", and each distinct key keeps its own prepared statement.
        QByteArray key(1, insert ? 'I' : 'U');
        key.reserve(fields_.size() + 1);
        for (bool b : dirty) key.append(b ? '1' : '0');
        auto it = writes_.find(QString::fromLatin1(key));
        if (it == writes_.end()) {
            QStringList cols;
            for (int c = 0; c < fields_.size(); ++c)
                if (dirty[size_t(c)]) cols << sqlIdentifier(fields_[c].name);
            QString sql;
            if (insert) {
                QStringList marks;
                for (int i = 1; i <= cols.size(); ++i) marks << QStringLiteral("?%1").arg(i);
                // When no column is dirty, the insert takes DEFAULT VALUES for every column.
                sql =
                    cols.isEmpty()
                        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(sqlIdentifier(table_))
                        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(sqlIdentifier(table_), cols.join(QLatin1Char(',')),
                                   marks.join(QLatin1Char(',')));
            } else {
                QStringList sets;
                // For example, dirty columns A and C give "UPDATE t SET A=?1,C=?2 WHERE rowid=?3",
                // with the row id bound last.
                for (int i = 0; i < cols.size(); ++i)
                    sets << QStringLiteral("%1=?%2").arg(cols[i]).arg(i + 1);
                sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?%3")
                          .arg(sqlIdentifier(table_), sets.join(QLatin1Char(',')))
                          .arg(cols.size() + 1);
            }
            it = writes_.insert(QString::fromLatin1(key), std::make_shared<Stmt>(*c_, sql));
        }
        Stmt& s = **it;
        s.reset();
        int n = 0;
        // Values are bound in the same field order the statement was built in, so ?n receives the
        // n-th dirty value.
        for (int c = 0; c < fields_.size(); ++c)
            if (dirty[size_t(c)]) s.bind(++n, values[size_t(c)]);
        if (!insert) s.bindInt(n + 1, id);
        s.step();
        s.reset();
    }

    std::shared_ptr<SqliteBackend> c_;
    QString table_;
    QList<Field> fields_;
    std::vector<QVariant> cache_;
    std::vector<bool> filled_;  // columns of cache converted for the cached row
    std::vector<bool> wanted_;  // columns asked for since the cursor opened
    // -1 stands for no cached row.
    qint64 cacheId_ = -1;
    // The backend's change counter at the time the cached row was read.
    qint64 cacheCounter_ = -1;
    std::unique_ptr<Stmt> read_;
    std::unique_ptr<Stmt> probe_;
    // The criteria text that probe_ was prepared for.
    QString probeCriteria_;
    QHash<QString, std::shared_ptr<Stmt>> writes_;  // by kind and changed fields
};

// copyColumn: Writes column col of each listed row into the temp table in the order of ids and
// returns how many rows it wrote. Small keysets, and columns that lead no index, are read with one
// lookup per id. Large keysets on an indexed column are read in one scan of the table.
qint64 FileRows::copyColumn(const QString& tempTable, int col, const std::vector<qint64>& ids) {
    // Rows deleted since the keyset was read are left out.
    std::vector<QVariant> values(ids.size());
    std::vector<bool> found(ids.size(), false);
    const QString name = fields_[col].name;
    // indexedColumns is tested with the lowercased name, so the match ignores case.
    if (ids.size() >= 10000 && c_->indexedColumns(table_).contains(name.toLower())) {
        // Many rows of a column that leads an index: one pass over that index (a few bytes a
        // row) rather than a lookup into each row (half a kilobyte of a person).
        std::unordered_map<qint64, size_t> at;
        at.reserve(ids.size());
        // emplace keeps the first position of an id that appears more than once, so at maps each
        // row id to where it first occurs.
        for (size_t k = 0; k < ids.size(); ++k) at.emplace(ids[k], k);
        Stmt all(*c_, QStringLiteral("SELECT rowid, %1 FROM %2")
                          .arg(sqlIdentifier(name), sqlIdentifier(table_)));
        while (all.step()) {
            const auto it = at.find(sqlite3_column_int64(all.get(), 0));
            // Table rows that are not in the keyset are skipped.
            if (it == at.end()) continue;
            values[it->second] = fromStorage(fields_[col].type, all.get(), 1);
            found[it->second] = true;
        }
        // A row id listed twice (a join without DISTINCTROW) takes the value too.
        for (size_t k = 0; k < ids.size(); ++k)
            if (!found[k]) {
                // For example, ids {7,3,7} give at {7→0, 3→1}. The scan fills positions 0 and 1,
                // and position 2 then copies its value from position 0.
                const size_t first = at.at(ids[k]);
                if (found[first]) values[k] = values[first], found[k] = true;
            }
    } else {
        // One lookup per row id, made in the order of the ids so that the table's pages are
        // read once each, front to back (in the selection's order a million people by name
        // jump across the whole file).
        Stmt read(*c_, QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?1")
                           .arg(sqlIdentifier(name), sqlIdentifier(table_)));
        std::vector<size_t> byId(ids.size());
        for (size_t k = 0; k < byId.size(); ++k) byId[k] = k;
        // Sorting the positions by row id sets the read order, while values still land at their
        // own index. For example, ids {9,2,5} are read as 2, 5, 9, but kept in the order 9, 2, 5.
        std::sort(byId.begin(), byId.end(), [&](size_t a, size_t b) { return ids[a] < ids[b]; });
        for (size_t k : byId) {
            // Each bind replaces the previous id, and the reset after every step readies the
            // statement for the next one.
            sqlite3_bind_int64(read.get(), 1, ids[k]);
            if (read.step()) {
                values[k] = fromStorage(fields_[col].type, read.get(), 0);
                found[k] = true;
            }
            read.reset();
        }
    }
    Stmt ins(*c_, QStringLiteral("INSERT INTO temp.%1 (ordem, numero) VALUES (?1, ?2)")
                      .arg(sqlIdentifier(tempTable)));
    // ordem counts only the rows that were found, so a deleted row leaves no gap. For example, ids
    // {4,8,6} with 8 deleted give ordem 0 and 1 for rows 4 and 6.
    qint64 n = 0;
    for (size_t k = 0; k < ids.size(); ++k) {
        if (!found[k]) continue;
        ins.bindInt(1, n);
        ins.bind(2, values[k]);
        ins.step();
        ins.reset();
        ++n;
    }
    return n;
}

}  // namespace

// allRowIds: Returns the SQL text that lists every row id of the table, suitable for keyset.
QString SqliteBackend::allRowIds(const TableDef& table) {
    return QStringLiteral("SELECT rowid FROM %1").arg(sqlIdentifier(table.name));
}

// keyset: Runs the statement and takes column 0 of each row as an id. With distinct set, only the
// first occurrence of each id is kept, in the order the rows arrive. For example, {5,3,5,1}
// becomes {5,3,1}.
std::vector<qint64> SqliteBackend::keyset(const QString& sql, bool distinct) {
    std::vector<qint64> ids;
    Stmt s(*this, sql);
    if (distinct) {
        std::unordered_set<qint64> seen;
        while (s.step()) {
            const qint64 id = sqlite3_column_int64(s.get(), 0);
            if (seen.insert(id).second) ids.push_back(id);
        }
    } else {
        while (s.step()) ids.push_back(sqlite3_column_int64(s.get(), 0));
    }
    return ids;
}

// materialize: Reads a whole result into memory and replaces fields with one entry per result
// column. A column with a declared type is mapped through fieldFromDecl. A column with no declared
// type, such as an expression, starts with type -1.
void SqliteBackend::materialize(const QString& sql, QList<Field>& fields,
                                std::vector<std::vector<QVariant>>& rows) {
    Stmt s(*this, sql);
    const int n = sqlite3_column_count(s.get());
    fields.clear();
    for (int c = 0; c < n; ++c) {
        const char* decl = sqlite3_column_decltype(s.get(), c);
        Field f = decl ? fieldFromDecl(QString::fromUtf8(sqlite3_column_name(s.get(), c)),
                                       QString::fromUtf8(decl))
                       : Field{QString::fromUtf8(sqlite3_column_name(s.get(), c)), -1, 0, true};
        fields << f;
    }
    while (s.step()) {
        std::vector<QVariant> row(static_cast<size_t>(n));
        for (int c = 0; c < n; ++c) {
            Field& f = fields[c];
            // The first integer, real or text value fixes the type of an untyped column. A NULL or
            // blob leaves it untyped for the next row to decide. For example, NULL followed by 3
            // gives Long.
            if (f.type < 0) {  // an expression: its type comes from its first value
                switch (sqlite3_column_type(s.get(), c)) {
                    case SQLITE_INTEGER:
                        f.type = Long, f.size = 4;
                        break;
                    case SQLITE_FLOAT:
                        f.type = Double, f.size = 8;
                        break;
                    case SQLITE_TEXT:
                        f.type = Text, f.size = 255;
                        break;
                    default:
                        break;
                }
            }
            // While a column is still untyped, its values are read as Text.
            row[size_t(c)] = fromStorage(f.type < 0 ? Text : f.type, s.get(), c);
        }
        rows.push_back(std::move(row));
    }
    // Columns that never met a typed value end up as Text of size 255.
    for (Field& f : fields)
        if (f.type < 0) f.type = Text, f.size = 255;
}

std::unique_ptr<TableRows> SqliteBackend::tableRows(const QString& table,
                                                    const QList<Field>& fields) {
    // shared_from_this requires the backend to be owned by a shared_ptr when this is called.
    return std::make_unique<FileRows>(std::static_pointer_cast<SqliteBackend>(shared_from_this()),
                                      table, fields);
}

// copyValues: Inserts every value in list order, numbering ordem 0, 1, 2 and so on, and returns
// the count.
qint64 SqliteBackend::copyValues(const QString& tempTable, const QList<QVariant>& values) {
    Stmt ins(*this, QStringLiteral("INSERT INTO temp.%1 (ordem, numero) VALUES (?1, ?2)")
                        .arg(sqlIdentifier(tempTable)));
    qint64 n = 0;
    for (const QVariant& v : values) {
        ins.bindInt(1, n++);
        ins.bind(2, v);
        ins.step();
        ins.reset();
    }
    return n;
}

// copyRows: Prepares one insert over all the given fields and runs it once per row. Each value
// passes through toStorage for its field. Every row must have at least as many entries as there
// are fields.
void SqliteBackend::copyRows(const QString& table, const QList<Field>& fields,
                             const std::vector<std::vector<QVariant>>& rows) {
    QStringList cols, marks;
    for (int i = 0; i < fields.size(); ++i) {
        cols << sqlIdentifier(fields[i].name);
        marks << QStringLiteral("?%1").arg(i + 1);
    }
    Stmt ins(*this, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(sqlIdentifier(table), cols.join(QLatin1Char(',')),
                             marks.join(QLatin1Char(','))));
    for (const auto& row : rows) {
        for (int i = 0; i < fields.size(); ++i)
            ins.bind(i + 1, toStorage(fields[i], row[size_t(i)]));
        ins.step();
        ins.reset();
    }
}

}  // namespace db
