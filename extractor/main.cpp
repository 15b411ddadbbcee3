#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "extractor/command_line.h"
#include "extractor/folders.h"
#include "extractor/frm_extracao.h"
#include "extractor/vintrop_ui.h"

int main(int argc, char* argv[]) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    // --help and every mistake are the command line's; only the version is answered here.
    if (args.value(0) == QLatin1String("--version"))
        return std::puts("vintrop " TELMORA_VERSION) < 0;
    if (vintrop::isCommandLine(args)) {
        // No window: runs without a display, from scripts.
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(vintrop::kProgramTitle);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return vintrop::runCommandLine(args, vintrop::defaultFolders(), out, err);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(vintrop::kProgramTitle);
    // Ties the window to the menu entry (its icon in the dock, on Wayland too).
    QApplication::setDesktopFileName(QStringLiteral("br.com.zarn.Vintrop"));
    vintrop::QtVintropUi ui;
    vintrop::frmExtracao window(ui, vintrop::defaultFolders());
    ui.setParentWidget(&window);
    window.show();
    return app.exec();
}
