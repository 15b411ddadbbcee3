#include "middle/frame/photo_files.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <map>

#include "db/engine.h"
#include "db/photos.h"

namespace frame {

namespace {
QString personPrefix(qint64 person) {
    return QStringLiteral("%1P").arg(person, 5, 10, QLatin1Char('0'));
}

// ---- Folders whose photos a server keeps

// A shared folder and what it knows of its copies: the photos last seen the same here and in the
// server (file name and MD5), kept in a file of the folder. A copy the server lacks was deleted
// at another desk when it is known; otherwise it was taken here and never reached the server
// (before the server kept photos, or while it did not answer) and goes there.
struct SharedFolder {
    std::shared_ptr<db::PhotoStore> store;
    QString dir;
    QHash<QString, QByteArray> synced;

    QString manifest() const { return dir + QStringLiteral("/.fotos_no_servidor"); }
    void load() {
        synced.clear();
        QFile f(manifest());
        if (!f.open(QIODevice::ReadOnly)) return;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QList<QByteArray> parts = line.trimmed().split(' ');
            if (parts.size() == 2) synced.insert(QString::fromUtf8(parts[0]), parts[1]);
        }
    }
    void save() const {
        QDir().mkpath(dir);
        QSaveFile f(manifest());
        if (!f.open(QIODevice::WriteOnly)) return;
        for (auto it = synced.cbegin(); it != synced.cend(); ++it)
            f.write(it.key().toUtf8() + ' ' + it.value() + '\n');
        f.commit();
    }
};

std::map<QString, SharedFolder>& shared() {
    static std::map<QString, SharedFolder> folders;
    return folders;
}

QString folderKey(const QString& folder) {
    return QDir::cleanPath(QDir(folder).absolutePath());
}

// The shared folder a photo path is in, with the photo's numbers; no folder for a plain folder
// or a name that is no photo's.
struct SharedPhoto {
    SharedFolder* folder = nullptr;
    QString name;
    qint64 person = -1;
    int photo = 0;
};
SharedPhoto sharedPhoto(const QString& path) {
    SharedPhoto s;
    if (shared().empty() || path.isEmpty()) return s;
    const QFileInfo info(path);
    const auto it = shared().find(folderKey(info.absolutePath()));
    if (it == shared().end()) return s;
    s.name = info.fileName();
    s.person = photoOwner(s.name);
    if (s.person < 0) return s;
    s.photo = photoNumber(s.name);
    s.folder = &it->second;
    return s;
}

QByteArray digestOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(&f);
    return h.result().toHex();
}

// Sends the server the photo file at path as it is now (after a write here).
bool sendPhoto(const SharedPhoto& s, const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("Não foi possível ler ") + path;
        return false;
    }
    db::StoredPhoto p;
    p.person = s.person;
    p.photo = s.photo;
    p.bytes = f.readAll();
    p.type = QString::fromLatin1(detectImageFormat(p.bytes.left(16)));
    try {
        if (!s.folder->store->write(p)) {
            if (error)
                *error = QStringLiteral(
                             "A foto não foi guardada no servidor: a pessoa %1 não "
                             "existe mais.")
                             .arg(s.person);
            return false;
        }
    } catch (const db::Error& e) {
        if (error)
            *error = QStringLiteral("A foto foi gravada neste computador, mas não no servidor: ") +
                     e.description();
        return false;
    }
    s.folder->synced.insert(s.name,
                            QCryptographicHash::hash(p.bytes, QCryptographicHash::Md5).toHex());
    s.folder->save();
    return true;
}

// A photo the server lacks: deleted elsewhere when this copy was known there (it goes), else
// taken here and sent.
void serverLacks(const SharedPhoto& s, const QString& path) {
    if (!QFileInfo::exists(path)) return;
    const auto known = s.folder->synced.constFind(s.name);
    if (known != s.folder->synced.cend() && *known == digestOf(path)) {
        QFile::remove(path);
        s.folder->synced.remove(s.name);
        s.folder->save();
        return;
    }
    sendPhoto(s, path, nullptr);
}
}  // namespace

void sharePhotoFolder(const QString& imagesFolder, std::shared_ptr<db::PhotoStore> store) {
    if (imagesFolder.isEmpty()) return;
    const QString key = folderKey(imagesFolder);
    if (!store) {
        shared().erase(key);
        return;
    }
    SharedFolder& f = shared()[key];
    f.store = store;
    f.dir = key;
    f.load();
    // Photos taken here that never reached the server (before it kept them, or while it did not
    // answer) go there now: none is lost. One question for the server's whole list.
    const QDir folder(key);
    if (!folder.exists()) return;
    try {
        QSet<QString> there;
        for (const auto& [person, photo] : store->all())
            there.insert(QFileInfo(Caminho_Foto(key, person, photo)).fileName());
        for (const QString& name : folder.entryList(QDir::Files)) {
            const SharedPhoto s = sharedPhoto(folder.filePath(name));
            if (s.folder && !there.contains(name)) serverLacks(s, folder.filePath(name));
        }
    } catch (const db::Error&) {
        // Tried again the next time the registry opens.
    }
}

bool refreshPhoto(const QString& path, QString* error) {
    const SharedPhoto s = sharedPhoto(path);
    if (!s.folder) return true;
    try {
        const QByteArray there = s.folder->store->digest(s.person, s.photo);
        if (there.isEmpty()) {
            serverLacks(s, path);
            return true;
        }
        const bool here = QFileInfo::exists(path);
        const QByteArray mine = here ? digestOf(path) : QByteArray();
        if (mine == there) {
            if (s.folder->synced.value(s.name) != there) {
                s.folder->synced.insert(s.name, there);
                s.folder->save();
            }
            return true;
        }
        // Changed here since it was last the server's (the server did not answer then): this
        // desk's goes there.
        if (here && s.folder->synced.contains(s.name) && s.folder->synced.value(s.name) != mine)
            return sendPhoto(s, path, error);
        const std::optional<db::StoredPhoto> p = s.folder->store->read(s.person, s.photo);
        if (!p) return true;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(p->bytes) != p->bytes.size() ||
            !out.commit()) {
            if (error) *error = QStringLiteral("Não foi possível gravar a cópia da foto ") + path;
            return false;
        }
        s.folder->synced.insert(s.name, there);
        s.folder->save();
        return true;
    } catch (const db::Error& e) {
        if (error) *error = e.description();
        return false;
    }
}

bool deletePhoto(const QString& path, QString* error) {
    const SharedPhoto s = sharedPhoto(path);
    if (s.folder) {
        try {
            s.folder->store->remove(s.person, s.photo);
        } catch (const db::Error& e) {
            if (error) *error = e.description();
            return false;
        }
        s.folder->synced.remove(s.name);
        s.folder->save();
    }
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        if (error) *error = QStringLiteral("Não foi possível excluir ") + path;
        return false;
    }
    return true;
}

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

namespace {
// The photo files of a person in the folder as they are, without asking a server.
QStringList localPhotoFiles(const QString& imagesFolder, qint64 person) {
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
}  // namespace

int photoNumber(const QString& fileName) {
    if (photoOwner(fileName) < 0) return -1;
    return fileName.mid(fileName.indexOf(QLatin1Char('P'), 5) + 1).chopped(4).toInt();
}

QStringList personPhotoFiles(const QString& imagesFolder, qint64 person) {
    if (imagesFolder.isEmpty() || person < 0) return {};
    const QDir folder(imagesFolder);
    // A server's photos of the person first become this desk's copies, and copies of photos
    // deleted elsewhere go.
    const auto it = shared().find(folderKey(imagesFolder));
    if (it != shared().end()) {
        try {
            QStringList wanted;
            for (int k : it->second.store->photosOf(person))
                wanted << Caminho_Foto(imagesFolder, person, k);
            for (const QString& name :
                 folder.entryList({personPrefix(person) + QStringLiteral("*.jpg")}, QDir::Files))
                if (!wanted.contains(folder.filePath(name))) wanted << folder.filePath(name);
            for (const QString& p : wanted) refreshPhoto(p);
        } catch (const db::Error&) {
            // The server does not answer: the copies here are what can be listed.
        }
    }
    return localPhotoFiles(imagesFolder, person);
}

QStringList deletePersonPhotos(const QString& imagesFolder, qint64 person) {
    QStringList kept;
    // This desk's copies as they are (none fetched only to be deleted), then the server's.
    for (const QString& f : localPhotoFiles(imagesFolder, person))
        if (!QFile::remove(f)) kept << f;
    const auto it = shared().find(folderKey(imagesFolder));
    if (it != shared().end()) {
        try {
            it->second.store->removePerson(person);
        } catch (const db::Error&) {
            // The database removes the photos of a person it deletes itself.
        }
        const QString prefix = personPrefix(person);
        for (const QString& name : it->second.synced.keys())
            if (photoOwner(name) == person && name.startsWith(prefix))
                it->second.synced.remove(name);
        it->second.save();
    }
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
    refreshPhoto(path);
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
    if (out.commit()) {
        const SharedPhoto s = sharedPhoto(path);
        return !s.folder || sendPhoto(s, path, error);
    }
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
