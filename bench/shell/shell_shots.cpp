// Pictures of the frame's own windows for a person to look at: the settings window (each page),
// the about window, the tips and the main window with panels moved and the titles above their
// inputs. Usage: shell_shots DATABASE OUTFOLDER (the database is opened, never changed).
#include <QAction>
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "ground/settings/settings.h"
#include "middle/ui/qt_ui.h"
#include "shell/frm_about.h"
#include "shell/frm_dicas.h"
#include "shell/frm_entrada.h"
#include "shell/frm_parametros.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        fprintf(stderr, "usage: shell_shots DATABASE OUTFOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/');
    QTemporaryDir dir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       dir.filePath(QStringLiteral("config")));
    settings::writeBool(QStringLiteral("usar_abertura"), false);
    settings::writeBool(QStringLiteral("dicas_iniciais"), false);
    ui::QtUi ui;
    shell::Program program(ui,
                           {dir.path(), dir.path(), dir.path(), {QString::fromLocal8Bit(argv[1])}});
    int result = 1;
    QObject::connect(&program, &shell::Program::started, &app, [&] {
        shell::frmEntrada* w = program.mainWindow();
        w->resize(1000, 720);
        QTimer::singleShot(300, w, [&, w] {
            bool ok = true;
            {
                shell::frmParametros settingsWindow(*w);
                settingsWindow.resize(760, 560);
                for (int page = 0; page < 4; ++page) {
                    settingsWindow.cmdAba(page);
                    settingsWindow.show();
                    QApplication::processEvents();
                    ok &= settingsWindow.grab().save(
                        out + QStringLiteral("frmParametros_%1.png").arg(page));
                }
            }
            {
                shell::frmAbout about(w->context().ui, w->context().settings, w);
                about.show();
                QApplication::processEvents();
                ok &= about.grab().save(out + QStringLiteral("frmAbout.png"));
            }
            {
                shell::frmDicas tips(w->context().settings, w);
                tips.show();
                QApplication::processEvents();
                ok &= tips.grab().save(out + QStringLiteral("frmDicas.png"));
            }
            // Move mode: the counter and the search panel to the left, the titles above.
            w->findChild<QAction*>(QStringLiteral("MOVERN"))->trigger();
            w->findChild<QWidget*>(QStringLiteral("picTotal"))->move(520, 420);
            w->findChild<QAction*>(QStringLiteral("CAPTION"))->trigger();
            QApplication::processEvents();
            ok &= w->grab().save(out + QStringLiteral("frmEntrada_mover.png"));
            result = ok ? 0 : 1;
            app.quit();
        });
    });
    if (!program.start()) return 1;
    app.exec();
    return result;
}
