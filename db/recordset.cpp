#include "db/recordset.h"

#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "db/dialect.h"
#include "db/dialect_target.h"
#include "db/pg_impl.h"
#include "db/semijoin.h"
#include "db/sqlite_impl.h"

namespace db {

namespace {
// The lower-case columns that lead an index of a table of the file.
QSet<QString> leadingIndexedColumns(sqlite3* h, const QString& table) {
    QSet<QString> columns;
    Stmt s(h, QStringLiteral("SELECT sql FROM sqlite_master WHERE type='index' "
                             "AND tbl_name=?1 COLLATE NOCASE AND sql IS NOT NULL"));
    s.bind(1, table);
    static const QRegularExpression first(QStringLiteral(R"(\(\s*"?(\w+))"));
    while (s.step()) {
        const auto m = first.match(s.text(0));
        if (m.hasMatch()) columns << m.captured(1).toLower();
    }
    return columns;
}

Error noCurrentRow() {
    return Error(QStringLiteral("Não há registro atual."));
}
Error readOnly() {
    return Error(
        QStringLiteral("Não é possível atualizar: o conjunto de registros é somente leitura."));
}
}  // namespace

struct Recordset::Impl {
    std::shared_ptr<Database::Impl> db;
    sqlite3* h() const {
        if (!db->handle) throw Error(QStringLiteral("O banco de dados está fechado."));
        return db->handle;
    }
    // The server's connection when the database is on a server (pg_impl.h), else null.
    pg::Connection* server() const { return db->pg.get(); }
    mutable std::unique_ptr<pg::RowPages> pages;
    // The current row as this cursor read it when it moved there, and the row's version then: a
    // change written through the cursor must find the row still at that version (another desk
    // may have changed it since it was shown). Read again after a move or after a change made on
    // this connection.
    mutable qint64 seenId = -1;
    mutable qint64 seenCounter = -1;
    mutable QString seenVersion;
    mutable std::vector<QVariant> seenRow;
    const std::vector<QVariant>& serverRow() const {
        const qint64 id = (*ids)[size_t(pos)];
        if (seenId == id && seenCounter == server()->changes) return seenRow;
        if (!pages) pages = std::make_unique<pg::RowPages>(table, fields);
        seenRow = pages->row(*server(), *ids, pos);
        seenId = id;
        seenCounter = server()->changes;
        seenVersion = pages->version(id);
        return seenRow;
    }
    QString source;
    RecordsetType type = RecordsetType::Dynaset;
    bool updatable = false;
    QList<Field> fields;
    QHash<QString, int> byName;  // lower-case name -> index

    // Keyset: the row ids of `table`; otherwise the rows themselves, indexed by `ids`.
    bool keyset = false;
    QString table;
    QString keysetSql;
    bool distinctRow = false;
    bool storedOrder = false;  // a whole table: rows in the order they were stored
    QString materializeSql;
    std::shared_ptr<std::vector<qint64>> ids = std::make_shared<std::vector<qint64>>();
    std::shared_ptr<std::vector<std::vector<QVariant>>> rows =
        std::make_shared<std::vector<std::vector<QVariant>>>();

    qint64 pos = 0;
    qint64 curId = -1;
    bool afterDelete = false;
    bool noMatch = false;
    qint64 lastMod = -1;

    mutable std::vector<QVariant> cache;
    mutable std::vector<bool> filled;  // columns of cache converted for the cached row
    mutable std::vector<bool> wanted;  // columns asked for since the cursor opened
    mutable qint64 cacheId = -1;
    mutable qint64 cacheCounter = -1;
    mutable std::unique_ptr<Stmt> readStmt;

    enum class Mode { None, Edit, Add } mode = Mode::None;
    std::vector<QVariant> buffer, stored;
    std::vector<bool> dirty;

    QString findCriteria;
    qint64 findCounter = -1;
    std::unordered_set<qint64> matches;
    std::unique_ptr<Stmt> probe;
    QHash<QString, std::shared_ptr<Stmt>> writes;  // by kind and changed fields

    qint64 size() const { return qint64(ids->size()); }
    bool inRange() const { return pos >= 0 && pos < size(); }

    void setPos(qint64 p) {
        pos = p;
        curId = inRange() ? (*ids)[size_t(pos)] : -1;
        afterDelete = false;
        seenId = -1;  // the version goes with the values read at the new place
    }

    // Another cursor over the same rows may have removed rows: find ours again.
    void sync() {
        if (curId < 0 || (inRange() && (*ids)[size_t(pos)] == curId)) return;
        for (qint64 i = 0; i < size(); ++i)
            if ((*ids)[size_t(i)] == curId) {
                pos = i;
                return;
            }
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

    void load() {
        ids->clear();
        rows->clear();
        if (pg::Connection* c = server()) {
            if (keyset) {
                *ids = pg::keyset(*c, keysetSql, distinctRow);
                if (storedOrder) std::sort(ids->begin(), ids->end());
                if (pages) pages->forget();
            } else {
                pg::materialize(*c, materializeSql, fields, *rows);
                for (size_t i = 0; i < rows->size(); ++i) ids->push_back(qint64(i));
                indexFields();
            }
        } else if (keyset) {
            Stmt s(h(), keysetSql);
            if (distinctRow) {
                std::unordered_set<qint64> seen;
                while (s.step()) {
                    const qint64 id = sqlite3_column_int64(s.get(), 0);
                    if (seen.insert(id).second) ids->push_back(id);
                }
            } else {
                while (s.step()) ids->push_back(sqlite3_column_int64(s.get(), 0));
            }
            // SQLite reads the ids from the smallest index, which is the cheapest pass; the
            // table's own order is the order of its row ids.
            if (storedOrder) std::sort(ids->begin(), ids->end());
        } else {
            Stmt s(h(), materializeSql);
            const int n = sqlite3_column_count(s.get());
            fields.clear();
            for (int c = 0; c < n; ++c) {
                const char* decl = sqlite3_column_decltype(s.get(), c);
                Field f =
                    decl ? fieldFromDecl(QString::fromUtf8(sqlite3_column_name(s.get(), c)),
                                         QString::fromUtf8(decl))
                         : Field{QString::fromUtf8(sqlite3_column_name(s.get(), c)), -1, 0, true};
                fields << f;
            }
            while (s.step()) {
                std::vector<QVariant> row(static_cast<size_t>(n));
                for (int c = 0; c < n; ++c) {
                    Field& f = fields[c];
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
                    row[size_t(c)] = fromStorage(f.type < 0 ? Text : f.type, s.get(), c);
                }
                ids->push_back(qint64(rows->size()));
                rows->push_back(std::move(row));
            }
            for (Field& f : fields)
                if (f.type < 0) f.type = Text, f.size = 255;
            indexFields();
        }
        cacheId = -1;
        matches.clear();
        findCounter = -1;
        mode = Mode::None;
        setPos(0);
    }

    // The current row with every column converted (editing copies it whole).
    const std::vector<QVariant>& currentRow() const {
        if (!keyset) return (*rows)[size_t((*ids)[size_t(pos)])];
        if (server()) return serverRow();
        sizeCache();
        wanted.assign(wanted.size(), true);
        for (int c = 0; c < fields.size(); ++c) cell(c);
        return cache;
    }
    void sizeCache() const {
        const size_t n = size_t(fields.size());
        if (cache.size() == n && filled.size() == n && wanted.size() == n) return;
        cache.assign(n, QVariant());
        filled.assign(n, false);
        wanted.assign(n, false);
        cacheId = -1;
    }

    // One column of the current row. A keyset reads the row once per row and converts only the
    // columns this cursor has been asked for (a listing walking a million rows for four of
    // forty columns converts four); a column asked for the first time reads the row again.
    const QVariant& cell(int c) const {
        const qint64 id = (*ids)[size_t(pos)];
        if (!keyset) return (*rows)[size_t(id)][size_t(c)];
        if (server()) return serverRow()[size_t(c)];
        const qint64 counter = db->changeCounter();
        sizeCache();
        const bool sameRow = cacheId == id && cacheCounter == counter;
        if (sameRow && filled[size_t(c)]) return cache[size_t(c)];
        if (!readStmt) {
            QStringList cols;
            for (const Field& f : fields) cols << sqlIdentifier(f.name);
            readStmt = std::make_unique<Stmt>(
                h(), QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?1")
                         .arg(cols.join(QLatin1Char(',')), sqlIdentifier(table)));
        }
        readStmt->reset();
        readStmt->bindInt(1, id);
        if (!readStmt->step()) {
            readStmt->reset();
            throw Error(QStringLiteral("O registro foi excluído."));
        }
        const size_t n = cache.size();
        if (!sameRow) filled.assign(n, false);
        wanted[size_t(c)] = true;
        for (size_t k = 0; k < n; ++k)
            if (wanted[k] && !filled[k]) {
                cache[k] = fromStorage(fields[int(k)].type, readStmt->get(), int(k));
                filled[k] = true;
            }
        readStmt->reset();
        cacheId = id;
        cacheCounter = counter;
        return cache[size_t(c)];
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
        for (; p >= 0 && p < size(); p += step) {
            if (matches.count((*ids)[size_t(p)])) {
                setPos(p);
                noMatch = false;
                return;
            }
        }
        noMatch = true;
    }

    // Moves to the first row, from `start` towards `step`, that meets the criteria.
    void find(const QString& criteria, qint64 start, int step) {
        if (!keyset)
            throw Error(QStringLiteral(
                "Esta operação não é possível neste tipo de conjunto de registros."));
        mode = Mode::None;
        if (server()) return findOnServer(criteria, start, step);
        const QString where = dialect::translate(criteria);
        const qint64 counter = db->changeCounter();
        const bool cached = findCriteria == criteria && findCounter == counter;
        if (!cached) {
            matches.clear();
            findCounter = -1;
            probe = std::make_unique<Stmt>(
                h(), QStringLiteral("SELECT 1 FROM %1 WHERE rowid=?1 AND (%2)")
                         .arg(sqlIdentifier(table), where));
        }
        qint64 p = start;
        // Near matches are found row by row; a longer search reads every matching id once.
        for (int probes = 0; !cached && probes < 200 && p >= 0 && p < size(); ++probes, p += step) {
            probe->reset();
            probe->bindInt(1, (*ids)[size_t(p)]);
            const bool hit = probe->step();
            probe->reset();
            if (hit) {
                setPos(p);
                noMatch = false;
                return;
            }
        }
        if (p >= 0 && p < size() && findCounter != counter) {
            // A criterion on the start of a text reads only its range of an index when there is
            // one.
            const QString narrowed = dialect::prefixRange(criteria).value_or(where);
            Stmt all(h(), QStringLiteral("SELECT rowid FROM %1 WHERE %2")
                              .arg(sqlIdentifier(table), narrowed));
            while (all.step()) matches.insert(sqlite3_column_int64(all.get(), 0));
            findCriteria = criteria;
            findCounter = counter;
        }
        landOnMatch(p, step);
    }

    // The same search on a server: the next 200 rows are asked in one statement, then every
    // matching id once.
    void findOnServer(const QString& criteria, qint64 start, int step) {
        pg::Connection& c = *server();
        const QString where = dialect::translate(criteria, dialect::Target::Postgres);
        const qint64 counter = db->changeCounter();
        qint64 p = start;
        if (!(findCriteria == criteria && findCounter == counter) && p >= 0 && p < size()) {
            std::vector<qint64> near;
            for (qint64 q = p; q >= 0 && q < size() && near.size() < 200; q += step)
                near.push_back((*ids)[size_t(q)]);
            const auto hits = pg::matching(c, table, where, &near);
            for (size_t k = 0; k < near.size(); ++k, p += step)
                if (hits.count(near[k])) {
                    setPos(p);
                    noMatch = false;
                    return;
                }
            if (p >= 0 && p < size()) {
                matches = pg::matching(c, table, where);
                findCriteria = criteria;
                findCounter = counter;
            }
        }
        landOnMatch(p, step);
    }

    // The statement for this set of changed fields, built once per set.
    Stmt& writeStmtFor(bool insert) {
        QByteArray key(1, insert ? 'I' : 'U');
        key.reserve(fields.size() + 1);
        for (bool b : dirty) key.append(b ? '1' : '0');
        auto it = writes.find(QString::fromLatin1(key));
        if (it == writes.end()) {
            QStringList cols;
            for (int c = 0; c < fields.size(); ++c)
                if (dirty[size_t(c)]) cols << sqlIdentifier(fields[c].name);
            QString sql;
            if (insert) {
                QStringList marks;
                for (int i = 1; i <= cols.size(); ++i) marks << QStringLiteral("?%1").arg(i);
                sql =
                    cols.isEmpty()
                        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(sqlIdentifier(table))
                        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(sqlIdentifier(table), cols.join(QLatin1Char(',')),
                                   marks.join(QLatin1Char(',')));
            } else {
                QStringList sets;
                for (int i = 0; i < cols.size(); ++i)
                    sets << QStringLiteral("%1=?%2").arg(cols[i]).arg(i + 1);
                sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?%3")
                          .arg(sqlIdentifier(table), sets.join(QLatin1Char(',')))
                          .arg(cols.size() + 1);
            }
            it = writes.insert(QString::fromLatin1(key), std::make_shared<Stmt>(h(), sql));
        }
        (*it)->reset();
        return **it;
    }

    void write() {
        const bool insert = mode == Mode::Add;
        int changed = 0;
        for (bool b : dirty) changed += b ? 1 : 0;
        if (pg::Connection* c = server()) {
            QStringList cols;
            QList<QVariant> values;
            for (int k = 0; k < fields.size(); ++k)
                if (dirty[size_t(k)]) cols << fields[k].name, values << stored[size_t(k)];
            if (insert) {
                const qint64 id = pg::insertRow(*c, table, cols, values);
                const bool wasAtEnd = pos >= size();
                ids->push_back(id);
                if (wasAtEnd) pos = size();
                lastMod = id;
            } else {
                const QString version = seenId == curId ? seenVersion : QString();
                try {
                    pg::updateRow(*c, table, cols, values, curId, version);
                    seenId = -1;  // read again: what was written
                } catch (const Error& e) {
                    if (e.kind() == ErrorKind::Changed) {
                        // What is read next is what the other desk wrote.
                        seenId = -1;
                        if (pages) pages->forget();
                    }
                    throw;
                }
                lastMod = curId;
            }
            mode = Mode::None;
            return;
        }
        if (insert || changed > 0) {
            Stmt& s = writeStmtFor(insert);
            int n = 0;
            for (int c = 0; c < fields.size(); ++c)
                if (dirty[size_t(c)]) s.bind(++n, stored[size_t(c)]);
            if (!insert) s.bindInt(n + 1, curId);
            s.step();
            s.reset();
        }
        if (insert) {
            const qint64 id = sqlite3_last_insert_rowid(h());
            const bool wasAtEnd = pos >= size();
            ids->push_back(id);  // a row added through a dynaset joins its end
            if (wasAtEnd) pos = size();
            lastMod = id;
        } else {
            lastMod = curId;
        }
        mode = Mode::None;
        cacheId = -1;
    }
};

// ---------------------------------------------------------------------------------------------

std::unique_ptr<Recordset> Database::openRecordset(const QString& source, RecordsetType type) {
    if (d->pg)
        d->pg->requireOpen();
    else if (!d->handle)
        throw Error(QStringLiteral("O banco de dados está fechado."));
    const dialect::Target target = d->pg ? dialect::Target::Postgres : dialect::Target::SQLite;
    auto r = std::make_unique<Recordset::Impl>();
    r->db = d;
    r->source = source;
    r->type = type == RecordsetType::Default ? RecordsetType::Dynaset : type;
    if (dialect::isTableName(source)) {
        const TableDef& t = d->def(source.trimmed());
        r->keyset = true;
        r->table = t.name;
        r->fields = t.fields;
        r->keysetSql = QStringLiteral("SELECT rowid FROM %1")
                           .arg(sqlIdentifier(d->pg ? pg::physical(t.name) : t.name));
        r->storedOrder = true;
    } else {
        const dialect::SelectShape shape = dialect::analyse(source, target);
        if (!shape.isSelect)
            throw Error(QStringLiteral(
                "Instrução SQL inválida: esperava-se 'SELECT' ou o nome de uma tabela."));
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
            r->storedOrder = !shape.ordered;
            if (shape.distinctRow) {
                // Joined only to filter: each row of the first table once, from a semi-join.
                const auto semi = dialect::semiJoinKeyset(
                    source,
                    [&](const QString& table) {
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
                    r->distinctRow = false;
                }
            } else {
                // "nobody of that table" settled on the column's index before rows are read.
                const auto notIn = dialect::notInKeyset(
                    source,
                    [&](const QString& table) {
                        if (d->pg) return pg::indexedColumns(*d->pg, table);
                        return leadingIndexedColumns(r->h(), table);
                    },
                    target);
                if (notIn) r->keysetSql = *notIn;
            }
        } else {
            r->fields.clear();
            r->materializeSql = dialect::translate(source, target);
        }
    }
    r->updatable = r->keyset && r->type == RecordsetType::Dynaset;
    r->indexFields();
    r->load();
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
    d->find(c, d->size() - 1, -1);
}
void Recordset::findNext(const QString& c) {
    d->sync();
    d->find(c, d->afterDelete ? d->pos : std::max<qint64>(0, d->pos + 1), 1);
}
void Recordset::findPrevious(const QString& c) {
    d->sync();
    d->find(c, std::min(d->pos, d->size()) - 1, -1);
}
bool Recordset::noMatch() const {
    return d->noMatch;
}

int Recordset::absolutePosition() const {
    d->sync();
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
    if (pg::Connection* c = d->server()) {
        if (d->keyset) return pg::copyColumn(*c, tempTable, d->table, d->fields[col].name, *d->ids);
        QList<QVariant> values;
        for (qint64 id : *d->ids) values << (*d->rows)[size_t(id)][size_t(col)];
        return pg::copyValues(*c, tempTable, values);
    }
    Stmt ins(d->h(), QStringLiteral("INSERT INTO temp.%1 (ordem, numero) VALUES (?1, ?2)")
                         .arg(sqlIdentifier(tempTable)));
    qint64 n = 0;
    if (d->keyset) {
        // Rows deleted since the keyset was read are left out.
        const std::vector<qint64>& ids = *d->ids;
        std::vector<QVariant> values(ids.size());
        std::vector<bool> found(ids.size(), false);
        const QString name = d->fields[col].name;
        if (ids.size() >= 10000 &&
            leadingIndexedColumns(d->h(), d->table).contains(name.toLower())) {
            // Many rows of a column that leads an index: one pass over that index (a few bytes a
            // row) rather than a lookup into each row (half a kilobyte of a person).
            std::unordered_map<qint64, size_t> at;
            at.reserve(ids.size());
            for (size_t k = 0; k < ids.size(); ++k) at.emplace(ids[k], k);
            Stmt all(d->h(), QStringLiteral("SELECT rowid, %1 FROM %2")
                                 .arg(sqlIdentifier(name), sqlIdentifier(d->table)));
            while (all.step()) {
                const auto it = at.find(sqlite3_column_int64(all.get(), 0));
                if (it == at.end()) continue;
                values[it->second] = fromStorage(d->fields[col].type, all.get(), 1);
                found[it->second] = true;
            }
            // A row id listed twice (a join without DISTINCTROW) takes the value too.
            for (size_t k = 0; k < ids.size(); ++k)
                if (!found[k]) {
                    const size_t first = at.at(ids[k]);
                    if (found[first]) values[k] = values[first], found[k] = true;
                }
        } else {
            // One lookup per row id, made in the order of the ids so that the table's pages are
            // read once each, front to back (in the selection's order a million people by name
            // jump across the whole file).
            Stmt read(d->h(), QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?1")
                                  .arg(sqlIdentifier(name), sqlIdentifier(d->table)));
            std::vector<size_t> byId(ids.size());
            for (size_t k = 0; k < byId.size(); ++k) byId[k] = k;
            std::sort(byId.begin(), byId.end(),
                      [&](size_t a, size_t b) { return ids[a] < ids[b]; });
            for (size_t k : byId) {
                sqlite3_bind_int64(read.get(), 1, ids[k]);
                if (read.step()) {
                    values[k] = fromStorage(d->fields[col].type, read.get(), 0);
                    found[k] = true;
                }
                read.reset();
            }
        }
        for (size_t k = 0; k < ids.size(); ++k) {
            if (!found[k]) continue;
            ins.bindInt(1, n);
            ins.bind(2, values[k]);
            ins.step();
            ins.reset();
            ++n;
        }
    } else {
        for (qint64 id : *d->ids) {
            ins.bindInt(1, n);
            ins.bind(2, (*d->rows)[size_t(id)][size_t(col)]);
            ins.step();
            ins.reset();
            ++n;
        }
    }
    return n;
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
    c->ids = d->ids;
    c->rows = d->rows;
    c->setPos(-1);  // a clone starts with no current row
    return std::unique_ptr<Recordset>(new Recordset(std::move(c)));
}

void Recordset::addNew() {
    if (!d->updatable) throw readOnly();
    d->mode = Impl::Mode::Add;
    d->buffer.assign(size_t(d->fields.size()), QVariant());
    d->stored.assign(size_t(d->fields.size()), QVariant());
    d->dirty.assign(size_t(d->fields.size()), false);
}
void Recordset::edit() {
    if (!d->updatable) throw readOnly();
    d->requireCurrent();
    d->buffer = d->currentRow();
    d->stored.assign(size_t(d->fields.size()), QVariant());
    d->dirty.assign(size_t(d->fields.size()), false);
    d->mode = Impl::Mode::Edit;
}
void Recordset::update() {
    if (d->mode == Impl::Mode::None) throw Error(QStringLiteral("Atualização sem AddNew ou Edit."));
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
    if (pg::Connection* c = d->server()) {
        pg::deleteRow(*c, d->table, d->curId);
    } else {
        Stmt s(d->h(),
               QStringLiteral("DELETE FROM %1 WHERE rowid=?1").arg(sqlIdentifier(d->table)));
        s.bindInt(1, d->curId);
        s.step();
    }
    d->ids->erase(d->ids->begin() + d->pos);
    d->curId = -1;
    d->afterDelete = true;
    d->cacheId = -1;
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
    d->pages.reset();
    d->readStmt.reset();
    d->probe.reset();
    d->writes.clear();
    d->ids = std::make_shared<std::vector<qint64>>();
    d->rows = std::make_shared<std::vector<std::vector<QVariant>>>();
    d->pos = 0;
}

}  // namespace db
