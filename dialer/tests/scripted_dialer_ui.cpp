/*
 * Records each message box in shown and events, then answers it from the queue that expectMessage
 * fills. beep is only recorded, and reset empties every list between tests.
 */
#include "dialer/tests/scripted_dialer_ui.h"

#include <QTest>

zoridova::DialerUi::Button ScriptedDialerUi::message(const QString& title, const QString& text,
                                                     Icon icon, int buttons) {
    shown << Shown{title, text, icon, buttons};
    events << QStringLiteral("message: ") + text;
    // Even after failing the test it returns Ok, so the window's code runs on.
    if (answers_.isEmpty()) {
        unexpected << text;
        QTest::qFail(qPrintable(QStringLiteral("unexpected message box: ") + text), __FILE__,
                     __LINE__);
        return Ok;
    }
    return answers_.takeFirst();
}

void ScriptedDialerUi::beep() {
    events << QStringLiteral("beep");
}

void ScriptedDialerUi::reset() {
    events.clear();
    shown.clear();
    unexpected.clear();
    answers_.clear();
}
