#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "dialer/dialer_ui.h"

// Test double for the dialler's dialogs: answers message boxes from a queue and records what was
// shown. A message box nobody queued an answer for fails the running test at once.
class ScriptedDialerUi : public zoridova::DialerUi {
  public:
    struct Shown {
        QString title;
        QString text;
        Icon icon = Icon::None;
        int buttons = 0;
    };

    void expectMessage(Button answer = Ok) { answers_ << answer; }

    Button message(const QString& title, const QString& text, Icon icon, int buttons) override;
    void beep() override;

    // Every box and beep, in order: "beep" or "message: <text>".
    QStringList events;
    QList<Shown> shown;
    QStringList unexpected;

    int pendingAnswers() const { return answers_.size(); }
    void reset();

  private:
    QList<Button> answers_;
};
