// The pieces of a run that need no server: placeholders, the packet size, the MIME forms and
// the composer's arguments.
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QUrl>
#include <limits>

#include "mail/bulk_mail.h"
#include "mail/mime.h"
#include "mail/placeholders.h"
#include "mail/smtp_sender.h"

using namespace mail;

namespace {

// Adapts a plain hash to the lookup callback that Subs_Campo takes. A name missing from the hash
// yields std::nullopt, which ends in UnknownColumn (see subsCampoUnknownColumn). A key whose value
// is empty is still found, and the placeholder is replaced by empty text.
QString fill(const QString& text, const QHash<QString, QString>& values) {
    return Subs_Campo(text, [&](const QString& name) -> std::optional<QString> {
        if (!values.contains(name)) return std::nullopt;
        return values.value(name);
    });
}

// Decodes the RFC 2047 words of a header value (B encoding only, which is all we write).
QString decodeWords(QByteArray value) {
    // Unfolds first. Removing CR LF and the following space joins the folded lines back into one,
    // so a fold between two encoded words leaves no space between them in the result.
    value.replace("\r\n ", "");
    QByteArray utf8;
    qsizetype pos = 0;
    while (pos < value.size()) {
        // The prefix "=?UTF-8?B?" is ten characters long, hence the offsets of 10 below. Only this
        // exact upper-case form is recognised; any other text is copied through as it stands.
        const qsizetype start = value.indexOf("=?UTF-8?B?", pos);
        if (start < 0) {
            utf8 += value.mid(pos);
            break;
        }
        utf8 += value.mid(pos, start - pos);
        const qsizetype end = value.indexOf("?=", start + 10);
        // The Base64 payload between the prefix and "?=" is appended as raw bytes. Text is decoded
        // once at the end, so UTF-8 is read from all the words' bytes joined together.
        utf8 += QByteArray::fromBase64(value.mid(start + 10, end - start - 10));
        pos = end + 2;
    }
    return QString::fromUtf8(utf8);
}

// Minimal quoted-printable decoder for checking round trips. "=" followed by CR LF is a soft break
// and is dropped. Any other "=" takes the next two characters as a hex byte, so "=C3=A9" becomes
// the two UTF-8 bytes of "é". Everything else, including hard CR LF line ends, is copied
// unchanged.
QByteArray decodeQp(const QByteArray& qp) {
    QByteArray out;
    for (qsizetype i = 0; i < qp.size(); ++i) {
        if (qp.at(i) == '=') {
            if (qp.mid(i + 1, 2) == "\r\n") {
                i += 2;
                continue;
            }
            out += char(qp.mid(i + 1, 2).toInt(nullptr, 16));
            // Together with the loop's ++i, this skips the '=' and both hex digits.
            i += 2;
        } else {
            out += qp.at(i);
        }
    }
    return out;
}

}  // namespace

// Qt Test class for the parts that need no server. Every private slot is a test function. A slot
// named X_data supplies rows, and X runs once per row, reading the row through QFETCH.
class TstMailEngine : public QObject {
    Q_OBJECT
  private slots:
    void subsCampo_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("name after a greeting") << "Olá ||nome||,"
                                               << "Olá Ana Lúcia,";
        // "apelido" maps to an empty string, so the placeholder is still consumed and replaced by
        // nothing.
        QTest::newRow("null value appends nothing") << "Olá ||apelido||,"
                                                    << "Olá ,";
        QTest::newRow("two placeholders") << "||nome|| de ||cidade||"
                                          << "Ana Lúcia de Recife";
        // A single "||" with no closing pair is not a placeholder and stays in the text.
        QTest::newRow("lone pair kept") << "a || b"
                                        << "a || b";
        QTest::newRow("lone pair at the end") << "fim||"
                                              << "fim||";
        // The value of "obs" itself contains "||nome||" yet comes out literally. Substitution is
        // one pass over the original text and never rescans inserted values.
        QTest::newRow("value not replaced again") << "||obs||"
                                                  << "veja ||nome||";
        // The first pair opens at the first bar, so the name is "|nome".
        QTest::newRow("three bars") << "|||nome||"
                                    << "X";
        QTest::newRow("no placeholder") << "Bom dia"
                                        << "Bom dia";
    }
    // Because fill throws for any name not in the hash, every placeholder used by the rows must be
    // a key here. The odd key "|nome" exists only for the "three bars" row.
    void subsCampo() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QHash<QString, QString> values{{"nome", "Ana Lúcia"},
                                             {"cidade", "Recife"},
                                             {"apelido", ""},
                                             {"obs", "veja ||nome||"},
                                             {"|nome", "X"}};
        QCOMPARE(fill(text, values), expected);
    }
    void subsCampoUnknownColumn() {
        // The flag makes the test fail when no exception comes out of fill at all.
        bool thrown = false;
        try {
            fill(QStringLiteral("a ||naoexiste|| b"), {});
        } catch (const UnknownColumn& u) {
            thrown = true;
            // The exception carries the bare column name, without the surrounding bars.
            QCOMPARE(u.name, QStringLiteral("naoexiste"));
        }
        QVERIFY(thrown);
    }

    // These rows pin down packetValue. Only the digits before a comma count ("2,5" gives 2).
    // Nothing before the comma, or an empty text, gives 0.
    void packetSize_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("one") << "1" << 1;
        QTest::newRow("forty") << "40" << 40;
        QTest::newRow("comma: the whole part") << "2,5" << 2;
        QTest::newRow("comma first") << ",5" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("zero") << "0" << 0;
        // A number far past the int range saturates at std::numeric_limits<int>::max() instead of
        // wrapping or failing.
        QTest::newRow("far too big") << "99999999999999" << std::numeric_limits<int>::max();
    }
    void packetSize() {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(packetValue(text), value);
    }

    void headerText_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << "Reunião";
        QTest::newRow("plain") << "Convocation";
        QTest::newRow("long accented") << QStringLiteral(
            "Convocação para a assembleia geral extraordinária do clube de "
            "ação social — você, José, é esperado às 19h ✓");
        // A typed CR LF followed by "Bcc:" must not survive as a header line of its own.
        QTest::newRow("line break typed") << "Aviso\r\nBcc: intruso@mal.com";
        QTest::newRow("long plain") << QStringLiteral(
            "Assembly of the members of the club in the main hall on Saturday at half past seven "
            "in the evening, with the annual report");
        // A URL with no space in it, longer than a header line can hold, so the fold cannot break
        // inside it.
        QTest::newRow("a word longer than a line") << QStringLiteral(
            "Veja https://www.clube.org.br/assembleia/2026/convocacao-geral-"
            "extraordinaria-versao-final.html");
    }
    void headerText() {
        QFETCH(QString, text);
        // 9 is the length of the "Subject: " prefix that the next line puts in front of the
        // encoded text.
        const QByteArray encoded = encodeHeaderText(text, 9);
        const QByteArray folded = foldHeader("Subject: " + encoded);
        // One logical line: folding only ever continues with a space.
        const QList<QByteArray> lines = folded.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // The CR is removed so that only visible characters count against the 78-character
            // line limit.
            const QByteArray l = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
            QVERIFY2(l.size() <= 78, l.constData());
            if (i > 0) QVERIFY(l.startsWith(' '));
        }
        // The injected "Bcc:" must never start a header line of its own.
        QVERIFY(!folded.contains("\r\nBcc"));
        // decodeWords removes only folds. A plain space that the encoder leaves between two
        // adjacent encoded words is removed here, so the decoded words join. The result must equal
        // oneLine(text).
        QCOMPARE(decodeWords(QByteArray(encoded).replace("?= =?", "?==?")), oneLine(text));
        // On platforms where char is signed, c >= 0 rejects bytes from 0x80 upward. Together with
        // the control-character test, this keeps the encoded header pure printable ASCII apart
        // from folding line ends.
        for (char c : encoded) QVERIFY(c >= 0 && (c >= 32 || c == '\r' || c == '\n'));
    }

    void quotedPrintableRoundTrip_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("accents") << "Olá, José!\nAté já: ação = 100%";
        // 200 two-byte characters, far longer than one encoded line, which forces soft line
        // breaks.
        QTest::newRow("long line") << QString(200, QChar(u'é')) + QStringLiteral(" fim");
        // Trailing space and tab must be encoded so that they survive transport.
        QTest::newRow("trailing space") << "linha com espaço \nseguinte\t";
        // Lines that consist of or start with a dot, which SMTP transfer treats specially.
        QTest::newRow("dots") << ".\n.oculta\n..";
    }
    void quotedPrintableRoundTrip() {
        QFETCH(QString, text);
        const QByteArray qp = quotedPrintable(text);
        // 77 allows the 76 characters of a quoted-printable line plus the CR left before each
        // split LF.
        for (const QByteArray& line : qp.split('\n')) QVERIFY(line.size() <= 77);
        QString expected = text;
        // quotedPrintable turns each LF into a CR LF line end, so the expected text is converted
        // the same way.
        expected.replace(u'\n', QStringLiteral("\r\n"));
        QCOMPARE(QString::fromUtf8(decodeQp(qp)), expected);
    }

    void messageHeaders() {
        Message m;
        // A display name containing double quotes must be written as a quoted string with each
        // inner quote escaped.
        m.from = {QStringLiteral("Secretaria \"Geral\""), QStringLiteral("sec@clube.org.br")};
        // Recipients with no name are written as bare addresses joined by ", ".
        m.to = {{QString(), QStringLiteral("a@b.com.br")}, {QString(), QStringLiteral("c@d.com")}};
        m.subject = QStringLiteral("Aviso\nBcc: intruso@mal.com");
        m.body = QStringLiteral("Oi");
        // A fixed three-hours-west offset, which the Date header must show as -0300. The test
        // expects this date to be a Saturday.
        m.date = QDateTime(QDate(2026, 12, 12), QTime(22, 5, 9), QTimeZone(-3 * 3600));
        m.messageId = newMessageId(m.from.address);
        const QByteArray out = buildMessage(m, {});
        // The header block is everything before the first empty line, that is, before the first CR
        // LF CR LF.
        const QByteArray head = out.left(out.indexOf("\r\n\r\n"));
        QVERIFY(head.contains("From: \"Secretaria \\\"Geral\\\"\" <sec@clube.org.br>\r\n"));
        QVERIFY(head.contains("To: a@b.com.br, c@d.com\r\n"));
        // The LF in the subject became a space, and the resulting plain-ASCII subject is written
        // as is, without encoding.
        QVERIFY(head.contains("Subject: Aviso Bcc: intruso@mal.com\r\n"));
        QVERIFY2(head.contains("Date: Sat, 12 Dec 2026 22:05:09 -0300\r\n"), head.constData());
        // The Message-ID ends with the domain of the address given to newMessageId.
        QVERIFY(head.contains("@clube.org.br>\r\n"));
        QVERIFY(!head.contains("\nBcc"));
        // Two messages never share an id.
        QVERIFY(newMessageId(m.from.address) != m.messageId);
        // No bare line feed anywhere.
        QCOMPARE(out.count('\n'), out.count("\r\n"));
    }

    // Arguments are handed over as a list, not through a shell. The body keeps its newline and
    // shell characters verbatim, and the subject's newline becomes a space. A Bcc address starting
    // with "-" sits inside the mailto: URL, so it cannot be read as an option.
    void composerArguments() {
        Outgoing o;
        o.to = QStringList{QStringLiteral("visivel@clube.org.br")};
        o.bcc = QStringList{QStringLiteral("-a@b.com"), QStringLiteral("c@d.com")};
        o.subject = QStringLiteral("Olá\nmundo");
        o.body = QStringLiteral("linha 1\nlinha 2; rm -rf ~");
        // A path containing a space must arrive as one argument.
        const QStringList args = ComposerOutbox::arguments(o, QStringLiteral("/tmp/a b.pdf"));
        QCOMPARE(args, (QStringList{"--utf8", "--subject", "Olá mundo", "--body",
                                    "linha 1\nlinha 2; rm -rf ~", "--attach", "/tmp/a b.pdf",
                                    "mailto:visivel@clube.org.br?bcc=-a@b.com,c@d.com"}));
        // xdg-email fails on an empty --subject or --body: they are left out.
        Outgoing bare;
        bare.to = QStringList{QStringLiteral("a@b.com"), QStringLiteral("c@d.com")};
        // With no subject, body or attachment, only --utf8 and the mailto: URL remain, and
        // multiple To addresses are joined by commas.
        QCOMPARE(ComposerOutbox::arguments(bare, QString()),
                 (QStringList{"--utf8", "mailto:a@b.com,c@d.com"}));
    }

    // The real xdg-email reads our arguments as meant: it hands its mailto: address to a hook
    // of ours instead of a mail program.
    void xdgEmailTakesTheArguments() {
        // Skips rather than fails on machines without xdg-email.
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty())
            QSKIP("xdg-email is not installed (scripts/deps.sh installs xdg-utils)");
        QTemporaryDir dir;
        const QString hook = dir.filePath(QStringLiteral("xdg-email-hook.sh"));
        const QString out = dir.filePath(QStringLiteral("mailto.txt"));
        {
            QFile f(hook);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The hook writes its first argument, the mailto: URL, to the file named by HOOK_OUT,
            // with no trailing newline.
            f.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$HOOK_OUT\"\n");
        }
        // The hook has to be executable for xdg-email to run it.
        QFile::setPermissions(hook, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString attachment = dir.filePath(QStringLiteral("ata.txt"));
        {
            // An empty file is enough, since only its path is checked in the result.
            QFile f(attachment);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        Outgoing o;
        o.to = QStringList{QStringLiteral("diretoria@clube.org.br")};
        o.bcc = QStringList{QStringLiteral("a@b.com"), QStringLiteral("c@d.com")};
        // "&" and accented letters check the percent-encoding: "&" becomes %26, a space %20 and
        // "á" %C3%A1.
        o.subject = QStringLiteral("Olá & até");
        o.body = QStringLiteral("linha 1\nlinha 2");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Putting the temporary folder first on PATH makes the hook the one that xdg-email finds.
        env.insert(QStringLiteral("PATH"), dir.path() + u':' + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("HOOK_OUT"), out);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdg-email"), ComposerOutbox::arguments(o, attachment));
        // Waits up to 20 seconds for xdg-email to exit.
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString mailto = QString::fromUtf8(f.readAll());
        const QString attach = QStringLiteral("&attach=");
        // Compares everything before "&attach=". The body's LF arrives as %0D%0A.
        QCOMPARE(
            mailto.section(attach, 0, 0),
            QStringLiteral("mailto:diretoria@clube.org.br?bcc=a@b.com,c@d.com"
                           "&subject=Ol%C3%A1%20%26%20at%C3%A9&body=linha%201%0D%0Alinha%202"));
        // The attach parameter, percent-decoded, must give back the exact attachment path.
        QCOMPARE(QUrl::fromPercentEncoding(mailto.section(attach, 1).toUtf8()), attachment);
    }

    // Folding breaks only at spaces, keeps each space, and leaves alone what fits.
    void foldHeaderAtSpaces_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("lines");
        QTest::newRow("short") << QByteArray("Subject: Aviso") << 1;
        // 9 + 69 = 78 characters, exactly at the limit, so there is no fold.
        QTest::newRow("exactly 78") << ("Subject: " + QByteArray(69, 'a')) << 1;
        // 9 + 35 + 1 + 34 = 79 characters with one usable space, so the line folds into two.
        QTest::newRow("79 with a space")
            << ("Subject: " + QByteArray(35, 'a') + " " + QByteArray(34, 'b')) << 2;
        // A 120-character word fits no line. The expected single line means no break is made, not
        // even at the space after the colon.
        QTest::newRow("one long word stays whole") << ("Subject: " + QByteArray(120, 'x')) << 1;
        // "To: " plus twelve 20-character address chunks plus 15 characters is 259 characters,
        // expected to fold into four lines.
        QTest::newRow("many words")
            << ("To: " + QByteArray("ana@exemplo.com.br, ").repeated(12) + "fim@exemplo.com") << 4;
        // The second line holds the 76 letters plus the three trailing spaces, rather than leaving
        // the spaces on a line of their own.
        QTest::newRow("trailing spaces never alone")
            << ("Subject: " + QByteArray(76, 'a') + "   ") << 2;
    }
    void foldHeaderAtSpaces() {
        QFETCH(QByteArray, line);
        QFETCH(int, lines);
        const QByteArray folded = foldHeader(line);
        // Removing only the CR LFs must give back the input exactly. Folding only inserts CR LF
        // before an existing space and never adds or drops a character.
        QCOMPARE(QByteArray(folded).replace("\r\n", ""), line);
        const QList<QByteArray> parts = folded.split('\n');
        QCOMPARE(int(parts.size()), lines);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            // Each line except the last still ends with the CR that preceded the split LF.
            const QByteArray l = i + 1 < parts.size() ? parts[i].chopped(1) : parts[i];
            // A continuation line must begin with a space and contain more than whitespace.
            if (i > 0) QVERIFY(l.startsWith(' ') && !l.trimmed().isEmpty());
            // Over 78 only for a word that no line could hold.
            qsizetype longest = 0;
            for (const QByteArray& word : l.split(' ')) longest = std::max(longest, word.size());
            // (Spaces at the very end stay with their line rather than make one of their own.)
            const qsizetype visible = l.size() - (l.size() - l.trimmed().size() - (i > 0 ? 1 : 0));
            // A line may exceed 78 visible characters only if it holds a word that no line could
            // hold.
            QVERIFY2(visible <= 78 || longest >= 78, l.constData());
        }
    }

    void ehloName_data() {
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("localAddress");
        QTest::addColumn<QByteArray>("ehlo");
        // A dotted full name is used as the EHLO name.
        QTest::newRow("full name") << "vm.clube.org.br"
                                   << "192.0.2.7" << QByteArray("vm.clube.org.br");
        // A short name, the localhost names and a name containing a space all fall back to the
        // local address in brackets.
        QTest::newRow("short name") << "vm"
                                    << "192.0.2.7" << QByteArray("[192.0.2.7]");
        QTest::newRow("only localhost") << "localhost"
                                        << "127.0.0.1" << QByteArray("[127.0.0.1]");
        QTest::newRow("localhost.localdomain") << "localhost.localdomain"
                                               << "10.0.0.2" << QByteArray("[10.0.0.2]");
        // An IPv6 address literal carries the "IPv6:" tag inside the brackets.
        QTest::newRow("IPv6") << "vm"
                              << "2001:db8::7" << QByteArray("[IPv6:2001:db8::7]");
        QTest::newRow("name not plain") << "meu pc.local"
                                        << "10.0.0.3" << QByteArray("[10.0.0.3]");
        // A full name is given in lower case.
        QTest::newRow("upper case") << "VM.Clube.ORG.br"
                                    << "10.0.0.3" << QByteArray("vm.clube.org.br");
        // With neither a name nor an address, the loopback literal is used.
        QTest::newRow("nothing known") << ""
                                       << "" << QByteArray("[127.0.0.1]");
    }
    void ehloName() {
        QFETCH(QString, fullName);
        QFETCH(QString, localAddress);
        QFETCH(QByteArray, ehlo);
        QCOMPARE(chooseEhloName(fullName, localAddress), ehlo);
    }

    // The run kept on disk: read back as written, a line cut by a kill ignored, a plan that is
    // not whole never used, and a finished run gone.
    void runKeptOnDisk() {
        QTemporaryDir dir;
        RunPlan plan;
        plan.job.subject = QStringLiteral("Olá ||nome||");
        plan.job.packetSize = 2;
        plan.columns = QStringList{QStringLiteral("nome")};
        // The created time has no explicit zone, and it must compare equal after being read back
        // from disk.
        plan.created = QDateTime(QDate(2026, 12, 12), QTime(20, 5));
        // Six people with numbers 10 to 15. Each value contains a double quote and a newline, to
        // check that the file format keeps them intact.
        for (int i = 0; i < 6; ++i)
            plan.people.append({i + 10,
                                QStringLiteral("p%1@exemplo.com").arg(i),
                                {QStringLiteral("Nome \"%1\"\nlinha").arg(i)}});
        {
            // The run is destroyed at the end of this block, before the log is damaged and the run
            // is read back.
            MailRun run(plan, dir.path());
            run.mark({0, 1}, Served::Unsure);
            // A later mark replaces an earlier one, so people 0 and 1 end as Yes.
            run.mark({0, 1}, Served::Yes);
            // The refusal reason contains a CR and quotes, and must come back unchanged.
            run.markRefused(2, QStringLiteral("550 não existe\r\"x\""));
            run.mark({3}, Served::Unsure);
            run.mark({4}, Served::Unsure);
            // Person 4 goes from Unsure to No, so it counts as not served. Person 5 is never
            // marked at all.
            run.mark({4}, Served::No);
        }
        {
            // Killed in the middle of a line.
            QFile log(dir.filePath(QStringLiteral("envio_email.log")));
            QVERIFY(log.open(QIODevice::Append));
            // A fragment with no line end, as a write cut short would leave. Reading back must
            // ignore it, so person 5 stays unserved.
            log.write("S 5");
        }
        std::unique_ptr<MailRun> back = MailRun::pending(dir.path());
        QVERIFY(back);
        QCOMPARE(back->plan().job.subject, plan.job.subject);
        QCOMPARE(back->plan().job.packetSize, 2);
        QCOMPARE(back->plan().created, plan.created);
        QCOMPARE(back->plan().people.at(3).values, plan.people.at(3).values);
        // Index 3 was created with number 3 + 10 = 13.
        QCOMPARE(back->plan().people.at(3).numero, 13);
        QCOMPARE(back->state(0), Served::Yes);
        QCOMPARE(back->state(1), Served::Yes);
        QCOMPARE(back->state(2), Served::Refused);
        QCOMPARE(back->reason(2), QStringLiteral("550 não existe\r\"x\""));
        QCOMPARE(back->state(3), Served::Unsure);
        // Unsure is not in the not-served list. Only 4 (marked No) and 5 (never validly marked)
        // remain.
        QCOMPARE(back->notServed(), (QList<int>{4, 5}));
        back->mark({4, 5}, Served::Yes);
        // With everyone now served, finishing removes the kept run. No run is pending and the
        // folder holds no files.
        back->finishIfDone();
        QVERIFY(!MailRun::pending(dir.path()));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());

        // A plan cut short is set aside, and no run is offered from it.
        { MailRun again(plan, dir.path()); }
        const QString planFile = dir.filePath(QStringLiteral("envio_email.plano"));
        QFile f(planFile);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Cutting 20 bytes off the end leaves a plan that is not whole.
        QVERIFY(f.resize(f.size() - 20));
        f.close();
        QVERIFY(!MailRun::pending(dir.path()));
        // The damaged plan no longer sits at its own path.
        QVERIFY(!QFile::exists(planFile));
    }
};

// Runs the tests under a core application, with no GUI.
QTEST_GUILESS_MAIN(TstMailEngine)
#include "tst_mail_engine.moc"
