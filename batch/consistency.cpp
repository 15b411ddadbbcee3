/*
 * Finds doubtful data in CLIENTES and acts on it. repeatedValues and deleteRepeated group
 * non-blank nome or email values; deleteRepeated collects everyone but the lowest number for each
 * value into a TempNumbers and hands it to deletePeople. walk reads a selection in slices joined
 * to CLIENTES, filtered by a where text and an optional keep test, and invalidEmails and
 * blankField build on it. markOnly and markBlank set every sel to 'N' before setting 'S', and
 * createEmailIndex adds ind2 unless an index of that name exists.
 */
#include "batch/consistency.h"

#include "db/recordset.h"
#include "ground/text_rules/text_rules.h"

namespace batch {

namespace {

// Only the two columns the checks offer ever reach a statement.
QString checkedColumn(const QString& column) {
    // Any column other than nome, in any case, becomes email, so only these two fixed names are
    // put into SQL.
    return column.compare(QLatin1String("nome"), Qt::CaseInsensitive) == 0
               ? QStringLiteral("nome")
               : QStringLiteral("email");
}

QString notBlank(const QString& column) {
    // For example, notBlank("email") gives: email is not null and trim(email)<>''.
    return column + QStringLiteral(" is not null and trim(") + column + QStringLiteral(")<>''");
}

}  // namespace

QList<RepeatedValue> repeatedValues(db::Database& db, const QString& column) {
    const QString k = checkedColumn(column);
    // Only groups holding more than one person come back, each with its size.
    auto rs = db.openRecordset(QStringLiteral("select %1,count(%1) from CLIENTES where %2 "
                                              "group by %1 having count(%1) > 1")
                                   .arg(k, notBlank(k)),
                               db::RecordsetType::Snapshot);
    QList<RepeatedValue> out;
    for (; !rs->eof(); rs->moveNext())
        out << RepeatedValue{rs->value(1).toLongLong(), rs->value(0).toString()};
    return out;
}

RunResult deleteRepeated(db::Database& db, const QString& column, const QString& imagesFolder,
                         BatchObserver* observer, qint64 chunk) {
    const QString k = checkedColumn(column);
    RunResult result;
    try {
        TempNumbers doomed(db);
        // The lowest number of each value is kept, and every other person sharing the value is
        // listed in number order.
        doomed.appendSelect(
            QStringLiteral("select c.numero from CLIENTES c inner join (select %1 as v,"
                           "min(numero) as guardado from CLIENTES where %2 group by %1 having "
                           "count(%1) > 1) g on c.%1 = g.v where c.numero <> g.guardado order by "
                           "c.numero")
                .arg(k, notBlank(k)));
        // The catch below covers making and filling the list; deletePeople reports its chunk
        // errors in its own result.
        result = deletePeople(db, Numbers::of(doomed), imagesFolder, observer, chunk);
    } catch (const db::Error& e) {
        result.error = e.description();
    }
    return result;
}

namespace {

// Walks the selection in its order, reading numero, nome and email of the rows that match where.
QList<PersonFound> walk(db::Database& db, const Numbers& selection, const QString& where,
                        const std::function<bool(const PersonFound&)>& keep,
                        BatchObserver* observer) {
    QList<PersonFound> out;
    constexpr qint64 kRead = 50000;
    // Slices of 50,000 positions each; cancel is checked before each slice, so a cancel returns
    // what was found so far.
    for (qint64 first = 0; first < selection.count; first += kRead) {
        if (observer && observer->cancelRequested()) break;
        const qint64 end = qMin(selection.count, first + kRead);
        auto rs = db.openRecordset(
            QStringLiteral("select c.numero,c.nome,c.email from temp.%1 t inner join CLIENTES c "
                           "on c.numero = t.numero where %2%3 order by t.ordem")
                .arg(selection.table, selection.rangeCondition(first, end, QStringLiteral("t")),
                     where.isEmpty() ? QString()
                                     : QStringLiteral(" and (") + where + QLatin1Char(')')),
            db::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext()) {
            PersonFound p{rs->value(0).toLongLong(), rs->value(1).toString(),
                          text_rules::Texto_Formatado(rs->value(2), QString())};
            // An empty keep keeps every row read.
            if (!keep || keep(p)) out << p;
        }
        // Progress is reported in list positions, once per slice.
        if (observer) observer->progress(end, selection.count);
    }
    return out;
}

}  // namespace

QList<PersonFound> invalidEmails(db::Database& db, const Numbers& selection,
                                 BatchObserver* observer) {
    return walk(
        db, selection, QStringLiteral("c.email is not null and c.email <> ''"),
        [](const PersonFound& p) {
            // The SQL already drops null and empty e-mails; this test sees the formatted text,
            // which can still be empty.
            return !p.email.isEmpty() && !text_rules::Email_Valido(p.email);
        },
        observer);
}

QString blankCondition(db::Database& db, const QString& column, const QString& alias) {
    const db::TableDef t = db.tableDef(QStringLiteral("CLIENTES"));
    const int i = t.fieldIndex(column);
    // An unknown column throws instead of building a condition.
    if (i < 0) throw db::Error(QStringLiteral("Campo desconhecido: ") + column);
    // The field's own name from the table definition is used, not the caller's spelling.
    const QString c = (alias.isEmpty() ? QString() : alias + QLatin1Char('.')) + t.fields[i].name;
    // For a text column aliased c this gives "c.email is null or c.email = ''", without outer
    // parentheses.
    if (t.fields[i].type == db::Text)
        return c + QStringLiteral(" is null or ") + c + QStringLiteral(" = ''");
    return c + QStringLiteral(" is null");
}

QList<PersonFound> blankField(db::Database& db, const Numbers& selection, const QString& column,
                              BatchObserver* observer) {
    return walk(db, selection, blankCondition(db, column, QStringLiteral("c")), {}, observer);
}

RunResult markOnly(db::Database& db, const QList<qint64>& numbers, BatchObserver* observer,
                   qint64 chunk) {
    RunResult result;
    try {
        {
            db::Transaction tx(db);
            // The unmarking is committed on its own, before the list is made, so a later failure
            // leaves everyone unmarked.
            db.execute(QStringLiteral("update CLIENTES set sel = 'N'"));
            tx.commit();
        }
        TempNumbers list(db);
        list.append(numbers);
        result = runCounted(
            db, Numbers::of(list), chunk, observer, [&](qint64, qint64, const QString& filter) {
                // The count is the rows updated, so a number that is no person adds nothing.
                return db.execute(QStringLiteral("update CLIENTES set sel = 'S' where numero in ") +
                                  filter);
            });
    } catch (const db::Error& e) {
        result.error = e.description();
    }
    return result;
}

qint64 markBlank(db::Database& db, const QString& column) {
    db::Transaction tx(db);
    // Unmarking and marking commit together, and only the rows marked are returned.
    db.execute(QStringLiteral("update CLIENTES set sel = 'N'"));
    const qint64 n = db.execute(QStringLiteral("update CLIENTES set sel = 'S' where ") +
                                blankCondition(db, column));
    tx.commit();
    return n;
}

bool createEmailIndex(db::Database& db) {
    // Names compare without case, and an index named ind2 on any columns counts as present.
    for (const db::Index& ix : db.tableDef(QStringLiteral("CLIENTES")).indexes)
        if (ix.name.compare(QLatin1String("ind2"), Qt::CaseInsensitive) == 0) return false;
    db.createIndex(QStringLiteral("CLIENTES"),
                   db::Index{QStringLiteral("ind2"), {QStringLiteral("email")}, false, false});
    return true;
}

}  // namespace batch
