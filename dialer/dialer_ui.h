#pragma once

#include <QString>

class QWidget;

namespace zoridova {

// Everything the dialer shows in a dialog or sends to the speaker goes through here, so tests can
// script the answers and read back exactly what a user would have seen.
class DialerUi {
  public:
    enum class Icon { None, Information, Warning, Critical };
    enum Button { NoButton = 0, Ok = 0x1, Cancel = 0x2 };

    virtual ~DialerUi() = default;

    // Shows a message box and returns the button pressed. `buttons` is an OR of Button values.
    virtual Button message(const QString& title, const QString& text, Icon icon, int buttons) = 0;
    virtual void beep() = 0;
};

// The real thing: QMessageBox and the system bell.
class QtDialerUi : public DialerUi {
  public:
    // Message boxes are centred over (and modal to) this window.
    void setParentWidget(QWidget* parent) { parent_ = parent; }

    Button message(const QString& title, const QString& text, Icon icon, int buttons) override;
    void beep() override;

  private:
    QWidget* parent_ = nullptr;
};

}  // namespace zoridova
