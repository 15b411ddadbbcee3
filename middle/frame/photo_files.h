#pragma once
// A person's photos are image files in the images folder of the database: 00012P01.jpg is photo 1
// of person 12. Every place that names, reads, writes, lists or deletes them goes through here, so
// the name rule, the content-based format detection and the safe replacement live in one place.
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>

namespace db {
class PhotoStore;
}

namespace frame {

// The photos of a server registry are kept in its database (db/photos.h) and the folder holds
// this desk's copies: once shared, what these functions write or delete there is written or
// deleted in the server too, and a photo is brought up to date from the server before it is read
// or listed. Sharing a folder the first time sends the server the photos this desk took before
// they were kept there. A null store makes it a plain folder again.
void sharePhotoFolder(const QString& imagesFolder, std::shared_ptr<db::PhotoStore> store);
// Brings this desk's copy of the photo at path up to date with the server's (fetched, replaced,
// or removed when the server has it no more); nothing for a plain folder. False with a reason in
// Portuguese when the server could not be asked: the copy then stays as it is.
bool refreshPhoto(const QString& path, QString* error = nullptr);
// Deletes one photo (the file, and the server's photo); false with a reason on failure.
bool deletePhoto(const QString& path, QString* error = nullptr);

// Caminho_Foto: folder (with or without a trailing "/") + person number padded to five digits,
// "P", photo number padded to two digits, ".jpg". Longer numbers keep all their digits.
QString Caminho_Foto(const QString& imagesFolder, qint64 person, int photo);

// The photo files of one person in the folder, whatever the length of their photo numbers
// (00012P01.jpg, 00012P100.jpg), never another person's (00120P01.jpg). Full paths, sorted.
QStringList personPhotoFiles(const QString& imagesFolder, qint64 person);

// The person a file name ("00012P01.jpg", no folder) is a photo of, or -1 when it is no photo name:
// the person number as Caminho_Foto pads it, "P", two or more digits, ".jpg" (letters in any case).
qint64 photoOwner(const QString& fileName);

// The photo number a photo file name gives ("00012P03.jpg": 3), or -1 when it is no photo name.
int photoNumber(const QString& fileName);

// Deletes every photo file of a person; the paths that could not be deleted come back.
QStringList deletePersonPhotos(const QString& imagesFolder, qint64 person);

// The image format of some bytes, from their first bytes only: "JPEG", "BMP", "GIF", "PNG", or
// empty when none of these. A name's extension never counts.
QByteArray detectImageFormat(const QByteArray& head);

// An image read from a file by its content.
struct PhotoRead {
    QImage image;  // null when missing or unreadable
    bool exists = false;
    QString error;  // why an existing file gave no image, in Portuguese
};
PhotoRead readPhoto(const QString& path);

// Writes an image in the given format ("BMP", "JPEG", "PNG") over path without ever leaving a
// half-written or missing photo: the bytes go to a temporary file in the same folder, which then
// replaces path. False with a Portuguese reason on failure (the old file stays).
bool writePhoto(const QString& path, const QImage& image, const char* format,
                QString* error = nullptr);
// Copies a file's bytes over path the same safe way.
bool copyPhoto(const QString& source, const QString& path, QString* error = nullptr);

// True when both names lead to the same file (links and "." / ".." resolved, case counts).
bool sameFile(const QString& a, const QString& b);

// The part of a picture that starts at rect's corner with rect's size, unscaled; whatever of the
// rectangle lies outside the picture stays white. An empty rectangle or picture gives a null
// image.
QImage cutPicture(const QImage& picture, const QRect& rect);

}  // namespace frame
