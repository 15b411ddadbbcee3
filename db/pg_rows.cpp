// What a record set over a server database reads and writes, and the bulk paths.
#include <QRegularExpression>

#include "db/dialect_target.h"
#include "db/pg_support.h"
#include "db/values.h"

namespace db::pg {

using dialect::Target;

// ---------------------------------------------------------------------------------------------
// Record sets

std::vector<qint64> keyset(Connection& c, const QString& sql, bool distinct) {
    // The first column of each row is taken as the row id. With distinct only the first occurrence
    // of an id is kept and the order is preserved: 5,3,5,7 gives 5,3,7.
    Result r = c.run(sql);
    std::vector<qint64> ids;
    const int n = r.rows();
    ids.reserve(size_t(n));
    if (distinct) {
        std::unordered_set<qint64> seen;
        for (int i = 0; i < n; ++i) {
            const qint64 id = r.integer(i, 0);
            if (seen.insert(id).second) ids.push_back(id);
        }
    } else {
        for (int i = 0; i < n; ++i) ids.push_back(r.integer(i, 0));
    }
    return ids;
}

void materialize(Connection& c, const QString& sql, QList<Field>& fields,
                 std::vector<std::vector<QVariant>>& rows) {
    Result r = c.run(sql);
    fields.clear();
    std::vector<int> cols;  // result columns shown; the hidden row id is not one
    std::vector<Oid> types;
    for (int k = 0; k < r.columns(); ++k) {
        const QString name = QString::fromUtf8(PQfname(r.get(), k));
        // A rowid column that comes from a table (PQftable gives its oid) is hidden. A computed
        // column that only carries that name has InvalidOid and stays shown.
        if (name == QLatin1String("rowid") && PQftable(r.get(), k) != InvalidOid) continue;
        Field f;
        f.name = name;
        const Oid type = PQftype(r.get(), k);
        const int mod = PQfmod(r.get(), k);
        setType(f, type, mod);
        fields << f;
        cols.push_back(k);
        types.push_back(type);
    }
    rows.clear();
    rows.reserve(size_t(r.rows()));
    for (int i = 0; i < r.rows(); ++i) {
        std::vector<QVariant> row(cols.size());
        for (size_t k = 0; k < cols.size(); ++k) {
            // The server sends booleans as "t" or "f". A null boolean falls through to fromText
            // like any other value.
            if (types[k] == kBool && !r.isNull(i, cols[k]))
                row[k] = r.text(i, cols[k]) == QLatin1String("t") ? -1 : 0;  // Jet's True is -1
            else
                row[k] = fromText(fields[qsizetype(k)].type, r, i, cols[k]);
        }
        rows.push_back(std::move(row));
    }
}

const std::vector<QVariant>& RowPages::row(Connection& c, const std::vector<qint64>& ids,
                                           qint64 pos) {
    c.requireOpen();
    // After a change only the row asked for is read: a loop that changes every row it walks
    // reads one row a step, and a walk that changes nothing reads a page a step.
    const bool changed = counter_ != c.changes;
    // c.changes counts the session's writes; any difference from the count this cache was read
    // under drops every cached row.
    if (changed) {
        rows_.clear();
        counter_ = c.changes;
    }
    const qint64 id = ids[size_t(pos)];
    auto it = rows_.find(id);
    if (it != rows_.end()) {
        last_ = pos;
        return it->second;
    }
    // One page in the direction the cursor travels.
    constexpr qint64 kPage = 100;
    const qint64 n = qint64(ids.size());
    // Paging over 250 ids. Moving forward to pos 120 reads ids[120..219]. Moving backward (pos
    // below the last position) reads ids[21..120] instead, so the page lies behind the cursor.
    // Right after a change only ids[120] is read.
    qint64 from = pos, to = std::min(n, pos + (changed ? 1 : kPage));
    if (!changed && last_ >= 0 && pos < last_)
        from = std::max<qint64>(0, pos - kPage + 1), to = pos + 1;
    QStringList cols{QStringLiteral("rowid")};
    for (const Field& f : fields_) cols << sqlIdentifier(physical(f.name));
    // The row version is read after the fields, so the result holds rowid at column 0, fields 1..n
    // and the version at n+1. updateRow uses it to refuse overwriting another desk's change.
    cols << sqlIdentifier(physical(table_)) + QStringLiteral(".xmin::text");  // the row's version
    Result r = c.run(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ANY($1::bigint[])")
                         .arg(cols.join(QLatin1Char(',')), sqlIdentifier(physical(table_))),
                     {arrayOf(ids, size_t(from), size_t(to))});
    // The cache holds only the latest page; the previous one is discarded, not merged.
    rows_.clear();
    versions_.clear();
    for (int i = 0; i < r.rows(); ++i) {
        std::vector<QVariant> row(size_t(fields_.size()));
        for (int k = 0; k < fields_.size(); ++k)
            row[size_t(k)] = fromText(fields_[k].type, r, i, k + 1);
        rows_.emplace(r.integer(i, 0), std::move(row));
        versions_.emplace(r.integer(i, 0), r.text(i, int(fields_.size()) + 1));
    }
    last_ = pos;
    it = rows_.find(id);
    // An id whose row is no longer in the table is missing from the result, so the read fails
    // instead of returning stale data.
    if (it == rows_.end()) throw Error(QStringLiteral("O registro foi excluído."));
    return it->second;
}

std::unordered_set<qint64> matching(Connection& c, const QString& table, const QString& where,
                                    const std::vector<qint64>* candidates) {
    std::unordered_set<qint64> out;
    // The condition is pasted in as SQL text inside parentheses, so an OR in it cannot slip past
    // the candidate restriction. A null candidates pointer searches the whole table.
    QString sql = QStringLiteral("SELECT rowid FROM %1 WHERE (%2)")
                      .arg(sqlIdentifier(physical(table)), where);
    QList<QVariant> params;
    if (candidates) {
        sql += QStringLiteral(" AND rowid = ANY($1::bigint[])");
        params << arrayOf(*candidates, 0, candidates->size());
    }
    Result r = c.run(sql, params);
    for (int i = 0; i < r.rows(); ++i) out.insert(r.integer(i, 0));
    return out;
}

qint64 insertRow(Connection& c, const QString& table, const QStringList& columns,
                 const QList<QVariant>& values) {
    QString sql;
    // With no columns the row gets every default value. Otherwise the placeholders $1..$n follow
    // the column order. The result is -1 when no rowid comes back.
    if (columns.isEmpty()) {
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING rowid")
                  .arg(sqlIdentifier(physical(table)));
    } else {
        QStringList cols, marks;
        for (int i = 0; i < columns.size(); ++i) {
            cols << sqlIdentifier(physical(columns[i]));
            marks << QStringLiteral("$%1").arg(i + 1);
        }
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING rowid")
                  .arg(sqlIdentifier(physical(table)), cols.join(QLatin1Char(',')),
                       marks.join(QLatin1Char(',')));
    }
    Result r = c.change(sql, values);
    return r.rows() > 0 ? r.integer(0, 0) : -1;
}

QString updateRow(Connection& c, const QString& table, const QStringList& columns,
                  const QList<QVariant>& values, qint64 id, const QString& version) {
    if (columns.isEmpty()) return version;  // nothing to write, nothing overwritten
    // Looks for a column named exactly "sel", in any letter case.
    const int mark = columns.indexOf(
        QRegularExpression(QStringLiteral("^sel$"), QRegularExpression::CaseInsensitiveOption));
    // The mark is split off only for clientes, and only when the session reports mark columns.
    // Since the mark is removed from rest, the recursive call takes the plain path.
    if (mark >= 0 && !c.marksColumns.isEmpty() && physical(table) == QLatin1String("clientes")) {
        // The mark goes to the marks table; the person's row (and its version, which another
        // desk's change moves) takes the rest, or is only checked when the mark alone changes.
        QStringList rest = columns;
        QList<QVariant> restValues = values;
        rest.removeAt(mark);
        restValues.removeAt(mark);
        QString now = version;
        if (!rest.isEmpty()) {
            now = updateRow(c, table, rest, restValues, id, version);
        } else {
            // With only the mark changed, the person's row is not written. Its current version is
            // still compared, so a deleted or changed row stops the mark too. An empty version
            // skips the comparison.
            Result r =
                c.run(QStringLiteral("SELECT xmin::text FROM clientes WHERE rowid=$1"), {id});
            if (r.rows() == 0)
                throw Error(QStringLiteral("Este registro foi excluído em outro computador; nada "
                                           "foi gravado."),
                            ErrorKind::Changed);
            if (!version.isEmpty() && r.text(0, 0) != version)
                throw Error(QStringLiteral("Este registro foi alterado em outro computador "
                                           "depois de lido aqui; nada foi gravado."),
                            ErrorKind::Changed);
        }
        // The marks table is keyed by the person's rowid. The version returned is the person's,
        // which the mark does not move.
        c.change(QStringLiteral("UPDATE telmora_marcas SET sel=$1 WHERE id=$2"),
                 {values[mark], id});
        return now;
    }
    QStringList sets;
    for (int i = 0; i < columns.size(); ++i)
        sets << QStringLiteral("%1=$%2").arg(sqlIdentifier(physical(columns[i]))).arg(i + 1);
    QList<QVariant> params = values;
    params << id;
    // For columns a and b this gives "UPDATE t SET a=$1,b=$2 WHERE rowid=$3", plus " AND
    // xmin::text=$4" when a version is known.
    QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid=$%3")
                      .arg(sqlIdentifier(physical(table)), sets.join(QLatin1Char(',')))
                      .arg(params.size());
    if (!version.isEmpty()) {
        params << version;
        sql += QStringLiteral(" AND xmin::text=$%1").arg(params.size());
    }
    // The new xmin comes back as the caller's next version. No row back means the version check
    // failed or the row is gone.
    Result r = c.change(sql + QStringLiteral(" RETURNING xmin::text"), params);
    if (r.rows() > 0) return r.text(0, 0);
    // A second look at the row tells "changed elsewhere" from "deleted elsewhere" for the message;
    // both carry ErrorKind::Changed.
    Result there =
        c.run(QStringLiteral("SELECT 1 FROM %1 WHERE rowid=$1").arg(sqlIdentifier(physical(table))),
              {id});
    throw Error(there.rows() > 0
                    ? QStringLiteral("Este registro foi alterado em outro computador depois de "
                                     "lido aqui; nada foi gravado.")
                    : QStringLiteral("Este registro foi excluído em outro computador; nada foi "
                                     "gravado."),
                ErrorKind::Changed);
}

void deleteRow(Connection& c, const QString& table, qint64 id) {
    c.change(QStringLiteral("DELETE FROM %1 WHERE rowid=$1").arg(sqlIdentifier(physical(table))),
             {id});
}

// row_number renumbers the joined rows from 0 in the order of the ids, with no gaps. For ids
// [7,9,4] with 9 deleted it stores (0, value of 7) and (1, value of 4). The count returned is the
// number of rows inserted.
qint64 copyColumn(Connection& c, const QString& tempTable, const QString& table,
                  const QString& column, const std::vector<qint64>& ids) {
    // One statement: the ids in their order joined to the rows still there.
    Result r = c.change(
        QStringLiteral("INSERT INTO pg_temp.%1 (ordem, numero) SELECT row_number() OVER (ORDER "
                       "BY k.o) - 1, t.%2 FROM unnest($1::bigint[]) WITH ORDINALITY AS k(id, o) "
                       "JOIN %3 t ON t.rowid = k.id")
            .arg(sqlIdentifier(physical(tempTable)), sqlIdentifier(physical(column)),
                 sqlIdentifier(physical(table))),
        {arrayOf(ids, 0, ids.size())});
    return r.affected();
}

qint64 copyValues(Connection& c, const QString& tempTable, const QList<QVariant>& values) {
    // Builds a text array literal: each value is quoted, with backslash and double quote escaped
    // (a"b becomes "a\"b"), and a null is an unquoted NULL. The server casts each element to
    // integer, so non-numeric text makes the statement fail.
    QString array = QStringLiteral("{");
    for (int i = 0; i < values.size(); ++i) {
        if (i) array += QLatin1Char(',');
        const QVariant& v = values[i];
        if (v.isNull() || !v.isValid()) {
            array += QStringLiteral("NULL");
        } else {
            QString s = v.toString();
            s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
            s.replace(QLatin1Char('"'), QStringLiteral("\\\""));
            array += QLatin1Char('"') + s + QLatin1Char('"');
        }
    }
    array += QLatin1Char('}');
    Result r = c.change(QStringLiteral("INSERT INTO pg_temp.%1 (ordem, numero) SELECT k.o - 1, "
                                       "CAST(k.v AS integer) FROM unnest($1::text[]) WITH "
                                       "ORDINALITY AS k(v, o)")
                            .arg(sqlIdentifier(physical(tempTable))),
                        {array});
    return r.affected();
}

void copyRows(Connection& c, const QString& table, const QList<Field>& fields,
              const std::vector<std::vector<QVariant>>& rows) {
    c.requireOpen();
    QStringList cols;
    for (const Field& f : fields) cols << sqlIdentifier(physical(f.name));
    {
        Result r(PQexec(c.conn,
                        utf8(QStringLiteral("COPY %1 (%2) FROM STDIN")
                                 .arg(sqlIdentifier(physical(table)), cols.join(QLatin1Char(','))))
                            .constData()));
        // The server must have entered the COPY IN state before any data is sent; any other answer
        // is a failure.
        if (PQresultStatus(r.get()) != PGRES_COPY_IN) failResult(c.conn, r.get());
    }
    QByteArray buffer;
    buffer.reserve(1 << 20);
    bool failed = false;
    // Data is sent in chunks of about 1 MiB rather than one send per row.
    auto flush = [&] {
        if (!buffer.isEmpty() && PQputCopyData(c.conn, buffer.constData(), int(buffer.size())) != 1)
            failed = true;
        buffer.clear();
    };
    for (const auto& row : rows) {
        for (int k = 0; k < fields.size(); ++k) {
            if (k) buffer += '\t';
            const QVariant v = toStorage(fields[k], row[size_t(k)]);
            // COPY's text format: tab between fields, \N for null, one line per row.
            if (v.isNull()) {
                buffer += "\\N";
                continue;
            }
            // Doubles are written with 17 significant digits, enough to read back the same double.
            QByteArray s = v.typeId() == QMetaType::Double
                               ? QByteArray::number(v.toDouble(), 'g', 17)
                               : v.toString().toUtf8();
            // Backslash, tab, newline and carriage return are escaped so that a value cannot end
            // its field or row early.
            for (char ch : s) {
                switch (ch) {
                    case '\\':
                        buffer += "\\\\";
                        break;
                    case '\t':
                        buffer += "\\t";
                        break;
                    case '\n':
                        buffer += "\\n";
                        break;
                    case '\r':
                        buffer += "\\r";
                        break;
                    default:
                        buffer += ch;
                }
            }
        }
        buffer += '\n';
        if (buffer.size() > (1 << 20)) flush();
    }
    flush();
    // Giving PQputCopyEnd an error text makes the server abort the COPY, so a failed send inserts
    // no rows.
    PQputCopyEnd(c.conn, failed ? "falha ao enviar os dados" : nullptr);
    ++c.changes;
    // The first result tells whether the COPY succeeded. Any further results are drained so the
    // session can take its next command.
    Result r(PQgetResult(c.conn));
    const bool ok = PQresultStatus(r.get()) == PGRES_COMMAND_OK;
    while (PGresult* more = PQgetResult(c.conn)) PQclear(more);
    if (!ok) failResult(c.conn, r.get());
}

}  // namespace db::pg
