#pragma once
// A window as a screen reader and a low-vision user meet it, for the tests of every window:
//   - every control the keyboard reaches has a name a screen reader can speak: its own
//     accessible name or the label that names it (a caption of symbols only, such as "?" or
//     "...", names nothing);
//   - no control is named only by the value it shows (a chooser heard as "Pimaco 6180" instead
//     of "Modelo de folha");
//   - text stands out from what is behind it by at least 4.5:1 (the contrast ratio of the web's
//     accessibility guidelines), measured on the window as it is drawn: labels, captions of
//     buttons, boxes and frames, links; the typed text of inputs and lists against their base.
// problems() lists what fails, one line each, so that a test compares it with nothing.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTextEdit>
#include <QToolButton>

#include "middle/theme/theme.h"

namespace a11y {

inline constexpr double kMinimumContrast = 4.5;

inline QString describe(const QWidget* w) {
    QString d = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) d += QLatin1Char(' ') + w->objectName();
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (!p->objectName().isEmpty()) return d + QStringLiteral(" in ") + p->objectName();
    return d;
}

// A text without a letter or a digit ("?", "...", an arrow) names nothing.
inline bool speaksSomething(const QString& text) {
    for (QChar c : text)
        if (c.isLetterOrNumber()) return true;
    return false;
}

// Parts of a control that the control itself names: the input of an editable chooser or of a
// spin box, the viewport of a list, Qt's own helpers.
inline bool partOfAnother(const QWidget* w) {
    if (w->objectName().startsWith(QLatin1String("qt_"))) return true;
    const QWidget* p = w->parentWidget();
    if (!p) return false;
    if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p)) return true;
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(p))
        if (area->viewport() == w) return true;
    return false;
}

// ---- Names ------------------------------------------------------------------------------------

inline QString labelOf(QAccessibleInterface* iface) {
    for (const auto& [other, relation] : iface->relations(QAccessible::Label)) {
        Q_UNUSED(relation);
        if (other && speaksSomething(other->text(QAccessible::Name)))
            return other->text(QAccessible::Name);
    }
    return {};
}

inline QStringList unnamed(const QWidget* window) {
    QStringList out;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->focusPolicy() == Qt::NoFocus || partOfAnother(w))
            continue;
        QAccessibleInterface* iface =
            QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w));
        if (!iface) continue;
        const QString name = iface->text(QAccessible::Name).trimmed();
        const QString label = labelOf(iface);
        // Only inputs show a value that could stand for a name.
        QString value;
        if (auto* line = qobject_cast<const QLineEdit*>(w)) value = line->text().trimmed();
        if (auto* box = qobject_cast<const QComboBox*>(w)) value = box->currentText().trimmed();
        if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) value = spin->text().trimmed();
        if (!speaksSomething(name) && label.isEmpty())
            out << QStringLiteral("no name: ") + describe(w);
        else if (label.isEmpty() && !value.isEmpty() && name == value &&
                 !qobject_cast<const QAbstractButton*>(w))
            out << QStringLiteral("named by its value \"%1\": ").arg(value) + describe(w);
    }
    return out;
}

// ---- Contrast ---------------------------------------------------------------------------------

inline double contrast(QRgb a, QRgb b) {
    return theme::contrastRatio(QColor::fromRgb(a), QColor::fromRgb(b));
}

// In area of the drawn window: the colour most of it has (what is behind the text) and the
// pixel that stands out most from it (the text's own colour, at the middle of its strokes).
inline double drawnContrast(const QImage& shot, const QRect& area, QRgb* background = nullptr) {
    const QRect r = area.intersected(shot.rect());
    if (r.width() < 2 || r.height() < 2) return 99;
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++counts[shot.pixel(x, y) | 0xFF000000u];
    QRgb most = 0;
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > best) best = it.value(), most = it.key();
    double widest = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        widest = std::max(widest, contrast(most, it.key()));
    if (background) *background = most;
    return widest;
}

// The part of w where its text is drawn, in window coordinates; empty when w shows no text.
inline QRect textArea(const QWidget* window, const QWidget* w) {
    QRect local;
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->text().trimmed().isEmpty() || !l->pixmap().isNull()) return {};
        local = l->contentsRect().adjusted(1, 1, -1, -1);
    } else if (auto* box = qobject_cast<const QCheckBox*>(w)) {
        if (box->text().isEmpty()) return {};
        QStyleOptionButton opt;
        opt.initFrom(box);
        opt.text = box->text();
        local = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box);
    } else if (auto* option = qobject_cast<const QRadioButton*>(w)) {
        if (option->text().isEmpty()) return {};
        QStyleOptionButton opt;
        opt.initFrom(option);
        opt.text = option->text();
        local = option->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, option);
    } else if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        if (!speaksSomething(b->text())) return {};
        if (auto* tool = qobject_cast<const QToolButton*>(b);
            tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
            return {};  // a picture only: its text is its name, not drawn
        local = b->rect().adjusted(4, 4, -4, -4);
    } else if (auto* g = qobject_cast<const QGroupBox*>(w)) {
        if (g->title().isEmpty()) return {};
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.subControls = QStyle::SC_GroupBoxLabel;
        local = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    } else {
        return {};
    }
    // Text under another control (a panel moved over it) is not seen; neither is its contrast.
    if (!w->visibleRegion().contains(local)) return {};
    return QRect(w->mapTo(window, local.topLeft()), local.size());
}

inline QStringList lowContrast(QWidget* window) {
    QStringList out;
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = shot.devicePixelRatio();
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->objectName().startsWith(QLatin1String("qt_"))) continue;
        const QRect area = textArea(window, w);
        if (!area.isEmpty()) {
            const QRect pixels(area.topLeft() * scale, area.size() * scale);
            QRgb background = 0;
            const double ratio = drawnContrast(shot, pixels, &background);
            if (ratio < kMinimumContrast)
                out << QStringLiteral("contrast %1:1 on %2: ")
                               .arg(ratio, 0, 'f', 1)
                               .arg(QColor(background).name()) +
                           describe(w);
            // A link inside a label is drawn in the link colour.
            if (auto* l = qobject_cast<const QLabel*>(w);
                l && l->text().contains(QLatin1String("<a "), Qt::CaseInsensitive)) {
                const double link = contrast(l->palette().color(QPalette::Link).rgb(), background);
                if (link < kMinimumContrast)
                    out << QStringLiteral("link contrast %1:1: ").arg(link, 0, 'f', 1) +
                               describe(w);
            }
        }
        // What is typed or listed, on the input's own base.
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
            qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractItemView*>(w)) {
            const QPalette::ColorGroup group =
                w->isEnabled() ? QPalette::Active : QPalette::Disabled;
            const double ratio = contrast(w->palette().color(group, QPalette::Text).rgb(),
                                          w->palette().color(group, QPalette::Base).rgb());
            if (ratio < kMinimumContrast)
                out << QStringLiteral("text contrast %1:1: ").arg(ratio, 0, 'f', 1) + describe(w);
        }
    }
    return out;
}

inline QStringList problems(QWidget* window) {
    QStringList out = unnamed(window);
    out << lowContrast(window);
    return out;
}

}  // namespace a11y
