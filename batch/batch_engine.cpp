/*
 * Runs batch changes to the registry over a numbered list of people. TempNumbers fills a temporary
 * table (ordem, numero), and Numbers describes either it or a db::NumberList as a table, a count
 * and the ordem of its first item, producing SQL sub-selects for slices of the list. runCounted
 * hands slices to db::runInChunks inside one journal operation, and ChunkCounter turns each
 * slice's count into a committed count only when progress reports the chunk done. run first copies
 * the list sorted by number; the group, occurrence and deletion operations are each a chunk lambda
 * over the filter it gets.
 */
#include "batch/batch_engine.h"

#include <QFile>
#include <functional>
#include <memory>

#include "batch/person_photos.h"
#include "db/dialect.h"
#include "db/journal.h"
#include "db/recordset.h"
#include "db/statement.h"
#include "middle/frame/photo_files.h"

namespace batch {

// ---- Lists of numbers -------------------------------------------------------------------------

namespace {
// Each TempNumbers takes the next value, so lists made one after another get distinct table names.
int g_tempLists = 0;
}

TempNumbers::TempNumbers(db::Database& db)
    : db_(db), table_(QStringLiteral("telmora_lote%1").arg(++g_tempLists)) {
    // ordem is an integer primary key and inserts never give it, so the rows are numbered from 1
    // upward; this is why Numbers::of(TempNumbers) uses base 1.
    db_.execute(QStringLiteral("create temp table %1 (ordem integer primary key, numero integer)")
                    .arg(table_));
}

TempNumbers::~TempNumbers() {
    // A destructor must not throw, so a failed drop is ignored; the temporary table then lasts
    // until the connection ends.
    try {
        db_.execute(QStringLiteral("drop table temp.%1").arg(table_));
    } catch (...) {
    }
}

void TempNumbers::appendSelect(const QString& selectSql) {
    // count_ adds the row count execute reports, which is how the list learns how many numbers the
    // select produced.
    count_ += db_.execute(QStringLiteral("insert into temp.%1 (numero) ").arg(table_) + selectSql);
}

void TempNumbers::append(const QList<qint64>& numbers) {
    // At most 400 rows go in each insert; for example, 1,000 numbers go as inserts of 400, 400 and
    // 200 rows.
    constexpr qsizetype kPerStatement = 400;
    for (qsizetype i = 0; i < numbers.size(); i += kPerStatement) {
        QString sql = QStringLiteral("insert into temp.%1 (numero) values ").arg(table_);
        const qsizetype end = qMin(numbers.size(), i + kPerStatement);
        for (qsizetype k = i; k < end; ++k) {
            // A comma comes before every value but the first of each statement.
            if (k > i) sql += QLatin1Char(',');
            sql += QLatin1Char('(') + QString::number(numbers[k]) + QLatin1Char(')');
        }
        count_ += db_.execute(sql);
    }
}

QString TempNumbers::chunkFilter(qint64 first, qint64 end) const {
    return Numbers::of(*this).chunkFilter(first, end);
}

QString Numbers::chunkFilter(qint64 first, qint64 end) const {
    // first and end are positions from 0 in the list, end excluded, and base shifts them to ordem
    // values. With base 1, first 0 and end 3 select ordem 1, 2 and 3.
    return QStringLiteral("(select numero from temp.%1 where ordem >= %2 and ordem < %3)")
        .arg(table)
        .arg(base + first)
        .arg(base + end);
}

QString Numbers::rangeCondition(qint64 first, qint64 end, const QString& alias) const {
    const QString column =
        alias.isEmpty() ? QStringLiteral("ordem") : alias + QStringLiteral(".ordem");
    // This is the same shift as chunkFilter, given as a bare condition; with alias "t" the column
    // becomes t.ordem.
    return QStringLiteral("%1 >= %2 and %1 < %3").arg(column).arg(base + first).arg(base + end);
}

Numbers Numbers::of(const db::NumberList& list) {
    return {list.table(), list.count(), 0};
}

Numbers Numbers::of(const TempNumbers& list) {
    return {list.table(), list.count(), 1};
}

// ---- Running in chunks --------------------------------------------------------------------------

namespace {

// Between db::runInChunks and the window: a chunk's count (and its after-commit work) becomes
// real only when runInChunks reports the chunk committed.
class ChunkCounter : public db::WorkObserver {
  public:
    ChunkCounter(BatchObserver* outer, std::function<void()> afterCommit)
        : outer_(outer), afterCommit_(std::move(afterCommit)) {}
    // The chunk just committed moves from pending_ into counted_; afterCommit runs before the
    // outer observer hears the new totals.
    void progress(qint64 done, qint64 total) override {
        counted_ += pending_;
        pending_ = 0;
        if (afterCommit_) afterCommit_();
        if (outer_) {
            outer_->progress(done, total);
            outer_->counted(counted_);
        }
    }
    // Without an outer observer a run is never cancelled.
    bool cancelRequested() override { return outer_ && outer_->cancelRequested(); }
    void add(qint64 n) { pending_ += n; }
    // Called on failure, because the chunk whose work added to pending_ was not committed.
    void forgetPending() { pending_ = 0; }
    qint64 counted() const { return counted_; }

  private:
    BatchObserver* outer_;
    std::function<void()> afterCommit_;
    qint64 pending_ = 0;
    qint64 counted_ = 0;
};

}  // namespace

RunResult runCounted(db::Database& db, const Numbers& people, qint64 chunk, BatchObserver* observer,
                     const ChunkWork& work, std::function<void()> afterCommit,
                     std::function<void()> onFailure) {
    RunResult result;
    ChunkCounter counter(observer, std::move(afterCommit));
    // The whole run is one operation of the journal, whatever its chunks: undone as one.
    db::Operation operation(db, db::operation::kBatch);
    try {
        const db::ChunkedResult r = db::runInChunks(
            db, people.count, chunk,
            [&](qint64 first, qint64 end) {
                // work gets the slice's positions and its sub-select; what it returns waits in
                // pending_ until the chunk is reported committed.
                counter.add(work(first, end, people.chunkFilter(first, end)));
            },
            &counter);
        result.done = r.done;
        result.cancelled = r.cancelled;
    } catch (const db::Error& e) {
        result.error = e.description();
    } catch (const std::exception& e) {
        result.error = QString::fromLocal8Bit(e.what());
    }
    // ok() looks only at error. On an error the uncommitted chunk's count is dropped and onFailure
    // runs, and counted holds only what progress moved in.
    if (!result.ok()) {
        counter.forgetPending();
        if (onFailure) onFailure();
    }
    result.counted = counter.counted();
    return result;
}

namespace {

// The same people in the order of their numbers, which is nearly the order of their rows on
// disk: a chunk then touches neighbouring pages instead of pages all over the file, which makes
// deleting or moving a selection ordered by name several times faster. The order of the work
// is no part of its result; the count and the chunk commits are unchanged.
class ByNumber {
  public:
    // The copy covers positions 0 to count of the given list and is made once, before any chunk
    // runs, so deletions during the run do not change which people it covers.
    ByNumber(db::Database& db, const Numbers& people) : list_(db) {
        list_.appendSelect(QStringLiteral("select numero from temp.%1 where %2 order by numero")
                               .arg(people.table, people.rangeCondition(0, people.count)));
    }
    Numbers numbers() const { return Numbers::of(list_); }

  private:
    TempNumbers list_;
};

using FilterWork = std::function<qint64(const QString& filter)>;
RunResult run(db::Database& db, const Numbers& people, qint64 chunk, BatchObserver* observer,
              const FilterWork& work, std::function<void()> afterCommit = {},
              std::function<void()> onFailure = {}) {
    // Making the sorted copy can fail before any chunk runs; the result then carries only the
    // error, with counted and done at 0.
    std::unique_ptr<ByNumber> sorted;
    try {
        sorted = std::make_unique<ByNumber>(db, people);
    } catch (const db::Error& e) {
        RunResult failed;
        failed.error = e.description();
        return failed;
    }
    // The positions are ignored, since every FilterWork needs only the filter.
    return runCounted(
        db, sorted->numbers(), chunk, observer,
        [&](qint64, qint64, const QString& filter) { return work(filter); }, std::move(afterCommit),
        std::move(onFailure));
}

qint64 numberOf(db::Database& db, const QString& sql) {
    auto rs = db.openRecordset(sql, db::RecordsetType::Snapshot);
    // No row gives 0.
    if (rs->eof()) return 0;
    return rs->value(0).toLongLong();
}

QString groupCondition(int group) {
    // kAllGroups adds no condition, so every link of the people matches; group 7 gives " and
    // numero_grupo=7".
    return group == kAllGroups ? QString()
                               : QStringLiteral(" and numero_grupo=") + QString::number(group);
}

// The people of filter who have a link to group (or any link), then those links removed.
qint64 leaveChunk(db::Database& db, const QString& filter, int group) {
    const QString where = QStringLiteral(" from CLIENTES_GRUPOS where numero_cliente in ") +
                          filter + groupCondition(group);
    // The distinct people are counted before the delete, because the delete would report links: a
    // person with three matching links counts once.
    const qint64 people =
        numberOf(db, QStringLiteral("select count(distinct numero_cliente)") + where);
    // With nobody to remove, the delete statement is skipped.
    if (people > 0) db.execute(QStringLiteral("delete") + where);
    return people;
}

// Links to group for the people of filter who have none yet; the people linked.
qint64 enterChunk(db::Database& db, const QString& filter, int group) {
    const QString g = QString::number(group);
    // not exists skips people already in the group and distinct skips a number repeated in the
    // filter, so the rows inserted are the people newly linked.
    return db.execute(QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente,numero_grupo) "
                                     "select distinct t.numero,%1 from %2 t where t.numero is not "
                                     "null and not exists (select 1 from CLIENTES_GRUPOS g where "
                                     "g.numero_cliente=t.numero and g.numero_grupo=%1)")
                          .arg(g, filter));
}

}  // namespace

// ---- Group moves --------------------------------------------------------------------------------

RunResult leaveGroup(db::Database& db, const Numbers& people, int group, BatchObserver* observer,
                     qint64 chunk) {
    return run(db, people, chunk, observer,
               [&](const QString& f) { return leaveChunk(db, f, group); });
}

RunResult leaveAndEnter(db::Database& db, const Numbers& people, int current, int other,
                        BatchObserver* observer, qint64 chunk) {
    return run(db, people, chunk, observer, [&](const QString& f) {
        // Only the leaving is counted. With current as kAllGroups every link is removed first, so
        // the person ends with only other.
        const qint64 left = leaveChunk(db, f, current);
        enterChunk(db, f, other);
        return left;
    });
}

RunResult enterGroup(db::Database& db, const Numbers& people, int other, BatchObserver* observer,
                     qint64 chunk) {
    return run(db, people, chunk, observer,
               [&](const QString& f) { return enterChunk(db, f, other); });
}

RunResult leaveGroups(db::Database& db, const Numbers& people, const QList<int>& groups,
                      BatchObserver* observer, qint64 chunk) {
    return run(db, people, chunk, observer, [&](const QString& f) {
        qint64 n = 0;
        // Pairs are counted: a person leaving three of the groups adds 3.
        for (int g : groups) n += leaveChunk(db, f, g);
        return n;
    });
}

RunResult enterGroups(db::Database& db, const Numbers& people, const QList<int>& groups,
                      BatchObserver* observer, qint64 chunk) {
    return run(db, people, chunk, observer, [&](const QString& f) {
        qint64 n = 0;
        for (int g : groups) n += enterChunk(db, f, g);
        return n;
    });
}

// ---- Occurrences --------------------------------------------------------------------------------

RunResult addOccurrence(db::Database& db, const Numbers& people, const NewOccurrence& occurrence,
                        BatchObserver* observer, qint64 chunk) {
    // An invalid date binds as null. The values bind to ?1, ?2 and ?3 in the order of the columns
    // tipo_ocorrencia, obs_ocorrencia and data_ocorrencia.
    const QList<QVariant> values = {
        occurrence.type, occurrence.text,
        occurrence.date.isValid() ? QVariant(occurrence.date) : QVariant()};
    return run(db, people, chunk, observer, [&](const QString& f) {
        // The new number is the person's highest numero_ocorrencia plus 1, or 1 when there is
        // none, since Nz turns the null max into 0. The distinct select from CLIENTES skips
        // numbers that are no person and gives a repeated number one occurrence.
        return db::execute(
            db,
            QStringLiteral("insert into OCORRENCIAS (numero_cliente,numero_ocorrencia,"
                           "tipo_ocorrencia,obs_ocorrencia,data_ocorrencia) select t.numero,"
                           "Nz((select max(o.numero_ocorrencia) from OCORRENCIAS o where "
                           "o.numero_cliente=t.numero),0)+1,?1,?2,?3 from (select distinct "
                           "c.numero from CLIENTES c where c.numero in ") +
                f + QStringLiteral(") t"),
            values);
    });
}

// ---- Deletion -----------------------------------------------------------------------------------

namespace {

qint64 deleteChunk(db::Database& db, const QString& filter) {
    // Links and occurrences go before the person's row, and only the CLIENTES rows deleted are
    // counted.
    db.execute(QStringLiteral("delete from CLIENTES_GRUPOS where numero_cliente in ") + filter);
    db.execute(QStringLiteral("delete from OCORRENCIAS where numero_cliente in ") + filter);
    return db.execute(QStringLiteral("delete from CLIENTES where numero in ") + filter);
}

QList<qint64> numbersOf(db::Database& db, const QString& filter) {
    QList<qint64> out;
    // The filter is a sub-select in parentheses; mid(1, size-2) strips them so it can run as a
    // select of its own.
    auto rs = db.openRecordset(filter.mid(1, filter.size() - 2), db::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext()) out << rs->value(0).toLongLong();
    return out;
}

}  // namespace

RunResult deletePeople(db::Database& db, const Numbers& people, const QString& imagesFolder,
                       BatchObserver* observer, qint64 chunk, bool* photosFound) {
    // The photos are listed once, before the run, keyed by person number.
    QHash<qint64, QStringList> photos = photosByPerson(imagesFolder);
    QList<qint64> pending;
    bool found = false;
    RunResult r = run(
        db, people, chunk, observer,
        [&](const QString& f) {
            // The chunk's numbers must be read before it is deleted, and are read only while some
            // photo is still unclaimed.
            if (!photos.isEmpty()) pending = numbersOf(db, f);
            return deleteChunk(db, f);
        },
        [&] {
            // The rows are gone for good: now their photos may go too.
            for (qint64 n : pending) {
                const auto it = photos.find(n);
                if (it == photos.end()) continue;
                // Only people who had photos are touched, and each entry is erased once handled,
                // so a number seen again does nothing.
                frame::deletePersonPhotos(imagesFolder, n);
                found = true;
                photos.erase(it);
            }
            pending.clear();
        },
        [&] { pending.clear(); });
    if (photosFound) *photosFound = found;
    return r;
}

void Exclui_Pessoa(db::Database& db, qint64 number, const QString& imagesFolder) {
    const QString n = QString::number(number);
    {
        // The three deletes commit together; an exception from any of them leaves before the
        // commit and before the photos are deleted.
        db::Transaction tx(db);
        db.execute(QStringLiteral("delete from CLIENTES_GRUPOS where numero_cliente=") + n);
        db.execute(QStringLiteral("delete from OCORRENCIAS where numero_cliente=") + n);
        db.execute(QStringLiteral("delete from CLIENTES where numero=") + n);
        tx.commit();
    }
    frame::deletePersonPhotos(imagesFolder, number);
}

}  // namespace batch
