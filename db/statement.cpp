/*
 * Puts a backend's StatementRun behind the Statement handle. The constructor asks the database's
 * backend for a run of the text once. Bindings live in a list whose slot 0 holds ?1, and each
 * execute() or next() hands that whole list to the run. The typed getters all read the current row
 * through value(). The free functions execute() and scalar() build a Statement, bind their values
 * in order and run it once.
 */
#include "db/statement.h"

#include "db/backend.h"
#include "db/dialect.h"
#include "db/values.h"

namespace db {

struct Statement::Impl {
    std::unique_ptr<StatementRun> run;
    QList<QVariant> values;
};

Statement::Statement(Database& db, const QString& sql) : d(std::make_unique<Impl>()) {
    d->run = backendOf(db).statement(sql);
}

Statement::~Statement() = default;
Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;

Statement& Statement::bind(int index, const QVariant& value) {
    if (index < 1) throw Error(QStringLiteral("Parâmetro inválido na instrução SQL."));
    // Grows the list so ?index has a slot; any index skipped stays a null QVariant. For example,
    // bind(3, x) on an empty list makes three slots, the first two null.
    if (d->values.size() < index) d->values.resize(index);
    d->values[index - 1] = boundValue(value);
    return *this;
}

Statement& Statement::bindAll(const QList<QVariant>& values) {
    for (qsizetype i = 0; i < values.size(); ++i) bind(int(i + 1), values[i]);
    return *this;
}

qint64 Statement::execute() {
    // Only the run knows whether its text is a query, so a select is refused here before anything
    // runs.
    if (d->run->isSelect())
        throw Error(QStringLiteral("Não é possível executar uma consulta seleção."));
    // Resetting first lets the same Statement be executed again, each time with the values bound
    // now.
    d->run->reset();
    return d->run->execute(d->values);
}

bool Statement::next() {
    return d->run->next(d->values);
}
int Statement::columnCount() const {
    return d->run->columnCount();
}
QVariant Statement::value(int column) const {
    return d->run->value(column);
}
bool Statement::isNull(int column) const {
    return value(column).isNull();
}
qint64 Statement::integer(int column) const {
    return value(column).toLongLong();
}
double Statement::real(int column) const {
    return value(column).toDouble();
}
QString Statement::text(int column) const {
    const QVariant v = value(column);
    return v.isNull() ? QString() : v.toString();
}
QDateTime Statement::date(int column) const {
    const QVariant v = value(column);
    if (v.isNull()) return {};
    return dialect::parseStoredDate(v.toString()).value_or(QDateTime());
}

void Statement::reset() {
    // Clearing the values as well as the run is what lets reset() forget the bindings, as the
    // header promises.
    d->values.clear();
    d->run->reset();
}

qint64 execute(Database& db, const QString& sql, const QList<QVariant>& values) {
    return Statement(db, sql).bindAll(values).execute();
}

QVariant scalar(Database& db, const QString& sql, const QList<QVariant>& values) {
    Statement s(db, sql);
    s.bindAll(values);
    // Only the first row is stepped; a query with no rows gives a null QVariant.
    return s.next() ? s.value(0) : QVariant();
}

}  // namespace db
