#include "middle/frame/photo_files.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>

namespace frame {

namespace {
QString personPrefix(qint64 person) {
    return QStringLiteral("%1P").arg(person, 5, 10, QLatin1Char('0'));
}
}  // namespace

QString Caminho_Foto(const QString& imagesFolder, qint64 person, int photo) {
    QString folder = imagesFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder + personPrefix(person) +
           QStringLiteral("%1.jpg").arg(photo, 2, 10, QLatin1Char('0'));
}

qint64 photoOwner(const QString& fileName) {
    // Letters in either case: a folder copied from a system that ignores case may hold ".JPG".
    static const QRegularExpression photoName(QStringLiteral("^([0-9]{5,})P[0-9]{2,}\\.jpg$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = photoName.match(fileName);
    if (!m.hasMatch()) return -1;
    bool ok = false;
    const qint64 person = m.captured(1).toLongLong(&ok);
    // Only the padding Caminho_Foto writes: 000012P01.jpg is nobody's photo.
    if (!ok || personPrefix(person) != m.captured(1) + QLatin1Char('P')) return -1;
    return person;
}

QStringList personPhotoFiles(const QString& imagesFolder, qint64 person) {
    if (imagesFolder.isEmpty() || person < 0) return {};
    const QDir folder(imagesFolder);
    QStringList out;
    // The glob narrows the listing; the name rule decides.
    const QStringList names =
        folder.entryList({personPrefix(person) + QStringLiteral("*.jpg")},
                         QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names)
        if (photoOwner(name) == person) out << folder.filePath(name);
    return out;
}

QStringList deletePersonPhotos(const QString& imagesFolder, qint64 person) {
    QStringList kept;
    for (const QString& f : personPhotoFiles(imagesFolder, person))
        if (!QFile::remove(f)) kept << f;
    return kept;
}

QByteArray detectImageFormat(const QByteArray& head) {
    auto starts = [&head](const char* magic, int n) {
        return head.size() >= n && memcmp(head.constData(), magic, size_t(n)) == 0;
    };
    if (starts("\xFF\xD8\xFF", 3)) return QByteArrayLiteral("JPEG");
    if (starts("\x89PNG\r\n\x1A\n", 8)) return QByteArrayLiteral("PNG");
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) return QByteArrayLiteral("GIF");
    if (starts("BM", 2) && head.size() >= 14) return QByteArrayLiteral("BMP");
    return {};
}

PhotoRead readPhoto(const QString& path) {
    PhotoRead r;
    QFile file(path);
    if (!file.exists()) return r;
    r.exists = true;
    if (!file.open(QIODevice::ReadOnly)) {
        r.error =
            QStringLiteral("Não foi possível abrir o arquivo de imagem: ") + file.errorString();
        return r;
    }
    const QByteArray format = detectImageFormat(file.peek(16));
    if (format.isEmpty()) {
        r.error = QStringLiteral("O arquivo não contém uma imagem JPEG, BMP, GIF ou PNG.");
        return r;
    }
    QImageReader reader(&file, format);
    reader.setAutoTransform(true);
    // A photo of a person never needs more than this; a corrupted header asking for gigabytes is
    // refused rather than exhausting memory.
    reader.setAllocationLimit(512);
    if (!reader.read(&r.image) || r.image.isNull() || r.image.width() <= 0 ||
        r.image.height() <= 0) {
        r.image = QImage();
        r.error = QStringLiteral("A imagem está danificada ou incompleta (") +
                  QString::fromLatin1(format) + QStringLiteral(").");
    }
    return r;
}

namespace {
bool commit(QSaveFile& out, const QString& path, QString* error) {
    if (out.commit()) return true;
    if (error)
        *error = QStringLiteral("Não foi possível gravar ") + QDir::toNativeSeparators(path) +
                 QStringLiteral(": ") + out.errorString();
    return false;
}
}  // namespace

bool writePhoto(const QString& path, const QImage& image, const char* format, QString* error) {
    if (image.isNull()) {
        if (error) *error = QStringLiteral("Não há imagem para gravar.");
        return false;
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar ") + QDir::toNativeSeparators(path) +
                     QStringLiteral(": ") + out.errorString();
        return false;
    }
    QImageWriter writer(&out, format);
    // A bitmap holds 24-bit colour; an alpha channel would make some readers show black.
    const QImage toWrite = qstrcmp(format, "BMP") == 0 && image.hasAlphaChannel()
                               ? image.convertToFormat(QImage::Format_RGB32)
                               : image;
    if (!writer.write(toWrite)) {
        out.cancelWriting();
        if (error)
            *error = QStringLiteral("Não foi possível gravar a imagem: ") + writer.errorString();
        return false;
    }
    return commit(out, path, error);
}

bool copyPhoto(const QString& source, const QString& path, QString* error) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Não foi possível ler ") + QDir::toNativeSeparators(source) +
                     QStringLiteral(": ") + in.errorString();
        return false;
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar ") + QDir::toNativeSeparators(path) +
                     QStringLiteral(": ") + out.errorString();
        return false;
    }
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0 || (n > 0 && out.write(buffer, n) != n)) {
            out.cancelWriting();
            if (error)
                *error =
                    QStringLiteral("Não foi possível copiar ") + QDir::toNativeSeparators(source);
            return false;
        }
        if (n == 0) break;
    }
    return commit(out, path, error);
}

bool sameFile(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

QImage cutPicture(const QImage& picture, const QRect& rect) {
    if (picture.isNull() || rect.width() <= 0 || rect.height() <= 0) return {};
    QImage out(rect.size(),
               picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    out.fill(Qt::white);
    const QRect inside = rect.intersected(picture.rect());
    if (!inside.isEmpty()) {
        QPainter p(&out);
        p.drawImage(inside.topLeft() - rect.topLeft(), picture, inside);
    }
    return out;
}

}  // namespace frame
