#pragma once
// The photo files of many people at once. A person's photos are "<number padded to five
// digits>P<two or more digits>.jpg" in the images folder; deleting thousands of people must not
// list the folder once per person, so it is listed once and the names are sorted by person.
#include <QHash>
#include <QString>
#include <QStringList>

namespace batch {

// The person a photo file name belongs to, or -1 when the name is not a photo name.
qint64 photoOwner(const QString& fileName);

// Every photo file of the folder, full paths by person number.
QHash<qint64, QStringList> photosByPerson(const QString& imagesFolder);

// The photo files of one person, full paths.
QStringList personPhotos(const QString& imagesFolder, qint64 person);

}  // namespace batch
