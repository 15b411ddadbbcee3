#pragma once
// Doubtful data: repeated e-mails or names in the whole registry, invalid e-mails and blank
// fields in a selection; the marks and deletions they lead to; the e-mail index.
#include <QList>
#include <QString>

#include "batch/batch_engine.h"

namespace batch {

struct RepeatedValue {
    qint64 count = 0;
    QString value;
};
// The values of column ("email" or "nome") that more than one person has, compared without case,
// in the registry's text order. Null, empty and blank values are never repeated values.
QList<RepeatedValue> repeatedValues(db::Database& db, const QString& column);

// Deletes, for each repeated value of column, every person sharing it but the one with the lowest
// number (links, occurrences, photos). The numbers are all read before anything is deleted.
RunResult deleteRepeated(db::Database& db, const QString& column, const QString& imagesFolder,
                         BatchObserver* observer, qint64 chunk = kPeopleChunk);

struct PersonFound {
    qint64 numero = 0;
    QString nome;
    QString email;
};
// The people of the selection, in its order, whose e-mail is not empty and fails Email_Valido.
QList<PersonFound> invalidEmails(db::Database& db, const Numbers& selection,
                                 BatchObserver* observer = nullptr);
// The people of the selection, in its order, whose column is blank: null or, for a text column,
// the empty text.
QList<PersonFound> blankField(db::Database& db, const Numbers& selection, const QString& column,
                              BatchObserver* observer = nullptr);

// Every person unmarked; then the given people marked. Returns the people marked.
RunResult markOnly(db::Database& db, const QList<qint64>& numbers, BatchObserver* observer,
                   qint64 chunk = db::kDefaultChunk);
// Marks every person of the registry whose column is blank; the people changed.
qint64 markBlank(db::Database& db, const QString& column);
// The condition "column is blank" for the column's type.
QString blankCondition(db::Database& db, const QString& column, const QString& alias = QString());

// The index "ind2" on the e-mail of CLIENTES, made on the open connection; false when it was
// already there (nothing is done).
bool createEmailIndex(db::Database& db);

}  // namespace batch
