#pragma once
// Merging two records of the same person, and remembering pairs the user said are two people.
//
// A merge keeps one number and removes the other person, inside one operation of the journal
// (db/journal.h), so that one undo gives both people back as they were. Nothing of the removed
// person is lost on the way: every group and occurrence moves to the kept number (occurrences
// numbered after the kept person's), photos are copied to the kept person's next photo numbers,
// each field takes the value the user chose (or both, in the observation), and the values not
// taken are written in an occurrence of the kept person ("Fusão com a pessoa N: ...").
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "db/engine.h"

namespace dedupe {

// A person's fields as the merge shows them, in the table's order.
struct PersonRecord {
    qint64 numero = 0;
    QStringList fields;
    QVariantList values;
    QVariant value(const QString& field) const;
};
// Throws db::Error when there is no such person.
PersonRecord readPerson(db::Database& db, qint64 numero);

// The names of some people (a number without a person is left out).
QHash<qint64, QString> personNames(db::Database& db, const QList<qint64>& numbers);

// The fields a merge offers to choose: every field of CLIENTES but the number, those derived
// from others (nome_sem_acento, dominio), the mark and the two the program never uses.
QStringList mergeFields(const PersonRecord& person);
// A value as the side-by-side view shows it ("" for null; dates as dd/mm/yyyy).
QString shownValue(const QVariant& value);

enum class Take { Kept, Other, Both };

struct MergeRequest {
    qint64 kept = 0;
    qint64 other = 0;
    // A field left out takes the kept person's value, or the other's when the kept one is empty.
    QHash<QString, Take> choices;
    QString imagesFolder;  // the database's photos; empty: no photos to move
    QDateTime now;         // the date of the note occurrence
};

struct MergeResult {
    qint64 operation = 0;  // the journal's operation (0 on an engine that keeps no journal)
    int groupsAdded = 0;
    int occurrencesMoved = 0;
    QStringList photosCopied;  // the kept person's new photo files
    QStringList notTaken;      // "campo=valor" of the other person kept only in the note
};

// The default of each offered field for a pair (see MergeRequest::choices).
Take defaultTake(const QVariant& kept, const QVariant& other);

// Throws db::Error (nothing changed, no photo left behind) when a person is missing, when both
// numbers are the same, or when the observation could not hold what was chosen for it.
MergeResult mergePeople(db::Database& db, const MergeRequest& request);

// "Não são a mesma pessoa": the pair is remembered in a table of the engine's own and never
// proposed again.
void rejectPair(db::Database& db, qint64 a, qint64 b);
// Every remembered pair, the smaller number first.
QList<QPair<qint64, qint64>> rejectedPairs(db::Database& db);

}  // namespace dedupe
