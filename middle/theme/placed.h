#pragma once
// Widgets at their designed places, in pixels of their parent: how the windows with a fixed
// layout (the main window and its person screen) build their controls.
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace theme {

template <typename W>
W* placed(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

// A button that takes the focus from the keyboard too, with its hint when given.
inline QPushButton* placedButton(QWidget* parent, const char* name, const QString& caption, int x,
                                 int y, int w, int h, const QString& tip = QString()) {
    auto* b = placed<QPushButton>(parent, name, x, y, w, h);
    b->setText(caption);
    b->setFocusPolicy(Qt::StrongFocus);
    if (!tip.isEmpty()) b->setToolTip(tip);
    return b;
}

}  // namespace theme
