// Not a test: shows the e-mail window after a run to a loopback server, or the account dialog,
// and saves a picture of the screen, for looking at them as a user does (under xvfb-run).
// Usage: mail_shot window|conta OUTPUT.png
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include "mail/frm_conta_email.h"
#include "mail/frm_env_mail.h"
#include "mail_fixture.h"
#include "middle/keyring/password_store.h"
#include "middle/testkit/sandbox.h"
#include "middle/testkit/scripted_ui.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString what = app.arguments().value(1);
    const QString out = app.arguments().value(2, QStringLiteral("shot.png"));
    Sandbox box;
    ui::ScriptedUi ui;
    mail::PasswordStore passwords(QStringLiteral("Telmora-tests"));
    mail_test::SmtpSink sink;
    mail::Account a = sink.account();
    // The account is saved so that the windows below read it from storage.
    a.perMinute = 0;
    mail::saveAccount(a);

    // The widget is shown and events are pumped for about one second (20 × 50 ms) so it can lay
    // out and paint. Then the whole primary screen is grabbed, not just the widget.
    auto shoot = [&](QWidget& w) {
        w.show();
        w.move(40, 40);
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents();
            QThread::msleep(50);
        }
        QApplication::primaryScreen()->grabWindow(0).save(out);
    };

    // This branch saves a second account over the first, using STARTTLS on port 587 with a
    // certificate path, so the dialog shows every field filled. The sink is started but not used
    // here.
    if (what == QLatin1String("conta")) {
        mail::Account b = a;
        b.server = QStringLiteral("smtp.clube.org.br");
        b.port = 587;
        b.security = mail::Security::StartTls;
        b.user = QStringLiteral("secretaria@clube.org.br");
        b.certificate = QStringLiteral("/home/secretaria/certificados/smtp.clube.org.br.pem");
        mail::saveAccount(b);
        mail::frmContaEmail d(ui, passwords, theme::Cores{});
        shoot(d);
        return 0;
    }

    // Carla has no address, which gives a row with nothing to send to. The others each carry a
    // cidade for ||cidade||.
    mail_test::Registry reg({{"Ana Souza", "ana@exemplo.com.br", ",cidade='Recife'"},
                             {"Bruno Lima", "bruno@exemplo.com", ",cidade='Natal'"},
                             {"Carla Dias", "", ""},
                             {"Davi Reis", "davi@exemplo.org", ",cidade='Olinda'"},
                             {"Elisa Melo", "elisa@exemplo.net", ",cidade='Caruaru'"}});
    // Each catalogue entry uses the column name as its own label.
    QList<frame::CatalogEntry> cat;
    for (const char* c : {"numero", "nome", "endereco", "bairro", "cidade", "estado", "cep",
                          "telefone1", "telefone2", "email", "dtNascimento"})
        cat.append({QString::fromLatin1(c), QString::fromLatin1(c)});
    mail::frmEnvMail::Sources s;
    s.selection = reg.selection.get();
    s.catalogue = cat;
    mail::frmEnvMail w(ui, passwords, s);
    w.findChild<QLineEdit*>(QStringLiteral("txtSubject"))
        ->setText(QStringLiteral("Assembleia geral — ||nome||"));
    w.findChild<QPlainTextEdit*>(QStringLiteral("txtMsg"))
        ->setPlainText(
            QStringLiteral("Olá ||nome||,\n\nConvidamos você, de ||cidade||, para a "
                           "assembleia geral do clube no sábado às 15h.\n\nA diretoria"));
    w.findChild<QLineEdit*>(QStringLiteral("txtPacote"))->setText(QStringLiteral("2"));
    w.findChild<QLineEdit*>(QStringLiteral("txtEmailDest"))
        ->setText(QStringLiteral("diretoria@clube.org.br"));
    w.findChild<QLineEdit*>(QStringLiteral("txtNomeDest"))->setText(QStringLiteral("Diretoria"));
    w.show();
    // The placeholders with packets: kept as typed, then the closing message.
    ui.expectMessage(ui::Answer::No);
    ui.expectMessage();
    // The expected answers are queued before the click, so ScriptedUi answers the dialogs the
    // click raises. The picture is taken after the click returns.
    w.findChild<QPushButton*>(QStringLiteral("cmdEnviar"))->click();
    shoot(w);
    return 0;
}
