/*
 * Finds the photo files of many people in one pass over the images folder. photoOwner reads the
 * person number from a file name, and photosByPerson lists the folder once and groups the full
 * paths of the matching files by that number.
 */
#include "batch/person_photos.h"

#include <QDir>
#include <QRegularExpression>

namespace batch {

qint64 photoOwner(const QString& fileName) {
    static const QRegularExpression photo(QStringLiteral("^([0-9]{5,})P[0-9]{2,}\\.jpg$"));
    const QRegularExpressionMatch m = photo.match(fileName);
    if (!m.hasMatch()) return -1;
    const QString digits = m.captured(1);
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok);
    // 012345P01.jpg is nobody's: person 12345 is written 12345P01.jpg.
    if (!ok || QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0')) != digits) return -1;
    return number;
}

QHash<qint64, QStringList> photosByPerson(const QString& imagesFolder) {
    QHash<qint64, QStringList> out;
    if (imagesFolder.isEmpty()) return out;
    const QDir folder(imagesFolder);
    if (!folder.exists()) return out;
    // The wildcard only narrows the listing, and photoOwner decides each name. Hidden and system
    // files are listed too. Sorting by name keeps each person's paths in name order.
    const QStringList names = folder.entryList(
        {QStringLiteral("*P*.jpg")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const qint64 owner = photoOwner(name);
        if (owner >= 0) out[owner] << folder.filePath(name);
    }
    return out;
}

}  // namespace batch
