/*
 * Implements the three reference tables as SQL run on the open database. Three helpers do the
 * shared reading: entries turns a snapshot into Entry values, numbers collects the first column of
 * a one-parameter statement, and next gives the maximum plus one. Each table passes its own table
 * and column names to these helpers. Writes go through db::execute with bound parameters, so a
 * typed name such as one with an apostrophe is bound, not spliced into the SQL. Groups and
 * occurrence types mark their state as "d" or a blank, while street types have no state and are
 * deleted outright.
 */
#include "reference/reference_tables.h"

#include "db/recordset.h"
#include "db/statement.h"

namespace reference {

namespace {

// Column positions are looked up once, before the loop. A row whose name is Null is skipped, so a
// nameless row never reaches a list. With hasState false, fState is -1 and every entry keeps
// disabled false.
QList<Entry> entries(db::Database& db, const QString& sql, const char* numberColumn,
                     const char* nameColumn, bool hasState) {
    QList<Entry> out;
    auto rs = db.openRecordset(sql, db::RecordsetType::Snapshot);
    const int fNumber = rs->fieldIndex(QString::fromLatin1(numberColumn));
    const int fName = rs->fieldIndex(QString::fromLatin1(nameColumn));
    const int fState = hasState ? rs->fieldIndex(QStringLiteral("situacao")) : -1;
    for (; !rs->eof(); rs->moveNext()) {
        const QVariant name = rs->value(fName);
        if (name.isNull()) continue;
        Entry e;
        e.number = rs->value(fNumber).toInt();
        e.name = name.toString();
        if (fState >= 0) {
            const QVariant s = rs->value(fState);
            // Only a state starting with a lowercase "d" disables. For example, "d" is disabled,
            // while " " or Null is enabled.
            e.disabled = !s.isNull() && s.toString().startsWith(QLatin1Char('d'));
        }
        out << e;
    }
    return out;
}

// The numbers of the entries a statement finds by name (its first column).
QList<int> numbers(db::Database& db, const QString& sql, const QString& name) {
    QList<int> out;
    db::Statement s(db, sql);
    // The name goes in as parameter 1, so quotes inside it need no escaping.
    s.bind(1, name);
    while (s.next()) out << int(s.integer(0));
    return out;
}

// The single column holds the maximum. With no row or a Null maximum the result is 0 + 1 = 1, and
// a maximum of 5 gives 6.
int next(db::Database& db, const QString& sql) {
    auto rs = db.openRecordset(sql, db::RecordsetType::Snapshot);
    return (rs->eof() || rs->value(0).isNull() ? 0 : rs->value(0).toInt()) + 1;
}

}  // namespace

// Both prefixes are two characters long, so a list line is always the prefix followed directly by
// the name.
QString statePrefix(bool disabled) {
    return disabled ? QStringLiteral("d-") : QStringLiteral(" -");
}

// The slot is zero-based and counts up from F5: slot 0 gives " - (F5)", and slot 3 gives 3 + 5 = "
// - (F8)".
QString keySuffix(int slot) {
    return QStringLiteral(" - (F") + QString::number(slot + 5) + QStringLiteral(")");
}

// ---- Groups ------------------------------------------------------------------------------------

QList<Entry> GroupsTable::load() const {
    // The query orders by name, and entries then drops any nameless rows it returns.
    return entries(db_, QStringLiteral("select * from grupos order by nome"), "numero", "nome",
                   true);
}

QList<int> GroupsTable::numbersNamed(const QString& name) const {
    return numbers(db_, QStringLiteral("select numero from GRUPOS where nome=?1 order by nome"),
                   name);
}

int GroupsTable::nextNumber() const {
    return next(db_, QStringLiteral("select max(numero) from grupos"));
}

void GroupsTable::add(int number, const QString& name) {
    // New groups start with situacao ' ', the same enabled mark that setDisabled writes.
    db::execute(db_, QStringLiteral("insert into GRUPOS (numero,nome,situacao) values (?1,?2,' ')"),
                {number, name});
}

void GroupsTable::rename(int number, const QString& name) {
    db::execute(db_, QStringLiteral("update GRUPOS set nome=?1 where numero=?2"), {name, number});
}

void GroupsTable::setDisabled(int number, bool disabled) {
    // This writes either "d" or ' ', never Null, although reads treat Null as enabled too.
    db::execute(db_, QStringLiteral("update GRUPOS set situacao=?1 where numero=?2"),
                {disabled ? QStringLiteral("d") : QStringLiteral(" "), number});
}

QList<Entry> GroupsTable::enabled() const {
    // The "is null" test is required: a Null situacao fails "<> 'd'" in SQL, so without it those
    // groups would drop out of the list.
    return entries(db_,
                   QStringLiteral("select * from grupos where (situacao <> 'd' or situacao is "
                                  "null)  order by nome "),
                   "numero", "nome", true);
}

// Counts the members of one group with one query; memberCounts gets every group in a single query
// instead.
qint64 GroupsTable::memberCount(int number) const {
    return db::scalar(db_,
                      QStringLiteral("SELECT count(*) from CLIENTES_GRUPOS where numero_grupo =?1"),
                      {number})
        .toLongLong();
}

QHash<int, qint64> GroupsTable::memberCounts() const {
    QHash<int, qint64> out;
    auto rs = db_.openRecordset(
        QStringLiteral("select numero_grupo, count(*) from CLIENTES_GRUPOS group by numero_grupo"),
        db::RecordsetType::Snapshot);
    // Rows with a Null group number are skipped. A group with no members gets no key, so a missing
    // key means zero members.
    for (; !rs->eof(); rs->moveNext())
        if (!rs->value(0).isNull()) out.insert(rs->value(0).toInt(), rs->value(1).toLongLong());
    return out;
}

// This statement removes the GRUPOS row only.
void GroupsTable::remove(int number) {
    db::execute(db_, QStringLiteral("delete * from GRUPOS where numero =?1"), {number});
}

// ---- Street types ------------------------------------------------------------------------------

QList<Entry> StreetTypesTable::load() const {
    // There is no order by and no state column here, so rows come in stored order and every entry
    // is enabled.
    return entries(db_, QStringLiteral("select * from logradouros"), "numero", "nome", false);
}

QList<int> StreetTypesTable::numbersNamed(const QString& name) const {
    return numbers(db_, QStringLiteral("select numero from logradouros where nome=?1"), name);
}

int StreetTypesTable::nextNumber() const {
    return next(db_, QStringLiteral("select max(numero) from logradouros"));
}

void StreetTypesTable::add(int number, const QString& name) {
    // The table has no state column, so only the number and name are written.
    db::execute(db_, QStringLiteral("insert into logradouros (numero,nome) values (?1,?2)"),
                {number, name});
}

void StreetTypesTable::rename(int number, const QString& name) {
    db::execute(db_, QStringLiteral("update logradouros set nome=?1 where numero=?2"),
                {name, number});
}

void StreetTypesTable::remove(int number) {
    // The row is deleted outright; nothing here looks at what points to it.
    db::execute(db_, QStringLiteral("delete * from logradouros where numero=?1"), {number});
}

// ---- Occurrence types --------------------------------------------------------------------------

QList<Entry> OccurrenceTypesTable::load() const {
    // The state is read from situacao, and rows come in stored order.
    return entries(db_, QStringLiteral("select * from TIPO_OCORRENCIA"), "numero_tipo",
                   "descricao_tipo", true);
}

QList<int> OccurrenceTypesTable::numbersNamed(const QString& name) const {
    return numbers(
        db_, QStringLiteral("select numero_tipo from TIPO_OCORRENCIA where descricao_tipo=?1"),
        name);
}

int OccurrenceTypesTable::nextNumber() const {
    return next(db_, QStringLiteral("select max(numero_tipo) from TIPO_OCORRENCIA"));
}

void OccurrenceTypesTable::add(int number, const QString& name) {
    // As with groups, a new type starts with situacao ' ' (enabled).
    db::execute(db_,
                QStringLiteral("insert into TIPO_OCORRENCIA (numero_tipo,descricao_tipo,situacao) "
                               "values (?1,?2,' ')"),
                {number, name});
}

void OccurrenceTypesTable::rename(int number, const QString& name) {
    db::execute(db_,
                QStringLiteral("update TIPO_OCORRENCIA set descricao_tipo=?1 where numero_tipo=?2"),
                {name, number});
}

void OccurrenceTypesTable::setDisabled(int number, bool disabled) {
    // "d" disables the type and ' ' enables it again; the row itself is kept.
    db::execute(db_, QStringLiteral("update TIPO_OCORRENCIA set situacao=?1 where numero_tipo=?2"),
                {disabled ? QStringLiteral("d") : QStringLiteral(" "), number});
}

}  // namespace reference

namespace reference {

// As with groups, a Null situacao must be named explicitly or those types would be filtered out.
QList<Entry> OccurrenceTypesTable::enabled() const {
    return entries(db_,
                   QStringLiteral("select * from TIPO_OCORRENCIA  where (situacao <> 'd' or "
                                  "situacao is null)"),
                   "numero_tipo", "descricao_tipo", true);
}

}  // namespace reference
