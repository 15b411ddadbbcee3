/*
 * Maps the photo setting and the size toggle's tag to a photo area, works out the size a picture
 * is drawn at inside an area and scales it to that size, cuts pictures, and turns a chosen file or
 * a camera picture into a person's photo file. The geometry functions keep no state: fittedSize
 * feeds Ajusta_Foto, and centralPart feeds storeCameraPicture. Both storing functions fill a
 * PhotoStoreResult. Its picture is what the caller draws next, and its error says why nothing was
 * written.
 */
#include "people/photos.h"

#include "ground/settings/settings.h"
#include "middle/frame/photo_files.h"

namespace people {

// With setting 4 the toggle's tag decides, so the size last chosen stays in use. A tag that
// matches neither constant gives None, as do setting 3 and any value not listed.
PhotoArea areaFor(int fotoPeqGrande, const QString& sizeTag) {
    switch (fotoPeqGrande) {
        case 1:
            return PhotoArea::Small;
        case 2:
            return PhotoArea::Large;
        case 4:
            if (sizeTag == kTagSmallInUse) return PhotoArea::Small;
            if (sizeTag == kTagLargeInUse) return PhotoArea::Large;
            return PhotoArea::None;
        default:
            return PhotoArea::None;
    }
}

// Any area but Large, None included, gives the small-in-use tag.
QString tagFor(PhotoArea area) {
    return area == PhotoArea::Large ? kTagLargeInUse : kTagSmallInUse;
}

QSize fullSize(PhotoArea area) {
    return area == PhotoArea::Large ? kLargePhotoArea : kSmallPhotoArea;
}

// qint64 keeps products such as ph * w from overflowing int on large pictures. Example with the
// small area's inner 133x157: a 400x300 picture gives hw = 300*133/400 = 99, which is not above
// 157, so it is drawn at 133x99. A 300x600 picture gives hw = 266 > 157, so it is drawn at
// 300*157/600 = 78 by 157.
QSize fittedSize(QSize area, QSize picture, bool keepProportions) {
    const qint64 w = area.width(), h = area.height();
    const qint64 pw = picture.width(), ph = picture.height();
    if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0) return {};
    if (!keepProportions) return area;
    const qint64 hw = ph * w / pw;  // the height at full width
    // The floor of 1 keeps a very thin picture from fitting to a zero width or height.
    if (hw > h) return {int(std::max<qint64>(1, pw * h / ph)), int(h)};
    return {int(w), int(std::max<qint64>(1, hw))};
}

// An empty target returns a null image. Example: 4000x3000 into 133x99 halves to 2000x1500, then
// 1000x750, then 500x375, and stops because 500 < 4*133. The smooth pass then scales 500x375 to
// 133x99.
QImage Ajusta_Foto(const QImage& picture, QSize area, bool keepProportions) {
    const QSize target = fittedSize(area, picture.size(), keepProportions);
    if (target.isEmpty()) return {};
    QImage source = picture;
    // Fast halving first: the smooth pass then reads at most four source pixels per target pixel.
    while (source.width() >= 4 * target.width() && source.height() >= 4 * target.height())
        source = source.scaled(source.width() / 2, source.height() / 2, Qt::IgnoreAspectRatio,
                               Qt::FastTransformation);
    // A source already at the target size skips the smooth pass.
    if (source.size() == target) return source;
    return source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage Corta_Foto(const QImage& picture, int x, int y, int width, int height) {
    return frame::cutPicture(picture, QRect(x, y, width, height));
}

// Example: a 641x480 picture with a 320x240 part gives left 321/2 = 160 and top 120. A 700x500
// part of a 640x480 picture gives left -30 and top -10.
QRect centralPart(QSize picture, QSize part) {
    // Integer halving drops the remainder toward zero, as the capture always did.
    const int left = (picture.width() - part.width()) / 2;
    const int top = (picture.height() - part.height()) / 2;
    return {left, top, part.width(), part.height()};
}

// Steps in order: decode, then the same-file check, then either crop and write as a bitmap or copy
// the file's bytes. A decode failure reports the reader's own error when the file exists, and the
// not-found message when it does not.
PhotoStoreResult includePhotoFile(const QString& chosen, const QString& photoPath,
                                  const settings::Settings& settings) {
    PhotoStoreResult r;
    const frame::PhotoRead read = frame::readPhoto(chosen);
    if (read.image.isNull()) {
        r.error =
            read.exists ? read.error : QStringLiteral("O arquivo escolhido não foi encontrado.");
        return r;
    }
    r.picture = read.image;
    // Choosing the person's own photo file writes nothing, but the decoded picture is still
    // returned.
    if (frame::sameFile(chosen, photoPath)) {
        r.samePhoto = true;
        return r;
    }
    const QRect crop(settings.cortar_foto_x, settings.cortar_foto_y, settings.cortar_foto_larg,
                     settings.cortar_foto_alt);
    // A crop rectangle without size would store an empty picture: the file goes in whole.
    if (settings.cortar_foto_autocortar == 1 && crop.width() > 0 && crop.height() > 0) {
        r.picture = Corta_Foto(r.picture, crop.x(), crop.y(), crop.width(), crop.height());
        r.stored = frame::writePhoto(photoPath, r.picture, "BMP", &r.error);
    } else {
        r.stored = frame::copyPhoto(chosen, photoPath, &r.error);
    }
    return r;
}

// A null picture returns an empty result: nothing stored and no error text.
PhotoStoreResult storeCameraPicture(const QImage& picture, const QString& photoPath,
                                    const settings::Settings& settings) {
    PhotoStoreResult r;
    if (picture.isNull()) return r;
    r.picture = picture;
    if (!settings.web_cam_janela) {
        const QRect part = centralPart(picture.size(),
                                       {settings.web_cam_janela_larg, settings.web_cam_janela_alt});
        r.picture = frame::cutPicture(picture, part);
        // A null cut stops here with the message, before anything is written.
        if (r.picture.isNull()) {
            r.error = QStringLiteral("O tamanho da parte central da captura não é válido.");
            return r;
        }
    }
    r.stored = frame::writePhoto(photoPath, r.picture, "BMP", &r.error);
    return r;
}

}  // namespace people
