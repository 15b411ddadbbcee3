/*
 * Copies every table of one database into another. For each source table it makes the table in the
 * destination if it is missing, pairs the source's fields with the destination's by name without
 * regard to case, and counts the source rows to form the progress total. It then empties those
 * destination tables in one transaction. Each source table is read through a snapshot and its rows
 * are written in chunks, each chunk committed in a transaction of its own through the backend's
 * bulk path. At the end it refreshes the destination's statistics and counts both sides again.
 */
#include "db/transfer.h"

#include <vector>

#include "db/backend.h"
#include "db/dialect.h"
#include "db/recordset.h"

namespace db {

namespace {

qint64 countOf(Database& db, const QString& table) {
    auto rs =
        db.openRecordset(QStringLiteral("select count(*) from ") + table, RecordsetType::Snapshot);
    // A result with no row counts as zero instead of reading a value at eof.
    return rs->eof() ? 0 : rs->value(0).toLongLong();
}

// Writes rows into table of the destination inside its open transaction, through the engine's
// fastest path: COPY on a server, one prepared insert on a file.
void writeRows(Database& to, const QString& table, const QList<Field>& fields,
               const std::vector<std::vector<QVariant>>& rows) {
    // The destination's backend is required to be open before the bulk write is handed to it.
    backendOf(to).requireOpen();
    backendOf(to).copyRows(table, fields, rows);
}

}  // namespace

QList<TableCount> copyDatabase(Database& from, Database& to, WorkObserver* observer,
                               qint64 chunkSize) {
    // Values below 1 become 1, which also keeps the reserve below from getting a negative size.
    if (chunkSize < 1) chunkSize = 1;
    struct Plan {
        QString table;
        QList<Field> fields;  // those both databases have, as the source names them
        qint64 rows = 0;
    };
    QList<Plan> plans;
    qint64 total = 0;
    for (const QString& name : from.tableNames()) {
        const TableDef source = from.tableDef(name);
        if (!to.hasTable(source.name)) to.createTable(source);
        // The definition is read back after any creation, so the names used from here on are the
        // destination's own.
        const TableDef target = to.tableDef(source.name);
        Plan p;
        p.table = target.name;
        // Only fields both tables have are copied, in the source's order but as the destination
        // spells them. A source field "Nome" pairs with a destination "NOME", and a source field
        // the destination lacks is left out.
        for (const Field& f : source.fields)
            for (const Field& t : target.fields)
                if (t.name.compare(f.name, Qt::CaseInsensitive) == 0) {
                    p.fields << t;
                    break;
                }
        // Source rows are counted before anything is written, so the observer has a total from its
        // first call.
        p.rows = countOf(from, source.name);
        total += p.rows;
        plans << p;
    }
    {
        // What the destination held in those tables (a new database's starting rows) goes first.
        Transaction tx(to);
        // All the planned tables are emptied in one transaction before any row is copied.
        for (const Plan& p : plans) to.execute(QStringLiteral("delete * from ") + p.table);
        tx.commit();
    }
    qint64 done = 0;
    if (observer) observer->progress(0, total);
    bool stopped = false;
    for (const Plan& p : plans) {
        if (stopped) break;
        auto rs = from.openRecordset(p.table, RecordsetType::Snapshot);
        std::vector<int> columns;
        for (const Field& f : p.fields) columns.push_back(rs->fieldIndex(f.name));
        std::vector<std::vector<QVariant>> chunk;
        // Only as much room as the table needs is reserved: a 40-row table reserves 40, not a
        // whole chunk.
        chunk.reserve(size_t(std::min<qint64>(chunkSize, p.rows)));
        // Done and progress move only after the chunk's transaction commits, so the count reported
        // never exceeds what the destination holds.
        auto flush = [&] {
            if (chunk.empty()) return;
            Transaction tx(to);
            writeRows(to, p.table, p.fields, chunk);
            tx.commit();
            done += qint64(chunk.size());
            chunk.clear();
            if (observer) observer->progress(done, total);
        };
        for (; !rs->eof(); rs->moveNext()) {
            std::vector<QVariant> row(columns.size());
            for (size_t i = 0; i < columns.size(); ++i) row[i] = rs->value(columns[i]);
            chunk.push_back(std::move(row));
            // Cancel is only looked at right after a chunk has been committed, so stopping never
            // drops rows already read. With a chunk size of 500 and 1200 rows, flushes come at 500
            // and 1000, and the last 200 are written after the loop.
            if (qint64(chunk.size()) >= chunkSize) {
                flush();
                if (observer && observer->cancelRequested()) {
                    stopped = true;
                    break;
                }
            }
        }
        if (!stopped) flush();
    }
    to.optimize();  // the planner's statistics for the rows just written
    QList<TableCount> counts;
    for (const Plan& p : plans)
        counts << TableCount{p.table, countOf(from, p.table), countOf(to, p.table)};
    return counts;
}

}  // namespace db
