/*
 * Applies a window's colour scheme to its own widgets: plain backgrounds, text colours that stay
 * readable, and a gradient painted behind a toolbar. Integer colour arithmetic (a mean of two
 * colours, one gradient step per line) feeds Degrade, which fills an image row by row or column by
 * column. kindOf sorts widgets into the groups that each apply function recolours. Aplica_Cores
 * and Aplica_Cores_Principal first collect the window's own widgets, then set backgrounds before
 * text colours, so that readableOn judges text against the new background. Both finish by naming
 * item views after their buddy labels. The toolbar gradient is a child event filter that later
 * calls reuse.
 */
#include "middle/theme/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QToolBar>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "middle/theme/accessible_names.h"

namespace theme {

namespace {

// Half to even, as the colour rules want (std::nearbyint in the default rounding mode).
int roundHalfEven(double v) {
    return static_cast<int>(std::nearbyint(v));
}

// Keeps a rounded gradient value inside 0..255, so an overshooting step cannot leave the channel
// range.
int clampChannel(int v) {
    return std::clamp(v, 0, 255);
}

// Integer mean with a half rounded to the even neighbour: 5 and 6 sum to 11, the half is 5, which
// is odd, so the result is 6; 3 and 6 give 4, because 4 is already even.
int meanChannel(int a, int b) {
    const int sum = a + b;
    const int half = sum / 2;
    if (sum % 2 == 0) return half;
    return half % 2 == 0 ? half : half + 1;  // x.5 goes to the even neighbour
}

// Leaves out widgets belonging to nested top-level windows such as child dialogs, and Qt's
// internal children whose object names begin with "qt_".
bool isOwnWidget(const QWidget* w, const QWidget* window) {
    return w->window() == window && !w->objectName().startsWith(QLatin1String("qt_"));
}

QList<QWidget*> ownWidgets(QWidget* window) {
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (isOwnWidget(w, window)) out << w;
    return out;
}

// Setting the brush without a colour group changes all groups. Auto-fill makes the widget paint
// this colour itself, and it also marks the widget as the source that behind() reads.
void setBackground(QWidget* w, const QBrush& brush) {
    QPalette p = w->palette();
    p.setBrush(QPalette::Window, brush);
    w->setPalette(p);
    // Check boxes and option buttons fill with the button colour unless told otherwise.
    w->setBackgroundRole(QPalette::Window);
    w->setAutoFillBackground(true);
}

void setBackground(QWidget* w, const QColor& c) {
    setBackground(w, QBrush(c));
}

void setTextColour(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

// Bars that belong to the desktop rather than to the window's colours.
void keepDesktopLook(QWidget* w) {
    // QApplication::palette(w) gives the desktop palette for the widget's class, so copying its
    // Window and WindowText into every group undoes what the widget inherited from the window.
    const QPalette desktop = QApplication::palette(w);
    QPalette p = w->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (QPalette::ColorRole r : {QPalette::Window, QPalette::WindowText}) {
            p.setBrush(g, r, desktop.brush(g, r));
        }
    }
    w->setPalette(p);
    // Filled, or the window's colour would show through behind the desktop's text colour.
    w->setAutoFillBackground(true);
}

// Paints the toolbar's background with the gradient at whatever size it has. The toolbar's own
// panel is left out: styles draw it in a colour of their own that would cover the gradient.
class ToolbarGradient : public QObject {
  public:
    // Parented to the bar, so it is destroyed with it; the object name identifies it among the
    // bar's children.
    ToolbarGradient(QWidget* bar, Bgr top, Bgr bottom) : QObject(bar), top_(top), bottom_(bottom) {
        setObjectName(QStringLiteral("telmora_toolbar_gradient"));
        bar->installEventFilter(this);
    }
    // Clearing the cached image forces a rebuild at the next paint; it does not repaint, so the
    // caller must update the bar.
    void setColours(Bgr top, Bgr bottom) {
        top_ = top;
        bottom_ = bottom;
        image_ = QImage();
    }

  protected:
    // Only paints of the parent bar are handled. The cached image is rebuilt when the bar's size
    // changes, with "H" meaning top_ at the top and bottom_ at the bottom. Returning true for a
    // real toolbar skips its own paint and panel, so the movable handle must be drawn here; any
    // other widget gets false and paints over the gradient.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || watched != parent()) return false;
        auto* bar = static_cast<QWidget*>(watched);
        if (image_.size() != bar->size())
            image_ = Degrade(bar->size(), QStringLiteral("H"), top_, bottom_);
        QPainter p(bar);
        p.drawImage(0, 0, image_);
        auto* toolbar = qobject_cast<QToolBar*>(bar);
        if (!toolbar) return false;  // any other widget paints itself over it
        if (toolbar->isMovable()) {
            QStyleOptionToolBar opt;
            opt.initFrom(toolbar);
            opt.features |= QStyleOptionToolBar::Movable;
            if (toolbar->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
            // An invalid rectangle means the style draws no handle, so nothing is drawn.
            opt.rect = toolbar->style()->subElementRect(QStyle::SE_ToolBarHandle, &opt, toolbar);
            if (opt.rect.isValid())
                toolbar->style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &opt, &p,
                                                toolbar);
        }
        return true;
    }

  private:
    Bgr top_;
    Bgr bottom_;
    QImage image_;
};

}  // namespace

// Channel by channel: red 255 and 0 sum to 255, the half is 127, which is odd, so the result is
// 128.
Bgr Cor_Media(Bgr cor_fundo, Bgr cor_frente) {
    return bgr(meanChannel(redOf(cor_fundo), redOf(cor_frente)),
               meanChannel(greenOf(cor_fundo), greenOf(cor_frente)),
               meanChannel(blueOf(cor_fundo), blueOf(cor_frente)));
}

// Colour at step k of n from cor1 towards cor2. Example: c1=0, c2=255, n=2 gives a step of 127.5.
// k=1 gives 127.5, which rounds to 128; k=2 gives 255. A non-positive n returns cor1.
Bgr degradeLine(int k, int n, Bgr cor1, Bgr cor2) {
    if (n <= 0) return cor1;
    auto channel = [k, n](int c1, int c2) {
        // The step is kept in single precision; the rest of the sum is not.
        const float step = static_cast<float>(static_cast<double>(c2 - c1) / n);
        return clampChannel(roundHalfEven(c1 + k * static_cast<double>(step)));
    };
    return bgr(channel(redOf(cor1), redOf(cor2)), channel(greenOf(cor1), greenOf(cor2)),
               channel(blueOf(cor1), blueOf(cor2)));
}

// Every pixel is overwritten with an opaque colour, so only the picture's size and alpha-ness
// matter; a null picture comes back unchanged. "H" gives one colour per row, and any other string
// gives one colour per column. Steps run from 1 to the line count, so the first line is already
// one step past cor1 and the last line is cor2.
QImage Degrade(const QImage& picture, const QString& direction, Bgr cor1, Bgr cor2) {
    if (picture.isNull()) return picture;
    QImage out = picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_ARGB32)
                                           : picture.convertToFormat(QImage::Format_RGB32);
    const int w = out.width();
    const int h = out.height();
    if (direction == QLatin1String("H")) {
        for (int y = 0; y < h; ++y) {
            const QRgb c = toQColor(degradeLine(y + 1, h, cor1, cor2)).rgb();
            // Both 32-bit formats store one QRgb per pixel, so a scan line can be filled as a QRgb
            // array.
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            std::fill(line, line + w, c);
        }
    } else {
        // Column colours are computed once and copied into every row.
        std::vector<QRgb> columns(static_cast<size_t>(w));
        for (int x = 0; x < w; ++x) columns[x] = toQColor(degradeLine(x + 1, w, cor1, cor2)).rgb();
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            std::copy(columns.begin(), columns.end(), line);
        }
    }
    return out;
}

QImage Degrade(const QSize& size, const QString& direction, Bgr cor1, Bgr cor2) {
    // An empty size yields a null image, which the toolbar filter then draws as nothing.
    if (size.isEmpty()) return QImage();
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::black);
    return Degrade(picture, direction, cor1, cor2);
}

// Order decides ties. A group box is always Frame, even when its name starts with "pic". The "pic"
// prefix followed by nothing, a capital or a digit beats the class, so picLogo is a Picture but
// picture is not. Only an exact QFrame counts as Frame, not subclasses such as QLabel.
WidgetKind kindOf(const QWidget* widget) {
    if (!widget) return WidgetKind::Other;
    if (qobject_cast<const QGroupBox*>(widget)) return WidgetKind::Frame;
    const QString name = widget->objectName();
    if (name.startsWith(QLatin1String("pic")) &&
        (name.size() == 3 || name.at(3).isUpper() || name.at(3).isDigit()))
        return WidgetKind::Picture;
    if (qobject_cast<const QRadioButton*>(widget)) return WidgetKind::Option;
    if (qobject_cast<const QCheckBox*>(widget)) return WidgetKind::Check;
    if (qobject_cast<const QGroupBox*>(widget) || widget->metaObject() == &QFrame::staticMetaObject)
        return WidgetKind::Frame;
    if (qobject_cast<const QLabel*>(widget)) return WidgetKind::Label;
    return WidgetKind::Other;
}

// WCAG contrast ratio from relative luminance, ranging from 1 for equal colours to 21 for black on
// white.
double contrastRatio(const QColor& a, const QColor& b) {
    auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    auto luminance = [&](const QColor& c) {
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Keeps the preferred colour at a ratio of 4.5 or more; otherwise it picks whichever of black and
// white contrasts more, with black on a tie.
QColor readableOn(const QColor& preferred, const QColor& background) {
    if (contrastRatio(preferred, background) >= 4.5) return preferred;
    const QColor black(Qt::black), white(Qt::white);
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

namespace {
// What is drawn behind w: the colour of the nearest of it and its parents that fills its
// background.
QColor behind(const QWidget* w) {
    // A top-level window counts even without auto-fill; the application palette is used only when
    // no ancestor qualifies, such as for a null widget.
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (p->autoFillBackground() || p->isWindow()) return p->palette().color(QPalette::Window);
    return QApplication::palette().color(QPalette::Window);
}

}  // namespace

// Only item views that have a buddy label and no accessible name yet are named, so existing names
// survive and repeated calls change nothing; a label with empty text names nothing.
void nameListsByTheirLabels(QWidget* window) {
    if (!window) return;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        auto* list = qobject_cast<QAbstractItemView*>(label->buddy());
        if (!list || !list->accessibleName().isEmpty()) continue;
        const QString name = withoutShortcutMark(label->text()).trimmed();
        if (!name.isEmpty()) list->setAccessibleName(name);
    }
}

void Aplica_Cores(QWidget* window, QLabel* sample, const Cores& cores, bool filterWindow) {
    if (!window) return;
    const QColor fundo = toQColor(cores.cor_fundo);
    const QColor frente = toQColor(cores.cor_frente);
    const QList<QWidget*> widgets = ownWidgets(window);

    // Backgrounds are skipped when the window already has this colour, so a repeated call does no
    // work; filterWindow gives controls the middle colour instead of the window's.
    if (window->palette().color(QPalette::Window) != fundo) {
        setBackground(window, fundo);
        const QColor controls = filterWindow ? toQColor(cores.cor_media) : fundo;
        for (QWidget* w : widgets) {
            switch (kindOf(w)) {
                case WidgetKind::Check:
                case WidgetKind::Picture:
                case WidgetKind::Frame:
                case WidgetKind::Option:
                    setBackground(w, controls);
                    break;
                default:
                    break;
            }
        }
    }

    // Text is recoloured only when the sample label's colour differs from what readableOn would
    // give it now. Without a sample, text colours are never touched.
    if (sample &&
        sample->palette().color(QPalette::WindowText) != readableOn(frente, behind(sample))) {
        for (QWidget* w : widgets) {
            switch (kindOf(w)) {
                case WidgetKind::Check:
                case WidgetKind::Option:
                case WidgetKind::Frame:
                case WidgetKind::Label:
                    setTextColour(w, readableOn(frente, behind(w)));
                    break;
                default:
                    break;
            }
        }
    }
    nameListsByTheirLabels(window);
}

// Unlike Aplica_Cores, the background is always applied. Controls get the window colour, the
// toolbar gets a gradient from cor_fundo to cor_frente, and middleColoured widgets get the middle
// colour last, overriding the earlier passes.
void Aplica_Cores_Principal(const MainWindowParts& parts, const Cores& cores) {
    QWidget* mainWindow = parts.window;
    if (!mainWindow) return;
    const QColor fundo = toQColor(cores.cor_fundo);
    const QColor frente = toQColor(cores.cor_frente);
    const QColor media = toQColor(cores.cor_media);
    const QList<QWidget*> widgets = ownWidgets(mainWindow);

    setBackground(mainWindow, fundo);
    for (QWidget* w : widgets) {
        // Menu and status bars skip the kind-based colouring entirely.
        if (qobject_cast<QMenuBar*>(w) || qobject_cast<QStatusBar*>(w)) {
            keepDesktopLook(w);
            continue;
        }
        switch (kindOf(w)) {
            case WidgetKind::Frame:
            case WidgetKind::Option:
            case WidgetKind::Check:
            case WidgetKind::Picture:
                setBackground(w, fundo);
                break;
            default:
                break;
        }
    }

    if (QWidget* bar = parts.toolbar) {
        // Its own class (not a Qt meta-object of its own): found by the language's cast.
        ToolbarGradient* gradient = nullptr;
        // The last match wins; reusing the filter keeps a second one from painting over the first.
        for (QObject* child : bar->children())
            if (auto* g = dynamic_cast<ToolbarGradient*>(child)) gradient = g;
        if (gradient)
            gradient->setColours(cores.cor_fundo, cores.cor_frente);
        else
            new ToolbarGradient(bar, cores.cor_fundo, cores.cor_frente);
        // Whatever still asks the bar for its colour (its overflow menu) gets the middle one.
        QPalette p = bar->palette();
        p.setColor(QPalette::Window, media);
        bar->setPalette(p);
        bar->update();
    }

    for (QWidget* w : parts.middleColoured)
        if (w) setBackground(w, media);

    // Compared with frente directly rather than with readableOn, so a missing sample always
    // recolours.
    if (!parts.sample || parts.sample->palette().color(QPalette::WindowText) != frente) {
        for (QWidget* w : widgets) {
            switch (kindOf(w)) {
                case WidgetKind::Frame:
                case WidgetKind::Label:
                case WidgetKind::Check:
                case WidgetKind::Option:
                    setTextColour(w, readableOn(frente, behind(w)));
                    break;
                default:
                    break;
            }
        }
        // Applied after the kind pass, so these widgets end up black whatever their kind.
        for (QWidget* w : parts.blackText)
            if (w) setTextColour(w, Qt::black);
    }
    nameListsByTheirLabels(mainWindow);
}

// Creates a bold caption at 1.3 times the default point size, owned by the window; the caller must
// set its text and place it.
QLabel* formCaption(QWidget* window) {
    auto* caption = new QLabel(window);
    caption->setObjectName(QStringLiteral("lblFormCaption"));
    QFont f = caption->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    caption->setFont(f);
    return caption;
}

}  // namespace theme
