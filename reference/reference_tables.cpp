#include "reference/reference_tables.h"

#include "db/dialect.h"
#include "db/recordset.h"

namespace reference {

namespace {

// A number as the statements write it: decimal, after one blank.
QString num(int n) {
    return QStringLiteral(" ") + QString::number(n);
}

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
            e.disabled = !s.isNull() && s.toString().startsWith(QLatin1Char('d'));
        }
        out << e;
    }
    return out;
}

QList<int> numbers(db::Database& db, const QString& sql, const char* numberColumn) {
    QList<int> out;
    auto rs = db.openRecordset(sql, db::RecordsetType::Snapshot);
    const int f = rs->fieldIndex(QString::fromLatin1(numberColumn));
    for (; !rs->eof(); rs->moveNext()) out << rs->value(f).toInt();
    return out;
}

int next(db::Database& db, const QString& sql) {
    auto rs = db.openRecordset(sql, db::RecordsetType::Snapshot);
    return (rs->eof() || rs->value(0).isNull() ? 0 : rs->value(0).toInt()) + 1;
}

}  // namespace

QString statePrefix(bool disabled) {
    return disabled ? QStringLiteral("d-") : QStringLiteral(" -");
}

QString keySuffix(int slot) {
    return QStringLiteral(" - (F") + QString::number(slot + 5) + QStringLiteral(")");
}

// ---- Groups ------------------------------------------------------------------------------------

QList<Entry> GroupsTable::load() const {
    return entries(db_, QStringLiteral("select * from grupos order by nome"), "numero", "nome",
                   true);
}

QList<int> GroupsTable::numbersNamed(const QString& name) const {
    return numbers(db_,
                   QStringLiteral("select * from GRUPOS where nome=") + db::sqlText(name) +
                       QStringLiteral("  order by nome "),
                   "numero");
}

int GroupsTable::nextNumber() const {
    return next(db_, QStringLiteral("select max(numero) from grupos"));
}

void GroupsTable::add(int number, const QString& name) {
    db_.execute(QStringLiteral("insert into GRUPOS (numero,nome,situacao) ") +
                QStringLiteral(" values (") + num(number) + QStringLiteral(",") +
                db::sqlText(name) + QStringLiteral(",' '") + QStringLiteral(")"));
}

void GroupsTable::rename(int number, const QString& name) {
    db_.execute(QStringLiteral("update GRUPOS set nome=") + db::sqlText(name) +
                QStringLiteral(" where numero=") + num(number));
}

void GroupsTable::setDisabled(int number, bool disabled) {
    db_.execute((disabled ? QStringLiteral("update GRUPOS set situacao='d'")
                          : QStringLiteral("update GRUPOS set situacao=' '")) +
                QStringLiteral(" where numero=") + num(number));
}

QList<Entry> GroupsTable::enabled() const {
    return entries(db_,
                   QStringLiteral("select * from grupos where (situacao <> 'd' or situacao is "
                                  "null)  order by nome "),
                   "numero", "nome", true);
}

qint64 GroupsTable::memberCount(int number) const {
    auto rs = db_.openRecordset(
        QStringLiteral("SELECT count(*) from CLIENTES_GRUPOS where numero_grupo =") + num(number),
        db::RecordsetType::Snapshot);
    return rs->eof() || rs->value(0).isNull() ? 0 : rs->value(0).toLongLong();
}

QHash<int, qint64> GroupsTable::memberCounts() const {
    QHash<int, qint64> out;
    auto rs = db_.openRecordset(
        QStringLiteral("select numero_grupo, count(*) from CLIENTES_GRUPOS group by numero_grupo"),
        db::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext())
        if (!rs->value(0).isNull()) out.insert(rs->value(0).toInt(), rs->value(1).toLongLong());
    return out;
}

void GroupsTable::remove(int number) {
    db_.execute(QStringLiteral("delete * from GRUPOS where numero =") + num(number));
}

// ---- Street types ------------------------------------------------------------------------------

QList<Entry> StreetTypesTable::load() const {
    return entries(db_, QStringLiteral("select * from logradouros"), "numero", "nome", false);
}

QList<int> StreetTypesTable::numbersNamed(const QString& name) const {
    return numbers(db_, QStringLiteral("select * from logradouros where nome=") + db::sqlText(name),
                   "numero");
}

int StreetTypesTable::nextNumber() const {
    return next(db_, QStringLiteral("select max(numero) from logradouros"));
}

void StreetTypesTable::add(int number, const QString& name) {
    db_.execute(QStringLiteral("insert into logradouros (numero,nome) ") +
                QStringLiteral(" values (") + num(number) + QStringLiteral(",") +
                db::sqlText(name) + QStringLiteral(")"));
}

void StreetTypesTable::rename(int number, const QString& name) {
    db_.execute(QStringLiteral("update logradouros set nome=") + db::sqlText(name) +
                QStringLiteral(" where numero=") + num(number));
}

void StreetTypesTable::remove(int number) {
    db_.execute(QStringLiteral("delete * from logradouros where numero=") + num(number));
}

// ---- Occurrence types --------------------------------------------------------------------------

QList<Entry> OccurrenceTypesTable::load() const {
    return entries(db_, QStringLiteral("select * from TIPO_OCORRENCIA"), "numero_tipo",
                   "descricao_tipo", true);
}

QList<int> OccurrenceTypesTable::numbersNamed(const QString& name) const {
    return numbers(
        db_,
        QStringLiteral("select * from TIPO_OCORRENCIA where descricao_tipo=") + db::sqlText(name),
        "numero_tipo");
}

int OccurrenceTypesTable::nextNumber() const {
    return next(db_, QStringLiteral("select max(numero_tipo) from TIPO_OCORRENCIA"));
}

void OccurrenceTypesTable::add(int number, const QString& name) {
    db_.execute(
        QStringLiteral("insert into TIPO_OCORRENCIA (numero_tipo,descricao_tipo,situacao) ") +
        QStringLiteral(" values (") + num(number) + QStringLiteral(",") + db::sqlText(name) +
        QStringLiteral(",' '") + QStringLiteral(")"));
}

void OccurrenceTypesTable::rename(int number, const QString& name) {
    db_.execute(QStringLiteral("update TIPO_OCORRENCIA set descricao_tipo=") + db::sqlText(name) +
                QStringLiteral(" where numero_tipo=") + num(number));
}

void OccurrenceTypesTable::setDisabled(int number, bool disabled) {
    db_.execute((disabled ? QStringLiteral("update TIPO_OCORRENCIA set situacao='d'")
                          : QStringLiteral("update TIPO_OCORRENCIA set situacao=' '")) +
                QStringLiteral(" where numero_tipo=") + num(number));
}

}  // namespace reference

namespace reference {

QList<Entry> OccurrenceTypesTable::enabled() const {
    return entries(db_,
                   QStringLiteral("select * from TIPO_OCORRENCIA  where (situacao <> 'd' or "
                                  "situacao is null)"),
                   "numero_tipo", "descricao_tipo", true);
}

}  // namespace reference
