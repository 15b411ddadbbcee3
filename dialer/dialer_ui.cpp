#include "dialer_ui.h"

#include <QApplication>
#include <QMessageBox>

namespace zoridova {

DialerUi::Button QtDialerUi::message(const QString& title, const QString& text, Icon icon,
                                     int buttons) {
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
        case Icon::None:
            qicon = QMessageBox::NoIcon;
            break;
        case Icon::Information:
            qicon = QMessageBox::Information;
            break;
        case Icon::Warning:
            qicon = QMessageBox::Warning;
            break;
        case Icon::Critical:
            qicon = QMessageBox::Critical;
            break;
    }
    QMessageBox::StandardButtons qbuttons;
    if (buttons & Ok) qbuttons |= QMessageBox::Ok;
    if (buttons & Cancel) qbuttons |= QMessageBox::Cancel;
    if (!qbuttons) qbuttons = QMessageBox::Ok;

    // A lone carriage return separates lines in our messages.
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(qicon, title, shown, qbuttons, parent_);
    const int answer = box.exec();
    if (answer == QMessageBox::Cancel) return Cancel;
    if (answer == QMessageBox::Ok) return Ok;
    return NoButton;
}

void QtDialerUi::beep() {
    QApplication::beep();
}

}  // namespace zoridova
