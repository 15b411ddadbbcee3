/*
 * Copies every photo of one registry into another, where each side is either a server database's
 * photo table or the photo folder beside a file. PhotoPlace hides which of the two a side is,
 * offering the same list, read and write for both. copyPhotos walks the source's list, writes each
 * photo to the destination and reads it back to count exact copies. Photos the destination refuses
 * are reported through skipped and left out of both counts.
 */
#include "tools/copy_photos.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "db/engine.h"
#include "db/photos.h"
#include "middle/frame/frame.h"
#include "middle/frame/photo_files.h"

namespace tools {

namespace {

// Where a registry's photos are: its server's table, or a folder beside its file.
struct PhotoPlace {
    std::shared_ptr<db::PhotoStore> store;
    QString folder;

    // A server address that yields no photo store ends the copy with a db::Error before anything
    // is read. A file address only names its folder here; the folder is created when the first
    // photo is written.
    static PhotoPlace of(const db::Address& address, db::Database& db) {
        PhotoPlace p;
        if (address.isServer()) {
            p.store = db::PhotoStore::of(db);
            if (!p.store)
                throw db::Error(QStringLiteral("O banco de dados '%1' não guarda fotos (a "
                                               "tabela de fotos não pôde ser criada).")
                                    .arg(address.shown()));
        } else {
            p.folder = frame::Pasta_Imagens(address.text(), QString());
        }
        return p;
    }

    QList<std::pair<qint64, int>> photos() const {
        if (store) return store->all();
        QList<std::pair<qint64, int>> out;
        const QDir dir(folder);
        // Folder entries are taken in name order and kept only when photoOwner gives a person
        // number of zero or more, so other files in the folder are passed over.
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
            if (const qint64 person = frame::photoOwner(name); person >= 0)
                out.append({person, frame::photoNumber(name)});
        return out;
    }

    // The photo's bytes; empty when it has none.
    QByteArray read(qint64 person, int photo) const {
        if (store) {
            const auto p = store->read(person, photo);
            return p ? p->bytes : QByteArray();
        }
        QFile f(frame::Caminho_Foto(folder, person, photo));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // False when the registry has no such person (a server keeps no photo of nobody).
    bool write(qint64 person, int photo, const QByteArray& bytes) const {
        if (store) {
            // The format is detected from the first 16 bytes only, and the store's own answer
            // decides whether the person exists.
            db::StoredPhoto p{person, photo,
                              QString::fromLatin1(frame::detectImageFormat(bytes.left(16))), bytes};
            return store->write(p);
        }
        const QString path = frame::Caminho_Foto(folder, person, photo);
        QDir().mkpath(folder);
        // QSaveFile writes to a temporary file and replaces the photo only on commit, so a failed
        // write leaves no half-written photo and throws instead of returning false.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            throw db::Error(QStringLiteral("Não foi possível gravar a foto %1.").arg(path));
        return true;
    }
};

}  // namespace

PhotoCount copyPhotos(const db::Address& source, db::Database& from, const db::Address& destination,
                      db::Database& to, const std::function<void(const QString&)>& skipped) {
    const PhotoPlace in = PhotoPlace::of(source, from);
    const PhotoPlace out = PhotoPlace::of(destination, to);
    PhotoCount count;
    // One photo in memory at a time; each read back from the destination and compared.
    for (const auto& [person, photo] : in.photos()) {
        const QByteArray bytes = in.read(person, photo);
        if (!out.write(person, photo, bytes)) {
            if (skipped)
                skipped(
                    QStringLiteral("A foto %1 é de uma pessoa que não está no banco de dados "
                                   "(%2): não foi copiada.")
                        .arg(QFileInfo(frame::Caminho_Foto(QString(), person, photo)).fileName())
                        .arg(person));
            continue;
        }
        ++count.source;
        // For example, 10 listed photos, of which 2 belong to absent people and 1 reads back
        // different, give source 8 and destination 7.
        if (out.read(person, photo) == bytes) ++count.destination;
    }
    return count;
}

}  // namespace tools
