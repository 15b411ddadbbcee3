#pragma once
// What other desks change in a registry on a server, as it happens: the database announces each
// statement that changed people, their groups and occurrences, the groups, the occurrence and
// street types and the photos, in the same transaction as the change (so only what was
// committed is announced, and once per statement and transaction, never per row). A LiveChanges
// listens on a connection of its own and reports on the main thread. A file has no other desks.
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

namespace db {

class Database;

struct LiveChange {
    QString table;         // the registry's name in capitals: "CLIENTES", "GRUPOS", ...
    QChar action;          // 'I' rows added, 'U' changed, 'D' deleted
    qint64 operation = 0;  // the journal's operation of the change; 0 when not journaled
    bool own = false;      // made through the database this listener was opened for
};

class LiveChanges : public QObject {
    Q_OBJECT
  public:
    // The channel the database announces on.
    static constexpr const char* kChannel = "telmora_vivo";
    // The name the listening session gives itself: one per desk, so counted to tell the desks.
    static constexpr const char* kDeskName = "telmora-mesa";

    // Listens to the database db is open on; null for a file, or when the server cannot be
    // reached for a second connection (the desk then simply works without live changes).
    static std::unique_ptr<LiveChanges> listen(Database& db, QObject* parent = nullptr);
    ~LiveChanges() override;

    // Whether an operation of the journal changed the person of this number (its row, its
    // groups or occurrences); true when it cannot be told (no journal, no operation named).
    bool touched(qint64 operation, qint64 person);
    // How many other desks have the database open now (their listening sessions); -1 when the
    // server does not answer.
    int otherDesks();
    // The same without waiting: otherDesksCounted follows when the server answers.
    void countOtherDesks();
    // The rows the desk's record sets keep as read (and the versions a save checks against)
    // are read again at their next use. Only for a screen with nothing typed: a save of edits
    // made on what was read must still find another desk's change and refuse.
    void forgetRowsRead();
    // Whether this listener was opened for db (and not for one opened before at its place).
    bool listensTo(Database& db) const;
    // Whether the listening session is up.
    bool listening() const;

  signals:
    // Changes committed since the last report (own ones included, marked).
    void changed(const QList<db::LiveChange>& changes);
    // The listening session was lost and renewed: what happened meanwhile is unknown.
    void resumed();
    // A desk opened the database.
    void deskArrived();
    // The answer to countOtherDesks.
    void otherDesksCounted(int n);

  private:
    struct Impl;
    explicit LiveChanges(std::unique_ptr<Impl> d, QObject* parent);
    void readNotices();
    void tryResume();
    // An unanswered count read to its end (before another question on the session).
    void finishCount();
    std::unique_ptr<Impl> d;
};

}  // namespace db
