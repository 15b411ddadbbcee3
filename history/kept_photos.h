#pragma once
// The photos of deleted people, kept in the registry's images folder until the journal forgets
// the deletion: "<images>/.excluidas/<operation>/00012P01.jpg" holds photo 1 of person 12 as the
// operation <operation> deleted it. An undo of that operation brings them back; the journal's
// retention and a person's erasure take them away for good.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "db/journal.h"

namespace history {

inline const QString kKeptFolder = QStringLiteral(".excluidas");

// Where the photos a deletion took are kept.
QString keptFolder(const QString& imagesFolder, qint64 operation);

// Moves a deleted person's photo files into the deletion's kept folder; the files that could not
// be moved (nor deleted) come back. Without an operation (no journal) they are deleted.
QStringList keepPhotos(const QString& imagesFolder, qint64 operation, const QStringList& files);

// Keeps a photo as it was before an operation changed it (the first version an operation
// changed stays: it is what an undo puts back). False when it could not be written.
bool keepPhotoBytes(const QString& imagesFolder, qint64 operation, const QString& fileName,
                    const QByteArray& bytes);

// After the undo of `undone` (by the operation `undo`): puts the photo files its photo changes
// touched back as they were before it, the files as they were before the undo kept under the
// undo (so that undoing the undo puts them back in turn). Returns how many files changed.
int putPhotosBack(const QString& imagesFolder, qint64 undone, qint64 undo,
                  const QList<db::journal::PhotoChange>& changes);

// Brings back the photos an undone deletion took, for the people who are in the registry again
// and have no photo of that name since; returns how many came back.
int restorePhotos(db::Database& db, const QString& imagesFolder, qint64 operation);

// Deletes the kept folders of operations the journal no longer holds; returns how many.
int forgetKeptPhotos(db::Database& db, const QString& imagesFolder);

// Deletes every kept photo of one person, whatever the deletion that took it.
QStringList eraseKeptPhotos(const QString& imagesFolder, qint64 numero);

}  // namespace history
