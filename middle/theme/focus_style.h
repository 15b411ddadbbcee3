#pragma once
// The programs' look: the desktop-neutral Fusion style, with a focus mark that a keyboard user
// sees on any theme colour (the style's own faint one disappears on the dark themed windows).
#include <QProxyStyle>

namespace theme {

class FocusStyle : public QProxyStyle {
  public:
    FocusStyle();
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
    // The style's palette with disabled captions and inputs still readable (4.5:1 on a button's
    // face): Fusion's own grey on grey was all but invisible.
    void polish(QPalette& palette) override;
    using QProxyStyle::polish;
    QPalette standardPalette() const override;

    // The mark: a dark line outside a light one, so that one of them shows on any background.
    static void drawFocusMark(QPainter* painter, const QRect& rect);
};

// The colour of disabled text on the program's buttons and inputs.
inline constexpr unsigned kDisabledText = 0x5c5c5c;

// Makes FocusStyle the application's style (QApplication::setStyle takes it over).
void useFocusStyle();

}  // namespace theme
