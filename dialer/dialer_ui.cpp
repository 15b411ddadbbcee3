/*
 * Shows the dialer's messages through a modal QMessageBox over the parent widget and plays the
 * application bell. The dialer's own icon and button flags are mapped onto their QMessageBox
 * values, and the button pressed is mapped back. The text passes through codec::withLineBreaks
 * before it is shown.
 */
#include "dialer/dialer_ui.h"

#include "ground/codec/line_breaks.h"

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
    // When no known flag is given, for example buttons 0, an Ok button is still shown so that the
    // box can be dismissed.
    if (!qbuttons) qbuttons = QMessageBox::Ok;

    QMessageBox box(qicon, title, codec::withLineBreaks(text), qbuttons, parent_);
    const int answer = box.exec();
    if (answer == QMessageBox::Cancel) return Cancel;
    if (answer == QMessageBox::Ok) return Ok;
    // Any other result of exec maps to NoButton.
    return NoButton;
}

void QtDialerUi::beep() {
    QApplication::beep();
}

}  // namespace zoridova
