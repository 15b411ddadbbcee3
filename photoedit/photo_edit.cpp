/*
 * Widget-free work of the photo editor: a check for pictures of 24-bit colour or more, brightness
 * by per-channel lookup tables, the rectangle of a drag, parsing of the rectangle fields, and the
 * compare-then-write of the crop settings. Brightness calls isTrueColour before touching any
 * pixel, and the cut is handed to frame::cutPicture.
 */
#include "photoedit/photo_edit.h"

#include <array>

#include "ground/settings/settings.h"
#include "middle/frame/photo_files.h"

namespace photoedit {

// Formats with at least 8 bits per colour channel return true; indexed, grey, mono and 16-bit
// formats reach the default and are refused.
bool isTrueColour(const QImage& picture) {
    if (picture.isNull()) return false;
    switch (picture.format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_RGB888:
        case QImage::Format_BGR888:
        case QImage::Format_RGBX8888:
        case QImage::Format_RGBA8888:
        case QImage::Format_RGBA8888_Premultiplied:
        case QImage::Format_RGB30:
        case QImage::Format_BGR30:
        case QImage::Format_A2RGB30_Premultiplied:
        case QImage::Format_A2BGR30_Premultiplied:
        case QImage::Format_RGBX64:
        case QImage::Format_RGBA64:
        case QImage::Format_RGBA64_Premultiplied:
            return true;
        default:
            return false;
    }
}

namespace {
using Table = std::array<uchar, 256>;
// Entry v holds v + amount held to 0..255, so with amount 10 entry 250 is 255, and with -10 entry
// 5 is 0.
Table tableFor(int amount) {
    Table t{};
    for (int v = 0; v < 256; ++v) t[size_t(v)] = uchar(std::clamp(v + amount, 0, 255));
    return t;
}
}  // namespace

bool Brightness(QImage& picture, int red, int green, int blue) {
    if (!isTrueColour(picture)) return false;
    // Work on 32-bit pixels; other deep formats come back in their own format.
    const QImage::Format original = picture.format();
    // Any other accepted format is converted to RGB32 or ARGB32, with alpha kept when present, and
    // converted back afterwards, so an RGB888 picture stays RGB888.
    const bool native = original == QImage::Format_RGB32 || original == QImage::Format_ARGB32;
    if (!native)
        picture.convertTo(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const Table r = tableFor(red), g = tableFor(green), b = tableFor(blue);
    const int w = picture.width();
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = line[x];
            line[x] =
                qRgba(r[size_t(qRed(p))], g[size_t(qGreen(p))], b[size_t(qBlue(p))], qAlpha(p));
        }
    }
    if (!native) picture.convertTo(original);
    return true;
}

QRect dragRect(QPoint anchor, QPoint pointer) {
    return {std::min(anchor.x(), pointer.x()), std::min(anchor.y(), pointer.y()),
            std::abs(pointer.x() - anchor.x()), std::abs(pointer.y() - anchor.y())};
}

int fieldNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return 0;
    for (QChar c : t)
        if (!c.isDigit() || c.unicode() > 127) return 0;
    bool ok = false;
    // Taking only 12 digits keeps a long run of digits inside qint64, so the parse succeeds and
    // the result stops at 32767 instead of failing and giving 0; "123456789012345678901234" reads
    // as 123456789012.
    const qint64 v = t.left(12).toLongLong(&ok);
    if (!ok) return 0;
    return int(std::min<qint64>(v, 32767));
}

CropSettings CropSettings::of(const settings::Settings& s) {
    return {s.cortar_foto_larg, s.cortar_foto_alt, s.cortar_foto_x, s.cortar_foto_y,
            s.cortar_foto_autocortar};
}

bool saveCropSettings(settings::Settings& s, const CropSettings& now) {
    // The store is left untouched when all five values match it.
    if (CropSettings::of(s) == now) return false;
    s.write_cortar_foto(now.larg, now.alt, now.x, now.y, now.autocortar);
    return true;
}

QImage cut(const QImage& picture, const QRect& rect) {
    return frame::cutPicture(picture, rect);
}

}  // namespace photoedit
