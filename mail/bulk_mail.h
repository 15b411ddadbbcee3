#pragma once
// The bulk run without widgets: walks its own cursor over the current selection, gathers the
// valid addresses in packets of N, fills the placeholders and hands each message to an outbox
// (the SMTP server, or the desktop's composer). Progress, the counter, the throttle's waits and
// cancel go through a small observer.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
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

// One message ready to go: the envelope's recipients, the header recipients and the texts.
struct Outgoing {
    QStringList envelope;  // every recipient (To and Bcc)
    QStringList to;        // shown in To
    QStringList bcc;       // the packet when it goes hidden
    QString visibleName;   // display name of the single visible To, when any
    QString subject;
    QString body;
};

// Where messages go. hand() throws MailError when the message was not taken.
class Outbox {
  public:
    virtual ~Outbox() = default;
    virtual void hand(const Outgoing& message) = 0;
};

// Through an SMTP server: real MIME, one connection for the run.
class SmtpOutbox : public Outbox {
  public:
    // now gives the Date of each message.
    SmtpOutbox(SmtpSender& sender, const Account& account, const QString& attachmentPath,
               std::function<QDateTime()> now);
    void hand(const Outgoing& message) override;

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
    void hand(const Outgoing& message) override;
    // The arguments of xdg-email for one message.
    static QStringList arguments(const Outgoing& message, const QString& attachmentPath);

  private:
    QString attachmentPath_;
    std::function<bool(const QString&, const QStringList&)> start_;
};

class RunObserver : public db::WorkObserver {
  public:
    // progress(done, total): people walked so far (db::WorkObserver).
    // The number of messages the outbox has taken, after each one.
    virtual void sent(int count) { (void)count; }
    virtual QDateTime now() { return QDateTime(); }
    // The throttle's wait before the next message; cancel may end it early.
    virtual void wait(int ms) { (void)ms; }
};

struct RunResult {
    int sent = 0;                  // messages the outbox took
    bool cancelled = false;        // stopped by the observer
    std::optional<QString> error;  // why the run stopped early, in Portuguese
};

// The run over selection (never moved: the run walks a clone of it). perMinute > 0 spaces
// the messages so no more than that many go in a minute.
RunResult sendToSelection(const db::Recordset& selection, const Job& job, Outbox& outbox,
                          RunObserver& observer, int perMinute = 0);

}  // namespace mail
