// Runs against a real SMTP server on loopback: envelopes, headers, bodies, packets, the
// attachment, refusals, a missing server, cancel and the throttle.
#include <QTest>
#include <QTimeZone>

#include "mail/bulk_mail.h"
#include "mail/mail_error.h"
#include "mail/smtp_sender.h"
#include "mail_fixture.h"

using namespace mail;
using namespace mail_test;

namespace {

// Counts, cancels after a given message and keeps a clock that the throttle's waits move.
class Observer : public RunObserver {
  public:
    int cancelAfter = -1;
    QList<int> counts;
    QList<int> waits;
    QDateTime clock = QDateTime(QDate(2026, 12, 12), QTime(20, 0), QTimeZone(-3 * 3600));
    void sent(int count) override { counts << count; }
    bool cancelRequested() override { return cancelAfter >= 0 && counts.size() >= cancelAfter; }
    QDateTime now() override { return clock; }
    void wait(int ms) override {
        waits << ms;
        clock = clock.addMSecs(ms);
    }
};

struct Run {
    RunResult result;
    Observer observer;
};

Run runSmtp(const SmtpSink& sink, const Registry& registry, const Job& job, Account account = {},
            const QString& password = {}, int cancelAfter = -1) {
    if (account.server.isEmpty()) account = sink.account();
    Run r;
    r.observer.cancelAfter = cancelAfter;
    try {
        SmtpSender sender(account, password);
        SmtpOutbox outbox(sender, account, job.attachmentPath, [&] { return r.observer.now(); });
        r.result = sendToSelection(*registry.selection, job, outbox, r.observer, account.perMinute);
    } catch (const MailError& e) {
        r.result.error = e.description;
    }
    return r;
}

QList<Person> fivePeople() {
    return {{"Ana", "ana@exemplo.com.br", ",cidade='Recife'"},
            {"Bruno", "", ""},  // no e-mail: skipped
            {"Carla", "carla@exemplo.com", ",cidade='Natal'"},
            {"Davi", "davi@@exemplo.com", ""},  // invalid: skipped
            {"Elisa", "  Elisa@Exemplo.com  ", ",cidade='Olinda'"},
            {"Fábio", "fabio@exemplo.net", ",cidade='Caruaru'"},
            {"Gil", "gil@exemplo.org", ",cidade='Garanhuns'"}};
}

QString str(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toString();
}
// The text as the reader decoded it, with its CR LF line ends as "\n".
QString body(const QJsonObject& o) {
    return str(o, "body").replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

class TstMailSmtp : public QObject {
    Q_OBJECT
  private slots:
    void personalMessages() {
        SmtpSink sink;
        Registry reg({{"José Ação", "jose@exemplo.com.br", ",cidade='São Paulo'"},
                      {QString(), "semnome@exemplo.com", ""}});
        Job job;
        job.subject = QStringLiteral("Convite para ||nome||");
        job.body = QStringLiteral("Olá ||nome||,\nsua cidade: ||cidade||.\n.\n.linha com ponto");
        const Run run = runSmtp(sink, reg, job);
        QVERIFY2(!run.result.error, qPrintable(run.result.error.value_or(QString())));
        QCOMPARE(run.result.sent, 2);
        QCOMPARE(run.observer.counts, (QList<int>{1, 2}));
        const auto env = sink.envelopes();
        QCOMPARE(env.size(), 2);
        QCOMPARE(str(env[0], "from"), QStringLiteral("secretaria@clube.org.br"));
        QCOMPARE(SmtpSink::recipients(env[0]), QStringList{"jose@exemplo.com.br"});
        QCOMPARE(SmtpSink::recipients(env[1]), QStringList{"semnome@exemplo.com"});
        // One connection for the whole run.
        QCOMPARE(sink.connections(), 1);
        QCOMPARE(env[0].value("connection").toInt(), env[1].value("connection").toInt());

        const QJsonObject m1 = sink.parsed(1);
        QVERIFY2(m1.value("defects").toArray().isEmpty(), sink.raw(1).constData());
        QCOMPARE(str(m1, "subject"), QStringLiteral("Convite para José Ação"));
        QVERIFY(str(m1, "subject_raw").startsWith("=?UTF-8?B?"));  // encoded, not raw UTF-8
        QCOMPARE(str(m1, "to"), QStringLiteral("jose@exemplo.com.br"));
        QCOMPARE(str(m1, "from"), QStringLiteral("Secretaria do Clube <secretaria@clube.org.br>"));
        QCOMPARE(body(m1),
                 QStringLiteral("Olá José Ação,\nsua cidade: São Paulo.\n.\n.linha com ponto\n"));
        QCOMPARE(str(m1, "charset"), QStringLiteral("utf-8"));
        QCOMPARE(str(m1, "mime_version"), QStringLiteral("1.0"));
        QVERIFY(m1.value("date_valid").toBool());
        QVERIFY(str(m1, "date").startsWith("Sat, 12 Dec 2026 20:00:00 -0300"));
        QVERIFY(str(m1, "message_id").endsWith("@clube.org.br>"));
        QVERIFY(!m1.value("header_names").toArray().contains("Bcc"));
        // A person with a null name: the greeting, then the comma.
        const QJsonObject m2 = sink.parsed(2);
        QCOMPARE(str(m2, "subject"), QStringLiteral("Convite para "));
        QVERIFY(body(m2).startsWith("Olá ,\nsua cidade: ."));
        QVERIFY(str(m1, "message_id") != str(m2, "message_id"));
    }

    void packets() {
        SmtpSink sink;
        Registry reg(fivePeople());
        Job job;
        job.subject = QStringLiteral("Para ||cidade||");
        job.body = QStringLiteral("Último: ||nome||");
        job.packetSize = 2;
        const Run run = runSmtp(sink, reg, job);
        QVERIFY(!run.result.error);
        QCOMPARE(run.result.sent, 3);
        QCOMPARE(run.observer.counts, (QList<int>{1, 2, 3}));
        const auto env = sink.envelopes();
        QCOMPARE(env.size(), 3);
        QCOMPARE(SmtpSink::recipients(env[0]),
                 (QStringList{"ana@exemplo.com.br", "carla@exemplo.com"}));
        QCOMPARE(SmtpSink::recipients(env[1]),
                 (QStringList{"Elisa@Exemplo.com", "fabio@exemplo.net"}));
        QCOMPARE(SmtpSink::recipients(env[2]), QStringList{"gil@exemplo.org"});
        // The packet in To; the placeholders of the person who completed it.
        QCOMPARE(str(sink.parsed(1), "to"),
                 QStringLiteral("ana@exemplo.com.br, carla@exemplo.com"));
        QCOMPARE(str(sink.parsed(1), "subject"), QStringLiteral("Para Natal"));
        QCOMPARE(body(sink.parsed(2)), QStringLiteral("Último: Fábio\n"));
        // The last, partial packet: the last person who joined it.
        QCOMPARE(str(sink.parsed(3), "subject"), QStringLiteral("Para Garanhuns"));
        QCOMPARE(str(sink.parsed(3), "to"), QStringLiteral("gil@exemplo.org"));
        QCOMPARE(sink.connections(), 1);
    }

    void bcc_data() {
        QTest::addColumn<QString>("visible");
        QTest::addColumn<QString>("toHeader");
        QTest::newRow("with a visible recipient") << "diretoria@clube.org.br"
                                                  << "Diretoria do Clube <diretoria@clube.org.br>";
        QTest::newRow("packet alone") << ""
                                      << "undisclosed-recipients:;";
    }
    void bcc() {
        QFETCH(QString, visible);
        QFETCH(QString, toHeader);
        SmtpSink sink;
        Registry reg(fivePeople());
        Job job;
        job.subject = QStringLiteral("Aviso");
        job.body = QStringLiteral("Texto");
        job.packetSize = 3;
        job.useBcc = true;
        job.visibleEmail = visible;
        job.visibleName = QStringLiteral("Diretoria do Clube");
        const Run run = runSmtp(sink, reg, job);
        QVERIFY(!run.result.error);
        QCOMPARE(run.result.sent, 2);
        const auto env = sink.envelopes();
        QStringList first{"ana@exemplo.com.br", "carla@exemplo.com", "Elisa@Exemplo.com"};
        if (!visible.isEmpty()) first.prepend(visible);
        QCOMPARE(SmtpSink::recipients(env[0]), first);
        for (int n : {1, 2}) {
            const QJsonObject m = sink.parsed(n);
            QCOMPARE(str(m, "to"), toHeader);
            QVERIFY(!m.value("header_names").toArray().contains("Bcc"));
            QVERIFY(!sink.raw(n).contains("ana@exemplo"));
            QVERIFY(!sink.raw(n).contains("gil@exemplo"));
        }
    }

    void attachment() {
        SmtpSink sink;
        Registry reg({{"Ana", "ana@exemplo.com.br", ""}, {"Bia", "bia@exemplo.com.br", ""}});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("relatório de ação.pdf"));
        QByteArray content;
        for (int i = 0; i < 70000; ++i) content += char((i * 7 + i / 256) & 0xFF);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        Job job;
        job.subject = QStringLiteral("Relatório");
        job.body = QStringLiteral("Segue o relatório.");
        job.attachmentPath = path;
        const Run run = runSmtp(sink, reg, job);
        QVERIFY2(!run.result.error, qPrintable(run.result.error.value_or(QString())));
        QCOMPARE(run.result.sent, 2);
        for (int n : {1, 2}) {
            const QJsonObject m = sink.parsed(n);
            QVERIFY2(m.value("defects").toArray().isEmpty(), qPrintable(QJsonDocument(m).toJson()));
            QCOMPARE(str(m, "content_type"), QStringLiteral("multipart/mixed"));
            // The line end before the boundary belongs to the boundary.
            QCOMPARE(body(m), QStringLiteral("Segue o relatório."));
            const QJsonArray files = m.value("attachments").toArray();
            QCOMPARE(files.size(), 1);
            const QJsonObject a = files[0].toObject();
            QCOMPARE(str(a, "filename"), QStringLiteral("relatório de ação.pdf"));
            QCOMPARE(QByteArray::fromBase64(str(a, "data").toLatin1()), content);
        }
    }

    void missingAttachmentSendsNothing() {
        SmtpSink sink;
        Registry reg({{"Ana", "ana@exemplo.com.br", ""}});
        Job job;
        job.attachmentPath = QStringLiteral("/nao/existe/arquivo.pdf");
        const Run run = runSmtp(sink, reg, job);
        QVERIFY(run.result.error);
        QVERIFY(run.result.error->contains(QStringLiteral("arquivo.pdf")));
        QCOMPARE(sink.envelopes().size(), 0);
    }

    void headerInjection() {
        SmtpSink sink;
        Registry reg({{"Ana", "ana@exemplo.com.br",
                       ",cidade='Recife' || char(13) || char(10) || 'Bcc: intruso@mal.com'"}});
        Job job;
        job.subject = QStringLiteral("Olá ||cidade||");
        job.body = QStringLiteral("Cidade: ||cidade||");
        const Run run = runSmtp(sink, reg, job);
        QVERIFY(!run.result.error);
        QCOMPARE(SmtpSink::recipients(sink.envelopes().value(0)),
                 QStringList{"ana@exemplo.com.br"});
        const QJsonObject m = sink.parsed(1);
        QVERIFY(!m.value("header_names").toArray().contains("Bcc"));
        QCOMPARE(str(m, "subject"), QStringLiteral("Olá Recife  Bcc: intruso@mal.com"));
        // The body keeps the line break: it is text, not a header.
        QCOMPARE(body(m), QStringLiteral("Cidade: Recife\nBcc: intruso@mal.com\n"));
    }

    void refusedRecipient() {
        SmtpSink sink({QStringLiteral("--refuse"), QStringLiteral("carla@exemplo.com")});
        Registry reg(fivePeople());
        Job job;
        job.subject = QStringLiteral("Oi");
        const Run run = runSmtp(sink, reg, job);
        QVERIFY(run.result.error);
        QCOMPARE(run.result.sent, 1);
        QVERIFY2(run.result.error->contains(QStringLiteral("550 5.1.1 <carla@exemplo.com>: "
                                                           "Recipient address rejected")),
                 qPrintable(*run.result.error));
        QCOMPARE(sink.envelopes().size(), 1);
    }

    void serverNotThere() {
        Registry reg(fivePeople());
        Account a;
        a.server = QStringLiteral("127.0.0.1");
        a.port = closedPort();
        a.security = Security::None;
        a.senderEmail = QStringLiteral("secretaria@clube.org.br");
        Run run;
        SmtpSender sender(a, QString());
        SmtpOutbox outbox(sender, a, QString(), {});
        run.result = sendToSelection(*reg.selection, Job{}, outbox, run.observer);
        QVERIFY(run.result.error);
        QCOMPARE(run.result.sent, 0);
        QVERIFY2(run.result.error->startsWith(
                     QStringLiteral("Não foi possível conectar ao servidor de e-mail 127.0.0.1:%1")
                         .arg(a.port)),
                 qPrintable(*run.result.error));
    }

    // A secure connection asked of a server that offers none is never quietly dropped to a
    // plain one.
    void securityRefusedByServer_data() {
        QTest::addColumn<int>("security");
        QTest::addColumn<QString>("message");
        QTest::newRow("STARTTLS not offered")
            << int(Security::StartTls)
            << "O servidor de e-mail não oferece conexão segura (STARTTLS).";
        QTest::newRow("TLS on a plain port")
            << int(Security::Tls) << "Falha na conexão segura com o servidor de e-mail";
    }
    void securityRefusedByServer() {
        QFETCH(int, security);
        QFETCH(QString, message);
        SmtpSink sink;
        Registry reg({{"Ana", "ana@exemplo.com.br", ""}});
        Account a = sink.account();
        a.security = Security(security);
        const Run run = runSmtp(sink, reg, Job{}, a);
        QVERIFY(run.result.error);
        QVERIFY2(run.result.error->startsWith(message), qPrintable(*run.result.error));
        QCOMPARE(sink.envelopes().size(), 0);
    }

    void unknownPlaceholderSendsNothing() {
        SmtpSink sink;
        Registry reg(fivePeople());
        Job job;
        job.body = QStringLiteral("Olá ||nomee||");
        const Run run = runSmtp(sink, reg, job);
        QVERIFY(run.result.error);
        QCOMPARE(*run.result.error, QStringLiteral("O campo ||nomee|| não existe no cadastro."));
        QCOMPARE(run.result.sent, 0);
        QCOMPARE(sink.connections(), 0);
    }

    void cancelMidRun() {
        SmtpSink sink;
        Registry reg(fivePeople());
        const Run run = runSmtp(sink, reg, Job{}, {}, {}, 2);
        QVERIFY(run.result.cancelled);
        QVERIFY(!run.result.error);
        QCOMPARE(run.result.sent, 2);
        QCOMPARE(sink.envelopes().size(), 2);
    }

    void throttle() {
        SmtpSink sink;
        Registry reg(fivePeople());
        Account a = sink.account();
        a.perMinute = 120;  // one every 500 ms
        const Run run = runSmtp(sink, reg, Job{}, a);
        QCOMPARE(run.result.sent, 5);
        // The clock stands still between messages here, so each wait is the whole interval.
        QCOMPARE(run.observer.waits, (QList<int>{500, 500, 500, 500}));
    }

    void authentication_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right password") << "s3nh@ çá" << true;
        QTest::newRow("wrong password") << "errada" << false;
    }
    void authentication() {
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        SmtpSink sink({QStringLiteral("--auth"), QStringLiteral("secretaria:s3nh@ çá")});
        Registry reg({{"Ana", "ana@exemplo.com.br", ""}});
        Account a = sink.account();
        a.user = QStringLiteral("secretaria");
        const Run run = runSmtp(sink, reg, Job{}, a, password);
        QCOMPARE(!run.result.error, accepted);
        QCOMPARE(sink.envelopes().size(), accepted ? 1 : 0);
        if (!accepted)
            QVERIFY2(run.result.error->contains(QStringLiteral("recusou o usuário ou a senha")),
                     qPrintable(*run.result.error));
    }

    void selectionNotMoved() {
        SmtpSink sink;
        Registry reg(fivePeople());
        reg.selection->moveFirst();
        reg.selection->moveNext();
        reg.selection->moveNext();
        const QByteArray before = reg.selection->bookmark();
        const Run run = runSmtp(sink, reg, Job{});
        QCOMPARE(run.result.sent, 5);
        QCOMPARE(reg.selection->bookmark(), before);
        QCOMPARE(reg.selection->value(QStringLiteral("nome")).toString(), QStringLiteral("Carla"));
    }
};

QTEST_GUILESS_MAIN(TstMailSmtp)
#include "tst_mail_smtp.moc"
