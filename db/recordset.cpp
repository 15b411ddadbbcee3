/*
 * Implements the Recordset cursor that Database::openRecordset builds from a table name or a
 * SELECT. When the source's rows are rows of one known table with plain columns, the cursor is a
 * keyset: it keeps only row ids and reads each row on demand through a TableRows made on first
 * use. Any other source is read whole into rows, and its ids are simply the indexes 0..n-1, so
 * navigation, bookmarks and positions work the same way for both. Clones share the ids and rows
 * vectors, so sync() finds the current id again after another cursor has removed rows. Changes go
 * through addNew or edit, then setValue, then update, which writes through TableRows.
 */
#include "db/recordset.h"

#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "db/backend.h"
#include "db/dialect.h"
#include "db/dialect_target.h"
#include "db/semijoin.h"
#include "db/values.h"

namespace db {

namespace {
Error noCurrentRow() {
    return Error(QStringLiteral("Não há registro atual."));
}
Error readOnly() {
    return Error(
        QStringLiteral("Não é possível atualizar: o conjunto de registros é somente leitura."));
}
}  // namespace

// The state behind a Recordset; pos runs from -1 (before the first row) to size() (after the
// last), and only positions in between have a current row.
struct Recordset::Impl {
    std::shared_ptr<Backend> db;
    // The rows of `table` as the backend reads and writes them (a keyset only).
    std::unique_ptr<TableRows> tableRows;
    // Built on first use, so a keyset that is opened but never read creates no TableRows; it is
    // only reached when keyset is true.
    TableRows& rowsOfTable() {
        if (!tableRows) tableRows = db->tableRows(table, fields);
        return *tableRows;
    }
    QString source;
    RecordsetType type = RecordsetType::Dynaset;
    // True only for a keyset dynaset, as openRecordset sets it; addNew, edit and remove check it.
    bool updatable = false;
    QList<Field> fields;
    QHash<QString, int> byName;  // lower-case name -> index

    // Keyset: the row ids of `table`; otherwise the rows themselves, indexed by `ids`.
    bool keyset = false;
    QString table;
    // The statement whose result gives the row ids; openRecordset may replace it with a semi-join
    // or NOT IN form.
    QString keysetSql;
    bool distinctRow = false;
    bool storedOrder = false;  // a whole table: rows in the order they were stored
    QString materializeSql;
    // Held by shared_ptr so clones see the same ids; for a materialized set each id is an index
    // into rows.
    std::shared_ptr<std::vector<qint64>> ids = std::make_shared<std::vector<qint64>>();
    std::shared_ptr<std::vector<std::vector<QVariant>>> rows =
        std::make_shared<std::vector<std::vector<QVariant>>>();

    qint64 pos = 0;
    // The id at pos, or -1 with no current row; sync() uses it to find the row again after the
    // shared ids shift.
    qint64 curId = -1;
    // Set once the current row is removed: pos then points at the row that followed it, so
    // moveNext stays there instead of skipping a row.
    bool afterDelete = false;
    bool noMatch = false;
    qint64 lastMod = -1;

    // Add or Edit lasts from addNew or edit until update or cancelUpdate; any move or find resets
    // it to None, dropping the edit.
    enum class Mode { None, Edit, Add } mode = Mode::None;
    // buffer keeps values as the caller gave them and is what value() returns while editing;
    // stored keeps the toStorage forms, which are passed to insert or update with dirty.
    std::vector<QVariant> buffer, stored;
    std::vector<bool> dirty;

    QString findCriteria;
    // The cached matches stay valid only while findCriteria is unchanged and this equals the
    // backend's changeCounter().
    qint64 findCounter = -1;
    std::unordered_set<qint64> matches;

    qint64 size() const { return qint64(ids->size()); }
    bool inRange() const { return pos >= 0 && pos < size(); }

    void setPos(qint64 p) {
        pos = p;
        curId = inRange() ? (*ids)[size_t(pos)] : -1;
        afterDelete = false;
        if (tableRows) tableRows->moved();
    }

    // Another cursor over the same rows may have removed rows: find ours again.
    void sync() {
        if (curId < 0 || (inRange() && (*ids)[size_t(pos)] == curId)) return;
        for (qint64 i = 0; i < size(); ++i)
            if ((*ids)[size_t(i)] == curId) {
                pos = i;
                return;
            }
        // Our row is gone: pos stays where it was, clamped to the end, so it points at the row
        // that followed. For example, with ids [5,7,9], pos 2 and curId 9, if 9 is removed the ids
        // become [5,7] and pos becomes min(2,2)=2, which is eof.
        pos = std::min(pos, size());
        curId = -1;
        afterDelete = true;
    }

    void requireCurrent() {
        sync();
        if (!inRange() || afterDelete) throw noCurrentRow();
    }

    void indexFields() {
        byName.clear();
        for (int i = 0; i < fields.size(); ++i) byName.insert(fields[i].name.toLower(), i);
    }

    // Clears the shared vectors in place and refills them, so clones see the reloaded rows as
    // well; find cache and edit mode are reset, and the cursor lands on row 0.
    void load() {
        ids->clear();
        rows->clear();
        if (keyset) {
            *ids = db->keyset(keysetSql, distinctRow);
            // The engine reads the ids from the smallest index, which is the cheapest pass; the
            // table's own order is the order of its row ids.
            if (storedOrder) std::sort(ids->begin(), ids->end());
            if (tableRows) tableRows->forget();
        } else {
            db->materialize(materializeSql, fields, *rows);
            // Materialized rows get ids 0..n-1 in their read order.
            for (size_t i = 0; i < rows->size(); ++i) ids->push_back(qint64(i));
            // Runs after materialize because materialize fills fields.
            indexFields();
        }
        matches.clear();
        findCounter = -1;
        mode = Mode::None;
        setPos(0);
    }

    // The current row with every column converted (editing copies it whole).
    const std::vector<QVariant>& currentRow() {
        // Precondition: pos is in range; callers run requireCurrent first.
        if (!keyset) return (*rows)[size_t((*ids)[size_t(pos)])];
        return rowsOfTable().row(*ids, pos);
    }

    // One column of the current row.
    const QVariant& cell(int c) {
        if (!keyset) return (*rows)[size_t((*ids)[size_t(pos)])][size_t(c)];
        return rowsOfTable().cell(*ids, pos, c);
    }

    int column(const QString& name) const {
        const auto it = byName.find(name.toLower());
        if (it == byName.end())
            throw Error(QStringLiteral("Item não encontrado nesta coleção: '%1'.").arg(name));
        return *it;
    }
    void checkColumn(int index) const {
        if (index < 0 || index >= fields.size())
            throw Error(QStringLiteral("Item não encontrado nesta coleção: campo %1.").arg(index));
    }

    // Moves to the first row from p towards step whose id is among the matches read; noMatch
    // when there is none.
    void landOnMatch(qint64 p, int step) {
        // Scans positions from p in direction step (+1 or -1) until it reaches either end.
        for (; p >= 0 && p < size(); p += step) {
            if (matches.count((*ids)[size_t(p)])) {
                setPos(p);
                noMatch = false;
                return;
            }
        }
        noMatch = true;
    }

    // Moves to the first row, from `start` towards `step`, that meets the criteria. Near rows
    // are asked first (200 at most); a longer search reads every matching id once, kept until
    // the criteria or the data change.
    void find(const QString& criteria, qint64 start, int step) {
        if (!keyset)
            throw Error(QStringLiteral(
                "Esta operação não é possível neste tipo de conjunto de registros."));
        mode = Mode::None;
        const qint64 counter = db->changeCounter();
        qint64 p = start;
        // Same criteria and no change since the last full read: skip the queries and use the
        // cached matches.
        if (!(findCriteria == criteria && findCounter == counter)) {
            matches.clear();
            findCounter = -1;
            // A start outside the rows reaches landOnMatch with nothing to scan, so it ends with
            // noMatch.
            if (p >= 0 && p < size()) {
                std::vector<qint64> near;
                for (qint64 q = p; q >= 0 && q < size() && near.size() < 200; q += step)
                    near.push_back((*ids)[size_t(q)]);
                // hit is an index into near, so the row lies hit steps from p; for example,
                // findPrevious from 50 with hit 3 lands on 47.
                const qsizetype hit = rowsOfTable().firstMatch(criteria, near);
                if (hit >= 0) {
                    setPos(p + qint64(hit) * step);
                    noMatch = false;
                    return;
                }
                // Past the nearby rows. If rows remain, every matching id is read once and cached;
                // otherwise matches stays empty and landOnMatch reports noMatch.
                p += qint64(near.size()) * step;
                if (p >= 0 && p < size()) {
                    matches = rowsOfTable().matching(criteria);
                    findCriteria = criteria;
                    findCounter = counter;
                }
            }
        }
        landOnMatch(p, step);
    }

    void write() {
        if (mode == Mode::Add) {
            const qint64 id = rowsOfTable().insert(dirty, stored);
            // A cursor that was at eof stays at eof after the new row is appended; otherwise pos
            // is unchanged. curId is left as it was, since setPos is not called.
            const bool wasAtEnd = pos >= size();
            ids->push_back(id);  // a row added through a dynaset joins its end
            if (wasAtEnd) pos = size();
            lastMod = id;
        } else {
            rowsOfTable().update(curId, dirty, stored);
            lastMod = curId;
        }
        mode = Mode::None;
    }
};

// ---------------------------------------------------------------------------------------------

std::unique_ptr<Recordset> Database::openRecordset(const QString& source, RecordsetType type) {
    d->requireOpen();
    const dialect::Target target = d->target();
    auto r = std::make_unique<Recordset::Impl>();
    r->db = d;
    r->source = source;
    // Default is treated as Dynaset.
    r->type = type == RecordsetType::Default ? RecordsetType::Dynaset : type;
    // A bare table name: a keyset over every row id with all fields, kept in stored order.
    if (dialect::isTableName(source)) {
        const TableDef& t = d->def(source.trimmed());
        r->keyset = true;
        r->table = t.name;
        r->fields = t.fields;
        r->keysetSql = d->allRowIds(t);
        r->storedOrder = true;
    } else {
        const dialect::SelectShape shape = dialect::analyse(source, target);
        if (!shape.isSelect)
            throw Error(QStringLiteral(
                "Instrução SQL inválida: esperava-se 'SELECT' ou o nome de uma tabela."));
        // Falls back to reading rows whole if the table is unknown (def throws) or any selected
        // column is not a column of that table.
        bool keyset = shape.rowsOfOneTable;
        if (keyset) {
            try {
                const TableDef& t = d->def(shape.table);
                r->table = t.name;
                if (shape.columns.isEmpty()) {
                    r->fields = t.fields;
                } else {
                    for (const QString& c : shape.columns) {
                        int found = -1;
                        for (int i = 0; i < t.fields.size(); ++i)
                            if (t.fields[i].name.compare(c, Qt::CaseInsensitive) == 0) found = i;
                        if (found < 0) {
                            keyset = false;
                            break;
                        }
                        r->fields << t.fields[found];
                    }
                }
            } catch (const Error&) {
                keyset = false;
            }
        }
        r->keyset = keyset;
        if (keyset) {
            r->keysetSql = shape.keysetSql;
            r->distinctRow = shape.distinctRow;
            // Without ORDER BY, load sorts the ids into stored order.
            r->storedOrder = !shape.ordered;
            if (shape.distinctRow) {
                // Joined only to filter: each row of the first table once, from a semi-join.
                const auto semi = dialect::semiJoinKeyset(
                    source,
                    [&](const QString& table) {
                        // Lower-case column names of a joined table; an unknown table gives an
                        // empty set.
                        QSet<QString> columns;
                        try {
                            for (const Field& f : d->def(table).fields) columns << f.name.toLower();
                        } catch (const Error&) {
                        }
                        return columns;
                    },
                    target);
                if (semi) {
                    r->keysetSql = *semi;
                    // The semi-join already yields each row once.
                    r->distinctRow = false;
                }
            } else {
                // "nobody of that table" settled on the column's index before rows are read.
                const auto notIn = dialect::notInKeyset(
                    source, [&](const QString& table) { return d->indexedColumns(table); }, target);
                if (notIn) r->keysetSql = *notIn;
            }
        } else {
            // Drops any fields the column loop added before it fell back; materialize fills them.
            r->fields.clear();
            r->materializeSql = dialect::translate(source, target);
        }
    }
    r->updatable = r->keyset && r->type == RecordsetType::Dynaset;
    r->indexFields();
    r->load();
    // Built with new because the constructor is private and Database is a friend.
    return std::unique_ptr<Recordset>(new Recordset(std::move(r)));
}

Recordset::Recordset(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Recordset::~Recordset() = default;

RecordsetType Recordset::type() const {
    return d->type;
}
bool Recordset::updatable() const {
    return d->updatable;
}
QString Recordset::source() const {
    return d->source;
}

bool Recordset::bof() const {
    return d->size() == 0 || d->pos < 0;
}
bool Recordset::eof() const {
    // Syncs first so that a row removed through a clone moves this cursor to the following row, or
    // to eof.
    d->sync();
    return d->size() == 0 || d->pos >= d->size();
}

void Recordset::moveFirst() {
    d->mode = Impl::Mode::None;
    if (d->size() == 0) throw noCurrentRow();
    d->setPos(0);
}
void Recordset::moveLast() {
    d->mode = Impl::Mode::None;
    if (d->size() == 0) throw noCurrentRow();
    d->setPos(d->size() - 1);
}
void Recordset::moveNext() {
    d->mode = Impl::Mode::None;
    d->sync();
    if (d->afterDelete) {
        // After a delete, pos already holds the row that followed, so moving next just lands
        // there.
        d->setPos(std::min(d->pos, d->size()));
        return;
    }
    if (d->size() == 0 || d->pos >= d->size()) throw noCurrentRow();
    d->setPos(d->pos + 1);
}
void Recordset::movePrevious() {
    d->mode = Impl::Mode::None;
    d->sync();
    if (d->afterDelete) {
        // After a delete, pos-1 is the row before the removed one.
        d->setPos(d->pos - 1);
        return;
    }
    if (d->size() == 0 || d->pos < 0) throw noCurrentRow();
    d->setPos(d->pos - 1);
}

void Recordset::findFirst(const QString& c) {
    d->find(c, 0, 1);
}
void Recordset::findLast(const QString& c) {
    // With no rows the start is -1, which gives noMatch.
    d->find(c, d->size() - 1, -1);
}
void Recordset::findNext(const QString& c) {
    d->sync();
    // After a delete the search starts at the row that followed; otherwise it starts one past pos,
    // and never below 0.
    d->find(c, d->afterDelete ? d->pos : std::max<qint64>(0, d->pos + 1), 1);
}
void Recordset::findPrevious(const QString& c) {
    d->sync();
    // From eof (pos equal to size) the search starts at the last row.
    d->find(c, std::min(d->pos, d->size()) - 1, -1);
}
bool Recordset::noMatch() const {
    return d->noMatch;
}

int Recordset::absolutePosition() const {
    d->sync();
    // The number of rows before the current one; -1 at bof, at eof or after a delete.
    return d->inRange() && !d->afterDelete ? int(d->pos) : -1;
}
void Recordset::setAbsolutePosition(int position) {
    if (position < 0 || position >= d->size())
        throw Error(QStringLiteral("Posição de registro inválida."));
    d->mode = Impl::Mode::None;
    d->setPos(position);
}
int Recordset::recordCount() const {
    return int(d->size());
}

// A bookmark is the row id (an index for a materialized set) in 8 little-endian bytes; clones
// share the ids, so a bookmark from one cursor also works on its clones.
static QByteArray encodeId(qint64 id) {
    QByteArray b(8, Qt::Uninitialized);
    qToLittleEndian(id, b.data());
    return b;
}

QByteArray Recordset::bookmark() const {
    d->requireCurrent();
    return encodeId((*d->ids)[size_t(d->pos)]);
}
void Recordset::setBookmark(const QByteArray& bookmark) {
    if (bookmark.size() != 8) throw Error(QStringLiteral("Indicador inválido."));
    const qint64 id = qFromLittleEndian<qint64>(bookmark.constData());
    // Linear search; an id that is no longer present throws the same error as a wrong length.
    for (qint64 i = 0; i < d->size(); ++i)
        if ((*d->ids)[size_t(i)] == id) {
            d->mode = Impl::Mode::None;
            d->setPos(i);
            return;
        }
    throw Error(QStringLiteral("Indicador inválido."));
}
QByteArray Recordset::lastModified() const {
    if (d->lastMod < 0) throw Error(QStringLiteral("Nenhum registro foi adicionado ou alterado."));
    return encodeId(d->lastMod);
}

qint64 Recordset::copyColumnTo(const QString& tempTable, const QString& column) const {
    const int col = d->column(column);
    // A keyset copies through TableRows; rows read whole are copied in cursor order from memory.
    if (d->keyset) return d->rowsOfTable().copyColumn(tempTable, col, *d->ids);
    QList<QVariant> values;
    for (qint64 id : *d->ids) values << (*d->rows)[size_t(id)][size_t(col)];
    return d->db->copyValues(tempTable, values);
}

std::unique_ptr<Recordset> Recordset::clone() const {
    auto c = std::make_unique<Impl>();
    c->db = d->db;
    c->source = d->source;
    c->type = d->type;
    c->updatable = d->updatable;
    c->fields = d->fields;
    c->byName = d->byName;
    c->keyset = d->keyset;
    c->table = d->table;
    c->keysetSql = d->keysetSql;
    c->distinctRow = d->distinctRow;
    c->storedOrder = d->storedOrder;
    c->materializeSql = d->materializeSql;
    // Shares ids and rows rather than copying them; tableRows is left unset and made on first use.
    c->ids = d->ids;
    c->rows = d->rows;
    c->setPos(-1);  // a clone starts with no current row
    return std::unique_ptr<Recordset>(new Recordset(std::move(c)));
}

void Recordset::addNew() {
    if (!d->updatable) throw readOnly();
    d->mode = Impl::Mode::Add;
    // A new row starts with every column null and needs no current row.
    d->buffer.assign(size_t(d->fields.size()), QVariant());
    d->stored.assign(size_t(d->fields.size()), QVariant());
    d->dirty.assign(size_t(d->fields.size()), false);
}
void Recordset::edit() {
    if (!d->updatable) throw readOnly();
    d->requireCurrent();
    // Copies the whole row so that value() shows the columns left unchanged while editing.
    d->buffer = d->currentRow();
    d->stored.assign(size_t(d->fields.size()), QVariant());
    d->dirty.assign(size_t(d->fields.size()), false);
    d->mode = Impl::Mode::Edit;
}
void Recordset::update() {
    if (d->mode == Impl::Mode::None) throw Error(QStringLiteral("Atualização sem AddNew ou Edit."));
    // The row being edited may have been removed through a clone since edit was called.
    if (d->mode == Impl::Mode::Edit) d->requireCurrent();
    d->write();
}
void Recordset::cancelUpdate() {
    d->mode = Impl::Mode::None;
}
bool Recordset::editing() const {
    return d->mode != Impl::Mode::None;
}

void Recordset::remove() {
    if (!d->updatable) throw readOnly();
    d->mode = Impl::Mode::None;
    d->requireCurrent();
    d->rowsOfTable().remove(d->curId);
    // Erasing from the shared ids leaves pos at the row that followed; afterDelete tells the moves
    // and findNext about it.
    d->ids->erase(d->ids->begin() + d->pos);
    d->curId = -1;
    d->afterDelete = true;
}

void Recordset::requery() {
    d->load();
}

int Recordset::fieldCount() const {
    return int(d->fields.size());
}
Field Recordset::field(int index) const {
    d->checkColumn(index);
    return d->fields[index];
}
int Recordset::fieldIndex(const QString& name) const {
    const auto it = d->byName.find(name.toLower());
    return it == d->byName.end() ? -1 : *it;
}

QVariant Recordset::value(int index) const {
    d->checkColumn(index);
    // While editing, values come from buffer, which holds null for columns not yet set by an added
    // row.
    if (d->mode != Impl::Mode::None) return d->buffer[size_t(index)];
    d->requireCurrent();
    return d->cell(index);
}
QVariant Recordset::value(const QString& name) const {
    return value(d->column(name));
}

void Recordset::setValue(int index, const QVariant& value) {
    d->checkColumn(index);
    if (d->mode == Impl::Mode::None) throw Error(QStringLiteral("Atualização sem AddNew ou Edit."));
    d->stored[size_t(index)] = toStorage(d->fields[index], value);
    d->buffer[size_t(index)] = value;
    d->dirty[size_t(index)] = true;
}
void Recordset::setValue(const QString& name, const QVariant& value) {
    setValue(d->column(name), value);
}

void Recordset::close() {
    d->tableRows.reset();
    // Fresh empty vectors, so clones keep their own rows; with size 0 the cursor is both bof and
    // eof.
    d->ids = std::make_shared<std::vector<qint64>>();
    d->rows = std::make_shared<std::vector<std::vector<QVariant>>>();
    d->pos = 0;
}

}  // namespace db
