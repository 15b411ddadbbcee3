#pragma once
// Work over many rows in chunks: each chunk is one transaction (a savepoint inside a caller's
// transaction), so what was done before an error or a cancel stays done, and the caller can
// say truthfully how much that was. Progress and cancel are asked between chunks.
#include <QString>
#include <functional>

#include "db/engine.h"
#include "db/recordset.h"

namespace db {

// What a long run tells its window, and how the window stops it.
class WorkObserver {
  public:
    virtual ~WorkObserver() = default;
    // done of total items are committed.
    virtual void progress(qint64 done, qint64 total) {
        (void)done;
        (void)total;
    }
    // Asked between chunks; true stops the run before the next chunk.
    virtual bool cancelRequested() { return false; }
};

inline constexpr qint64 kDefaultChunk = 10000;

struct ChunkedResult {
    qint64 done = 0;         // items whose chunk was committed
    bool cancelled = false;  // stopped by the observer
};

// Calls work(first, end) for [0, total) in chunks of chunkSize items, each chunk committed on
// its own. An error of work (or of the commit) rolls back that chunk only and is thrown on, after
// the observer heard how many were done.
ChunkedResult runInChunks(Database& db, qint64 total, qint64 chunkSize,
                          const std::function<void(qint64 first, qint64 end)>& work,
                          WorkObserver* observer = nullptr);

// The numbers of a selection copied into a temporary table of the connection, in the
// selection's order: ordem 0, 1, 2... A statement works on one chunk through chunkFilter().
class NumberList {
  public:
    // The values of column of every row of selection (a record set of db), in its order.
    NumberList(Database& db, const Recordset& selection,
               const QString& column = QStringLiteral("numero"));
    ~NumberList();
    NumberList(const NumberList&) = delete;
    NumberList& operator=(const NumberList&) = delete;

    qint64 count() const { return count_; }
    // The temporary table's name (columns ordem, numero).
    QString table() const { return table_; }
    // "(select numero from <table> where ordem >= first and ordem < end)", for "numero in ...".
    QString chunkFilter(qint64 first, qint64 end) const;

  private:
    void dropTable() noexcept;
    Database& db_;
    QString table_;
    qint64 count_ = 0;
};

}  // namespace db
