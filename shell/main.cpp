// Telmora: the registry of people organised in groups.
#include <QApplication>
#include <QRandomGenerator>

#include "middle/theme/focus_style.h"
#include "middle/ui/qt_ui.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Telmora"));
    theme::useFocusStyle();
    ui::installPortugueseTranslations();
    ui::QtUi ui;
    shell::Program program(ui, shell::systemStartOptions(app.arguments().mid(1)));
    if (!program.start()) return 0;  // wrong password: nothing else was opened
    return app.exec();
}
