/*
 * Draws and plays the opening picture: a frameless splash window that starts small and centred,
 * grows in fixed steps and then hides. start shows the window and defers play to the event loop.
 * play blocks through the Ui's pauses, and at each step it resizes, recentres and repaints, then
 * emits finished once at the end. paintEvent and the static picture share paintPicture, which lays
 * out the gradient, light, frame, emblem, name, rule and subtitle as fractions of the current
 * size, so every step redraws the same picture scaled.
 */
#include "startup/form1.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace theme {

namespace {

const QString kProduct = QStringLiteral("Telmora");
const QString kSubtitle = QStringLiteral("Cadastro de pessoas e grupos");

QColor withAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

// A pixel size for text that fits width, starting from the wanted size.
qreal fittingSize(const QFont& base, const QString& text, qreal wanted, qreal width) {
    QFont f = base;
    // The pixel size is taken whole and at least 1, so a tiny or zero wanted size can still be
    // measured.
    f.setPixelSize(std::max(1, static_cast<int>(wanted)));
    const qreal advance = QFontMetricsF(f).horizontalAdvance(text);
    // Text that is already narrow enough keeps the wanted size; a zero advance (empty text) also
    // returns it, which avoids dividing by zero below.
    if (advance <= width || advance <= 0) return wanted;
    // Advance grows roughly in step with pixel size, so scaling by width/advance shrinks the text
    // to fit: wanted 192, width 576 and advance 720 give 153.6.
    return std::max<qreal>(1.0, wanted * width / advance);
}

// Three heads and shoulders side by side, the middle one in front: people in a group.
void paintEmblem(QPainter& p, const QRectF& box, const QColor& ink, const QColor& back) {
    const qreal unit = box.height();
    const qreal head = unit * 0.34;
    const qreal spacing = unit * 0.42;
    const QPointF middle = box.center();
    const struct {
        qreal dx;
        qreal scale;
        int alpha;
    } people[] = {{-spacing, 0.82, 150}, {spacing, 0.82, 150}, {0.0, 1.0, 255}};
    for (const auto& person : people) {
        const qreal r = head / 2 * person.scale;
        // Each head sits just below the top of the box, its radius shrunk by the figure's scale.
        const QPointF headCentre(middle.x() + person.dx, box.top() + r + unit * 0.04);
        QPainterPath body;
        const qreal shoulders = r * 2.4;
        const QRectF torso(headCentre.x() - shoulders / 2, headCentre.y() + r * 1.25, shoulders,
                           shoulders * 0.9);
        body.moveTo(torso.left(), torso.bottom() - torso.height() * 0.45);
        // The arc runs from the left side over the top to the right, forming rounded shoulders
        // above the straight lower edge.
        body.arcTo(torso.adjusted(0, 0, 0, torso.height() * 0.1), 180, -180);
        body.lineTo(torso.right(), torso.bottom() - torso.height() * 0.45);
        body.closeSubpath();
        body.addEllipse(headCentre, r, r);
        // An outline in the background colour keeps the figures apart where they overlap.
        p.setPen(QPen(back, std::max<qreal>(1.0, unit * 0.035)));
        p.setBrush(withAlpha(ink, person.alpha));
        p.drawPath(body);
    }
}

void paintPicture(QPainter& p, const QSize& size, const Cores& cores) {
    if (size.isEmpty()) return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF all(QPointF(0, 0), QSizeF(size));
    const qreal w = all.width();
    const qreal h = all.height();
    const QColor ink = toQColor(cores.cor_frente);
    const QColor back = toQColor(cores.cor_fundo);

    // The theme's own gradient, from the background colour down to the mean colour.
    p.drawImage(QPointF(0, 0),
                Degrade(size, QStringLiteral("H"), cores.cor_fundo, cores.cor_media));

    // A soft light from the upper left.
    QRadialGradient light(QPointF(w * 0.25, h * 0.1), std::max(w, h) * 0.9);
    light.setColorAt(0.0, withAlpha(Qt::white, 40));
    light.setColorAt(1.0, withAlpha(Qt::white, 0));
    p.fillRect(all, light);

    // A thin frame inside the edge.
    const qreal margin = std::max<qreal>(2.0, std::min(w, h) * 0.035);
    p.setPen(QPen(withAlpha(ink, 140), std::max<qreal>(1.0, std::min(w, h) * 0.004)));
    p.setBrush(Qt::NoBrush);
    p.drawRect(all.adjusted(margin, margin, -margin, -margin));

    // Emblem, name, rule and subtitle stacked in the middle.
    const qreal emblemHeight = h * 0.25;
    QFont nameFont(QStringLiteral("Arial"));
    nameFont.setBold(true);
    const qreal nameSize = fittingSize(nameFont, kProduct, h * 0.24, w * 0.72);
    nameFont.setPixelSize(std::max(1, static_cast<int>(nameSize)));
    QFont subFont(QStringLiteral("Arial"));
    const qreal subSize = fittingSize(subFont, kSubtitle, h * 0.066, w * 0.72);
    subFont.setPixelSize(std::max(1, static_cast<int>(subSize)));

    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF subMetrics(subFont);
    const qreal gap = h * 0.045;
    // The total includes both gaps, so y starts where the whole stack is centred vertically.
    const qreal total = emblemHeight + gap + nameMetrics.height() + gap * 0.6 + subMetrics.height();
    qreal y = (h - total) / 2;

    paintEmblem(p, QRectF(0, y, w, emblemHeight), ink, back);
    y += emblemHeight;

    const QRectF nameBox(0, y, w, nameMetrics.height());
    const qreal shadow = std::max<qreal>(1.0, h * 0.008);
    p.setFont(nameFont);
    // The shadow is drawn first, offset down and right, so it sits under the name drawn next in
    // the ink colour.
    p.setPen(withAlpha(Qt::black, 90));
    p.drawText(nameBox.translated(shadow, shadow), Qt::AlignCenter, kProduct);
    p.setPen(ink);
    p.drawText(nameBox, Qt::AlignCenter, kProduct);
    y += nameMetrics.height();

    // The rule spans nine tenths of the name's drawn width, centred under it.
    const qreal ruleWidth = nameMetrics.horizontalAdvance(kProduct) * 0.9;
    p.setPen(QPen(withAlpha(ink, 170), std::max<qreal>(1.0, h * 0.004)));
    p.drawLine(QPointF((w - ruleWidth) / 2, y + gap * 0.3),
               QPointF((w + ruleWidth) / 2, y + gap * 0.3));
    y += gap * 0.6;

    p.setFont(subFont);
    p.setPen(withAlpha(ink, 225));
    p.drawText(QRectF(0, y, w, subMetrics.height()), Qt::AlignCenter, kSubtitle);
}

// Sizes grow in whole pixels, halves to the even neighbour.
int grown(int length) {
    // With 1.2, 64 becomes 76.8 and so 77; 40 becomes exactly 48.
    return static_cast<int>(std::nearbyint(length * Form1::kGrowth));
}

}  // namespace

Form1::Form1(ui::Ui& ui, const Cores& cores, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), ui_(ui), cores_(cores) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kProduct);
    // paintEvent is taken to cover every pixel, so Qt skips erasing the background before each
    // paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Form1::start() {
    showAtStart();
    // A zero-delay timer lets the shown window reach the screen before play blocks in its pauses.
    QTimer::singleShot(0, this, &Form1::play);
}

void Form1::showAtStart() {
    const QSize screen = ui_.screenSize();
    // Integer division: a 1280x800 screen gives 64x40, and each side is at least 1 on a very small
    // screen.
    resize(std::max(1, screen.width() / 20), std::max(1, screen.height() / 20));
    centre();
    show();
}

void Form1::centre() {
    const QSize screen = ui_.screenSize();
    // Integer halves; a window wider than the screen gets a negative position.
    move((screen.width() - width()) / 2, (screen.height() - height()) / 2);
}

void Form1::play() {
    // A second call, by the timer or directly, does nothing, so finished is emitted only once.
    if (played_) return;
    played_ = true;
    for (int step = 0; step < kSteps; ++step) {
        resize(grown(width()), grown(height()));
        centre();
        // repaint paints synchronously, before the pause, so each size is drawn while it is shown.
        if (isVisible()) repaint();
        ui_.pause(kStepPauseMs);
    }
    ui_.pause(kFinalPauseMs);
    hide();
    emit finished();
}

QImage Form1::picture(const QSize& size, const Cores& cores) {
    // An empty size gives a null image instead of a painter on nothing.
    if (size.isEmpty()) return QImage();
    QImage image(size, QImage::Format_RGB32);
    // The image's memory starts undefined, so it is filled with the background before painting.
    image.fill(toQColor(cores.cor_fundo));
    QPainter p(&image);
    paintPicture(p, size, cores);
    return image;
}

void Form1::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintPicture(p, size(), cores_);
}

}  // namespace theme
