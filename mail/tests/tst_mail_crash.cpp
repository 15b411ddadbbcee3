// The run killed (SIGKILL) at random moments: every message the counter reported is one the
// server accepted (at most the one on its way when the kill came is accepted unreported), and
// the registry, which a run only reads, is whole.
#include <QRandomGenerator>
#include <QTest>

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
            SmtpSink sink({QStringLiteral("--no-parse")});
            QProcess worker;
            worker.start(QStringLiteral(MAIL_CRASH_WORKER),
                         {reg.path(), QString::number(sink.port())});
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
            // In order, nobody twice.
            const auto env = sink.envelopes();
            for (int n = 0; n < accepted; ++n)
                QCOMPARE(SmtpSink::recipients(env[n]),
                         QStringList{QStringLiteral("pessoa%1@exemplo.com.br").arg(n + 1)});
        }
        QCOMPARE(reg.database->integrityCheck(), QStringList{QStringLiteral("ok")});
    }
};

QTEST_GUILESS_MAIN(TstMailCrash)
#include "tst_mail_crash.moc"
