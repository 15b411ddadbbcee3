#pragma once
// Who has photo files, for work on many people at once. A person's photos are "<number padded
// to five digits>P<two or more digits>.jpg" in the images folder (the rule of
// frame::personPhotoFiles); deleting thousands of people must not list the folder once per
// person, so it is listed once here and only the owners found go to the frame's helper.
#include <QHash>
#include <QString>
#include <QStringList>

namespace batch {

// The person a photo file name belongs to, or -1 when the name is not a photo name.
qint64 photoOwner(const QString& fileName);

// Every photo file of the folder, full paths by person number.
QHash<qint64, QStringList> photosByPerson(const QString& imagesFolder);

}  // namespace batch
