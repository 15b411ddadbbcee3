#pragma once
// A check box or option button whose caption is too long for one line, so that a window still
// fits the smallest screen the program runs on (800 x 600).
#include <QString>

class QAbstractButton;
class QWidget;

namespace theme {

// Puts button (made without a caption) and its caption, wrapped, in a row of their own inside
// parent; the row becomes the button's parent, so show or hide the row. Option buttons in
// different rows are not exclusive by themselves: put them in a QButtonGroup. A click on the
// caption works the button, its mnemonic too; the caption greys with the button; the button
// carries the caption, without the mnemonic, as its accessible name. Returns the row.
QWidget* wrapCaption(QAbstractButton* button, const QString& caption, QWidget* parent);

}  // namespace theme
