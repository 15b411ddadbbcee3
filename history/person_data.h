#pragma once
// What the registry holds about one person, for the person's right to see it and to be
// forgotten: the record, groups, occurrences, movements, photos and the journal's entries, as
// one HTML file; and the erasure of all of it, journaled without the person's data.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Database;
}

namespace history {

struct DataSection {
    QString title;
    QStringList headers;
    QList<QStringList> rows;
    QString note;  // said when the section has no rows, or about what it holds
};

struct PersonData {
    qint64 numero = 0;
    QString nome;  // empty when there is no such person
    QList<DataSection> sections;
};

// Everything about the person numero; photos are looked for in imagesFolder.
PersonData collectPersonData(db::Database& db, qint64 numero, const QString& imagesFolder);
// One HTML document (UTF-8), dated `when`.
QString personDataHtml(const PersonData& data, const QDateTime& when);
// Writes it to path; false with a reason in Portuguese.
bool writePersonData(const PersonData& data, const QDateTime& when, const QString& path,
                     QString* error = nullptr);

struct Erasure {
    qint64 operation = 0;    // the journal's record of the erasure (0: no such person)
    QStringList photosLeft;  // photo files that could not be deleted
};
// Erases the person for good: the database's part (db::journal::erasePerson) and the photo files.
// Throws db::Error (nothing erased).
Erasure erasePerson(db::Database& db, qint64 numero, const QString& imagesFolder);

}  // namespace history
