/*
 * Builds the application's style as a proxy over Fusion. It swaps Fusion's focus rectangle for a
 * two-colour mark, and after the base style has drawn a focused line edit frame, push button
 * bevel, combo box or spin box, it draws the same mark on top. Both palette hooks, polish and
 * standardPalette, give the disabled button text, text and window text roles the one colour
 * kDisabledText. useFocusStyle hands a new instance to QApplication.
 */
#include "middle/theme/focus_style.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace theme {

namespace {
const QColor kMarkDark(0, 0, 0);
const QColor kMarkLight(255, 204, 0);  // amber
}  // namespace

FocusStyle::FocusStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void FocusStyle::drawFocusMark(QPainter* painter, const QRect& rect) {
    // Below 4 pixels, the inner rectangle (inset by 2 on each side) would be empty or inverted.
    if (rect.width() < 4 || rect.height() < 4) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(kMarkDark, 1));
    // With antialiasing off, a 1-pixel pen on drawRect covers one pixel past the right and bottom
    // edges; shrinking by one keeps the dark line inside rect.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->setPen(QPen(kMarkLight, 2));
    // The 2-pixel light line is inset by 2, so it lies inside the dark one.
    painter->drawRect(rect.adjusted(2, 2, -2, -2));
    painter->restore();
}

void FocusStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    // The style's own focus rectangle is replaced outright, not drawn under the mark.
    if (element == PE_FrameFocusRect) {
        drawFocusMark(painter, option->rect);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    // The line edit's panel draws its frame through this style: one mark, on the frame.
    if (element == PE_FrameLineEdit && (option->state & State_HasFocus) &&
        (option->state & State_Enabled))
        drawFocusMark(painter, option->rect);
}

void FocusStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    QProxyStyle::drawControl(element, option, painter, widget);
    // Drawn after the base call, so the mark lies over the bevel rather than under it.
    if (element == CE_PushButtonBevel && (option->state & State_HasFocus))
        drawFocusMark(painter, option->rect);
}

void FocusStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                    QPainter* painter, const QWidget* widget) const {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if ((control == CC_ComboBox || control == CC_SpinBox) && (option->state & State_HasFocus))
        drawFocusMark(painter, option->rect);
}

void FocusStyle::polish(QPalette& palette) {
    QProxyStyle::polish(palette);
    const QColor disabled = QColor::fromRgb(kDisabledText);
    for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText})
        palette.setColor(QPalette::Disabled, role, disabled);
}

QPalette FocusStyle::standardPalette() const {
    QPalette p = QProxyStyle::standardPalette();
    // Same roles and colour as polish, so a palette got either way reads the same when disabled.
    const QColor disabled = QColor::fromRgb(kDisabledText);
    for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

void useFocusStyle() {
    QApplication::setStyle(new FocusStyle);
}

}  // namespace theme
