// Starts the real program on a registry, goes to the last person with the End key as a user
// would, and saves a picture of the main window: person_shot DATABASE OUT.png
// Run it with a HOME of its own, so the user's settings are neither read nor written.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include "middle/ui/qt_ui.h"
#include "ground/settings/settings.h"
#include "shell/frm_entrada.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        fprintf(stderr, "usage: person_shot DATABASE OUT.png\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    ui::QtUi ui;
    settings::writeBool(QStringLiteral("dicas_iniciais"), false);  // no tips over the shot
    shell::Program program(ui, shell::systemStartOptions({QString::fromLocal8Bit(argv[1])}));
    int result = 1;
    QObject::connect(&program, &shell::Program::started, &app, [&] {
        shell::frmEntrada* w = program.mainWindow();
        w->activateWindow();
        QTimer::singleShot(300, w, [&, w] {
            QWidget* focus = w->focusWidget() ? w->focusWidget() : w;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_End, Qt::NoModifier);
            QApplication::sendEvent(focus, &press);
            QApplication::sendEvent(focus, &release);
            QTimer::singleShot(500, w, [&, w] {
                const QString counter = w->findChild<QLabel*>(QStringLiteral("pwbTotal"))->text();
                printf("counter: \"%s\"\n", qPrintable(counter));
                result = w->grab().save(out) ? 0 : 1;
                app.quit();
            });
        });
    });
    if (!program.start()) return 1;
    app.exec();
    return result;
}
