/*
 * Turns a mask of '#' digit places and literal characters into a Qt input mask whose blank is a
 * space, and keeps the all-blank form as empty_. That blank form drives both the check of texts
 * put by program and the caret move to the first place on a click or keypress into an empty input.
 */
#include "people/masked_edit.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace people {

MaskedEdit* MaskedEdit::placed(QWidget* parent, const char* name, const QString& mask, int x, int y,
                               int w) {
    auto* e = new MaskedEdit(mask, parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(x, y, w, 20);
    return e;
}

MaskedEdit::MaskedEdit(const QString& mask, QWidget* parent) : QLineEdit(parent) {
    QString qtMask, empty;
    // Each '#' becomes Qt's optional digit '9' and a blank; any other character is escaped so Qt
    // shows it literally. "##/##" gives "99\/99" and "  /  ".
    for (QChar c : mask) {
        if (c == QLatin1Char('#')) {
            qtMask += QLatin1Char('9');
            empty += QLatin1Char(' ');
        } else {
            qtMask += QLatin1Char('\\');
            qtMask += c;
            empty += c;
        }
    }
    empty_ = empty;
    setInputMask(qtMask + QStringLiteral("; "));
}

void MaskedEdit::setMaskedText(const QString& text) {
    // A text fits only with the mask's length, a digit or space at each '#' place and the exact
    // literal elsewhere.
    bool fits = text.size() == empty_.size();
    for (qsizetype i = 0; fits && i < text.size(); ++i) {
        if (empty_.at(i) == QLatin1Char(' '))
            fits = text.at(i) == QLatin1Char(' ') ||
                   (text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9');
        else
            fits = text.at(i) == empty_.at(i);
    }
    setText(fits ? text : empty_);
}

void MaskedEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    if (isEmptyMask() && event->button() == Qt::LeftButton) setCursorPosition(0);
}

void MaskedEdit::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    // Only printable characters typed without Ctrl or Alt move the caret; arrows and shortcuts
    // keep it where it is.
    if (isEmptyMask() && !typed.isEmpty() && typed.at(0).unicode() >= 0x20 &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        setCursorPosition(0);
    QLineEdit::keyPressEvent(event);
}

}  // namespace people
