// Not a test by itself: the run that tst_mail_crash kills. Sends one message per person of the
// registry DBPATH to the loopback server on PORT, keeping the run in FOLDER as the window does,
// and prints "SENT n" once the server has accepted message n, as the window's counter shows it.
// Usage: mail_crash_worker DBPATH PORT FOLDER
#include <QCoreApplication>
#include <cstdio>

#include "db/engine.h"
#include "db/recordset.h"
#include "mail/bulk_mail.h"
#include "mail/mail_error.h"
#include "mail/smtp_sender.h"

namespace {

class Printer : public mail::RunObserver {
  public:
    void sent(int count) override {
        std::printf("SENT %d\n", count);
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) return 2;
    auto database = db::Database::open(args.at(1));
    auto selection = database->openRecordset(
        QStringLiteral("select * from CLIENTES order by numero"), db::RecordsetType::Dynaset);
    mail::Account a;
    a.server = QStringLiteral("127.0.0.1");
    a.port = args.at(2).toInt();
    a.security = mail::Security::None;
    a.senderEmail = QStringLiteral("secretaria@clube.org.br");
    mail::Job job;
    job.subject = QStringLiteral("Olá ||nome||");
    job.body = QStringLiteral("Texto para ||nome||.");
    Printer printer;
    try {
        mail::SmtpSender sender(a, QString());
        mail::SmtpOutbox outbox(sender, a, QString(), {});
        std::optional<mail::RunPlan> plan = mail::planRun(*selection, job, printer);
        mail::MailRun run(std::move(*plan), args.at(3));
        const mail::RunResult r = mail::sendRun(run, outbox, printer);
        std::printf("END %d\n", r.sent);
    } catch (const mail::MailError& e) {
        std::printf("ERROR %s\n", qPrintable(e.description));
        return 1;
    }
    return 0;
}
