#pragma once
// The photo editor's work without widgets: lighter and darker, the selection rectangle, the cut,
// the crop settings and the save of the edited picture as the person's photo.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

namespace settings {
struct Settings;
}

namespace photoedit {

// One press of "Claro" (+) or "Escuro" (-).
inline constexpr int kBrightnessStep = 10;

// True for pictures of 24-bit colour or more (the ones brightness works on); false for indexed
// (GIF, 8-bit bitmaps), grey and 16-bit pictures.
bool isTrueColour(const QImage& picture);

// Brightness: adds the amounts to each pixel's red, green and blue, limited to 0..255, in place.
// False, with the picture untouched, for a picture that is not of 24-bit colour or is empty.
bool Brightness(QImage& picture, int red, int green, int blue);

// The rectangle between the anchor of a drag and the pointer, whichever way it went.
QRect dragRect(QPoint anchor, QPoint pointer);

// A rectangle field's number: digits only, anything else counts as 0; the settings hold 16-bit
// integers, so larger values stop at 32767.
int fieldNumber(const QString& text);

// The crop rectangle and switch as the settings keep them.
struct CropSettings {
    int larg = 0, alt = 0, x = 0, y = 0, autocortar = 0;
    friend bool operator==(const CropSettings&, const CropSettings&) = default;
    static CropSettings of(const settings::Settings& s);
};
// Writes the five settings when they differ from what the store holds; true when written.
bool saveCropSettings(settings::Settings& s, const CropSettings& now);

// The cut of cmdCrop: the rectangle of the picture, unscaled; what lies outside the picture is
// white. Null when the picture is empty or the rectangle has no size.
QImage cut(const QImage& picture, const QRect& rect);

}  // namespace photoedit
