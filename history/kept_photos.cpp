// The photos of deleted people, kept for an undo.
#include "history/kept_photos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "db/engine.h"
#include "db/journal.h"
#include "db/statement.h"
#include "middle/frame/photo_files.h"

namespace history {

QString keptFolder(const QString& imagesFolder, qint64 operation) {
    return QDir(imagesFolder).filePath(kKeptFolder + QLatin1Char('/') + QString::number(operation));
}

QStringList keepPhotos(const QString& imagesFolder, qint64 operation, const QStringList& files) {
    QStringList left;
    const QString folder = keptFolder(imagesFolder, operation);
    if (operation > 0 && !files.isEmpty()) QDir().mkpath(folder);
    for (const QString& f : files) {
        const QString kept = QDir(folder).filePath(QFileInfo(f).fileName());
        if (operation > 0) {
            QFile::remove(kept);  // an older copy of the same name, from the same operation
            if (QFile::rename(f, kept)) continue;
        }
        // Not kept: the person is gone all the same, and a photo left behind would show on the
        // next person who gets this number.
        if (!QFile::remove(f)) left << f;
    }
    return left;
}

bool keepPhotoBytes(const QString& imagesFolder, qint64 operation, const QString& fileName,
                    const QByteArray& bytes) {
    const QString folder = keptFolder(imagesFolder, operation);
    const QString kept = QDir(folder).filePath(fileName);
    if (QFileInfo::exists(kept)) return true;  // the operation's first change keeps its photo
    if (!QDir().mkpath(folder)) return false;
    QFile f(kept);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

int putPhotosBack(const QString& imagesFolder, qint64 undone, qint64 undo,
                  const QList<db::journal::PhotoChange>& changes) {
    int changed = 0;
    QSet<QString> done;
    // The oldest change of each file tells what it was before the operation.
    for (auto it = changes.crbegin(); it != changes.crend(); ++it) {
        const QString name = QFileInfo(it->file).fileName();
        if (name.isEmpty() || done.contains(name)) continue;
        done.insert(name);
        const QString current = QDir(imagesFolder).filePath(name);
        if (QFileInfo::exists(current)) {
            const QString folder = keptFolder(imagesFolder, undo);
            QDir().mkpath(folder);
            const QString aside = QDir(folder).filePath(name);
            QFile::remove(aside);
            // Through the photo files' own deletion: a server registry's photo goes too.
            if (!QFile::copy(current, aside) || !frame::deletePhoto(current)) continue;
            ++changed;
        }
        if (it->action == QLatin1String("I")) continue;  // it did not exist before
        const QString kept = QDir(keptFolder(imagesFolder, undone)).filePath(name);
        if (QFileInfo::exists(kept) && frame::copyPhoto(kept, current)) {
            QFile::remove(kept);
            ++changed;
        }
    }
    QDir().rmdir(keptFolder(imagesFolder, undone));  // only when empty
    return changed;
}

int restorePhotos(db::Database& db, const QString& imagesFolder, qint64 operation) {
    const QDir folder(keptFolder(imagesFolder, operation));
    if (!folder.exists()) return 0;
    int back = 0;
    db::Statement present(db, QStringLiteral("select count(*) from CLIENTES where numero=?1"));
    for (const QString& name : folder.entryList(QDir::Files)) {
        const qint64 owner = frame::photoOwner(name);
        if (owner < 0) continue;
        present.reset();
        present.bind(1, owner);
        if (!present.next() || present.integer(0) == 0) continue;  // left as it is by the undo
        const QString target = QDir(imagesFolder).filePath(name);
        if (QFileInfo::exists(target)) continue;  // a photo taken since stays
        // Written as any photo is: a server registry's photos get it too.
        if (frame::copyPhoto(folder.filePath(name), target)) {
            QFile::remove(folder.filePath(name));
            ++back;
        }
    }
    QDir().rmdir(folder.path());  // only when empty
    return back;
}

int forgetKeptPhotos(db::Database& db, const QString& imagesFolder) {
    const QDir kept(QDir(imagesFolder).filePath(kKeptFolder));
    if (!kept.exists()) return 0;
    const QStringList folders = kept.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (folders.isEmpty() || !db::journal::enabled(db)) return 0;
    db::Statement held(db, QStringLiteral("select count(*) from telmora_operacoes where id=?1"));
    int gone = 0;
    for (const QString& name : folders) {
        bool number = false;
        const qint64 op = name.toLongLong(&number);
        if (!number) continue;
        held.reset();
        held.bind(1, op);
        if (held.next() && held.integer(0) > 0) continue;
        if (QDir(kept.filePath(name)).removeRecursively()) ++gone;
    }
    return gone;
}

QStringList eraseKeptPhotos(const QString& imagesFolder, qint64 numero) {
    QStringList left;
    const QDir kept(QDir(imagesFolder).filePath(kKeptFolder));
    if (!kept.exists()) return left;
    for (const QString& name : kept.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir folder(kept.filePath(name));
        for (const QString& file : folder.entryList(QDir::Files))
            if (frame::photoOwner(file) == numero && !QFile::remove(folder.filePath(file)))
                left << folder.filePath(file);
        QDir().rmdir(folder.path());
    }
    return left;
}

}  // namespace history
