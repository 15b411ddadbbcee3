// The server's helpers shared by the backend's files: the registry's functions and collation made
// on a new database, failures in Portuguese, the connection's options, values and names.
#include "db/pg_support.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>

#include "db/dialect_target.h"
#include "db/marks.h"
#include "db/transfer.h"
#include "db/values.h"

namespace db::pg {

using dialect::Target;

std::atomic<int> lockTimeoutMs{3000};

// (Inside a function every text argument takes the caller's collation: the ones that search
// inside a text or match a pattern, which the server refuses under a collation that ignores
// case, name the byte-wise "C" collation on the lower-case text.)
// The registry's text rules and the dialect's functions on the server, created once per
// database. The version tells a database made by an older program to renew them. Every function
// may run in the server's parallel workers (without that mark a statement that calls one, such
// as a birth month filter, reads the whole table in one process).
constexpr int kDialectVersion = 5;

const char* const kDialect[] = {
    // Equality, grouping and distinct ignore case but not accents; order is Portuguese.
    "CREATE COLLATION IF NOT EXISTS telmora_pt (provider = icu, locale = 'pt-u-ks-level2', "
    "deterministic = false)",
    "CREATE OR REPLACE FUNCTION jet_left(text, integer) RETURNS text LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS "
    "'SELECT left($1, greatest($2, 0))'",
    "CREATE OR REPLACE FUNCTION jet_right(text, integer) RETURNS text LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS "
    "'SELECT right($1, greatest($2, 0))'",
    "CREATE OR REPLACE FUNCTION jet_mid(text, integer) RETURNS text LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS "
    "'SELECT substr($1, greatest($2, 1))'",
    "CREATE OR REPLACE FUNCTION jet_mid(text, integer, integer) RETURNS text LANGUAGE sql "
    "IMMUTABLE PARALLEL SAFE AS 'SELECT substr($1, greatest($2, 1), greatest($3, 0))'",
    "CREATE OR REPLACE FUNCTION jet_len(text) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE "
    "AS "
    "'SELECT char_length($1)'",
    "CREATE OR REPLACE FUNCTION jet_lcase(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE "
    "AS "
    "'SELECT lower($1)'",
    "CREATE OR REPLACE FUNCTION jet_ucase(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE "
    "AS "
    "'SELECT upper($1)'",
    "CREATE OR REPLACE FUNCTION jet_year(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS "
    "'SELECT date_part(''year'', $1)::integer'",
    "CREATE OR REPLACE FUNCTION jet_month(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS "
    "'SELECT date_part(''month'', $1)::integer'",
    "CREATE OR REPLACE FUNCTION jet_day(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL "
    "SAFE AS "
    "'SELECT date_part(''day'', $1)::integer'",
    "CREATE OR REPLACE FUNCTION jet_hour(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS "
    "'SELECT date_part(''hour'', $1)::integer'",
    "CREATE OR REPLACE FUNCTION jet_minute(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS "
    "'SELECT date_part(''minute'', $1)::integer'",
    "CREATE OR REPLACE FUNCTION jet_second(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS "
    "'SELECT floor(date_part(''second'', $1))::integer'",
    "CREATE OR REPLACE FUNCTION jet_weekday(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS 'SELECT date_part(''dow'', $1)::integer + 1'",
    "CREATE OR REPLACE FUNCTION jet_now() RETURNS timestamp LANGUAGE sql STABLE PARALLEL SAFE AS "
    "'SELECT localtimestamp(0)'",
    "CREATE OR REPLACE FUNCTION jet_date() RETURNS timestamp LANGUAGE sql STABLE PARALLEL SAFE AS "
    "'SELECT current_date::timestamp'",
    "CREATE OR REPLACE FUNCTION jet_time() RETURNS timestamp LANGUAGE sql STABLE PARALLEL SAFE AS "
    "'SELECT date ''1899-12-30'' + localtime(0)'",
    "CREATE OR REPLACE FUNCTION jet_iif(boolean, anyelement, anyelement) RETURNS anyelement "
    "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS 'SELECT CASE WHEN $1 THEN $2 ELSE $3 END'",
    "CREATE OR REPLACE FUNCTION jet_iif(integer, anyelement, anyelement) RETURNS anyelement "
    "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS 'SELECT CASE WHEN $1 <> 0 THEN $2 ELSE $3 END'",
    // Two texts written as literals have no type the polymorphic forms could take.
    "CREATE OR REPLACE FUNCTION jet_iif(boolean, text, text) RETURNS text "
    "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS 'SELECT CASE WHEN $1 THEN $2 ELSE $3 END'",
    "CREATE OR REPLACE FUNCTION jet_iif(integer, text, text) RETURNS text "
    "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS 'SELECT CASE WHEN $1 <> 0 THEN $2 ELSE $3 END'",
    "CREATE OR REPLACE FUNCTION jet_instr(text, text) RETURNS integer LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS "
    "'SELECT strpos(lower($1) COLLATE \"C\", lower($2) COLLATE \"C\")'",
    "CREATE OR REPLACE FUNCTION jet_str(anyelement) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL "
    "SAFE AS "
    "'SELECT $1::text'",
    "CREATE OR REPLACE FUNCTION jet_clng(double precision) RETURNS integer LANGUAGE sql "
    "IMMUTABLE PARALLEL SAFE AS 'SELECT round($1)::integer'",
    // Jet "like": '*' any run, '?' one character, '#' one digit, [abc] / [!abc] a set; letters
    // match regardless of case, never regardless of accents. The pattern becomes an anchored
    // regular expression over the lower-case text.
    "CREATE OR REPLACE FUNCTION jet_like_regex(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL "
    "SAFE AS "
    "$$SELECT '^' || replace(replace(replace(replace(regexp_replace(lower($1) COLLATE \"C\", "
    "'([.+^$(){}|\\\\])', '\\\\\\1', 'g'), '*', '.*'), '?', '.'), '#', '[0-9]'), '[!', '[^') "
    "|| '$'$$",
    "CREATE OR REPLACE FUNCTION jet_like(text, text) RETURNS boolean LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS "
    "$$SELECT (lower($1) COLLATE \"C\") ~ jet_like_regex($2 COLLATE \"C\")$$",
    "CREATE OR REPLACE FUNCTION jet_not_like(text, text) RETURNS boolean LANGUAGE sql "
    "IMMUTABLE PARALLEL SAFE AS $$SELECT NOT ((lower($1) COLLATE \"C\") ~ jet_like_regex($2 "
    "COLLATE \"C\"))$$",
    "DROP OPERATOR IF EXISTS ~#~ (text, text)",
    "DROP OPERATOR IF EXISTS !~#~ (text, text)",
    "CREATE OPERATOR ~#~ (LEFTARG = text, RIGHTARG = text, FUNCTION = jet_like)",
    "CREATE OPERATOR !~#~ (LEFTARG = text, RIGHTARG = text, FUNCTION = jet_not_like)",
    // The dialect's group_concat (SQLite's): the values of a group joined in the order they
    // come, by a comma or the separator given; nulls left out.
    "CREATE OR REPLACE FUNCTION jet_concat(text, text, text) RETURNS text LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS 'SELECT CASE WHEN $2 IS NULL THEN $1 WHEN $1 IS NULL THEN $2 ELSE $1 || $3 "
    "|| $2 END'",
    "CREATE OR REPLACE FUNCTION jet_concat(text, anyelement) RETURNS text LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS 'SELECT jet_concat($1, $2::text, '','')'",
    "CREATE OR REPLACE AGGREGATE group_concat(anyelement) (SFUNC = jet_concat, STYPE = text, "
    "PARALLEL = SAFE)",
    "CREATE OR REPLACE AGGREGATE group_concat(text, text) (SFUNC = jet_concat, STYPE = text, "
    "PARALLEL = SAFE)",
};

QByteArray utf8(const QString& s) {
    return s.toUtf8();
}

// A description of a failed statement, in Portuguese, and its kind.
[[noreturn]] void failResult(PGconn* conn, const PGresult* r) {
    const QString state =
        r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
    QString msg = r ? QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY))
                    : QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    if (msg.isEmpty()) msg = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    const QString cls = state.left(2);
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
    const QString name = quoted.match(msg).captured(1);
    QString text;
    ErrorKind kind = ErrorKind::Refused;
    if (state == QLatin1String("22001")) {
        text = QStringLiteral(
                   "O campo é pequeno demais para aceitar a quantidade de dados que você tentou "
                   "adicionar (%1).")
                   .arg(msg);
    } else if (state == QLatin1String("22003")) {
        text =
            msg.contains(QLatin1String("smallint"))
                ? QStringLiteral("Estouro: o campo aceita só números inteiros de -32768 a 32767.")
            : msg.contains(QLatin1String("integer"))
                ? QStringLiteral(
                      "Estouro: o campo aceita só números inteiros de -2147483648 a "
                      "2147483647.")
                : QStringLiteral("Estouro: %1.").arg(msg);
    } else if (state == QLatin1String("22P02") && (msg.contains(QLatin1String("smallint")) ||
                                                   msg.contains(QLatin1String("integer")))) {
        text = QStringLiteral("Estouro: o campo aceita só números inteiros (valor %1).")
                   .arg(msg.mid(msg.indexOf(QLatin1Char(':')) + 1).trimmed());
    } else if (state == QLatin1String("22007") || state == QLatin1String("22008") ||
               (state == QLatin1String("22P02") && msg.contains(QLatin1String("time")))) {
        text =
            QStringLiteral("Tipos de dados incompatíveis: o campo aceita só datas (%1).").arg(msg);
    } else if (state == QLatin1String("22P02")) {
        text = QStringLiteral("Tipos de dados incompatíveis (%1).").arg(msg);
    } else if (state == QLatin1String("23514")) {
        text = QStringLiteral("Valor não aceito pelo campo (%1).").arg(msg);
    } else if (state == QLatin1String("42P01")) {
        text = QStringLiteral("Não foi encontrada a tabela ou consulta '%1'.").arg(name);
    } else if (state == QLatin1String("42703")) {
        text = QStringLiteral("Campo desconhecido: '%1'.").arg(name.isEmpty() ? msg : name);
    } else if (state == QLatin1String("42883")) {
        text = QStringLiteral("Função indefinida na expressão (%1).").arg(msg);
    } else if (state == QLatin1String("42601")) {
        text = QStringLiteral("Erro de sintaxe na instrução SQL (%1).").arg(msg);
    } else if (state == QLatin1String("42702")) {
        text = QStringLiteral("O campo '%1' pode se referir a mais de uma tabela.").arg(name);
    } else if (state == QLatin1String("42P04") || state == QLatin1String("42P07") ||
               state == QLatin1String("42710")) {
        text = QStringLiteral("Já existe: %1.").arg(msg);
    } else if (state == QLatin1String("23505")) {
        text = QStringLiteral("Valor repetido num índice que não aceita repetições (%1).").arg(msg);
    } else if (state == QLatin1String("55P03") || state == QLatin1String("40P01") ||
               state == QLatin1String("40001") || state == QLatin1String("57014")) {
        text = QStringLiteral(
            "O banco de dados está bloqueado: outro usuário ou programa o está usando.");
        kind = ErrorKind::Locked;
    } else if (cls == QLatin1String("08") || cls == QLatin1String("57") ||
               (state.isEmpty() && PQstatus(conn) != CONNECTION_OK)) {
        text =
            QStringLiteral("A conexão com o servidor do banco de dados foi perdida (%1).").arg(msg);
        kind = ErrorKind::Io;
    } else if (cls == QLatin1String("53") || cls == QLatin1String("58")) {
        text = QStringLiteral("Erro do servidor do banco de dados (%1).").arg(msg);
        kind = ErrorKind::Io;
    } else if (cls == QLatin1String("XX")) {
        text = QStringLiteral("O banco de dados do servidor está danificado (%1).").arg(msg);
        kind = ErrorKind::Damaged;
    } else if (cls == QLatin1String("42") && msg.contains(QLatin1String("permission"))) {
        text = QStringLiteral("O usuário não tem permissão para isto no servidor (%1).").arg(msg);
        kind = ErrorKind::Io;
    } else if (cls == QLatin1String("42") || cls == QLatin1String("22") ||
               cls == QLatin1String("23") || cls == QLatin1String("21")) {
        text = QStringLiteral("Instrução não aceita pelo banco de dados (%1).").arg(msg);
    } else if (state == QLatin1String("25P02")) {
        text = QStringLiteral("A transação foi interrompida por um erro anterior.");
        kind = ErrorKind::Other;
    } else {
        text = msg.isEmpty() ? QStringLiteral("Erro do banco de dados (%1).").arg(state) : msg;
        kind = ErrorKind::Other;
    }
    throw Error(text, kind);
}

// A connection's own failure (before any statement), in Portuguese.
[[noreturn]] void failConnect(PGconn* conn, const QString& address) {
    const QString msg = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    // The server asked for a password and had none, or refused the one given: the caller asks
    // the user (the client library's texts may be translated, so its own flags decide).
    const bool databaseMissing =
        msg.contains(QLatin1String("does not exist")) && msg.contains(QLatin1String("database"));
    const bool noPassword = PQconnectionNeedsPassword(conn) != 0;
    const bool refused = !noPassword && PQconnectionUsedPassword(conn) != 0 && !databaseMissing;
    QString why;
    ErrorKind kind = ErrorKind::Io;
    if (noPassword) {
        why = QStringLiteral("o servidor pede uma senha");
        kind = ErrorKind::Password;
    } else if (refused) {
        why = QStringLiteral("usuário ou senha incorretos");
        kind = ErrorKind::Password;
    } else if (msg.contains(QLatin1String("timeout expired")))
        why = QStringLiteral("o servidor não respondeu a tempo");
    else if (msg.contains(QLatin1String("Connection refused")))
        why = QStringLiteral("o servidor recusou a conexão (ele está ligado?)");
    else if (msg.contains(QLatin1String("password authentication failed")) ||
             msg.contains(QLatin1String("no password supplied")))
        why = QStringLiteral("usuário ou senha incorretos");
    else if (databaseMissing)
        why = QStringLiteral("o banco de dados não existe no servidor");
    else if (msg.contains(QLatin1String("could not translate host name")))
        why = QStringLiteral("o nome do servidor não foi encontrado");
    else if (msg.contains(QLatin1String("invalid")) || msg.contains(QLatin1String("missing")))
        why = QStringLiteral("endereço inválido");
    else
        why = QStringLiteral("o servidor não está disponível");
    PQfinish(conn);
    // The address may hold a password: show it without one; the library's own line only when
    // it names none of the address (it may echo a part of it).
    QString detail = msg.section(QLatin1Char('\n'), 0, 0);
    const QString secret = QUrl(address.trimmed()).password();
    if (!secret.isEmpty() && detail.contains(secret)) detail.clear();
    if (address.contains(QLatin1String("password"), Qt::CaseInsensitive) &&
        detail.contains(QLatin1String("password"), Qt::CaseInsensitive))
        detail.clear();
    throw Error(QStringLiteral("Não foi possível conectar ao banco de dados '%1': %2.%3")
                    .arg(shownLocation(address), why,
                         detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail)),
                kind);
}

std::optional<QByteArray> passwordFor(const Address& a) {
    if (a.password().isEmpty()) return std::nullopt;
    return a.password().toUtf8();
}

PGconn* openConn(const Address& a, const char* otherDbname) {
    const QString& address = a.text();
    const QByteArray addr = utf8(address);
    // Defaults first: what the address itself says wins (its settings expand in place of
    // dbname); a second dbname, when given, overrides the address's.
    std::vector<const char*> keys = {"connect_timeout", "application_name",    "client_encoding",
                                     "keepalives_idle", "keepalives_interval", "keepalives_count",
                                     "dbname"};
    std::vector<const char*> values = {"5", "telmora", "UTF8", "30", "10", "3", addr.constData()};
    if (otherDbname) {
        keys.push_back("dbname");
        values.push_back(otherDbname);
    }
    const std::optional<QByteArray> password = passwordFor(a);
    if (password) {
        keys.push_back("password");
        values.push_back(password->constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!conn) throw Error(QStringLiteral("Memória insuficiente para conectar ao servidor."));
    // The server's notices (in English, on the error stream) are not the user's business: what
    // matters of them comes back as an error of the statement, in Portuguese.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    if (PQstatus(conn) != CONNECTION_OK) failConnect(conn, address);
    if (PQserverVersion(conn) < 120000) {
        const int v = PQserverVersion(conn);
        PQfinish(conn);
        throw Error(QStringLiteral("O servidor PostgreSQL (versão %1) é antigo demais: é preciso "
                                   "a versão 12 ou mais nova.")
                        .arg(v / 10000),
                    ErrorKind::Io);
    }
    return conn;
}

// Runs a statement without parameters outside the savepoint guard (transaction control).
Result raw(PGconn* conn, const QString& sql) {
    Result r(PQexec(conn, utf8(sql).constData()));
    const ExecStatusType st = PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) failResult(conn, r.get());
    return r;
}

QString dbnameOf(const QString& address) {
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(utf8(address.trimmed()).constData(), &err);
    if (!opts) {
        const QString why = err ? QString::fromUtf8(err).trimmed() : QString();
        PQfreemem(err);
        throw Error(QStringLiteral("Endereço de banco de dados inválido: %1").arg(why));
    }
    QString name;
    for (PQconninfoOption* o = opts; o->keyword; ++o)
        if (qstrcmp(o->keyword, "dbname") == 0 && o->val) name = QString::fromUtf8(o->val);
    PQconninfoFree(opts);
    return name;
}

void ensureDialect(Connection& c) {
    {
        Result r = c.run(
            QStringLiteral("SELECT 1 FROM pg_proc WHERE proname = 'telmora_dialect_version' AND "
                           "pg_get_functiondef(oid) LIKE '%SELECT %1%'")
                .arg(kDialectVersion));
        if (r.rows() > 0) return;
    }
    const bool outer = c.transDepth == 0;
    if (outer) raw(c.conn, QStringLiteral("BEGIN"));
    try {
        for (const char* sql : kDialect) raw(c.conn, QString::fromUtf8(sql));
        raw(c.conn,
            QStringLiteral("CREATE OR REPLACE FUNCTION telmora_dialect_version() RETURNS integer "
                           "LANGUAGE sql IMMUTABLE AS 'SELECT %1'")
                .arg(kDialectVersion));
        if (outer) raw(c.conn, QStringLiteral("COMMIT"));
    } catch (...) {
        if (outer) PQclear(PQexec(c.conn, "ROLLBACK"));
        throw;
    }
}

void sessionSettings(Connection& c) {
    // hash_mem_multiplier: "not in (select ...)" over a million rows is a hash only when it fits
    // (64 MB here); below that the server compares every row with every row. Sorts keep the
    // default work_mem, under which a large sort runs in parallel workers.
    raw(c.conn, QStringLiteral("SET DateStyle = 'ISO, YMD'; SET client_min_messages = warning; "
                               "SET lock_timeout = %1; SET standard_conforming_strings = on; "
                               "SET hash_mem_multiplier = 16")
                    .arg(std::max(1, lockTimeoutMs.load())));
}

// A value as the program reads it, from the server's text form.
QVariant fromText(int type, const Result& r, int row, int col) {
    if (r.isNull(row, col)) return QVariant();
    switch (type) {
        case Integer:
        case Long: {
            const qint64 v = r.integer(row, col);
            if (v >= INT_MIN && v <= INT_MAX) return int(v);
            return v;
        }
        case Single:
        case Double:
            return r.text(row, col).toDouble();
        case Date: {
            const QString s = r.text(row, col);
            if (auto d = dialect::parseStoredDate(s)) return *d;
            return s;
        }
        default:
            return r.text(row, col);
    }
}

bool isTransactionControl(const QString& sql) {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(BEGIN|COMMIT|ROLLBACK|SAVEPOINT|RELEASE|END|START)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

QString arrayOf(const std::vector<qint64>& ids, size_t from, size_t to) {
    QString s;
    s.reserve(qsizetype((to - from) * 8 + 2));
    s += QLatin1Char('{');
    for (size_t i = from; i < to; ++i) {
        if (i > from) s += QLatin1Char(',');
        s += QString::number(ids[i]);
    }
    s += QLatin1Char('}');
    return s;
}

QString typeOf(const Field& f) {
    switch (f.type) {
        case Integer:
            return QStringLiteral("smallint");
        case Long:
            return QStringLiteral("integer");
        case Single:
            return QStringLiteral("real");
        case Double:
            return QStringLiteral("double precision");
        case Date:
            return QStringLiteral("timestamp(0) without time zone");
        case Text:
            return QStringLiteral("varchar(%1) COLLATE telmora_pt").arg(f.size > 0 ? f.size : 255);
    }
    throw Error(
        QStringLiteral("Tipo de campo não suportado (%1) no campo '%2'.").arg(f.type).arg(f.name));
}

QString columnSql(const Field& f) {
    const QString q = sqlIdentifier(physical(f.name));
    QString sql = q + QLatin1Char(' ') + typeOf(f);
    if (f.type == Text && !f.allowZeroLength)
        sql += QStringLiteral(" CONSTRAINT %1 CHECK (%2 <> '')")
                   .arg(sqlIdentifier(QStringLiteral("vaz_") + physical(f.name)), q);
    return sql;
}

// Names the program gave, kept where the server folds them to lower case.
constexpr const char* kNameTag = "telmora:";

QString tagged(const QString& name) {
    return sqlText(QLatin1String(kNameTag) + name);
}
QString untag(const QString& comment, const QString& fallback) {
    return comment.startsWith(QLatin1String(kNameTag)) ? comment.mid(int(strlen(kNameTag)))
                                                       : fallback;
}

// Every index also carries the row id, which is what a selection keeps of each row: a statement
// that chooses people by an indexed column ("numero in (...)") reads their ids from the index
// alone, without a visit to each row.
QString indexSql(const TableDef& t, const Index& index, bool ifMissing) {
    QStringList cols;
    for (const QString& f : index.fields) cols << sqlIdentifier(physical(f));
    return QStringLiteral("CREATE %1INDEX %2%3 ON %4 (%5) INCLUDE (rowid)")
        .arg(index.unique || index.primary ? QStringLiteral("UNIQUE ") : QString(),
             ifMissing ? QStringLiteral("IF NOT EXISTS ") : QString(),
             sqlIdentifier(physical(t.name) + QLatin1Char('.') + index.name),
             sqlIdentifier(physical(t.name)), cols.join(QStringLiteral(", ")));
}

void setLockTimeout(int ms) {
    lockTimeoutMs.store(ms);
}

qint64 changeCounterOf(const Connection& c) {
    return c.changes;
}

QString physical(const QString& name) {
    return name.toLower();
}

// Whether a failure means the connection is gone (the server stopped or restarted, an
// administrator ended the session, the network fell): the server keeps nothing of a statement
// that was not inside a transaction, and it may run again on a new connection.
bool connectionLost(PGconn* conn, const PGresult* r) {
    if (PQstatus(conn) == CONNECTION_BAD) return true;
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return state && (qstrncmp(state, "08", 2) == 0 || qstrcmp(state, "57P01") == 0 ||
                     qstrcmp(state, "57P02") == 0 || qstrcmp(state, "57P03") == 0);
}

bool failed(const Result& x) {
    const ExecStatusType st = PQresultStatus(x.get());
    return st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK;
}

// A column's type and size as the registry's fields give them, from the server's type and its
// modifier (a varchar(n) has n + 4).
void setType(Field& f, Oid type, int mod) {
    switch (type) {
        case kInt2:
        case kBool:
            f.type = Integer, f.size = 2;
            break;
        case kInt4:
        case kInt8:
            f.type = Long, f.size = 4;
            break;
        case kFloat4:
            f.type = Single, f.size = 4;
            break;
        case kFloat8:
        case kNumeric:
            f.type = Double, f.size = 8;
            break;
        case kTimestamp:
        case kTimestamptz:
        case kDate:
            f.type = Date, f.size = 8;
            break;
        default:
            f.type = Text, f.size = mod > 4 ? mod - 4 : 255;
    }
}

}  // namespace db::pg
