// The e-mail window and the account dialog driven as a user would, through the scripted Ui,
// sending to a real SMTP server on loopback.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "mail/frm_conta_email.h"
#include "mail/frm_env_mail.h"
#include "mail_fixture.h"
#include "middle/keyring/password_store.h"
#include "middle/testkit/sandbox.h"
#include "middle/testkit/scripted_ui.h"

using namespace mail;
using namespace mail_test;

namespace {

// Builds the field catalogue handed to the window: three named fields, then campo3 to campo36,
// then five extra entries whose key equals their label, 42 entries in all. placeholderList expects
// 37 rows in the field list, which is the 3 named plus the 34 numbered ones.
QList<frame::CatalogEntry> catalogue() {
    QList<frame::CatalogEntry> c;
    c.append({QStringLiteral("numero"), QStringLiteral("n.cadast.")});
    c.append({QStringLiteral("nome"), QStringLiteral("Nome")});
    c.append({QStringLiteral("cidade"), QStringLiteral("Cidade")});
    // The bound is exclusive, so i runs from 3 to 36 and gives 34 entries.
    for (int i = 3; i < 37; ++i)
        c.append({QStringLiteral("campo%1").arg(i), QStringLiteral("Campo %1").arg(i)});
    for (const char* extra : {"GRUPOS", "FOTO1", "FOTO2", "FOTO3", "OCORR"})
        c.append({QString::fromLatin1(extra), QString::fromLatin1(extra)});
    return c;
}

// The third value of each person sets the cidade field, which the ||cidade|| placeholder draws on.
// Tests rely on this order: Elisa of Olinda is third and Gil is last, and each address has its own
// domain so every envelope can be told apart.
QList<Person> fivePeople() {
    return {{"Ana", "ana@exemplo.com.br", ",cidade='Recife'"},
            {"Carla", "carla@exemplo.com", ",cidade='Natal'"},
            {"Elisa", "elisa@exemplo.com", ",cidade='Olinda'"},
            {"Fábio", "fabio@exemplo.net", ",cidade='Caruaru'"},
            {"Gil", "gil@exemplo.org", ",cidade='Garanhuns'"}};
}

// A window over a registry, with its own sandboxed settings and the scripted Ui.
struct Window {
    // Declared first so it is built before the registry and the window and torn down after them,
    // which keeps every settings read and write of the test inside the sandbox.
    Sandbox box;
    ui::ScriptedUi ui;
    Registry reg;
    PasswordStore passwords{QStringLiteral("Telmora-tests")};
    // Held by pointer so the window is built only once the Sources are filled in. As the last
    // member it is destroyed first, while the registry whose selection it borrows still exists.
    std::unique_ptr<frmEnvMail> w;

    // The window gets a raw pointer into reg's selection, so reg must outlive w, which the member
    // order ensures. show() is needed because the tests check isVisible and send real mouse
    // events.
    explicit Window(const QList<Person>& people = fivePeople()) : reg(people) {
        frmEnvMail::Sources s;
        s.selection = reg.selection.get();
        s.catalogue = catalogue();
        s.dataFolder = box.dataFolder;
        w = std::make_unique<frmEnvMail>(ui, passwords, s);
        w->show();
    }
    // Looks a control up by object name anywhere under the window. A missing name ends the whole
    // test process through qFatal, so a renamed control fails loudly instead of giving a null
    // pointer.
    template <typename T = QWidget>
    T* c(const char* name) const {
        T* found = w->findChild<T*>(QString::fromUtf8(name));
        if (!found) qFatal("no control %s", name);
        return found;
    }
    // Selects the old contents and then types key by key, so the new text replaces them and any
    // validator on the field sees each key as it would a user's. setText would not go through that
    // path.
    void type(const char* name, const QString& text) {
        c<QLineEdit>(name)->selectAll();
        QTest::keyClicks(c<QLineEdit>(name), text);
    }
    // The window's running count of messages handed on, read back as text.
    QString total() const { return c<QLabel>("lblTotal")->text(); }
};

// Fills the account dialog and presses a button; returns the dialog's result.
std::function<int(QDialog&)> fillAccount(const Account& a, const QString& password,
                                         bool ok = true) {
    // Captures by value so the callback can be stored by ScriptedUi::expectModal and run later on
    // the dialog it opens. accountDialogSavesTheKeys also calls it directly on a dialog it built
    // itself.
    return [a, password, ok](QDialog& d) {
        auto edit = [&](const char* name) {
            return d.findChild<QLineEdit*>(QString::fromLatin1(name));
        };
        edit("txtServidor")->setText(a.server);
        edit("txtPorta")->setText(QString::number(a.port));
        auto* cmb = d.findChild<QComboBox*>(QStringLiteral("cmbSeguranca"));
        // The security combo is looked up by item data, which holds the same text securityText
        // gives for the account's setting.
        cmb->setCurrentIndex(cmb->findData(securityText(a.security)));
        edit("txtUsuario")->setText(a.user);
        edit("txtSenha")->setText(password);
        edit("txtRemetenteNome")->setText(a.senderName);
        edit("txtRemetenteEmail")->setText(a.senderEmail);
        edit("txtPorMinuto")->setText(QString::number(a.perMinute));
        // Ok or Cancelar is chosen by the flag. The dialog's result is read right after the click,
        // so a failed check on Ok shows up as a Rejected result.
        d.findChild<QPushButton*>(ok ? QStringLiteral("cmdOk") : QStringLiteral("cmdCancelar"))
            ->click();
        return d.result();
    };
}

}  // namespace

class TstMailWindow : public QObject {
    Q_OBJECT
  private slots:
    // Packet size rows. A decimal comma is allowed once, so "2,5" stands, while the second comma
    // of "1,2,3" is dropped and leaves "1,23". Letters are dropped, so "a1b" leaves "1". Bcc is
    // offered only when the value is above one.
    void packetSizeOffersBcc_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("bcc");
        QTest::newRow("three") << "3"
                               << "3" << true;
        QTest::newRow("one") << "1"
                             << "1" << false;
        QTest::newRow("two and a half") << "2,5"
                                        << "2,5" << true;
        QTest::newRow("letters refused") << "a1b"
                                         << "1" << false;
        QTest::newRow("a second comma refused") << "1,2,3"
                                                << "1,23" << false;
    }
    // Starts from 5 so that Bcc is visible and ticked. Each row can then show whether the new
    // value hides, unticks and disables it together.
    void packetSizeOffersBcc() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, bcc);
        Window t;
        t.type("txtPacote", QStringLiteral("5"));  // start from Bcc offered and ticked
        QVERIFY(t.c<QCheckBox>("chkUsarBcc")->isChecked());
        t.type("txtPacote", typed);
        QCOMPARE(t.c<QLineEdit>("txtPacote")->text(), shown);
        auto* chk = t.c<QCheckBox>("chkUsarBcc");
        QCOMPARE(chk->isVisible(), bcc);
        QCOMPARE(chk->isChecked(), bcc);
        QCOMPARE(chk->isEnabled(), bcc);
        // The visible-recipient group follows Bcc: it shows only while Bcc is in use.
        QCOMPARE(t.c<QGroupBox>("frmDestinatário")->isVisible(), bcc);
        // Unticking Bcc by hand also hides the group, even with a packet size that offers it.
        chk->setChecked(false);
        QVERIFY(!t.c<QGroupBox>("frmDestinatário")->isVisible());
    }

    // Double-clicking a field in the list inserts its key, not its label, at the cursor of the
    // message. Focus then returns to the message.
    void placeholderList() {
        Window t;
        auto* list = t.c<QListWidget>("lstCampos");
        QCOMPARE(list->count(), 37);
        QCOMPARE(list->item(1)->text(), QStringLiteral("Nome"));
        auto* msg = t.c<QPlainTextEdit>("txtMsg");
        msg->setPlainText(QStringLiteral("Olá , tudo bem?"));
        QTextCursor cur = msg->textCursor();
        // "Olá , tudo bem?" has "Olá" at positions 0 to 2 and a space at 3. Position 4 is just
        // before the comma, so the 8 characters of "||nome||" go in there and the cursor ends at 4
        // + 8 = 12.
        cur.setPosition(4);
        msg->setTextCursor(cur);
        // Without a real exposed window, visualItemRect and the mouse events that follow would not
        // land on the item.
        QVERIFY(QTest::qWaitForWindowExposed(t.w.get()));
        const QRect r = list->visualItemRect(list->item(1));
        QVERIFY(r.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(msg->toPlainText(), QStringLiteral("Olá ||nome||, tudo bem?"));
        QCOMPARE(msg->textCursor().position(), 12);
        QVERIFY(msg->hasFocus());
    }

    // Five people in packets of two give three messages: 2, 2 and 1. The last holds Gil alone, and
    // all three go over one SMTP connection.
    void sendInPackets() {
        SmtpSink sink;
        Window t;
        saveAccount(sink.account());
        // The selection is moved to its last row before the run, to show afterwards that walking
        // the people does not leave the cursor elsewhere.
        t.reg.selection->moveLast();
        const QByteArray shown = t.reg.selection->bookmark();
        t.c<QLineEdit>("txtSubject")->setText(QStringLiteral("Aviso a ||cidade||"));
        t.c<QPlainTextEdit>("txtMsg")->setPlainText(QStringLiteral("Olá ||nome||"));
        t.type("txtPacote", QStringLiteral("2"));
        // Unticking Bcc here does not change how the people are split: the third envelope still
        // carries Gil alone.
        t.c<QCheckBox>("chkUsarBcc")->setChecked(false);
        // The placeholders with packets: warned, and the user keeps the packets.
        t.ui.expectMessage(QStringLiteral("todas as pessoas de um envio recebem os valores de "
                                          "uma só delas"),
                           ui::Answer::No);
        t.ui.expectMessage(
            QStringLiteral("Envio concluído.\rMensagens aceitas pelo servidor de "
                           "e-mail 127.0.0.1: 3 (para 5 pessoas)"));
        t.c<QPushButton>("cmdEnviar")->click();
        t.ui.verifyDone();
        QCOMPARE(t.total(), QStringLiteral("3"));
        QCOMPARE(sink.envelopes().size(), 3);
        QCOMPARE(SmtpSink::recipients(sink.envelopes()[2]), QStringList{"gil@exemplo.org"});
        QCOMPARE(sink.connections(), 1);
        // The Ui is told the window is busy once at the start of the run and idle once at the end.
        QCOMPARE(t.ui.busyChanges(), (QList<bool>{true, false}));
        // The main cursor stands where it stood.
        QCOMPARE(t.reg.selection->bookmark(), shown);
        QVERIFY(t.c<QPushButton>("cmdEnviar")->isEnabled());
    }

    // An emptied packet field is read as 40 when Enviar is pressed and written back to the field.
    // Five people then fit one envelope with five recipients.
    void emptyPacketBecomesForty() {
        SmtpSink sink;
        Window t;
        saveAccount(sink.account());
        t.c<QLineEdit>("txtPacote")->clear();
        t.ui.expectMessage(QStringLiteral("Envio concluído"));
        t.c<QPushButton>("cmdEnviar")->click();
        QCOMPARE(t.c<QLineEdit>("txtPacote")->text(), QStringLiteral("40"));
        QCOMPARE(sink.envelopes().size(), 1);
        QCOMPARE(SmtpSink::recipients(sink.envelopes()[0]).size(), 5);
    }

    void nobodyWithEmail() {
        SmtpSink sink;
        // An empty address and one without '@' are both skipped. The run still ends with "Envio
        // concluído" and a count of 0, and the server receives nothing.
        Window t({{"Ana", "", ""}, {"Bia", "sem-arroba", ""}});
        saveAccount(sink.account());
        t.ui.expectMessage(
            QStringLiteral("Envio concluído.\rMensagens aceitas pelo servidor de "
                           "e-mail 127.0.0.1: 0"));
        t.c<QPushButton>("cmdEnviar")->click();
        QCOMPARE(t.total(), QStringLiteral("0"));
        QCOMPARE(sink.envelopes().size(), 0);
    }

    // With no account saved, Enviar first opens the account dialog. Cancelling it ends the click
    // quietly, with no message at all.
    void noAccountAsksForOne() {
        SmtpSink sink;
        Window t;
        // Cancelled: the cancelled logon, nothing shown, nothing sent.
        t.ui.expectModal(fillAccount(sink.account(), {}, false), QStringLiteral("frmContaEmail"));
        t.c<QPushButton>("cmdEnviar")->click();
        t.ui.verifyDone();
        QCOMPARE(t.ui.messages().size(), 0);
        QCOMPARE(sink.envelopes().size(), 0);
        // Filled: saved to the settings, and the run goes on.
        t.ui.expectModal(fillAccount(sink.account(), {}), QStringLiteral("frmContaEmail"));
        t.ui.expectMessage(QStringLiteral("Envio concluído"));
        t.c<QPushButton>("cmdEnviar")->click();
        t.ui.verifyDone();
        // With the packet field left as the window opens, the five people give five envelopes.
        QCOMPARE(sink.envelopes().size(), 5);
        // The filled dialog wrote the account to the settings, and the window shows the new
        // sender.
        QCOMPARE(loadAccount(), sink.account());
        QVERIFY(t.c<QLabel>("lblRemetente")
                    ->text()
                    .contains(QStringLiteral("secretaria@clube.org.br")));
    }

    void passwordAskedKeptInMemoryNeverInSettings() {
        // The sink asks for this user and password, so the run succeeds only if the typed password
        // reaches the server.
        SmtpSink sink({QStringLiteral("--auth"), QStringLiteral("secretaria:segredo-123")});
        Window t;
        Account a = sink.account();
        a.user = QStringLiteral("secretaria");
        saveAccount(a);
        // No keyring runs here: the password is asked at the start of the run.
        t.ui.expectModal(fillAccount(a, QStringLiteral("segredo-123")),
                         QStringLiteral("frmContaEmail"));
        t.ui.expectMessage(QStringLiteral("Envio concluído"));
        t.c<QPushButton>("cmdEnviar")->click();
        t.ui.verifyDone();
        QCOMPARE(sink.envelopes().size(), 5);
        // A second run in the same program does not ask again.
        t.ui.expectMessage(QStringLiteral("Envio concluído"));
        t.c<QPushButton>("cmdEnviar")->click();
        t.ui.verifyDone();
        // Ten envelopes after two runs with only one dialog show the password was kept for the
        // second run.
        QCOMPARE(sink.envelopes().size(), 10);
        QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zarn"),
                    QStringLiteral("riv2"));
        // Reads the raw settings file rather than going through QSettings, so the password
        // fragment is caught under any key it might have been stored in.
        QFile ini(s.fileName());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray stored = ini.readAll();
        QVERIFY(stored.contains("smtp_usuario=secretaria"));
        QVERIFY(!stored.contains("segredo"));
    }

    // The sink answers 550 for Elisa's address only. The other four are accepted, and the final
    // message names the refused address with the server's own reply.
    void refusedPersonListed() {
        SmtpSink sink({QStringLiteral("--refuse"), QStringLiteral("elisa@exemplo.com")});
        Window t;
        saveAccount(sink.account());
        t.ui.expectMessage(QStringLiteral(
            "Envio concluído.\rMensagens aceitas pelo servidor de e-mail 127.0.0.1: 4\r"
            "Recusadas pelo servidor, não enviadas: 1 pessoa\r"
            "   elisa@exemplo.com: 550 5.1.1 <elisa@exemplo.com>: Recipient address rejected"));
        t.c<QPushButton>("cmdEnviar")->click();
        t.ui.verifyDone();
        // A run with refusals is reported with the exclamation icon.
        QCOMPARE(t.ui.lastMessage().icon, ui::Icon::Exclamation);
        QCOMPARE(t.total(), QStringLiteral("4"));
        QCOMPARE(sink.envelopes().size(), 4);
    }

    // Nothing listens on closedPort(), so the connection fails before any person is served. All
    // five are left for a later Enviar to continue with.
    void serverNotThere() {
        Window t;
        Account a;
        a.server = QStringLiteral("127.0.0.1");
        a.port = closedPort();
        a.security = Security::None;
        a.senderEmail = QStringLiteral("secretaria@clube.org.br");
        saveAccount(a);
        t.ui.expectMessage(
            QStringLiteral("03-Não foi possível enviar.\rNão foi possível conectar"));
        t.c<QPushButton>("cmdEnviar")->click();
        t.ui.verifyDone();
        // QVERIFY2 prints the text actually shown when the ending does not match.
        QVERIFY2(t.ui.lastMessage().text.endsWith(
                     QStringLiteral("Mensagens aceitas pelo servidor de e-mail 127.0.0.1: 0\n"
                                    "Não enviadas: 5 pessoas (clique em Enviar para continuar com "
                                    "elas)")),
                 qPrintable(t.ui.lastMessage().text));
    }

    // Enviar is disabled while the run goes on, so the second click inside the handler does not
    // start a run. Cancelar stops the run after two accepted messages and is disabled again
    // afterwards.
    void cancelAndNoSecondRun() {
        // The server holds the third message, so the cancel comes while it is on its way.
        SmtpSink sink({QStringLiteral("--stall"), QStringLiteral("MAIL:3")});
        Window t;
        saveAccount(sink.account());
        bool enviarEnabled = true;
        // The window is the sender, so this connection goes away with it when the test ends, even
        // though the lambda holds references to locals.
        connect(t.w.get(), &frmEnvMail::sentChanged, this, [&](int count) {
            if (count != 2) return;
            auto* enviar = t.c<QPushButton>("cmdEnviar");
            enviarEnabled = enviar->isEnabled();
            enviar->click();  // refused while the run goes on
            t.c<QPushButton>("cmdCancelar")->click();
        });
        t.ui.expectMessage(QStringLiteral(
            "Envio cancelado.\rMensagens aceitas pelo servidor de e-mail 127.0.0.1: 2\r"
            "Não enviadas: 3 pessoas"));
        t.c<QPushButton>("cmdEnviar")->click();
        t.ui.verifyDone();
        QVERIFY(!enviarEnabled);
        QCOMPARE(sink.envelopes().size(), 2);
        QCOMPARE(t.total(), QStringLiteral("2"));
        QVERIFY(!t.c<QPushButton>("cmdCancelar")->isEnabled());
    }

    // Pressing Voltar mid-run cancels the run, reports what was sent, and closes the window:
    // rejected fires once and the window is hidden.
    void closingDuringARunStopsIt() {
        SmtpSink sink({QStringLiteral("--stall"), QStringLiteral("MAIL:2")});
        Window t;
        saveAccount(sink.account());
        connect(t.w.get(), &frmEnvMail::sentChanged, this, [&](int count) {
            if (count == 1) t.c<QPushButton>("cmdVoltar")->click();
        });
        QSignalSpy closed(t.w.get(), &QDialog::rejected);
        t.ui.expectMessage(QStringLiteral(
            "Envio cancelado.\rMensagens aceitas pelo servidor de e-mail 127.0.0.1: 1"));
        t.c<QPushButton>("cmdEnviar")->click();
        t.ui.verifyDone();
        QCOMPARE(sink.envelopes().size(), 1);
        QCOMPARE(closed.size(), 1);
        QVERIFY(!t.w->isVisible());
    }

    // 600 per minute is 60000 / 600 = 100 ms between messages. The check allows 5 ms less than
    // that for timing granularity, over the four gaps between five arrivals.
    void throttleWaitsBetweenMessages() {
        SmtpSink sink;
        Window t;
        Account a = sink.account();
        a.perMinute = 600;  // one message every 100 ms
        saveAccount(a);
        t.ui.expectMessage(QStringLiteral("Envio concluído"));
        t.c<QPushButton>("cmdEnviar")->click();
        const auto env = sink.envelopes();
        QCOMPARE(env.size(), 5);
        // As the server saw them arrive.
        for (int i = 1; i < 5; ++i) {
            // "t" is each envelope's arrival time in seconds, as the sink recorded it.
            const double gap = env[i].value("t").toDouble() - env[i - 1].value("t").toDouble();
            QVERIFY2(gap >= 0.095, qPrintable(QString::number(gap)));
        }
    }

    // With chkAbrirMens ticked, each packet is handed to xdg-email as a mailto link. The visible
    // recipient goes in the address, and the packet's people go in bcc.
    void composerOpensEachMessage() {
        Window t;  // no account needed: nothing goes through SMTP
        t.c<QLineEdit>("txtSubject")->setText(QStringLiteral("Oi ||nome||"));
        t.c<QPlainTextEdit>("txtMsg")->setPlainText(QStringLiteral("Texto"));
        t.type("txtPacote", QStringLiteral("3"));
        t.c<QLineEdit>("txtEmailDest")->setText(QStringLiteral("diretoria@clube.org.br"));
        t.c<QCheckBox>("chkAbrirMens")->setChecked(true);
        t.ui.expectMessage(QStringLiteral("recebem os valores de uma só delas"), ui::Answer::No);
        t.ui.expectMessage(QStringLiteral("Enviado (para o seu programa de mensagens)"));
        t.c<QPushButton>("cmdEnviar")->click();
        const auto started = t.ui.startedPrograms();
        // Five people in packets of three give two launches, 3 and 2. The total counts launches,
        // not people.
        QCOMPARE(started.size(), 2);
        QCOMPARE(started[0].program, QStringLiteral("xdg-email"));
        // The subject of the first packet reads "Oi Elisa": its placeholders took the values of
        // Elisa, the last person of that packet.
        QCOMPARE(started[0].arguments,
                 (QStringList{"--utf8", "--subject", "Oi Elisa", "--body", "Texto",
                              "mailto:diretoria@clube.org.br?bcc=ana@exemplo.com.br,"
                              "carla@exemplo.com,elisa@exemplo.com"}));
        QCOMPARE(
            started[1].arguments.last(),
            QStringLiteral("mailto:diretoria@clube.org.br?bcc=fabio@exemplo.net,gil@exemplo.org"));
        QCOMPARE(t.total(), QStringLiteral("2"));
    }

    // With placeholders and packets, the user is told before anything goes, and may choose
    // packets of one.
    void placeholdersWithPackets_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("messages");
        QTest::addColumn<QString>("packet");
        QTest::newRow("packets of one") << int(ui::Answer::Yes) << 5 << "1";
        QTest::newRow("as typed") << int(ui::Answer::No) << 2 << "3";
        QTest::newRow("nothing now") << int(ui::Answer::Cancel) << 0 << "3";
    }
    void placeholdersWithPackets() {
        QFETCH(int, answer);
        QFETCH(int, messages);
        QFETCH(QString, packet);
        SmtpSink sink;
        Window t;
        saveAccount(sink.account());
        t.c<QPlainTextEdit>("txtMsg")->setPlainText(QStringLiteral("Olá ||nome||"));
        t.type("txtPacote", QStringLiteral("3"));
        t.c<QLineEdit>("txtEmailDest")->setText(QStringLiteral("diretoria@clube.org.br"));
        t.ui.expectMessage(QStringLiteral("cada envio vai para até 3 pessoas juntas"),
                           ui::Answer(answer));
        if (messages > 0) t.ui.expectMessage(QStringLiteral("Envio concluído"));
        t.c<QPushButton>("cmdEnviar")->click();
        t.ui.verifyDone();
        // The placeholder warning is the first message shown, with three buttons.
        QCOMPARE(t.ui.messages().first().buttons, ui::Buttons::YesNoCancel);
        QCOMPARE(sink.envelopes().size(), messages);
        QCOMPARE(t.c<QLineEdit>("txtPacote")->text(), packet);
        if (messages == 5) {
            // Each person with the own name, and nobody else's address.
            QCOMPARE(SmtpSink::recipients(sink.envelopes()[1]), QStringList{"carla@exemplo.com"});
            // parsed counts from 1 while envelopes() counts from 0, so both index 2 and index 1
            // point at Carla's message.
            QVERIFY(
                sink.parsed(2).value("body").toString().startsWith(QStringLiteral("Olá Carla")));
        }
    }

    // An interrupted run: "Enviar" asks, and "Sim" sends only to those not yet served.
    void interruptedRunContinues_data() {
        // Yes continues with the three people left from the broken run. No starts over with all
        // five. Cancel sends nothing.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("second");
        const QStringList all{"ana@exemplo.com.br", "carla@exemplo.com", "elisa@exemplo.com",
                              "fabio@exemplo.net", "gil@exemplo.org"};
        QTest::newRow("continue") << int(ui::Answer::Yes) << all.mid(2);
        QTest::newRow("a new run") << int(ui::Answer::No) << all;
        QTest::newRow("nothing now") << int(ui::Answer::Cancel) << QStringList();
    }
    void interruptedRunContinues() {
        QFETCH(int, answer);
        QFETCH(QStringList, second);
        Window t;
        t.c<QLineEdit>("txtSubject")->setText(QStringLiteral("Assembleia de ||cidade||"));
        {
            // The server stops taking messages after two.
            SmtpSink first({QStringLiteral("--fail"), QStringLiteral("MAIL:3+:554")});
            // The inner block makes the first server stop before the second one starts.
            saveAccount(first.account());
            t.ui.expectMessage(
                QStringLiteral("03-Não foi possível enviar.\rO servidor de e-mail "
                               "recusou o remetente."));
            t.c<QPushButton>("cmdEnviar")->click();
            t.ui.verifyDone();
            QVERIFY2(t.ui.lastMessage().text.contains(QStringLiteral(
                         "Não enviadas: 3 pessoas (clique em Enviar para continuar com elas)")),
                     qPrintable(t.ui.lastMessage().text));
            QCOMPARE(first.envelopes().size(), 2);
        }
        // The window closed and opened again: what was typed is gone, the run is not.
        t.c<QLineEdit>("txtSubject")->setText(QStringLiteral("Outro assunto"));
        SmtpSink sink;
        saveAccount(sink.account());
        t.ui.expectMessage(QStringLiteral("Um envio anterior não chegou ao fim (assunto "
                                          "\"Assembleia de ||cidade||\", começado em "),
                           ui::Answer(answer));
        if (!second.isEmpty()) t.ui.expectMessage(QStringLiteral("Envio concluído"));
        t.c<QPushButton>("cmdEnviar")->click();
        t.ui.verifyDone();
        // Messages pile up across clicks: index 0 is the first run's failure and index 1 is the
        // question asked on the second Enviar.
        const ui::ScriptedUi::Call question = t.ui.messages().at(1);
        QCOMPARE(question.buttons, ui::Buttons::YesNoCancel);
        // Continuing is the default answer.
        QCOMPARE(question.defaultButton, ui::Answer::Yes);
        QVERIFY2(question.text.contains(QStringLiteral(
                     "2 de 5 pessoas já foram atendidas e 3 pessoas ainda não receberam")),
                 qPrintable(question.text));
        QStringList got;
        for (const auto& e : sink.envelopes()) got += SmtpSink::recipients(e);
        QCOMPARE(got, second);
        // A continued run keeps the subject saved with it, so the first message goes to Elisa with
        // her city filled in and ignores the subject typed since.
        if (answer == int(ui::Answer::Yes))
            QCOMPARE(sink.parsed(1).value("subject").toString(),
                     QStringLiteral("Assembleia de Olinda"));
        if (answer == int(ui::Answer::No))
            QCOMPARE(sink.parsed(1).value("subject").toString(), QStringLiteral("Outro assunto"));
        if (answer == int(ui::Answer::Cancel)) return;
        // Done: the next "Enviar" is a new run, without a question.
        t.ui.expectMessage(QStringLiteral("Envio concluído"));
        t.c<QPushButton>("cmdEnviar")->click();
        t.ui.verifyDone();
        // Once the continued or new run ends, no run is pending, so the next Enviar sends to all
        // five with no question.
        QCOMPARE(sink.envelopes().size(), second.size() + 5);
    }

    // The sending runs off the window's thread: while the server stalls the window answers,
    // and "Cancelar Envio" ends the run within a second.
    void cancelWhileTheServerStalls() {
        // The sink holds the RCPT of the second message. The run therefore hangs after one person
        // unless it is cancelled.
        SmtpSink sink({QStringLiteral("--stall"), QStringLiteral("RCPT:2")});
        Window t;
        saveAccount(sink.account());
        QElapsedTimer sinceClick;
        connect(t.w.get(), &frmEnvMail::sentChanged, this, [&](int count) {
            if (count != 1) return;
            // The timer can only fire if the window's event loop keeps running while the server
            // stalls. The clock starts at the cancel click, and the run must end within one second
            // of it.
            QTimer::singleShot(700, t.w.get(), [&] {
                sinceClick.start();
                t.c<QPushButton>("cmdCancelar")->click();
            });
        });
        t.ui.expectMessage(QStringLiteral(
            "Envio cancelado.\rMensagens aceitas pelo servidor de e-mail 127.0.0.1: 1\r"
            "Não enviadas: 4 pessoas"));
        t.c<QPushButton>("cmdEnviar")->click();
        t.ui.verifyDone();
        QVERIFY(sinceClick.isValid());
        QVERIFY2(sinceClick.elapsed() < 1000, qPrintable(QString::number(sinceClick.elapsed())));
        QCOMPARE(sink.envelopes().size(), 1);
    }

    // With the stall limit set to 2 seconds, a server silent on the third MAIL is given up. The
    // message names host and port, and three people are left for a later run.
    void stalledServerGivenUp() {
        SmtpSink sink({QStringLiteral("--stall"), QStringLiteral("MAIL:3")});
        Window t;
        t.w->setStallSeconds(2);
        saveAccount(sink.account());
        t.ui.expectMessage(QStringLiteral("03-Não foi possível enviar.\rO servidor de e-mail "
                                          "127.0.0.1:%1 não respondeu por 2 segundos.")
                               .arg(sink.port()));
        t.c<QPushButton>("cmdEnviar")->click();
        t.ui.verifyDone();
        QVERIFY(t.ui.lastMessage().text.contains(QStringLiteral("Não enviadas: 3 pessoas")));
        // After giving up, Enviar is enabled again so the pending people can be sent later.
        QVERIFY(t.c<QPushButton>("cmdEnviar")->isEnabled());
    }

    // The attachment is read before any connection is made. A missing file ends the click with no
    // connection and without leaving a pending run, so the next Enviar will not ask about
    // continuing.
    void unreadableAttachmentStopsBeforeAnything() {
        SmtpSink sink;
        Window t;
        saveAccount(sink.account());
        t.c<QLineEdit>("txtAttach")->setText(QStringLiteral("/nao/existe/ata.pdf"));
        t.ui.expectMessage(
            QStringLiteral("03-Não foi possível enviar.\rNão foi possível ler o "
                           "anexo \"/nao/existe/ata.pdf\"."));
        t.c<QPushButton>("cmdEnviar")->click();
        t.ui.verifyDone();
        QCOMPARE(sink.connections(), 0);
        QVERIFY(!MailRun::pending(t.w->runFolder()));
    }

    // No account is saved here, yet no dialog opens: the visible recipient is checked before the
    // account is asked for, and before any program is started.
    void badVisibleRecipientRefused() {
        Window t;
        t.type("txtPacote", QStringLiteral("3"));
        t.c<QLineEdit>("txtEmailDest")->setText(QStringLiteral("diretoria@@clube"));
        t.ui.expectMessage(QStringLiteral("O e-mail do destinatário não é válido."));
        t.c<QPushButton>("cmdEnviar")->click();
        t.ui.verifyDone();
        QCOMPARE(t.ui.startedPrograms().size(), 0);
        QCOMPARE(t.ui.callsOf(ui::ScriptedUi::Kind::Modal).size(), 0);
    }

    // Each row leaves one thing wrong and gives a fragment of the message expected on Ok. A server
    // with a space gets the same message as an empty one.
    void accountDialogChecks_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("message");
        QTest::newRow("no server") << ""
                                   << "587"
                                   << "a@b.com"
                                   << ""
                                   << ""
                                   << "Informe o servidor SMTP";
        QTest::newRow("server with a space") << "smtp x"
                                             << "587"
                                             << "a@b.com"
                                             << ""
                                             << ""
                                             << "Informe o servidor SMTP";
        QTest::newRow("port zero") << "smtp.x.com"
                                   << "0"
                                   << "a@b.com"
                                   << ""
                                   << ""
                                   << "porta";
        QTest::newRow("bad sender") << "smtp.x.com"
                                    << "587"
                                    << "a@@b.com"
                                    << ""
                                    << ""
                                    << "e-mail válido";
        // The sink's script stands in as a file that exists but is not a PEM certificate.
        QTest::newRow("certificate not PEM") << "smtp.x.com"
                                             << "587"
                                             << "a@b.com"
                                             << "" << MAIL_TEST_DIR "/smtp_sink.py"
                                             << "formato PEM";
        QTest::newRow("certificate missing") << "smtp.x.com"
                                             << "587"
                                             << "a@b.com"
                                             << ""
                                             << "/nao/existe.pem"
                                             << "Não foi possível ler um certificado";
        // A user with the password field left empty is refused.
        QTest::newRow("user without password") << "smtp.x.com"
                                               << "587"
                                               << "a@b.com"
                                               << "eu"
                                               << ""
                                               << "senha";
    }
    // Builds the dialog on its own, outside the window, with a default colour set. After a refused
    // Ok the result stays Rejected and nothing counts as configured in the settings.
    void accountDialogChecks() {
        QFETCH(QString, server);
        QFETCH(QString, port);
        QFETCH(QString, sender);
        QFETCH(QString, user);
        QFETCH(QString, certificate);
        QFETCH(QString, message);
        Sandbox box;
        ui::ScriptedUi ui;
        PasswordStore passwords(QStringLiteral("Telmora-tests"));
        frmContaEmail d(ui, passwords, theme::Cores{});
        d.findChild<QLineEdit*>(QStringLiteral("txtServidor"))->setText(server);
        d.findChild<QLineEdit*>(QStringLiteral("txtPorta"))->setText(port);
        d.findChild<QLineEdit*>(QStringLiteral("txtRemetenteEmail"))->setText(sender);
        d.findChild<QLineEdit*>(QStringLiteral("txtUsuario"))->setText(user);
        d.findChild<QLineEdit*>(QStringLiteral("txtCertificado"))->setText(certificate);
        ui.expectMessage(message);
        d.findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
        ui.verifyDone();
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(!loadAccount().configured());
    }

    // Fills every field and checks how each is stored: all under the "config" group, the port as
    // the text "465", the security as "tls", the certificate as its path. The password goes to the
    // password store under the account's key, not to the settings.
    void accountDialogSavesTheKeys() {
        Sandbox box;
        ui::ScriptedUi ui;
        PasswordStore passwords(QStringLiteral("Telmora-tests"));
        frmContaEmail d(ui, passwords, theme::Cores{});
        Account a;
        a.server = QStringLiteral("smtp.clube.org.br");
        a.port = 465;
        a.security = Security::Tls;
        a.user = QStringLiteral("secretaria@clube.org.br");
        a.senderName = QStringLiteral("Secretaria");
        a.senderEmail = QStringLiteral("secretaria@clube.org.br");
        a.perMinute = 30;
        // The account's own trusted certificate, chosen through the file dialog.
        TestCa ca;
        a.certificate = ca.ca();
        ui.expectOpenFile(ca.ca());
        d.findChild<QPushButton*>(QStringLiteral("cmdCertificado"))->click();
        QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("txtCertificado"))->text(), ca.ca());
        QCOMPARE(fillAccount(a, QStringLiteral("x"))(d), int(QDialog::Accepted));
        QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zarn"),
                    QStringLiteral("riv2"));
        s.beginGroup(QStringLiteral("config"));
        QCOMPARE(s.value("smtp_servidor").toString(), QStringLiteral("smtp.clube.org.br"));
        QCOMPARE(s.value("smtp_porta").toString(), QStringLiteral("465"));
        QCOMPARE(s.value("smtp_seguranca").toString(), QStringLiteral("tls"));
        QCOMPARE(s.value("smtp_usuario").toString(), QStringLiteral("secretaria@clube.org.br"));
        QCOMPARE(s.value("smtp_remetente_nome").toString(), QStringLiteral("Secretaria"));
        QCOMPARE(s.value("smtp_remetente_email").toString(),
                 QStringLiteral("secretaria@clube.org.br"));
        QCOMPARE(s.value("smtp_por_minuto").toString(), QStringLiteral("30"));
        QCOMPARE(s.value("smtp_certificado").toString(), ca.ca());
        // Reading the settings back gives an Account equal to the one typed, so save and load
        // agree on every field.
        QCOMPARE(loadAccount(), a);
        QCOMPARE(passwords.find(a.passwordKey()), std::optional<QString>(QStringLiteral("x")));
    }

    // An empty sandbox yields an account that is not configured, with port 587, StartTls and a
    // perMinute of 0. A security text that is not recognised also falls back to StartTls.
    void accountDefaults() {
        Sandbox box;
        const Account a = loadAccount();
        QVERIFY(!a.configured());
        QCOMPARE(a.port, 587);
        QCOMPARE(a.security, Security::StartTls);
        QCOMPARE(a.perMinute, 0);
        QCOMPARE(securityFromText(QStringLiteral("NENHUMA")), Security::None);
        QCOMPARE(securityFromText(QStringLiteral("qualquer")), Security::StartTls);
    }
};

// QTEST_MAIN creates the application and runs every private slot. The .moc include is needed
// because the Q_OBJECT test class is declared in this source file.
QTEST_MAIN(TstMailWindow)
#include "tst_mail_window.moc"
