#include "db/statement.h"

#include "db/dialect.h"
#include "db/pg_impl.h"
#include "db/sqlite_impl.h"

namespace db {

namespace {

Error selectThroughExecute() {
    return Error(QStringLiteral("Não é possível executar uma consulta seleção."));
}

// A date bound as the engine keeps it: the file's text ('yyyy-mm-dd', with the time when there
// is one), the server's ISO form.
QVariant bound(const QVariant& v, bool server) {
    if (v.isNull() || !v.isValid()) return {};
    switch (v.typeId()) {
        case QMetaType::QDate:
            return server ? v.toDate().toString(Qt::ISODate)
                          : dialect::storedDate(v.toDate().startOfDay(Qt::UTC));
        case QMetaType::QDateTime: {
            const QDateTime t = v.toDateTime();
            return server ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          : dialect::storedDate(t);
        }
        case QMetaType::Bool:
            return qint64(v.toBool() ? -1 : 0);
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return v.toLongLong();
        case QMetaType::Float:
        case QMetaType::Double:
            return v.toDouble();
        default:
            return v.toString();
    }
}

}  // namespace

struct Statement::Impl {
    std::shared_ptr<Database::Impl> db;
    QString sql;
    QList<QVariant> values;
    // On a file: the prepared statement, taken from the connection's kept ones.
    std::unique_ptr<Stmt> stmt;
    bool stepped = false;
    bool row = false;
    // On a server: the rows of the last run.
    pg::Result result;
    int current = -1;

    bool server() const { return db->pg != nullptr; }

    Stmt& fileStmt() {
        if (!db->handle) throw Error(QStringLiteral("O banco de dados está fechado."));
        if (!stmt) {
            stmt = db->takeIdle(sql);
            if (!stmt) stmt = std::make_unique<Stmt>(db->handle, dialect::translate(sql));
        }
        return *stmt;
    }

    void release() {
        if (stmt && db->handle) db->putIdle(sql, std::move(stmt));
        stmt.reset();
        stepped = row = false;
        result = pg::Result();
        current = -1;
    }

    void bindFile(Stmt& s) {
        sqlite3_clear_bindings(s.get());
        for (qsizetype i = 0; i < values.size(); ++i) s.bind(int(i + 1), values[i]);
    }

    void requireRow() const {
        if (server() ? current < 0 || current >= result.rows() : !row)
            throw Error(QStringLiteral("Não há registro atual."));
    }
};

Statement::Statement(Database& db, const QString& sql) : d(std::make_unique<Impl>()) {
    d->db = sharedImplOf(db);
    d->sql = sql;
    if (d->server()) {
        d->db->pg->requireOpen();
        d->db->pg->prepare(sql);  // a text the engine refuses is said now, as on a file
    } else {
        d->fileStmt();
    }
}

Statement::~Statement() {
    if (d) d->release();
}
Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;

Statement& Statement::bind(int index, const QVariant& value) {
    if (index < 1) throw Error(QStringLiteral("Parâmetro inválido na instrução SQL."));
    if (d->values.size() < index) d->values.resize(index);
    d->values[index - 1] = bound(value, d->server());
    return *this;
}

Statement& Statement::bindAll(const QList<QVariant>& values) {
    for (qsizetype i = 0; i < values.size(); ++i) bind(int(i + 1), values[i]);
    return *this;
}

qint64 Statement::execute() {
    if (d->server()) {
        pg::Connection& c = *d->db->pg;
        pg::Connection::Prepared& p = c.prepare(d->sql);
        if (p.select) throw selectThroughExecute();
        c.runPrepared(p, d->values);
        return c.affected;
    }
    Stmt& s = d->fileStmt();
    if (sqlite3_stmt_readonly(s.get()) && sqlite3_column_count(s.get()) > 0)
        throw selectThroughExecute();
    s.reset();
    d->bindFile(s);
    while (s.step()) {
    }
    // The rows the statement itself changed: not the marks its triggers or its people changed.
    d->db->affected = s.changes();
    s.reset();
    return d->db->affected;
}

bool Statement::next() {
    if (d->server()) {
        if (d->current < 0) {
            pg::Connection& c = *d->db->pg;
            d->result = c.runPrepared(c.prepare(d->sql), d->values);
        }
        ++d->current;
        return d->current < d->result.rows();
    }
    Stmt& s = d->fileStmt();
    if (!d->stepped) {
        s.reset();
        d->bindFile(s);
        d->stepped = true;
    }
    d->row = s.step();
    return d->row;
}

int Statement::columnCount() const {
    if (d->server()) return d->result.columns();
    return d->stmt ? sqlite3_column_count(d->stmt->get()) : 0;
}

QVariant Statement::value(int column) const {
    d->requireRow();
    if (d->server()) {
        const pg::Result& r = d->result;
        if (r.isNull(d->current, column)) return {};
        switch (PQftype(r.get(), column)) {
            case 16:  // bool
                return qint64(r.text(d->current, column) == QLatin1String("t") ? -1 : 0);
            case 20:  // int8
            case 21:  // int2
            case 23:  // int4
                return r.integer(d->current, column);
            case 700:   // float4
            case 701:   // float8
            case 1700:  // numeric
                return r.text(d->current, column).toDouble();
            default:
                return r.text(d->current, column);
        }
    }
    sqlite3_stmt* s = d->stmt->get();
    switch (sqlite3_column_type(s, column)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return qint64(sqlite3_column_int64(s, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(s, column);
        default:
            return d->stmt->text(column);
    }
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
    d->values.clear();
    if (d->stmt) d->stmt->reset();
    d->stepped = d->row = false;
    d->result = pg::Result();
    d->current = -1;
}

qint64 execute(Database& db, const QString& sql, const QList<QVariant>& values) {
    return Statement(db, sql).bindAll(values).execute();
}

QVariant scalar(Database& db, const QString& sql, const QList<QVariant>& values) {
    Statement s(db, sql);
    s.bindAll(values);
    return s.next() ? s.value(0) : QVariant();
}

}  // namespace db
