/*
 * Merges two CLIENTES rows into one and remembers pairs marked as two different people.
 * mergePeople reads both people before any write and works out each offered field's value from the
 * user's choices. Values marked "Os dois" are appended to the observation, and values not taken
 * become note text. It then opens a journal operation and a transaction, copies the photos,
 * rewrites the kept row, moves groups and occurrences, adds the note occurrences and deletes the
 * other row. rejectPair and rejectedPairs keep the refused pairs in their own table, which is
 * created on first use.
 */
#include "dedupe/merge.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "db/journal.h"
#include "db/recordset.h"
#include "db/statement.h"
#include "ground/text_rules/text_rules.h"
#include "middle/frame/photo_files.h"

namespace dedupe {
namespace {

// The table of refused pairs; rejectPair creates it the first time it is needed, and the readers
// treat its absence as an empty list.
const QString kRejected = QStringLiteral("telmora_nao_duplicados");

// A value counts as empty when it is null, invalid, or shows as blank once trimmed, so a field
// holding only spaces is empty too.
bool empty(const QVariant& v) {
    return v.isNull() || !v.isValid() || shownValue(v).trimmed().isEmpty();
}

// Compares shown text, trimmed and ignoring case, so "Souza " and "souza" are the same and a merge
// writes neither a note nor an observation part for them; dates differing only in seconds also
// compare equal.
bool same(const QVariant& a, const QVariant& b) {
    return shownValue(a).trimmed().compare(shownValue(b).trimmed(), Qt::CaseInsensitive) == 0;
}

// Opens the row as a Dynaset so that mergePeople can edit it through the same call; a number with
// no row throws instead of returning an empty set.
std::unique_ptr<db::Recordset> personRows(db::Database& db, qint64 numero) {
    auto rs = db.openRecordset(QStringLiteral("select * from CLIENTES where numero=%1").arg(numero),
                               db::RecordsetType::Dynaset);
    if (rs->eof())
        throw db::Error(
            QStringLiteral("A pessoa %1 não existe mais no banco de dados.").arg(numero));
    return rs;
}

// Copies the other person's photos after the kept person's last one; on failure the copies
// made so far are removed and the error thrown.
QStringList copyPhotos(const QString& folder, qint64 kept, qint64 other) {
    // An empty folder means no photos are handled at all, and the list stays empty.
    QStringList copied;
    if (folder.isEmpty()) return copied;
    // Starts after the kept person's highest photo number (0 when there is none), so if the kept
    // person has photos 1 and 3 and the other has two photos, the copies become 4 and 5.
    int last = 0;
    for (const QString& f : frame::personPhotoFiles(folder, kept))
        last = std::max(last, frame::photoNumber(QFileInfo(f).fileName()));
    for (const QString& f : frame::personPhotoFiles(folder, other)) {
        const QString target = frame::Caminho_Foto(folder, kept, ++last);
        QString why;
        if (!frame::copyPhoto(f, target, &why)) {
            // Removes the files already copied in this call, so a failed copy leaves no partial
            // set behind.
            for (const QString& c : copied) frame::deletePhoto(c);
            throw db::Error(QStringLiteral("Não foi possível copiar a foto '%1': %2").arg(f, why),
                            db::ErrorKind::Io);
        }
        copied << target;
    }
    return copied;
}

// The note of what was not taken, in pieces that fit an occurrence.
QStringList notePieces(qint64 other, const QString& otherName, const QStringList& notTaken) {
    // Each piece is one occurrence text of at most 255 characters, and every piece repeats the
    // head.
    const int kMax = 255;
    QStringList pieces;
    QString head = QStringLiteral("Fusão com a pessoa %1 (%2). Valores não escolhidos: ")
                       .arg(other)
                       .arg(otherName.trimmed());
    // A long name would leave little room for the values, so past 120 characters the head drops
    // the name.
    if (head.size() > 120)
        head = QStringLiteral("Fusão com a pessoa %1. Valores não escolhidos: ").arg(other);
    QString current = head;
    for (const QString& item : notTaken) {
        QString rest = item;
        while (!rest.isEmpty()) {
            // Items after the first in a piece are joined by "; "; the first item follows the head
            // directly.
            const QString sep = current.size() > head.size() ? QStringLiteral("; ") : QString();
            const int room = kMax - int(current.size()) - int(sep.size());
            if (room >= int(rest.size())) {
                current += sep + rest;
                rest.clear();
            } else if (current.size() > head.size()) {
                pieces << current;
                current = head;
            } else {
                current += rest.left(room);
                rest = rest.mid(room);
                pieces << current;
                current = head;
            }
        }
    }
    // An empty notTaken list gives no pieces, so the merge then writes no note occurrence.
    if (current.size() > head.size()) pieces << current;
    return pieces;
}

}  // namespace

// Looks the field up by its exact name; an unknown field, or an index past the values, gives an
// invalid QVariant.
QVariant PersonRecord::value(const QString& field) const {
    const int i = int(fields.indexOf(field));
    return i < 0 ? QVariant() : values.value(i);
}

// Fields and values are taken in the recordset's column order, which keeps the two lists
// index-aligned.
PersonRecord readPerson(db::Database& db, qint64 numero) {
    auto rs = personRows(db, numero);
    PersonRecord p;
    p.numero = numero;
    for (int i = 0; i < rs->fieldCount(); ++i) {
        p.fields << rs->field(i).name;
        p.values << rs->value(i);
    }
    return p;
}

// Uses one prepared statement, reset and rebound for each number; repeated numbers are looked up
// once, and numbers with no row get no entry.
QHash<qint64, QString> personNames(db::Database& db, const QList<qint64>& numbers) {
    QHash<qint64, QString> names;
    db::Statement q(db, QStringLiteral("select nome from CLIENTES where numero=?1"));
    for (qint64 n : numbers) {
        if (names.contains(n)) continue;
        q.reset();
        q.bind(1, n);
        if (q.next()) names.insert(n, q.text(0));
    }
    return names;
}

// The excluded names are compared in lower case, so the column's spelling in the table does not
// matter; the table's field order is kept.
QStringList mergeFields(const PersonRecord& person) {
    static const QSet<QString> left{QStringLiteral("numero"),  QStringLiteral("nome_sem_acento"),
                                    QStringLiteral("dominio"), QStringLiteral("sel"),
                                    QStringLiteral("status"),  QStringLiteral("usuario")};
    QStringList out;
    for (const QString& f : person.fields)
        if (!left.contains(f.toLower())) out << f;
    return out;
}

// A date whose time is exactly midnight shows the day alone; any other time adds hours and
// minutes, and seconds are never shown.
QString shownValue(const QVariant& value) {
    if (value.isNull() || !value.isValid()) return {};
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        QString s = dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        if (dt.time() != QTime(0, 0))
            s += QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm"));
        return s;
    }
    return value.toString();
}

// Takes the other person's value only when the kept one is empty and the other is not; when both
// are empty the kept side wins.
Take defaultTake(const QVariant& kept, const QVariant& other) {
    return empty(kept) && !empty(other) ? Take::Other : Take::Kept;
}

MergeResult mergePeople(db::Database& db, const MergeRequest& r) {
    // Checked before reading, so asking to merge a person into itself changes nothing.
    if (r.kept == r.other)
        throw db::Error(QStringLiteral("Escolha duas pessoas diferentes para a fusão."));
    MergeResult result;
    // Both rows are read before the transaction; a missing person throws here, before any photo or
    // row is touched.
    const PersonRecord kept = readPerson(db, r.kept);
    const PersonRecord other = readPerson(db, r.other);

    // Each field's value, what goes to the observation, what is kept only in the note.
    QHash<QString, QVariant> values;
    QStringList observation, notTaken;
    // The offered fields come from the kept person's record and are used for the other person by
    // name.
    const QStringList fields = mergeFields(kept);
    QString obsField;
    for (const QString& f : fields) {
        const QVariant k = kept.value(f), o = other.value(f);
        // A field absent from the choices falls back to defaultTake on this pair's values.
        const Take take = r.choices.value(f, defaultTake(k, o));
        // The observation column is found by a case-insensitive match; obsField keeps its real
        // spelling for the later writes.
        const bool observacao = f.compare(QLatin1String("observacao"), Qt::CaseInsensitive) == 0;
        if (observacao) obsField = f;
        // With Take::Both the stored value is the kept one, and the other's value is added to the
        // observation below.
        values.insert(f, take == Take::Other ? o : k);
        // Equal values, as compared by same, need no note or observation text, whatever was
        // chosen.
        if (same(k, o)) continue;
        if (take == Take::Both) {
            if (observacao) {
                // For the observation field itself, the other person's text is appended bare;
                // other fields are labelled "campo: valor".
                if (!empty(o)) observation << shownValue(o).trimmed();
            } else if (!empty(o)) {
                observation << QStringLiteral("%1: %2").arg(f, shownValue(o).trimmed());
            }
        } else {
            // The value on the side not chosen goes to the note as "campo=valor", unless it is
            // empty.
            const QVariant& lost = take == Take::Other ? k : o;
            if (!empty(lost))
                notTaken << QStringLiteral("%1=%2").arg(f, shownValue(lost).trimmed());
        }
    }
    // Only done when the table has an observation column; the parts follow the chosen observation,
    // joined by " / ".
    if (!observation.isEmpty() && !obsField.isEmpty()) {
        QString obs = shownValue(values.value(obsField)).trimmed();
        for (const QString& part : observation)
            obs += (obs.isEmpty() ? QString() : QStringLiteral(" / ")) + part;
        // Thrown before the operation and transaction open, so a result over 50 characters leaves
        // the database untouched.
        if (obs.size() > 50)
            throw db::Error(QStringLiteral("A observação ficaria com %1 caracteres, e cabem 50: "
                                           "escolha um só valor para algum dos campos marcados "
                                           "\"Os dois\".")
                                .arg(obs.size()));
        values.insert(obsField, obs);
    }
    result.notTaken = notTaken;

    // The journal operation encloses the transaction; its id is read only after the commit
    // succeeded.
    db::Operation op(db, db::operation::kMerge,
                     QStringLiteral("Fusão da pessoa %1 na pessoa %2").arg(r.other).arg(r.kept));
    db::Transaction tx(db);
    // Copied before the try block: copyPhotos removes its own partial copies if it fails, and from
    // here on the catch removes the finished copies on any later failure.
    result.photosCopied = copyPhotos(r.imagesFolder, r.kept, r.other);
    try {
        // The kept row is opened again for editing; its values were already worked out from the
        // earlier read.
        auto rs = personRows(db, r.kept);
        rs->edit();
        for (const QString& f : fields) rs->setValue(f, values.value(f));
        const QString nome = shownValue(values.value(QStringLiteral("nome")));
        // nome_sem_acento and dominio are not offered by mergeFields, so they are recomputed from
        // the chosen name and email to stay consistent with them.
        rs->setValue(QStringLiteral("nome_sem_acento"), text_rules::Remove_Acentos(nome));
        rs->setValue(QStringLiteral("dominio"),
                     text_rules::Dominio_Email(shownValue(values.value(QStringLiteral("email")))));
        rs->update();
        // Closes the edited recordset before the group and occurrence statements run.
        rs.reset();

        // Groups: the other's that the kept person lacks.
        QSet<qint64> groups;
        {
            db::Statement g(db, QStringLiteral("select numero_grupo from CLIENTES_GRUPOS where "
                                               "numero_cliente=?1"));
            g.bind(1, r.kept);
            while (g.next()) groups.insert(g.integer(0));
        }
        QList<qint64> toAdd;
        {
            db::Statement g(db, QStringLiteral("select numero_grupo from CLIENTES_GRUPOS where "
                                               "numero_cliente=?1"));
            g.bind(1, r.other);
            // The set also holds groups just added, so a group listed twice for the other person
            // is inserted only once.
            while (g.next())
                if (!groups.contains(g.integer(0))) {
                    groups.insert(g.integer(0));
                    toAdd << g.integer(0);
                }
        }
        for (qint64 g : toAdd)
            db::execute(db,
                        QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente, numero_grupo) "
                                       "values (?1, ?2)"),
                        {r.kept, g});
        result.groupsAdded = int(toAdd.size());
        // The other person's memberships are removed after the needed ones were copied to the kept
        // number.
        db::execute(db, QStringLiteral("delete from CLIENTES_GRUPOS where numero_cliente=?1"),
                    {r.other});

        // Occurrences, numbered after the kept person's.
        qint64 last = db::scalar(db,
                                 QStringLiteral("select max(numero_ocorrencia) from OCORRENCIAS "
                                                "where numero_cliente=?1"),
                                 {r.kept})
                          .toLongLong();
        {
            // Moved in their own order, with numbering continuing from the kept person's maximum;
            // a null max gives 0. If the kept person's highest is 7 and the other has three
            // occurrences, they become 8, 9 and 10, and the note pieces continue at 11.
            auto occ = db.openRecordset(
                QStringLiteral("select * from OCORRENCIAS where numero_cliente=%1 order by "
                               "numero_ocorrencia, data_ocorrencia")
                    .arg(r.other),
                db::RecordsetType::Dynaset);
            for (; !occ->eof(); occ->moveNext()) {
                occ->edit();
                occ->setValue(QStringLiteral("numero_cliente"), r.kept);
                occ->setValue(QStringLiteral("numero_ocorrencia"), ++last);
                occ->update();
                ++result.occurrencesMoved;
            }
        }
        // The note occurrences take the type stored in PARAMETROS.
        const QVariant type =
            db::scalar(db, QStringLiteral("select tipo_ocorrencia from PARAMETROS"));
        for (const QString& piece :
             notePieces(r.other, shownValue(other.value(QStringLiteral("nome"))), notTaken))
            db::execute(
                db,
                QStringLiteral("insert into OCORRENCIAS (numero_cliente, numero_ocorrencia, "
                               "tipo_ocorrencia, obs_ocorrencia, data_ocorrencia) values "
                               "(?1, ?2, ?3, ?4, ?5)"),
                {r.kept, ++last, type, piece, r.now.isValid() ? r.now : QDateTime()});

        // The other person is deleted last, after everything that referred to its number has
        // moved.
        db::execute(db, QStringLiteral("delete from CLIENTES where numero=?1"), {r.other});
        // The copies are photos added to the kept person by this operation: its undo takes
        // them away again.
        for (const QString& c : result.photosCopied)
            db::journal::recordPhoto(db, {r.kept, QFileInfo(c).fileName(), QStringLiteral("I")});
        tx.commit();
    } catch (...) {
        // Any failure in the rows also removes the copied photo files, then the error goes on to
        // the caller uncommitted.
        for (const QString& c : result.photosCopied) frame::deletePhoto(c);
        throw;
    }
    result.operation = op.id();
    return result;
}

namespace {

// Any db::Error from counting the table's rows is taken to mean the table does not exist.
bool rejectedTableExists(db::Database& db) {
    try {
        db::Transaction probe(db);  // a savepoint: a failed look leaves an outer transaction whole
        db::scalar(db, QStringLiteral("select count(*) from ") + kRejected);
        probe.commit();
        return true;
    } catch (const db::Error&) {
        return false;
    }
}

}  // namespace

// A pair with the same number twice is ignored; the smaller number is stored first, so (5, 3) and
// (3, 5) are the same row.
void rejectPair(db::Database& db, qint64 a, qint64 b) {
    if (a == b) return;
    if (a > b) std::swap(a, b);
    if (!rejectedTableExists(db)) {
        db::TableDef t;
        t.name = kRejected;
        t.fields = {{QStringLiteral("numero_a"), db::Long, 4},
                    {QStringLiteral("numero_b"), db::Long, 4}};
        db.createTable(t);
    }
    // A pair already stored is not inserted again, so repeating the decision adds nothing.
    if (db::scalar(db,
                   QStringLiteral("select count(*) from ") + kRejected +
                       QStringLiteral(" where numero_a=?1 and numero_b=?2"),
                   {a, b})
            .toLongLong() == 0)
        db::execute(db,
                    QStringLiteral("insert into ") + kRejected +
                        QStringLiteral(" (numero_a, numero_b) values (?1, ?2)"),
                    {a, b});
}

QList<QPair<qint64, qint64>> rejectedPairs(db::Database& db) {
    QList<QPair<qint64, qint64>> out;
    // No table means no pair was ever refused, so the list is empty.
    if (!rejectedTableExists(db)) return out;
    db::Statement q(db, QStringLiteral("select numero_a, numero_b from ") + kRejected);
    while (q.next()) out << qMakePair(q.integer(0), q.integer(1));
    return out;
}

}  // namespace dedupe
