#pragma once
// The batch work of the registry, without widgets: group moves, batch occurrences and deletion
// over a list of person numbers. Every operation is a few set-based statements per chunk of
// people, each chunk its own transaction, so what was done before an error, a cancel or a crash
// stays done and the count reported is the count on disk.
#include <QDate>
#include <QList>
#include <QString>
#include <functional>

#include "db/chunked.h"
#include "db/engine.h"

namespace batch {

// Chunks of work that adds or removes whole people: every chunk rewrites the pages of the name
// indexes it touches, and the names of a chunk are spread over the whole index, so fewer,
// larger chunks cost much less (100,000 deletions on 1,000,000 people: 10.4 s in chunks of
// 10,000, 5.8 s in chunks of 50,000). Still a few seconds of work per commit at most.
inline constexpr qint64 kPeopleChunk = 25000;

// The marker of "TODOS em que estiver" in the current-group chooser.
inline constexpr int kAllGroups = -99;

// What a batch run tells its window: the db::WorkObserver progress and cancel, plus the count of
// people (or pairs) changed so far, committed.
class BatchObserver : public db::WorkObserver {
  public:
    virtual void counted(qint64 count) { (void)count; }
};

struct RunResult {
    qint64 counted = 0;      // people (or person-group pairs) changed and committed
    qint64 done = 0;         // items of the list whose chunk was committed
    bool cancelled = false;  // stopped by the observer
    QString error;           // the engine's description when a chunk failed; empty otherwise
    bool ok() const { return error.isEmpty(); }
};

// A list of person numbers in a temporary table (ordem, numero) of the connection, in order, as
// db::NumberList keeps a selection; this one is filled by statements.
class TempNumbers {
  public:
    explicit TempNumbers(db::Database& db);
    ~TempNumbers();
    TempNumbers(const TempNumbers&) = delete;
    TempNumbers& operator=(const TempNumbers&) = delete;

    // Appends the numbers a select statement returns (one column), in its order.
    void appendSelect(const QString& selectSql);
    // Appends numbers given one by one (batched into few statements).
    void append(const QList<qint64>& numbers);
    qint64 count() const { return count_; }
    QString table() const { return table_; }
    QString chunkFilter(qint64 first, qint64 end) const;

  private:
    db::Database& db_;
    QString table_;
    qint64 count_ = 0;
};

// Which list a run works on: the numbers of a db::NumberList or of a TempNumbers.
struct Numbers {
    QString table;
    qint64 count = 0;
    qint64 base = 0;  // the ordem of the first number (NumberList 0, TempNumbers 1)
    QString chunkFilter(qint64 first, qint64 end) const;
    // "ordem >= x and ordem < y" over the same items, for statements that join the table itself.
    QString rangeCondition(qint64 first, qint64 end, const QString& alias = QString()) const;
    static Numbers of(const db::NumberList& list);
    static Numbers of(const TempNumbers& list);
};

// Runs work over people in chunks (each one transaction); work returns the count of its chunk,
// which becomes real once the chunk is committed. afterCommit runs after each commit.
using ChunkWork = std::function<qint64(qint64 first, qint64 end, const QString& filter)>;
RunResult runCounted(db::Database& db, const Numbers& people, qint64 chunk, BatchObserver* observer,
                     const ChunkWork& work, std::function<void()> afterCommit = {},
                     std::function<void()> onFailure = {});

// ---- Group moves over a selection -------------------------------------------------------------

// Leaves group (kAllGroups: every group); counts the people who had at least one such link.
RunResult leaveGroup(db::Database& db, const Numbers& people, int group, BatchObserver* observer,
                     qint64 chunk = db::kDefaultChunk);
// Leaves current (as leaveGroup, counted) and enters other (not counted): all end in other.
RunResult leaveAndEnter(db::Database& db, const Numbers& people, int current, int other,
                        BatchObserver* observer, qint64 chunk = db::kDefaultChunk);
// Enters other; counts the people who were not in it yet.
RunResult enterGroup(db::Database& db, const Numbers& people, int other, BatchObserver* observer,
                     qint64 chunk = db::kDefaultChunk);

// The people chosen one by one and several groups: each pair counted when it changed.
RunResult leaveGroups(db::Database& db, const Numbers& people, const QList<int>& groups,
                      BatchObserver* observer, qint64 chunk = db::kDefaultChunk);
RunResult enterGroups(db::Database& db, const Numbers& people, const QList<int>& groups,
                      BatchObserver* observer, qint64 chunk = db::kDefaultChunk);

// ---- Occurrences ------------------------------------------------------------------------------

struct NewOccurrence {
    int type = 0;  // numero_tipo
    QDate date;    // null when not valid
    QString text;  // obs_ocorrencia
};
// One new occurrence for every person, numbered after the person's highest one (1 when none).
RunResult addOccurrence(db::Database& db, const Numbers& people, const NewOccurrence& occurrence,
                        BatchObserver* observer, qint64 chunk = db::kDefaultChunk);

// ---- Deletion ---------------------------------------------------------------------------------

// Deletes every person of the list with its group links, occurrences and photo files (in
// imagesFolder; empty: none). Photo files of a chunk go once the chunk is committed, so a crash
// never leaves a person without the photos. photosFound (when given) tells whether any photo
// file was deleted.
RunResult deletePeople(db::Database& db, const Numbers& people, const QString& imagesFolder,
                       BatchObserver* observer, qint64 chunk = kPeopleChunk,
                       bool* photosFound = nullptr);

// Deletes one person completely: group links, occurrences, photo files, the row; in one
// transaction (the files after it).
void Exclui_Pessoa(db::Database& db, qint64 number, const QString& imagesFolder);

}  // namespace batch
