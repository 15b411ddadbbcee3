// Not a test: shows the server database's password window or the choice of "Abrir (Outro)" and
// saves a picture of the screen, for looking at them as a user does (under xvfb-run).
// Usage: server_shot senha|senha-recusada|abrir OUTPUT.png
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QThread>

#include "shell/frm_abrir_outro.h"
#include "startup/frm_senha_servidor.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString what = app.arguments().value(1);
    const QString out = app.arguments().value(2, QStringLiteral("shot.png"));
    auto shoot = [&](QWidget& w) {
        w.show();
        w.move(40, 40);
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents();
            QThread::msleep(50);
        }
        QApplication::primaryScreen()
            ->grabWindow(0, 0, 0, w.width() + 80, w.height() + 100)
            .save(out);
    };
    const QString address = QStringLiteral("postgresql://secretaria@servidor:5432/cadastro");
    if (what == QLatin1String("abrir")) {
        shell::frmAbrirOutro d(db::Address::of(address));
        d.findChild<QLineEdit*>(QStringLiteral("txtEndereco"))->setFocus();
        shoot(d);
        return 0;
    }
    startup::frmSenhaServidor d(
        address, QStringLiteral("secretaria"),
        what == QLatin1String("senha-recusada")
            ? QStringLiteral("A senha guardada neste computador não foi aceita pelo servidor. "
                             "Digite a senha de novo.")
            : QString());
    d.findChild<QLineEdit*>(QStringLiteral("txtSenha"))->setText(QStringLiteral("segredo"));
    shoot(d);
    return 0;
}
