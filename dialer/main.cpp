#include <QApplication>

#include "dialer/dialer_rules.h"
#include "dialer/dialer_ui.h"
#include "dialer/form1.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zoridova"));

    zoridova::QtDialerUi ui;
    zoridova::Form1 window(ui, zoridova::commandLineText(QApplication::arguments().mid(1)));
    ui.setParentWidget(&window);
    QObject::connect(&window, &zoridova::Form1::finished, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    window.show();
    return app.exec();
}
