/*
 * Runs long jobs as a series of separately committed transactions, and keeps a selection's numbers
 * in a temporary table that those jobs filter by. runInChunks hands work half-open ranges [first,
 * end), commits each one, then reports progress. NumberList creates and fills its table on
 * construction and drops it on destruction, so it must not outlive the Database it refers to.
 */
#include "db/chunked.h"

#include "db/backend.h"
#include "db/dialect.h"
#include "db/recordset.h"

namespace db {

ChunkedResult runInChunks(Database& db, qint64 total, qint64 chunkSize,
                          const std::function<void(qint64, qint64)>& work, WorkObserver* observer) {
    ChunkedResult result;
    // A chunk size of zero or less would never advance first, so it is raised to 1.
    if (chunkSize < 1) chunkSize = 1;
    if (observer) observer->progress(0, total);
    // With total 25000 and chunk 10000 the ranges are [0,10000), [10000,20000) and [20000,25000).
    for (qint64 first = 0; first < total; first += chunkSize) {
        if (observer && observer->cancelRequested()) {
            result.cancelled = true;
            break;
        }
        const qint64 end = qMin(total, first + chunkSize);
        {
            Transaction tx(db);
            work(first, end);
            tx.commit();
        }
        result.done = end;
        if (observer) observer->progress(result.done, total);
    }
    return result;
}

namespace {
int g_lists = 0;  // several lists may live at once on one connection
}

NumberList::NumberList(Database& db, const Recordset& selection, const QString& column)
    : db_(db), table_(QStringLiteral("telmora_numeros%1").arg(++g_lists)) {
    db_.execute(QStringLiteral("create temp table %1 (ordem integer primary key, numero integer)")
                    .arg(table_));
    try {
        Transaction tx(db_);
        count_ = selection.copyColumnTo(table_, column);
        tx.commit();
        // Statistics are gathered only after the rows are committed.
        backendOf(db_).analyze(table_);
    } catch (...) {
        // A failed copy drops the table, so the connection is not left with a half-filled table.
        dropTable();
        throw;
    }
}

void NumberList::dropTable() noexcept {
    // Errors are swallowed because this runs from the destructor and is noexcept.
    try {
        db_.execute(QStringLiteral("drop table temp.%1").arg(table_));
    } catch (...) {
    }
}

NumberList::~NumberList() {
    dropTable();
}

QString NumberList::chunkFilter(qint64 first, qint64 end) const {
    return QStringLiteral("(select numero from temp.%1 where ordem >= %2 and ordem < %3)")
        .arg(table_)
        .arg(first)
        .arg(end);
}

}  // namespace db
