#pragma once
// An input with a mask of digits, where unfilled places show (and read back) as spaces:
// "##/##/####" shows "  /  /    " when empty, "#####-###" shows "     -   ".
#include <QLineEdit>

class QKeyEvent;
class QMouseEvent;

namespace people {

class MaskedEdit : public QLineEdit {
    Q_OBJECT
  public:
    MaskedEdit(const QString& mask, QWidget* parent = nullptr);
    // One at its designed place (pixels of parent), 20 pixels high.
    static MaskedEdit* placed(QWidget* parent, const char* name, const QString& mask, int x, int y,
                              int w);
    // The text as shown, blanks included ("12/05/2003", "  /  /    ").
    QString maskedText() const { return displayText(); }
    // Puts a text that fits the mask; anything else gives the empty mask.
    void setMaskedText(const QString& text);
    QString emptyText() const { return empty_; }
    bool isEmptyMask() const { return maskedText() == empty_; }

  protected:
    // Typing into an empty mask starts at its first place, wherever the caret was put.
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QString empty_;
};

}  // namespace people
