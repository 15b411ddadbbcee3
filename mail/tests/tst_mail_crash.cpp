// The run killed (SIGKILL) at random moments: every message the counter reported is one the
// server accepted and is kept as served (at most the one on its way when the kill came is
// accepted unreported, and it is then kept as unsure); the run then continued sends to every
// other person exactly once and to nobody twice; and the registry, which a run only reads, is
// whole.
#include <QRandomGenerator>
#include <QTest>

#include "mail/bulk_mail.h"
#include "mail/mail_error.h"
#include "mail/smtp_sender.h"
#include "mail_fixture.h"

using namespace mail_test;

class TstMailCrash : public QObject {
    Q_OBJECT
  private slots:
    void killedMidRun() {
        QList<Person> people;
        for (int i = 1; i <= 2000; ++i)
            people.append({QStringLiteral("Pessoa %1").arg(i),
                           QStringLiteral("pessoa%1@exemplo.com.br").arg(i), QString()});
        Registry reg(people);
        QRandomGenerator random(20261212);
        for (int round = 0; round < 4; ++round) {
            QTemporaryDir folder;
            SmtpSink sink({QStringLiteral("--no-parse")});
            QProcess worker;
            worker.start(QStringLiteral(MAIL_CRASH_WORKER),
                         {reg.path(), QString::number(sink.port()), folder.path()});
            QVERIFY(worker.waitForStarted(10000));
            // Wait for the first messages, then kill at a random moment.
            QByteArray out;
            while (!out.contains("SENT 1\n") && worker.waitForReadyRead(10000))
                out += worker.readAllStandardOutput();
            QVERIFY2(out.contains("SENT 1\n"), out.constData());
            QTest::qWait(random.bounded(20, 400));
            worker.kill();
            QVERIFY(worker.waitForFinished(10000));
            out += worker.readAllStandardOutput();
            QVERIFY2(!out.contains("END"), "the run ended before the kill: give it more people");
            int reported = 0;
            for (const QByteArray& line : out.split('\n'))
                if (line.startsWith("SENT ")) reported = line.mid(5).toInt();
            // The server may still be writing the last envelope down.
            QTest::qWait(200);
            const int accepted = int(sink.envelopes().size());
            QVERIFY2(
                accepted >= reported && accepted <= reported + 1,
                qPrintable(QStringLiteral("reported %1, accepted %2").arg(reported).arg(accepted)));

            // What the run kept: everything reported is served; what the server took beyond it
            // is at most the one message on its way, kept as unsure.
            std::unique_ptr<mail::MailRun> left = mail::MailRun::pending(folder.path());
            QVERIFY(left);
            const int served = left->count(mail::Served::Yes);
            const int unsure = left->count(mail::Served::Unsure);
            QVERIFY2(served >= reported && served <= accepted && served + unsure >= accepted &&
                         unsure <= 1,
                     qPrintable(QStringLiteral("reported %1, accepted %2, served %3, unsure %4")
                                    .arg(reported)
                                    .arg(accepted)
                                    .arg(served)
                                    .arg(unsure)));
            for (int p = 0; p < served; ++p) QCOMPARE(left->state(p), mail::Served::Yes);

            // Continued: the others once each, nobody twice.
            mail::Account a = sink.account();
            mail::RunObserver quiet;
            {
                mail::SmtpSender sender(a, QString());
                mail::SmtpOutbox outbox(sender, a, QString(), {});
                const mail::RunResult r = mail::sendRun(*left, outbox, quiet);
                QVERIFY2(!r.error, qPrintable(r.error.value_or(QString())));
                QCOMPARE(r.served, 2000 - served - unsure);
            }
            QStringList got;
            for (const QJsonObject& e : sink.envelopes()) got += SmtpSink::recipients(e);
            QSet<QString> once;
            for (const QString& g : got) {
                QVERIFY2(!once.contains(g), qPrintable(g + QStringLiteral(" twice")));
                once.insert(g);
            }
            QVERIFY(got.size() >= 1999);
            for (int n = 1; n <= 2000; ++n) {
                const QString address = QStringLiteral("pessoa%1@exemplo.com.br").arg(n);
                QVERIFY2(once.contains(address) || left->state(n - 1) == mail::Served::Unsure,
                         qPrintable(address));
            }
            QVERIFY(!mail::MailRun::pending(folder.path()));
        }
        QCOMPARE(reg.database->integrityCheck(), QStringList{QStringLiteral("ok")});
    }
};

QTEST_GUILESS_MAIN(TstMailCrash)
#include "tst_mail_crash.moc"
