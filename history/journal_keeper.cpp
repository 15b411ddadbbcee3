// The journal forgotten a chunk at a time.
#include "history/journal_keeper.h"

#include <QTimer>

#include "db/journal.h"

namespace history {

namespace {
constexpr qint64 kChunk = 2000;  // changes per transaction: a few milliseconds
constexpr int kWaitMs = 500;     // before trying again while the database is busy
}  // namespace

JournalKeeper::JournalKeeper(db::Database& db, int months, const QDateTime& now, QObject* parent)
    : QObject(parent), db_(db), before_(months > 0 ? now.addMonths(-months) : QDateTime()) {}

void JournalKeeper::start() {
    if (running_) return;
    if (!before_.isValid()) {
        emit finished(0);
        return;
    }
    running_ = true;
    QTimer::singleShot(0, this, [this] { step(); });
}

void JournalKeeper::stop() {
    running_ = false;
}

void JournalKeeper::step() {
    if (!running_) return;
    if (!db_.isOpen()) {
        running_ = false;
        return;
    }
    if (db_.inTransaction()) {
        QTimer::singleShot(kWaitMs, this, [this] { step(); });
        return;
    }
    qint64 n = 0;
    try {
        n = db::journal::forget(db_, before_, kChunk);
    } catch (const db::Error&) {
        // A locked file or a lost server: the journal is forgotten at another open.
        n = 0;
    }
    forgotten_ += n;
    if (n > 0) {
        QTimer::singleShot(0, this, [this] { step(); });
        return;
    }
    running_ = false;
    emit finished(forgotten_);
}

}  // namespace history
