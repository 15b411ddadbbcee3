#pragma once
// Forgets the journal's entries older than the kept months, a chunk at a time between the
// events of the program, so that a long journal is forgotten without blocking any window. A
// chunk waits while the database is inside a transaction (a window's work in progress).
#include <QDateTime>
#include <QObject>

namespace db {
class Database;
}

namespace history {

// The months the journal keeps when the setting was never written.
inline constexpr int kDefaultMonths = 24;
// The settings key of the months kept (0: the journal forgets nothing).
inline const QString kMonthsKey = QStringLiteral("meses_historico");

class JournalKeeper : public QObject {
    Q_OBJECT
  public:
    // Entries older than `months` before `now` are forgotten; months <= 0 forgets nothing.
    JournalKeeper(db::Database& db, int months, const QDateTime& now, QObject* parent = nullptr);

    // Begins (the first chunk runs at the next turn of the event loop).
    void start();
    // Stops before the next chunk (the database is closing).
    void stop();
    bool running() const { return running_; }
    qint64 forgotten() const { return forgotten_; }

  signals:
    // Nothing older is left (or an error stopped the work: the journal stays as it was).
    void finished(qint64 forgotten);

  private:
    void step();

    db::Database& db_;
    QDateTime before_;
    bool running_ = false;
    qint64 forgotten_ = 0;
};

}  // namespace history
