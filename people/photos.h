#pragma once
// The photos of the shown person without widgets: which photo area is in use, how a picture is
// fitted into an area, the cuts, and how a picture chosen from a file or taken by the camera
// becomes the person's photo file.
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace settings {
struct Settings;
}

namespace people {

// The two photo areas, borders included.
inline constexpr QSize kSmallPhotoArea{137, 161};
inline constexpr QSize kLargePhotoArea{378, 440};
// The border around the picture inside an area.
inline constexpr int kPhotoBorder = 2;

// The tag of the size toggle names the size it switches to.
inline const QString kTagSmallInUse = QStringLiteral("&Grande");
inline const QString kTagLargeInUse = QStringLiteral("&G Pequena");

enum class PhotoArea { None, Small, Large };

// The area that shows a photo for the setting foto_peq_grande (1 small, 2 large, 3 none, 4 the
// size last used, which the toggle's tag tells).
PhotoArea areaFor(int fotoPeqGrande, const QString& sizeTag);
QString tagFor(PhotoArea area);
QSize fullSize(PhotoArea area);

// Ajusta_Foto's geometry: the size the picture is drawn at inside an area of the given size, from
// its top-left corner. Keeping proportions, a tall picture takes the full height and a wide one the
// full width (the area then shrinks to the drawing); otherwise it is stretched over the area. An
// empty picture or area draws nothing (an empty size).
QSize fittedSize(QSize area, QSize picture, bool keepProportions);

// Ajusta_Foto: the picture scaled to fittedSize, smoothly. A large picture is first halved fast
// down to twice the target, which keeps a 12-megapixel photo quick and the result sharp.
QImage Ajusta_Foto(const QImage& picture, QSize area, bool keepProportions);

// Corta_Foto: the part that starts at (x, y) with the given size; parts outside stay white.
QImage Corta_Foto(const QImage& picture, int x, int y, int width, int height);

// The central part of a picture of the given size; its edges are halved with the remainder
// dropped, so a part larger than the picture starts at negative edges.
QRect centralPart(QSize picture, QSize part);

// What storing a photo came to.
struct PhotoStoreResult {
    QImage picture;          // the work picture afterwards (null when nothing was read)
    bool stored = false;     // the photo file was written
    bool samePhoto = false;  // the chosen file is the photo itself: nothing to do
    QString error;  // why nothing was stored, in Portuguese (empty when nothing went wrong)
};

// Include from a file: the chosen file becomes photo file photoPath. With the automatic crop on
// (cortar_foto_autocortar 1 and a rectangle of some size) the cut picture is written as a bitmap;
// otherwise the file's bytes are copied unchanged, whatever its format. The old photo is replaced
// only once the new one is whole on disk.
PhotoStoreResult includePhotoFile(const QString& chosen, const QString& photoPath,
                                  const settings::Settings& settings);

// A camera picture becomes photo file photoPath, as a bitmap: whole, or its central part of
// web_cam_janela_larg x web_cam_janela_alt when web_cam_janela is off.
PhotoStoreResult storeCameraPicture(const QImage& picture, const QString& photoPath,
                                    const settings::Settings& settings);

}  // namespace people
