// Runs against a real SMTP server on loopback: envelopes, headers, bodies, packets, the
// attachment, refusals, a missing server, cancel and the throttle; and the server behaving as
// real ones do: a limit of messages per connection, temporary refusals, dropped connections,
// stalls, certificates, and a run interrupted and then continued.
#include <QElapsedTimer>
#include <QTest>
#include <QTimeZone>
#include <thread>

#include "mail/bulk_mail.h"
#include "mail/cancel_flag.h"
#include "mail/mail_error.h"
#include "mail/smtp_sender.h"
#include "mail_fixture.h"

using namespace mail;
using namespace mail_test;

namespace {

// Counts, cancels after a given message and keeps a clock that the run's waits move (nothing
// really waits: a retry's pause is only recorded).
class Observer : public RunObserver {
  public:
    // -1 never cancels. Otherwise cancel is requested once sent() has been called at least this
    // many times.
    int cancelAfter = -1;
    // Lets another thread request a cancel (see cancelDuringStall).
    const CancelFlag* flag = nullptr;
    QList<int> counts;
    QList<int> waits;
    QList<int> retryPauses;
    QStringList refusedAddresses;
    // A fixed starting time with a -0300 offset. The outbox reads it through now(), so message
    // Date headers show it.
    QDateTime clock = QDateTime(QDate(2026, 12, 12), QTime(20, 0), QTimeZone(-3 * 3600));
    void sent(int count) override { counts << count; }
    bool cancelRequested() override {
        return (flag && flag->requested()) || (cancelAfter >= 0 && counts.size() >= cancelAfter);
    }
    QDateTime now() override { return clock; }
    // Nothing sleeps here. The wait is recorded and the clock jumps forward by it, so throttling
    // is measured without real delay.
    void wait(int ms) override {
        waits << ms;
        clock = clock.addMSecs(ms);
    }
    // Only records the pause. Unlike wait(), it does not move the clock.
    void retrying(int, int, int waitMs, const QString&) override { retryPauses << waitMs; }
    void refused(const QString& email, const QString&) override { refusedAddresses << email; }
};

struct Run {
    RunResult result;
    Observer observer;
    // Connections the sender opened, and the per-connection message limit it learned, which is 0
    // when none was learned.
    int connections = 0;
    int limit = 0;
};

struct Options {
    QString password;
    int cancelAfter = -1;
    // Seconds of server silence before the sender gives up.
    int stallSeconds = 60;
    QString folder;  // where the run is kept; empty: in memory
    CancelFlag* cancel = nullptr;
};

// One run of the engine to the sink: planned from the registry (or the run left in
// options.folder when there is one) and sent.
Run runSmtp(const Registry& registry, const Job& job, const Account& account,
            const Options& options = {}) {
    // Any MailError thrown while building the sender, planning or sending becomes result.error.
    // Counts that were not reached keep their defaults.
    Run r;
    r.observer.cancelAfter = options.cancelAfter;
    r.observer.flag = options.cancel;
    try {
        SenderOptions so;
        so.stallSeconds = options.stallSeconds;
        so.cancel = options.cancel;
        SmtpSender sender(account, options.password, so);
        // The outbox gets the observer's clock, so message dates follow the fake clock rather than
        // real time.
        SmtpOutbox outbox(sender, account, job.attachmentPath, [&] { return r.observer.now(); });
        RunOptions how;
        how.perMinute = account.perMinute;
        // When a run is kept in the folder, it is continued and the registry and job given here
        // are not used (see continueAfterInterruption).
        std::unique_ptr<MailRun> run = MailRun::pending(options.folder);
        if (!run) {
            std::optional<RunPlan> plan = planRun(*registry.selection, job, r.observer);
            run = std::make_unique<MailRun>(std::move(*plan), options.folder);
        }
        r.result = sendRun(*run, outbox, r.observer, how);
        // These are read only when sendRun returns without throwing.
        r.connections = sender.connectionsOpened();
        r.limit = sender.messagesPerConnection();
    } catch (const MailError& e) {
        r.result.error = e.description;
    }
    return r;
}

// An account with an empty server means "use the sink's own account".
Run runSmtp(const SmtpSink& sink, const Registry& registry, const Job& job, Account account = {},
            const Options& options = {}) {
    if (account.server.isEmpty()) account = sink.account();
    return runSmtp(registry, job, account, options);
}

// Every recipient of every envelope the server took, in order.
QStringList delivered(const SmtpSink& sink) {
    QStringList out;
    for (const QJsonObject& e : sink.envelopes()) out += SmtpSink::recipients(e);
    return out;
}

// Builds the expected recipient list: trimmed addresses that pass the strict check, in registry
// order and with case kept. From fivePeople this gives five addresses, with Bruno (empty) and Davi
// (double @) left out.
QStringList addresses(const QList<Person>& people) {
    QStringList out;
    for (const Person& p : people)
        if (text_rules::Verif_Email_Estrito(p.email.trimmed())) out << p.email.trimmed();
    return out;
}

// n people named "Pessoa i" with addresses pessoai@..., and no extra column values.
QList<Person> numbered(int n) {
    QList<Person> out;
    for (int i = 1; i <= n; ++i)
        out.append({QStringLiteral("Pessoa %1").arg(i),
                    QStringLiteral("pessoa%1@exemplo.com.br").arg(i), QString()});
    return out;
}

// Seven rows, of which five have usable addresses. That is why several tests expect five messages.
// The third field carries extra column values such as cidade.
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
    // One message per person with the default packet size. The second person has a null name, to
    // check that an empty substitution still works.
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
        // sent() receives the running total after each message.
        QCOMPARE(run.observer.counts, (QList<int>{1, 2}));
        const auto env = sink.envelopes();
        QCOMPARE(env.size(), 2);
        QCOMPARE(str(env[0], "from"), QStringLiteral("secretaria@clube.org.br"));
        QCOMPARE(SmtpSink::recipients(env[0]), QStringList{"jose@exemplo.com.br"});
        QCOMPARE(SmtpSink::recipients(env[1]), QStringList{"semnome@exemplo.com"});
        // One connection for the whole run.
        QCOMPARE(sink.connections(), 1);
        // Both envelopes report the same connection number.
        QCOMPARE(env[0].value("connection").toInt(), env[1].value("connection").toInt());

        // parsed(n) is the n-th message, counted from 1, as a standard reader decoded it.
        const QJsonObject m1 = sink.parsed(1);
        QVERIFY2(m1.value("defects").toArray().isEmpty(), sink.raw(1).constData());
        QCOMPARE(str(m1, "subject"), QStringLiteral("Convite para José Ação"));
        QVERIFY(str(m1, "subject_raw").startsWith("=?UTF-8?B?"));  // encoded, not raw UTF-8
        QCOMPARE(str(m1, "to"), QStringLiteral("jose@exemplo.com.br"));
        QCOMPARE(str(m1, "from"), QStringLiteral("Secretaria do Clube <secretaria@clube.org.br>"));
        // The lines made of, or starting with, a dot arrive intact after SMTP transfer, and the
        // body ends with a line end.
        QCOMPARE(body(m1),
                 QStringLiteral("Olá José Ação,\nsua cidade: São Paulo.\n.\n.linha com ponto\n"));
        QCOMPARE(str(m1, "charset"), QStringLiteral("utf-8"));
        QCOMPARE(str(m1, "mime_version"), QStringLiteral("1.0"));
        QVERIFY(m1.value("date_valid").toBool());
        // The date comes from the observer's fixed clock.
        QVERIFY(str(m1, "date").startsWith("Sat, 12 Dec 2026 20:00:00 -0300"));
        QVERIFY(str(m1, "message_id").endsWith("@clube.org.br>"));
        QVERIFY(!m1.value("header_names").toArray().contains("Bcc"));
        // A person with a null name: the greeting, then the comma.
        const QJsonObject m2 = sink.parsed(2);
        // A null name yields an empty substitution, not an error.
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
        // Five usable addresses in packets of two give three envelopes: 2, 2 and 1.
        job.packetSize = 2;
        const Run run = runSmtp(sink, reg, job);
        QVERIFY(!run.result.error);
        QCOMPARE(run.result.sent, 3);
        QCOMPARE(run.observer.counts, (QList<int>{1, 2, 3}));
        const auto env = sink.envelopes();
        QCOMPARE(env.size(), 3);
        QCOMPARE(SmtpSink::recipients(env[0]),
                 (QStringList{"ana@exemplo.com.br", "carla@exemplo.com"}));
        // Elisa's address arrives trimmed but with its case kept.
        QCOMPARE(SmtpSink::recipients(env[1]),
                 (QStringList{"Elisa@Exemplo.com", "fabio@exemplo.net"}));
        QCOMPARE(SmtpSink::recipients(env[2]), QStringList{"gil@exemplo.org"});
        // The packet in To; the placeholders of the person who completed it.
        QCOMPARE(str(sink.parsed(1), "to"),
                 QStringLiteral("ana@exemplo.com.br, carla@exemplo.com"));
        // The subject uses Carla's cidade, since Carla is the second person and completes the
        // first packet.
        QCOMPARE(str(sink.parsed(1), "subject"), QStringLiteral("Para Natal"));
        // Fábio completes the second packet, so his name is in its body.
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
        // Five addresses in packets of three give two messages: 3 and 2.
        job.packetSize = 3;
        job.useBcc = true;
        job.visibleEmail = visible;
        job.visibleName = QStringLiteral("Diretoria do Clube");
        const Run run = runSmtp(sink, reg, job);
        QVERIFY(!run.result.error);
        QCOMPARE(run.result.sent, 2);
        const auto env = sink.envelopes();
        QStringList first{"ana@exemplo.com.br", "carla@exemplo.com", "Elisa@Exemplo.com"};
        // The visible address is also an envelope recipient, placed first.
        if (!visible.isEmpty()) first.prepend(visible);
        QCOMPARE(SmtpSink::recipients(env[0]), first);
        for (int n : {1, 2}) {
            const QJsonObject m = sink.parsed(n);
            // Without a visible address, the To header is the empty group
            // "undisclosed-recipients:;".
            QCOMPARE(str(m, "to"), toHeader);
            QVERIFY(!m.value("header_names").toArray().contains("Bcc"));
            // Packet addresses appear only in the envelope, never in either message's text.
            QVERIFY(!sink.raw(n).contains("ana@exemplo"));
            QVERIFY(!sink.raw(n).contains("gil@exemplo"));
        }
    }

    void attachment() {
        SmtpSink sink;
        Registry reg({{"Ana", "ana@exemplo.com.br", ""}, {"Bia", "bia@exemplo.com.br", ""}});
        QTemporaryDir dir;
        // An accented file name with spaces, which has to survive header encoding.
        const QString path = dir.filePath(QStringLiteral("relatório de ação.pdf"));
        QByteArray content;
        // 70000 bytes of mixed values, far from plain text, so the Base64 round trip checks every
        // byte.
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
            // Decoding the attachment's Base64 must give back the file's exact bytes.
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
        // The error names the missing file, and no envelope reaches the server.
        QVERIFY(run.result.error->contains(QStringLiteral("arquivo.pdf")));
        QCOMPARE(sink.envelopes().size(), 0);
    }

    void headerInjection() {
        SmtpSink sink;
        // The cidade value ends with CR LF and a "Bcc:" line, joined by SQL concatenation.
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
        // The CR and the LF each became a space, hence the two spaces before "Bcc:".
        QCOMPARE(str(m, "subject"), QStringLiteral("Olá Recife  Bcc: intruso@mal.com"));
        // The body keeps the line break: it is text, not a header.
        QCOMPARE(body(m), QStringLiteral("Cidade: Recife\nBcc: intruso@mal.com\n"));
    }

    // A recipient refused for good is left out, with the server's reason; the others of the
    // run, and of the same packet, still get the message.
    void refusedRecipientLeftOut_data() {
        // With packets of one, Carla's refusal leaves four messages. With packets of three, the
        // first packet (Ana, Carla, Elisa) still goes to the other two, and Fábio and Gil form the
        // second, giving two messages.
        QTest::addColumn<int>("packet");
        QTest::addColumn<int>("messages");
        QTest::newRow("packets of one") << 1 << 4;
        QTest::newRow("packets of three") << 3 << 2;
    }
    void refusedRecipientLeftOut() {
        QFETCH(int, packet);
        QFETCH(int, messages);
        SmtpSink sink({QStringLiteral("--refuse"), QStringLiteral("carla@exemplo.com")});
        Registry reg(fivePeople());
        Job job;
        job.subject = QStringLiteral("Oi");
        job.packetSize = packet;
        const Run run = runSmtp(sink, reg, job);
        QVERIFY2(!run.result.error, qPrintable(run.result.error.value_or(QString())));
        QCOMPARE(run.result.sent, messages);
        // A refused person counts as neither served nor unsent.
        QCOMPARE(run.result.served, 4);
        QCOMPARE(run.result.notSent, 0);
        QCOMPARE(run.result.refused.size(), 1);
        // The refusal is reported as the address, a colon, and the server's reply.
        QVERIFY2(run.result.refused[0].startsWith(
                     QStringLiteral("carla@exemplo.com: 550 5.1.1 <carla@exemplo.com>: "
                                    "Recipient address rejected")),
                 qPrintable(run.result.refused[0]));
        QCOMPARE(run.observer.refusedAddresses, QStringList{"carla@exemplo.com"});
        QStringList others = addresses(fivePeople());
        others.removeAll(QStringLiteral("carla@exemplo.com"));
        QCOMPARE(delivered(sink), others);
        // A permanent refusal is never retried.
        QVERIFY(run.observer.retryPauses.isEmpty());
    }

    void serverNotThere() {
        Registry reg(fivePeople());
        Account a;
        a.server = QStringLiteral("127.0.0.1");
        a.port = closedPort();
        a.security = Security::None;
        a.senderEmail = QStringLiteral("secretaria@clube.org.br");
        // Calls the sink-free overload directly, since no server listens on the port.
        const Run run = runSmtp(reg, Job{}, a);
        QVERIFY(run.result.error);
        // Nothing went anywhere yet: no point in trying again.
        QVERIFY(run.observer.retryPauses.isEmpty());
        // All five usable addresses remain unsent.
        QCOMPARE(run.result.notSent, 5);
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
        // The unknown placeholder is reported before any connection is made, so the sink sees
        // none.
        QCOMPARE(*run.result.error, QStringLiteral("O campo ||nomee|| não existe no cadastro."));
        QCOMPARE(run.result.sent, 0);
        QCOMPARE(sink.connections(), 0);
    }

    void cancelMidRun() {
        SmtpSink sink;
        Registry reg(fivePeople());
        Options o;
        // The observer requests cancel after two sent() calls. The run stops cleanly, without an
        // error, and exactly two envelopes are delivered.
        o.cancelAfter = 2;
        const Run run = runSmtp(sink, reg, Job{}, {}, o);
        QVERIFY(run.result.cancelled);
        QVERIFY(!run.result.error);
        QCOMPARE(run.result.sent, 2);
        QCOMPARE(sink.envelopes().size(), 2);
    }

    void throttle() {
        SmtpSink sink;
        Registry reg(fivePeople());
        Account a = sink.account();
        // 60000 ms / 120 = 500 ms between messages.
        a.perMinute = 120;  // one every 500 ms
        const Run run = runSmtp(sink, reg, Job{}, a);
        QCOMPARE(run.result.sent, 5);
        // The clock stands still between messages here, so each wait is the whole interval.
        QCOMPARE(run.observer.waits, (QList<int>{500, 500, 500, 500}));
    }

    // A login refused for now (454) is tried again, as any temporary refusal.
    void loginBusyTriedAgain() {
        // The sink requires a user and password and is started with the --auth-busy option.
        SmtpSink sink({QStringLiteral("--auth"), QStringLiteral("secretaria:segredo"),
                       QStringLiteral("--auth-busy"), QStringLiteral("1")});
        Registry reg({{"Ana", "ana@exemplo.com.br", ""}, {"Bia", "bia@exemplo.com.br", ""}});
        Account a = sink.account();
        a.user = QStringLiteral("secretaria");
        Options o;
        o.password = QStringLiteral("segredo");
        const Run run = runSmtp(sink, reg, Job{}, a, o);
        QVERIFY2(!run.result.error, qPrintable(run.result.error.value_or(QString())));
        // A single retry after 1000 ms, unlike the immediate first retry that retriesAreBounded
        // expects for MAIL.
        QCOMPARE(run.observer.retryPauses, QList<int>{1000});
        QCOMPARE(delivered(sink), (QStringList{"ana@exemplo.com.br", "bia@exemplo.com.br"}));
    }

    void authentication_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        // A password with "@", a space and accented letters checks how credentials are encoded.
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
        Options o;
        o.password = password;
        const Run run = runSmtp(sink, reg, Job{}, a, o);
        // The run succeeds exactly when the password is right, and only then is one envelope
        // delivered.
        QCOMPARE(!run.result.error, accepted);
        QCOMPARE(sink.envelopes().size(), accepted ? 1 : 0);
        if (!accepted)
            QVERIFY2(run.result.error->contains(QStringLiteral("recusou o usuário ou a senha")),
                     qPrintable(*run.result.error));
    }

    void selectionNotMoved() {
        SmtpSink sink;
        Registry reg(fivePeople());
        // Moves to the third row, Carla. The run must leave the selection's position and current
        // row as they were.
        reg.selection->moveFirst();
        reg.selection->moveNext();
        reg.selection->moveNext();
        const QByteArray before = reg.selection->bookmark();
        const Run run = runSmtp(sink, reg, Job{});
        QCOMPARE(run.result.sent, 5);
        QCOMPARE(reg.selection->bookmark(), before);
        QCOMPARE(reg.selection->value(QStringLiteral("nome")).toString(), QStringLiteral("Carla"));
    }

    // What real servers do in the middle of a run: the run reconnects and goes on with the same
    // message, and everybody gets it exactly once.
    void temporaryFailures_data() {
        QTest::addColumn<QStringList>("server");
        QTest::addColumn<int>("packet");
        QTest::newRow("421 at MAIL, connection closed") << QStringList{"--fail", "MAIL:3:421"} << 1;
        QTest::newRow("451 at RCPT") << QStringList{"--fail", "RCPT:2:451"} << 1;
        // The same temporary failure as the row above, but hitting the second recipient inside a
        // packet of three.
        QTest::newRow("451 at RCPT, second of a packet")
            << QStringList{"--fail", "RCPT:2:451"} << 3;
        QTest::newRow("452 after the data") << QStringList{"--fail", "DATA:4:452"} << 1;
        QTest::newRow("connection dropped at RCPT") << QStringList{"--drop", "RCPT:3"} << 1;
        QTest::newRow("connection dropped after the data") << QStringList{"--drop", "DATA:2"} << 2;
        QTest::newRow("two failures in a row")
            << QStringList{"--fail", "MAIL:2:421", "--fail", "MAIL:3:451"} << 1;
    }
    void temporaryFailures() {
        QFETCH(QStringList, server);
        QFETCH(int, packet);
        SmtpSink sink(server);
        Registry reg(numbered(6));
        Job job;
        job.subject = QStringLiteral("Aviso");
        job.packetSize = packet;
        const Run run = runSmtp(sink, reg, job);
        QVERIFY2(!run.result.error, qPrintable(run.result.error.value_or(QString())));
        // Comparing whole lists proves each person got the message exactly once and in order,
        // since a duplicate would make the list longer.
        QCOMPARE(delivered(sink), addresses(numbered(6)));
        QCOMPARE(run.result.served, 6);
        QCOMPARE(run.result.notSent, 0);
        QVERIFY(run.result.unsure.isEmpty());
        QVERIFY(!run.observer.retryPauses.isEmpty());
        // At least one retry pause and a second connection were needed.
        QVERIFY(run.connections >= 2);
    }

    // A server that allows N messages per connection: every message once, and after the first
    // refusal the connections are renewed before reaching the limit.
    void perConnectionLimit_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("people");
        QTest::newRow("2 per connection, 5 people") << 2 << 5;
        QTest::newRow("3 per connection, 10 people") << 3 << 10;
        QTest::newRow("limit above the run") << 10 << 4;
    }
    void perConnectionLimit() {
        QFETCH(int, limit);
        QFETCH(int, people);
        SmtpSink sink({QStringLiteral("--max-per-connection"), QString::number(limit)});
        Registry reg(numbered(people));
        const Run run = runSmtp(sink, reg, Job{});
        QVERIFY2(!run.result.error, qPrintable(run.result.error.value_or(QString())));
        QCOMPARE(delivered(sink), addresses(numbered(people)));
        // Rounds up: 5 people at 2 per connection need (5+1)/2 = 3 connections, 10 at 3 need 12/3
        // = 4, and 4 at 10 need 13/10 = 1.
        const int needed = (people + limit - 1) / limit;
        QCOMPARE(sink.connections(), needed);
        QCOMPARE(run.connections, needed);
        // One refusal taught the limit, and its retry did not wait.
        QCOMPARE(run.observer.retryPauses, people > limit ? QList<int>{0} : QList<int>{});
        // A limit is learned only when the server refuses a message, which happens only when the
        // run exceeds it.
        QCOMPARE(run.limit, people > limit ? limit : 0);
        for (const QJsonObject& e : sink.envelopes())
            QVERIFY(e.value("connection").toInt() == (e.value("n").toInt() - 1) / limit + 1);
    }

    void retriesAreBounded() {
        // The sink answers 451 to MAIL from the second message on.
        SmtpSink sink({QStringLiteral("--fail"), QStringLiteral("MAIL:2+:451")});
        Registry reg(fivePeople());
        const Run run = runSmtp(sink, reg, Job{});
        QVERIFY(run.result.error);
        QVERIFY2(run.result.error->contains(QStringLiteral("pediu para tentar mais tarde")),
                 qPrintable(*run.result.error));
        // Six attempts: the first plus the five retries whose pauses are listed below.
        QVERIFY2(run.result.error->contains(QStringLiteral("6 tentativas")),
                 qPrintable(*run.result.error));
        // A new connection at once (the server may have ended the one it was using), then
        // growing pauses.
        QCOMPARE(run.observer.retryPauses, (QList<int>{0, 1000, 2000, 4000, 8000}));
        QCOMPARE(run.result.sent, 1);
        // Only the first message got through, and the four after it stay unsent.
        QCOMPARE(run.result.notSent, 4);
        QCOMPARE(delivered(sink), QStringList{"ana@exemplo.com.br"});
    }

    // A server that stops answering is given up after the set silence, and the message it held
    // is not sent.
    void stallGivenUp() {
        // The sink stops answering at the second message's MAIL.
        SmtpSink sink({QStringLiteral("--stall"), QStringLiteral("MAIL:2")});
        Registry reg(fivePeople());
        Options o;
        o.stallSeconds = 2;
        QElapsedTimer clock;
        clock.start();
        const Run run = runSmtp(sink, reg, Job{}, {}, o);
        const qint64 took = clock.elapsed();
        QVERIFY(run.result.error);
        QVERIFY2(
            run.result.error->startsWith(
                QStringLiteral("O servidor de e-mail 127.0.0.1:%1 não respondeu por 2 segundos.")
                    .arg(sink.port())),
            qPrintable(*run.result.error));
        // This is real elapsed time: the stall limit is measured on the wire, not through the
        // observer's clock.
        QVERIFY2(took >= 2000 && took < 6000, qPrintable(QString::number(took)));
        QCOMPARE(run.result.sent, 1);
        QCOMPARE(run.result.notSent, 4);
        // The held message had not reached DATA, so it is not unsure, and a stall is not retried.
        QVERIFY(run.result.unsure.isEmpty());
        QVERIFY(run.observer.retryPauses.isEmpty());
    }

    // Cancel while the server stalls: the run ends within a second of the request.
    void cancelDuringStall() {
        SmtpSink sink({QStringLiteral("--stall"), QStringLiteral("RCPT:3")});
        Registry reg(fivePeople());
        CancelFlag cancel;
        Options o;
        o.cancel = &cancel;
        Run run;
        // The run blocks inside the worker thread, so the test thread stays free to request
        // cancel. run is read only after join.
        std::thread t([&] { run = runSmtp(sink, reg, Job{}, {}, o); });
        // Two messages through, then the server holds the third.
        QTRY_COMPARE_WITH_TIMEOUT(sink.envelopes().size(), 2, 10000);
        // Gives the third message time to be held by the stalled server.
        QTest::qWait(500);
        QElapsedTimer clock;
        clock.start();
        cancel.request();
        t.join();
        // Cancel must end the run well within the 60-second default stall limit.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(run.result.cancelled);
        QVERIFY(!run.result.error);
        QCOMPARE(run.result.sent, 2);
        // The held message and the two after it stay unsent.
        QCOMPARE(run.result.notSent, 3);
    }

    // Interrupted, then continued: those served are never sent again, the others once.
    void continueAfterInterruption() {
        QTemporaryDir folder;
        Registry reg(numbered(8));
        Job job;
        job.subject = QStringLiteral("Convite para ||nome||");
        Options o;
        // Keeping the run in a folder is what lets the second runSmtp continue it.
        o.folder = folder.path();
        {
            // The server refuses everything from the fourth message on: the run stops.
            SmtpSink first({QStringLiteral("--fail"), QStringLiteral("MAIL:4+:554")});
            const Run run = runSmtp(first, reg, job, {}, o);
            QVERIFY(run.result.error);
            QVERIFY2(run.result.error->contains(QStringLiteral("recusou o remetente")),
                     qPrintable(*run.result.error));
            // Eight people, three delivered, five left.
            QCOMPARE(run.result.notSent, 5);
            QCOMPARE(delivered(first), addresses(numbered(8)).mid(0, 3));
        }
        std::unique_ptr<MailRun> left = MailRun::pending(folder.path());
        QVERIFY(left);
        QCOMPARE(left->count(Served::Yes), 3);
        // Positions are counted from zero, so people 4 to 8 are indexes 3 to 7.
        QCOMPARE(left->notServed(), (QList<int>{3, 4, 5, 6, 7}));
        QCOMPARE(left->plan().job.subject, job.subject);
        // Drops this copy before runSmtp loads the run from the folder again.
        left.reset();
        // The continued run: what it says comes from the run kept, not from the registry.
        reg.database->execute(QStringLiteral("update CLIENTES set nome='Outro nome'"));
        SmtpSink second;
        // Job{} is ignored here, because the pending run in the folder supplies the job.
        const Run run = runSmtp(second, reg, Job{}, {}, o);
        QVERIFY2(!run.result.error, qPrintable(run.result.error.value_or(QString())));
        QCOMPARE(delivered(second), addresses(numbered(8)).mid(3));
        // The subject still names "Pessoa 4" although the registry now says otherwise, since the
        // values come from the kept plan.
        QCOMPARE(second.parsed(1).value("subject").toString(),
                 QStringLiteral("Convite para Pessoa 4"));
        // Finished: nothing left to continue.
        QVERIFY(!MailRun::pending(folder.path()));
    }

    // The server stops answering after the whole message went out: it may have taken it, so
    // the person is reported and not sent again when the run goes on.
    void unsureMessageNeverSentTwice() {
        QTemporaryDir folder;
        Registry reg(fivePeople());
        Options o;
        o.folder = folder.path();
        o.stallSeconds = 1;
        {
            // The stall comes after the second message, Carla's, has been fully sent, so the
            // server may have taken it.
            SmtpSink first({QStringLiteral("--stall"), QStringLiteral("DATA:2")});
            const Run run = runSmtp(first, reg, Job{}, {}, o);
            QVERIFY(run.result.error);
            QCOMPARE(run.result.unsure, QStringList{"carla@exemplo.com"});
            // Elisa, Fábio and Gil remain unsent.
            QCOMPARE(run.result.notSent, 3);
        }
        SmtpSink second;
        const Run run = runSmtp(second, reg, Job{}, {}, o);
        QVERIFY(!run.result.error);
        QCOMPARE(delivered(second),
                 (QStringList{"Elisa@Exemplo.com", "fabio@exemplo.net", "gil@exemplo.org"}));
        // The continued run still reports Carla as unsure without sending to her again. The unsure
        // state is carried in the kept run.
        QCOMPARE(run.result.unsure, QStringList{"carla@exemplo.com"});
    }

    // The name given in EHLO is a full name or an address literal, never a short host name.
    void ehloIsAFullNameOrALiteral() {
        SmtpSink sink;
        Registry reg({{"Ana", "ana@exemplo.com.br", ""}});
        const Run run = runSmtp(sink, reg, Job{});
        QVERIFY(!run.result.error);
        const QString helo = sink.envelopes().value(0).value("helo").toString();
        // Accepted forms are either the loopback literal or a dotted name that is neither a
        // localhost name nor a bracketed literal.
        QVERIFY2(helo == QStringLiteral("[127.0.0.1]") ||
                     (helo.contains(u'.') && !helo.startsWith(QStringLiteral("localhost")) &&
                      !helo.startsWith(u'[')),
                 qPrintable(helo));
    }

    // Every header line within 78 characters where a space allows, and a standard reader
    // reads the same texts back.
    void longHeadersFolded() {
        SmtpSink sink;
        Registry reg({{"Ana", "ana@exemplo.com.br", ""}, {"Bia", "bia@exemplo.com.br", ""}});
        QTemporaryDir dir;
        const QString fileName = QStringLiteral(
            "relatório anual de atividades da associação de moradores do bairro — 2026 "
            "versão final.pdf");
        const QString path = dir.filePath(fileName);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("conteudo");
        }
        // Three kinds of long subject: accented text, plain ASCII, and one unbreakable URL.
        const QString subjects[] = {
            QStringLiteral("Convocação para a assembleia geral extraordinária dos sócios do "
                           "clube, no salão principal, às 19h30 do dia 12"),
            QStringLiteral("Assembly of the members of the club in the main hall of the "
                           "building on Saturday at half past seven in the evening"),
            QStringLiteral("Link: https://www.clube.org.br/assembleia/2026/convocacao-"
                           "geral-extraordinaria-dos-socios-versao-final.html"),
        };
        Account a = sink.account();
        a.senderName = QStringLiteral(
            "Secretaria Geral da Associação Atlética e Recreativa dos "
            "Funcionários Públicos");
        for (const QString& subject : subjects) {
            Job job;
            job.subject = subject;
            job.body = QStringLiteral("Texto");
            job.attachmentPath = path;
            job.packetSize = 2;
            job.useBcc = true;
            job.visibleEmail = QStringLiteral("diretoria@clube.org.br");
            job.visibleName = QStringLiteral(
                "Diretoria Executiva do Clube de Regatas e Natação "
                "de São José");
            const Run run = runSmtp(sink, reg, job, a);
            QVERIFY2(!run.result.error, qPrintable(run.result.error.value_or(QString())));
            // The sink is reused across the loop. With two people in one packet each run adds a
            // single message, so the last envelope belongs to this run.
            const int n = int(sink.envelopes().size());
            const QByteArray raw = sink.raw(n);
            const QByteArray head = raw.left(raw.indexOf("\r\n\r\n"));
            for (const QByteArray& line : raw.split('\n')) {
                // Boundary lines and the empty pieces left by the split are not held to the limit.
                if (line.startsWith("--") || line.isEmpty()) continue;
                QVERIFY2(line.size() <= 79, line.constData());  // 78 and the CR
            }
            // The long headers must have been folded at least once.
            QVERIFY(head.contains("\r\n "));
            const QJsonObject m = sink.parsed(n);
            QVERIFY2(m.value("defects").toArray().isEmpty(), raw.constData());
            // A standard reader must decode the same subject, sender name, visible name and file
            // name that were given.
            QCOMPARE(str(m, "subject"), subject);
            QCOMPARE(str(m, "from"), a.senderName + QStringLiteral(" <secretaria@clube.org.br>"));
            QCOMPARE(str(m, "to"), job.visibleName + QStringLiteral(" <diretoria@clube.org.br>"));
            QCOMPARE(str(m.value("attachments").toArray().at(0).toObject(), "filename"), fileName);
        }
    }

    // A server whose certificate the system does not trust is refused in Portuguese, with the
    // way out; the account's own trusted certificate lets it through.
    void certificates_data() {
        QTest::addColumn<bool>("implicitTls");
        QTest::addColumn<QString>("names");
        QTest::addColumn<int>(
            "trusted");  // 0: nothing of ours, 1: the authority, 2: the server's own
        QTest::addColumn<QString>("message");
        QTest::newRow("STARTTLS, unknown authority")
            << false << "IP:127.0.0.1" << 0
            << "quem emitiu o certificado do servidor não está entre as autoridades";
        QTest::newRow("STARTTLS, the account's certificate") << false << "IP:127.0.0.1" << 1 << "";
        QTest::newRow("STARTTLS, the server's own certificate trusted")
            << false << "IP:127.0.0.1" << 2 << "";
        QTest::newRow("TLS, unknown authority")
            << true << "IP:127.0.0.1" << 0 << "não está entre as autoridades";
        QTest::newRow("TLS, the account's certificate") << true << "IP:127.0.0.1" << 1 << "";
        QTest::newRow("trusted authority, another server's name")
            << false << "DNS:outro.exemplo.com.br" << 1 << "é de outro servidor, não de 127.0.0.1";
    }
    void certificates() {
        QFETCH(bool, implicitTls);
        QFETCH(QString, names);
        QFETCH(int, trusted);
        QFETCH(QString, message);
        TestCa ca(names);
        SmtpSink sink(ca.sinkOptions(implicitTls));
        Registry reg({{"Ana", "ana@exemplo.com.br", ""}});
        Account a = sink.account();
        a.security = implicitTls ? Security::Tls : Security::StartTls;
        // 1 trusts the authority and 2 trusts the server's own certificate. With 0 the account
        // adds no certificate of its own.
        if (trusted) a.certificate = trusted == 1 ? ca.ca() : ca.serverCertificate();
        const Run run = runSmtp(sink, reg, Job{}, a);
        // An empty expected message means the connection must succeed and the one message must
        // arrive.
        if (message.isEmpty()) {
            QVERIFY2(!run.result.error, qPrintable(run.result.error.value_or(QString())));
            QCOMPARE(delivered(sink), QStringList{"ana@exemplo.com.br"});
            return;
        }
        QVERIFY(run.result.error);
        const QString& text = *run.result.error;
        QVERIFY2(
            text.startsWith(
                QStringLiteral("O certificado do servidor de e-mail 127.0.0.1:%1 não é confiável: ")
                    .arg(sink.port())),
            qPrintable(text));
        QVERIFY2(text.contains(message), qPrintable(text));
        // The error points the user to the account's "Certificado confiável" setting and avoids
        // TLS jargon.
        QVERIFY(text.contains(QStringLiteral("\"Certificado confiável\"")));
        QVERIFY2(!text.contains(QStringLiteral("SSL")) && !text.contains(QStringLiteral("issuer")),
                 qPrintable(text));
        QCOMPARE(sink.envelopes().size(), 0);
    }
};

// Runs the tests under a core application, with no GUI.
QTEST_GUILESS_MAIN(TstMailSmtp)
#include "tst_mail_smtp.moc"
