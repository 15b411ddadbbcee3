#pragma once
// The bulk run without widgets, in two steps. Planning walks a clone of the current selection
// (on the window's thread, which owns the database): the people with a valid e-mail, in order,
// with the texts their placeholders take. Sending (on a thread of its own for SMTP) gathers them
// in packets of N, fills the placeholders and hands each message to an outbox (the SMTP server,
// or the desktop's composer), trying again after a temporary refusal or a lost connection and
// leaving out a recipient the server refuses for good. What became of each person is kept in a
// RunRecord on disk, so a run cut short (cancelled, a server gone, the program killed) can go on
// later with the people not yet served, and nobody is sent the same run twice.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "db/chunked.h"
#include "mail/account.h"
#include "mail/mime.h"

namespace db {
class Recordset;
}

namespace mail {

class SmtpSender;

// What the user asked for in the window.
struct Job {
    QString subject;
    QString body;
    QString attachmentPath;  // empty: none
    int packetSize = 1;      // at least 1
    bool useBcc = false;     // the packet in Bcc rather than To
    QString visibleEmail;    // with useBcc: the To of every message (may be empty)
    QString visibleName;
};

// Whether the subject or the message names a column: with packets of more than one person,
// everybody of a packet then receives the values of one of them.
bool hasPlaceholders(const Job& job);

// One message ready to go: the envelope's recipients, the header recipients and the texts.
struct Outgoing {
    QStringList envelope;  // every recipient (To and Bcc)
    QStringList to;        // shown in To
    QStringList bcc;       // the packet when it goes hidden
    QString visibleName;   // display name of the single visible To, when any
    QString subject;
    QString body;
};

// Where messages go. hand() throws MailError (its kind tells the run what to do) when the
// message was not taken; handedOver is called once the message has gone out whole, so that
// from then on the outbox may have delivered it even when no answer comes.
class Outbox {
  public:
    virtual ~Outbox() = default;
    virtual void hand(const Outgoing& message, const std::function<void()>& handedOver) = 0;
    // The next message goes over a new connection (after a failure).
    virtual void reconnect() {}
};

// Through an SMTP server: real MIME over the sender's connections.
class SmtpOutbox : public Outbox {
  public:
    // now gives the Date of each message.
    SmtpOutbox(SmtpSender& sender, const Account& account, const QString& attachmentPath,
               std::function<QDateTime()> now);
    void hand(const Outgoing& message, const std::function<void()>& handedOver) override;
    void reconnect() override;

  private:
    SmtpSender& sender_;
    Mailbox from_;
    Attachment attachment_;
    std::function<QDateTime()> now_;
};

// Into the desktop's composer, one window per message, for the user to review and send:
// start(program, arguments) runs xdg-email with its arguments as a list, never a shell line.
class ComposerOutbox : public Outbox {
  public:
    ComposerOutbox(QString attachmentPath,
                   std::function<bool(const QString&, const QStringList&)> start);
    void hand(const Outgoing& message, const std::function<void()>& handedOver) override;
    // The arguments of xdg-email for one message.
    static QStringList arguments(const Outgoing& message, const QString& attachmentPath);

  private:
    QString attachmentPath_;
    std::function<bool(const QString&, const QStringList&)> start_;
};

// Hears a run. During sending these are called on the sending thread.
class RunObserver : public db::WorkObserver {
  public:
    // progress(done, total): people walked (planning) or dealt with (sending).
    // The number of messages the outbox has taken in this run, after each one.
    virtual void sent(int count) { (void)count; }
    // A recipient refused for good, left out of the run.
    virtual void refused(const QString& email, const QString& reason) {
        (void)email;
        (void)reason;
    }
    // A message that will be tried again after waitMs: attempt of at most maxAttempts.
    virtual void retrying(int attempt, int maxAttempts, int waitMs, const QString& reason) {
        (void)attempt;
        (void)maxAttempts;
        (void)waitMs;
        (void)reason;
    }
    virtual QDateTime now() { return QDateTime(); }
    // A wait of the run (the throttle, the pause before trying again); cancel may end it.
    virtual void wait(int ms) { (void)ms; }
};

// One person of a run.
struct Recipient {
    int numero = 0;
    QString email;
    QStringList values;  // the texts of RunPlan::columns for this person
};

// The run as planned: the job, the columns its texts name and the people, in order.
struct RunPlan {
    Job job;
    QStringList columns;
    QList<Recipient> people;
    QDateTime created;
};

// The people of selection (walked on a clone, never moved) that have a valid e-mail, with
// their values. observer hears progress and may cancel (nullopt then). Throws MailError for a
// placeholder that names no column.
std::optional<RunPlan> planRun(const db::Recordset& selection, const Job& job,
                               RunObserver& observer, const QDateTime& created = {});

// What became of a person.
enum class Served : quint8 {
    No,       // not yet
    Yes,      // the server took a message for this person
    Refused,  // the server refused this recipient for good
    Unsure,   // the message went out whole but no answer came: it may have arrived
};

// A run and what became of each person, kept on disk when given a folder: the plan is written
// whole, once, before the first message (a new file put in place by a rename), and each
// change after that is one line appended to a log by a single write, before the run reports
// it. A process killed at any moment leaves both readable, and the log says at most that a
// message was on its way (Unsure) for what the server may have taken unreported.
class MailRun {
  public:
    // Without a folder: kept in memory only (the desktop's composer).
    explicit MailRun(RunPlan plan, const QString& folder = QString());
    ~MailRun();
    MailRun(const MailRun&) = delete;
    MailRun& operator=(const MailRun&) = delete;

    // The run left in folder by an earlier one that did not end, or nullptr when none is
    // there (or it is unreadable: it is then set aside, never half read).
    static std::unique_ptr<MailRun> pending(const QString& folder);
    // Forgets the run in folder (a new run replaces it; a finished run removes itself).
    static void discard(const QString& folder);

    const RunPlan& plan() const { return plan_; }
    Served state(int person) const { return state_.at(person); }
    QString reason(int person) const { return reasons_.value(person); }
    int count(Served s) const;
    int total() const { return int(plan_.people.size()); }
    // Persons still to serve, in order.
    QList<int> notServed() const;

    // Changes, written down first when the run is kept.
    void mark(const QList<int>& people, Served s);
    void markRefused(int person, const QString& reason);
    // Removes the files once nobody is left to serve.
    void finishIfDone();

  private:
    void writeLine(const QByteArray& line);

    RunPlan plan_;
    QList<Served> state_;
    QHash<int, QString> reasons_;
    QString folder_;
    int log_ = -1;  // file descriptor of the log, appended to
};

struct RunOptions {
    int perMinute = 0;  // > 0: messages are spaced so no more than this many go in a minute
    // Pauses before trying a message again, one per retry (their number bounds the retries).
    QList<int> retryPauses{1000, 2000, 4000, 8000};
};

struct RunResult {
    int sent = 0;                  // messages the outbox took in this run
    int served = 0;                // people they went to
    QStringList refused;           // "address: reason" of the people refused in this run
    QStringList unsure;            // the addresses whose message may have arrived unconfirmed
    int notSent = 0;               // people left to serve when the run stopped
    bool cancelled = false;        // stopped by the observer
    std::optional<QString> error;  // why the run stopped early, in Portuguese
};

// Sends to the people of run not yet served.
RunResult sendRun(MailRun& run, Outbox& outbox, RunObserver& observer,
                  const RunOptions& options = {});

// Plans and sends at once, without keeping the run (the composer, and tests).
RunResult sendToSelection(const db::Recordset& selection, const Job& job, Outbox& outbox,
                          RunObserver& observer, const RunOptions& options = {});

}  // namespace mail
