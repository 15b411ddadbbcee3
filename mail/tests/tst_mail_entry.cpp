// "Enviar e-mails" on the main window opens the e-mail window over the current selection; a
// run leaves the shown person where it was.
#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "mail/account.h"
#include "mail_fixture.h"
#include "shell/testkit/program_fixture.h"

class TstMailEntry : public QObject {
    Q_OBJECT
  private slots:
    // Drives the real menu entry against a local SMTP sink. The sink's account is saved as the
    // mail account through the callback given to the screen.
    void menuEntrySendsToTheSelection() {
        mail_test::SmtpSink sink;
        person_test::Screen s({{1, "ANA", ",email='ana@exemplo.com.br'"},
                               {2, "BRUNO", ",email='bruno@exemplo.com'"},
                               {3, "CARLA", ",email='carla@exemplo.com'"}},
                              {}, [&] { mail::saveAccount(sink.account()); });
        // Stand on the second person; the run must not move the screen.
        s.rs()->moveFirst();
        // Stands on the second of three people. The name shown and the bookmark are recorded so
        // the test can check afterwards that the run did not move them.
        s.rs()->moveNext();
        s.screen().Carrega_Pessoa();
        const QString shown = s.text("txtNome");
        const QByteArray mark = s.rs()->bookmark();

        QAction* entry = s.w->findChild<QAction*>(QStringLiteral("mnu_opc_EnvMails"));
        QVERIFY(entry);
        QVERIFY(entry->isVisible());
        // Scripts the modal e-mail window: it enters a subject with a placeholder, clicks send,
        // and then closes the dialog as Rejected.
        s.ui.expectModal(
            [&](QDialog& d) {
                d.findChild<QLineEdit*>(QStringLiteral("txtSubject"))
                    ->setText(QStringLiteral("Olá ||nome||"));
                d.findChild<QPushButton*>(QStringLiteral("cmdEnviar"))->click();
                return int(QDialog::Rejected);
            },
            QStringLiteral("frmEnvMail"));
        // The completion message expected after the run, reporting three messages accepted.
        s.ui.expectMessage(
            QStringLiteral("Envio concluído.\rMensagens aceitas pelo servidor de "
                           "e-mail 127.0.0.1: 3"));
        entry->trigger();
        // Fails if any scripted dialog or message did not appear.
        s.ui.verifyDone();

        const auto env = sink.envelopes();
        // One envelope per person, and the third subject carries the third person's name.
        QCOMPARE(env.size(), 3);
        QCOMPARE(mail_test::SmtpSink::recipients(env[0]), QStringList{"ana@exemplo.com.br"});
        QCOMPARE(sink.parsed(3).value("subject").toString(), QStringLiteral("Olá CARLA"));
        QCOMPARE(s.rs()->bookmark(), mark);
        QCOMPARE(s.text("txtNome"), shown);
    }
};

QTEST_MAIN(TstMailEntry)
#include "tst_mail_entry.moc"
