/*
 * Connects the registry to a PostgreSQL server through libpq and carries out the database,
 * record-set and maintenance operations on it. openConn builds each session from default settings,
 * the address and a password kept for this run, and checks the server's version. connect then runs
 * sessionSettings, ensureDialect and prepareMarks in that order, so the collation and dialect
 * functions exist before any table uses them. Every statement passes through Connection::run or
 * runPrepared and then guarded, which wraps it in a savepoint inside a transaction, retries it
 * once on a new session outside one, and turns a failure into a Portuguese Error through
 * failResult. The counters `changes` and `session` are the shared state: a write raises `changes`
 * so RowPages and other caches read again, and a renewed session raises `session` so every
 * prepared statement is prepared again before its next run.
 */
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
#include "db/pg_impl.h"
#include "db/transfer.h"
#include "db/values.h"

namespace db::pg {

namespace {

using dialect::Target;

// Read by sessionSettings each time a session is set up, so a new value set by setLockTimeout
// applies from the next connect or revive, not to sessions already open.
std::atomic<int> lockTimeoutMs{3000};

// (Inside a function every text argument takes the caller's collation: the ones that search
// inside a text or match a pattern, which the server refuses under a collation that ignores
// case, name the byte-wise "C" collation on the lower-case text.)
// The registry's text rules and the dialect's functions on the server, created once per
// database. The version tells a database made by an older program to renew them. Every function
// may run in the server's parallel workers (without that mark a statement that calls one, such
// as a birth month filter, reads the whole table in one process).
constexpr int kDialectVersion = 5;

// ensureDialect runs these in this order inside one transaction, so order matters: jet_like_regex
// before jet_like, jet_like and jet_not_like before the operators that name them, and the
// three-argument jet_concat before the two-argument form and the aggregates that call it. The
// operators are dropped and created again because CREATE OPERATOR has no OR REPLACE form. Worked
// like: the pattern 'A*b?' is lowered to 'a*b?', and jet_like_regex gives '^a.*b.$'; a '.' or '('
// in the pattern gets a backslash first, so it matches only itself.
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

// Every text handed to libpq goes through here. openConn sets client_encoding to UTF8, so the
// server reads these bytes as they are.
QByteArray utf8(const QString& s) {
    return s.toUtf8();
}

// A description of a failed statement, in Portuguese, and its kind.
[[noreturn]] void failResult(PGconn* conn, const PGresult* r) {
    // r is null when there was no result at all, and then there is no SQLSTATE; the library's
    // connection message is used instead.
    const QString state =
        r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
    QString msg = r ? QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY))
                    : QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    // A result without a primary message also falls back to the connection's message, so msg is
    // empty only when both are.
    if (msg.isEmpty()) msg = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    // The first two characters of the state give its class, which the later branches match when no
    // specific state did.
    const QString cls = state.left(2);
    // The first double-quoted word in the server's message, used as the table or column name in
    // the messages below; it is empty when the message quotes nothing.
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
    const QString name = quoted.match(msg).captured(1);
    QString text;
    // Refused is the kind unless a branch below sets another. The branches are checked in order:
    // each specific state has to come before the class branch that would also take it. For
    // example, 23505 is answered at its own branch before class 23 reaches the generic branch
    // further down.
    ErrorKind kind = ErrorKind::Refused;
    if (state == QLatin1String("22001")) {
        text = QStringLiteral(
                   "O campo é pequeno demais para aceitar a quantidade de dados que você tentou "
                   "adicionar (%1).")
                   .arg(msg);
    } else if (state == QLatin1String("22003")) {
        // The range is chosen by the type word in the server's message. "smallint" is tested
        // first, and any other message gets the generic overflow text.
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
        // Takes what follows the first colon of the message. When there is no colon, indexOf gives
        // -1, so the whole message is kept.
        text = QStringLiteral("Estouro: o campo aceita só números inteiros (valor %1).")
                   .arg(msg.mid(msg.indexOf(QLatin1Char(':')) + 1).trimmed());
    } else if (state == QLatin1String("22007") || state == QLatin1String("22008") ||
               (state == QLatin1String("22P02") && msg.contains(QLatin1String("time")))) {
        // This 22P02 case, chosen by the word "time" in the message, has to come before the
        // generic 22P02 branch below, or dates would get the plain mismatch text.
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
        // These states come out as ErrorKind::Locked, which lets callers tell waiting on another
        // user apart from a refused statement. 57014 is taken here before the class 57 branch
        // below.
        text = QStringLiteral(
            "O banco de dados está bloqueado: outro usuário ou programa o está usando.");
        kind = ErrorKind::Locked;
    } else if (cls == QLatin1String("08") || cls == QLatin1String("57") ||
               (state.isEmpty() && PQstatus(conn) != CONNECTION_OK)) {
        // With no state at all, a connection whose status is not OK is reported as lost. Without
        // that status, an empty state ends in the last branch.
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
        // Any other state shows the server's own message; only an empty message is replaced by the
        // generic text with the state code.
        text = msg.isEmpty() ? QStringLiteral("Erro do banco de dados (%1).").arg(state) : msg;
        kind = ErrorKind::Other;
    }
    throw Error(text, kind);
}

// A connection's own failure (before any statement), in Portuguese.
[[noreturn]] void failConnect(PGconn* conn, const QString& address) {
    // This function takes ownership of conn: it finishes the connection before throwing, so the
    // caller must not touch conn after calling it.
    const QString msg = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    // The server asked for a password and had none, or refused the one given: the caller asks
    // the user (the client library's texts may be translated, so its own flags decide).
    const bool databaseMissing =
        msg.contains(QLatin1String("does not exist")) && msg.contains(QLatin1String("database"));
    // The library's flags decide the password cases before any text is matched, because the
    // message texts below may come translated.
    const bool noPassword = PQconnectionNeedsPassword(conn) != 0;
    // A password was sent and refused, but not when the message says the database is missing,
    // because that failure can follow a good password.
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
    // conn is finished here, before the message is built. Everything needed from it is already in
    // msg.
    PQfinish(conn);
    // The address may hold a password: show it without one; the library's own line only when
    // it names none of the address (it may echo a part of it).
    QString detail = msg.section(QLatin1Char('\n'), 0, 0);
    // A password written into a URL-form address. Detail that repeats it is dropped entirely.
    const QString secret = QUrl(address.trimmed()).password();
    if (!secret.isEmpty() && detail.contains(secret)) detail.clear();
    // For an address that names a password in another form (not parsed as a URL password), any
    // detail that mentions a password is dropped as well.
    if (address.contains(QLatin1String("password"), Qt::CaseInsensitive) &&
        detail.contains(QLatin1String("password"), Qt::CaseInsensitive))
        detail.clear();
    throw Error(QStringLiteral("Não foi possível conectar ao banco de dados '%1': %2.%3")
                    .arg(shownLocation(address), why,
                         detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail)),
                kind);
}

// The passwords given for this run (setServerPassword), by serverKey.
std::mutex passwordsMutex;
// A function-local table of passwords keyed by serverKey. Every read and write of it in this file
// holds passwordsMutex.
QHash<QString, QByteArray>& passwords() {
    static QHash<QString, QByteArray> known;
    return known;
}

// The password to connect to address with: none when the address carries its own.
std::optional<QByteArray> passwordFor(const QString& address) {
    // An address that carries its own password gets nothing from the table, so the address's
    // password is the one sent.
    if (!QUrl(address.trimmed()).password().isEmpty()) return std::nullopt;
    std::lock_guard<std::mutex> lock(passwordsMutex);
    const auto it = passwords().constFind(serverKey(address));
    if (it == passwords().constEnd()) return std::nullopt;
    return *it;
}

// Connects to the address, or to otherDbname on the same server when that is given (create and
// onMaintenance use "postgres"). Refused or too-old servers are answered with an Error, and no
// connection is left open when it throws.
PGconn* openConn(const QString& address, const char* otherDbname = nullptr) {
    const QByteArray addr = utf8(address.trimmed());
    // Defaults first: what the address itself says wins (its settings expand in place of
    // dbname); a second dbname, when given, overrides the address's.
    std::vector<const char*> keys = {"connect_timeout", "application_name",    "client_encoding",
                                     "keepalives_idle", "keepalives_interval", "keepalives_count",
                                     "dbname"};
    // Defaults in seconds for connect_timeout and the keepalive settings: after 30 idle seconds,
    // three unanswered probes 10 seconds apart drop a dead peer, so it is found about 60 seconds
    // after the last traffic.
    std::vector<const char*> values = {"5", "telmora", "UTF8", "30", "10", "3", addr.constData()};
    // libpq applies the keys in order and expands only the first dbname, so a second dbname placed
    // after the address replaces the database the address names.
    if (otherDbname) {
        keys.push_back("dbname");
        values.push_back(otherDbname);
    }
    const std::optional<QByteArray> password = passwordFor(address);
    // The password comes after the address and is added only when passwordFor found one, which
    // never happens for an address that has its own password.
    if (password) {
        keys.push_back("password");
        values.push_back(password->constData());
    }
    // libpq reads both arrays up to a null key. addr and password stay alive until the call
    // returns, because both are locals of this function.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // The last argument 1 lets the first dbname be a whole URI or key/value string instead of only
    // a database name.
    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 1);
    // A null connection means the library could not allocate one. Every other failure comes back
    // as a connection whose status is not OK.
    if (!conn) throw Error(QStringLiteral("Memória insuficiente para conectar ao servidor."));
    // The server's notices (in English, on the error stream) are not the user's business: what
    // matters of them comes back as an error of the statement, in Portuguese.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    if (PQstatus(conn) != CONNECTION_OK) failConnect(conn, address);
    // PQserverVersion is major * 10000 + minor for these servers, so v / 10000 gives the major
    // number shown to the user, e.g. 110005 gives 11.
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
    // Sent without parameters through PQexec, so the text may hold several statements separated by
    // semicolons; sessionSettings relies on that. It goes through no savepoint and no retry.
    Result r(PQexec(conn, utf8(sql).constData()));
    const ExecStatusType st = PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) failResult(conn, r.get());
    return r;
}

// Parses either a URI or key/value address with libpq's own parser and returns its dbname, or an
// empty text when the address names none. An address the parser refuses throws with the parser's
// reason.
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

// The dialect is installed only when the version function's body holds the current kDialectVersion
// number. Otherwise every statement of kDialect is run again; each one replaces or recreates what
// it makes, so running them over an older dialect works.
void ensureDialect(Connection& c) {
    {
        Result r = c.run(
            QStringLiteral("SELECT 1 FROM pg_proc WHERE proname = 'telmora_dialect_version' AND "
                           "pg_get_functiondef(oid) LIKE '%SELECT %1%'")
                .arg(kDialectVersion));
        if (r.rows() > 0) return;
    }
    // A transaction is opened here only when the caller has none. Inside the caller's transaction
    // the statements join it, and a failure is left for the caller to roll back.
    const bool outer = c.transDepth == 0;
    if (outer) raw(c.conn, QStringLiteral("BEGIN"));
    try {
        // The version function is written last in the same transaction, so it shows the new number
        // only if every statement before it succeeded. A failed install leaves the old number, and
        // the next connect tries again.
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

// Settings belong to the session, so connect and revive both run this. ISO, YMD makes timestamps
// come back in year-month-day text for fromText. The SETs go in one PQexec call through raw. The
// lock timeout is at least 1 ms because the server takes 0 as no limit.
void sessionSettings(Connection& c) {
    // hash_mem_multiplier: "not in (select ...)" over a million rows is a hash only when it fits
    // (64 MB here); below that the server compares every row with every row. Sorts keep the
    // default work_mem, under which a large sort runs in parallel workers.
    raw(c.conn, QStringLiteral("SET DateStyle = 'ISO, YMD'; SET client_min_messages = warning; "
                               "SET lock_timeout = %1; SET standard_conforming_strings = on; "
                               "SET hash_mem_multiplier = 16")
                    .arg(std::max(1, lockTimeoutMs.load())));
}

// The server's built-in type oids, compared with PQftype results and with atttypid from the
// catalog in setType and materialize.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kFloat4 = 700,
              kFloat8 = 701, kDate = 1082, kTimestamp = 1114, kTimestamptz = 1184, kNumeric = 1700;

// A value as the program reads it, from the server's text form.
QVariant fromText(int type, const Result& r, int row, int col) {
    // A SQL null becomes an invalid QVariant, whatever the field's type.
    if (r.isNull(row, col)) return QVariant();
    switch (type) {
        case Integer:
        case Long: {
            const qint64 v = r.integer(row, col);
            // Long values that fit in int come back as int, larger ones as qint64: 5 gives int 5,
            // 3000000000 gives qint64.
            if (v >= INT_MIN && v <= INT_MAX) return int(v);
            return v;
        }
        case Single:
        case Double:
            return r.text(row, col).toDouble();
        // A date the parser cannot read comes back as its text, so the value stays visible instead
        // of becoming null.
        case Date: {
            const QString s = r.text(row, col);
            if (auto d = dialect::parseStoredDate(s)) return *d;
            return s;
        }
        default:
            return r.text(row, col);
    }
}

// Parameters in the server's text form (values as toStorage() leaves them).
struct Params {
    // data owns the bytes and pointers points into them. The pointers are taken only after data is
    // complete, and a Params must outlive the libpq call that reads them; run and runPrepared keep
    // it as a local for that reason.
    std::vector<QByteArray> data;
    std::vector<const char*> pointers;
    explicit Params(const QList<QVariant>& values) {
        data.reserve(size_t(values.size()));
        for (const QVariant& v : values) {
            if (v.isNull() || !v.isValid()) {
                data.emplace_back();
            } else if (v.typeId() == QMetaType::Double) {
                // 17 significant digits write any double so that the server reads back the same
                // value, e.g. 0.1 is sent as 0.10000000000000001.
                data.push_back(QByteArray::number(v.toDouble(), 'g', 17));
            } else if (v.typeId() == QMetaType::Bool) {
                // Booleans go as Jet's truth values, true as "-1" and false as "0", matching how
                // bool columns are read back.
                data.push_back(v.toBool() ? "-1" : "0");
            } else {
                data.push_back(v.toString().toUtf8());
            }
        }
        for (size_t i = 0; i < data.size(); ++i) {
            const QVariant& v = values[qsizetype(i)];
            // A null pointer is libpq's SQL NULL. An empty but non-null text is sent as ''
            // instead.
            pointers.push_back(v.isNull() || !v.isValid() ? nullptr : data[i].constData());
        }
    }
};

// run uses this so that no savepoint is wrapped around BEGIN, COMMIT and the like: after a COMMIT
// the closing RELEASE of the guard would find no transaction.
bool isTransactionControl(const QString& sql) {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(BEGIN|COMMIT|ROLLBACK|SAVEPOINT|RELEASE|END|START)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

// Builds the text of a bigint array for ids[from, to), sent as one parameter and cast to bigint[]
// on the server. For example ids {7, 9, 4} over [0, 3) give "{7,9,4}", and an empty range gives
// "{}", which matches no row. The reserve is a guess of 8 characters per id.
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

// Maps a field to its column type. Text takes its size, or 255 when the size is 0 or less, and
// always the telmora_pt collation created by ensureDialect, so a table can only be made after the
// dialect is installed. A type not listed leaves the switch and throws.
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

// Example: a Text field "Nome" that may not be empty gives "nome" varchar(255) COLLATE telmora_pt
// CONSTRAINT "vaz_nome" CHECK ("nome" <> ''), both names passed through sqlIdentifier. A violated
// check comes back through failResult's check-constraint branch.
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

// The given name, prefixed with the tag, as a quoted SQL text for a COMMENT statement. Only tables
// and columns whose given name differs from the lower-case one get such a comment, except the
// table comment, which createTable always writes.
QString tagged(const QString& name) {
    return sqlText(QLatin1String(kNameTag) + name);
}
// "telmora:Clientes" gives "Clientes". A missing or foreign comment gives the fallback, which is
// the server's lower-case name.
QString untag(const QString& comment, const QString& fallback) {
    return comment.startsWith(QLatin1String(kNameTag)) ? comment.mid(int(strlen(kNameTag)))
                                                       : fallback;
}

// Every index also carries the row id, which is what a selection keeps of each row: a statement
// that chooses people by an indexed column ("numero in (...)") reads their ids from the index
// alone, without a visit to each row.
QString indexSql(const TableDef& t, const Index& index, bool ifMissing) {
    // The index is named "<table>.<index>" with the table in lower case and the index name as
    // given. The quoted identifier keeps the dot and the case, and Connection::def strips the
    // prefix when it reads the name back. A primary index is also made unique.
    QStringList cols;
    for (const QString& f : index.fields) cols << sqlIdentifier(physical(f));
    return QStringLiteral("CREATE %1INDEX %2%3 ON %4 (%5) INCLUDE (rowid)")
        .arg(index.unique || index.primary ? QStringLiteral("UNIQUE ") : QString(),
             ifMissing ? QStringLiteral("IF NOT EXISTS ") : QString(),
             sqlIdentifier(physical(t.name) + QLatin1Char('.') + index.name),
             sqlIdentifier(physical(t.name)), cols.join(QStringLiteral(", ")));
}

}  // namespace

// Only sessions set up after this call use the new value (see sessionSettings).
void setLockTimeout(int ms) {
    lockTimeoutMs.store(ms);
}

qint64 changeCounterOf(const Connection& c) {
    return c.changes;
}

// Lower case is what the server folds unquoted names to. Every identifier in this file passes
// through here before sqlIdentifier, so a name quoted by this code and the same name left unquoted
// in a user's statement reach one object.
QString physical(const QString& name) {
    return name.toLower();
}

// ---------------------------------------------------------------------------------------------
// Connection

Connection::~Connection() {
    // Closing finishes the libpq session, so a Connection never leaves a server session behind
    // when it is destroyed.
    close();
}

// A second call finds conn null and only resets the depth and calls schemaChanged again.
void Connection::close() {
    if (conn) PQfinish(conn);
    conn = nullptr;
    // The server ends the transaction with the session, so the depth is set back to match.
    transDepth = 0;
    schemaChanged();
}

void Connection::requireOpen() const {
    if (!conn) throw Error(QStringLiteral("O banco de dados está fechado."));
}

namespace {
// Whether a failure means the connection is gone (the server stopped or restarted, an
// administrator ended the session, the network fell): the server keeps nothing of a statement
// that was not inside a transaction, and it may run again on a new connection.
bool connectionLost(PGconn* conn, const PGresult* r) {
    // A null result leaves only the connection status to decide.
    if (PQstatus(conn) == CONNECTION_BAD) return true;
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return state && (qstrncmp(state, "08", 2) == 0 || qstrcmp(state, "57P01") == 0 ||
                     qstrcmp(state, "57P02") == 0 || qstrcmp(state, "57P03") == 0);
}
}  // namespace

// With lost false, the session is renewed only when its status is already bad. Inside a
// transaction it is never renewed, because the work already done in it would vanish without a
// trace; the failure reaches the caller instead.
void Connection::revive(bool lost) {
    if (!conn || transDepth > 0 || (!lost && PQstatus(conn) == CONNECTION_OK)) return;
    // Outside a transaction nothing is lost with the old session: a new one, set up as the
    // first was. The record sets keep their people's ids and read on through it.
    PQreset(conn);
    if (PQstatus(conn) != CONNECTION_OK)
        throw Error(QStringLiteral("O servidor do banco de dados não responde (ele foi desligado "
                                   "ou a rede caiu). O que foi digitado continua na tela: tente "
                                   "de novo quando o servidor voltar."),
                    ErrorKind::Io);
    sessionSettings(*this);
    // runPrepared compares each Prepared's session with this number, so every statement is
    // prepared again on the new session before it runs.
    ++session;  // what the server had prepared went with the old session
    ++changes;  // what caches remember may have changed meanwhile
}

QString Connection::withMarks(const QString& given) {
    // marksColumns is filled by prepareMarks only when the marks table is in use. Until then every
    // text is passed on unchanged.
    if (marksColumns.isEmpty()) return given;
    return marks::rewrite(given, marksColumns, [this](const QString& table) {
        const QString key = table.toLower();
        auto it = hasMark.find(key);
        // Whether a table has a live sel column is asked of the catalog once per lower-case table
        // name and kept in hasMark. prepareMarks clears that cache.
        if (it == hasMark.end()) {
            Result r = run(QStringLiteral("SELECT 1 FROM pg_attribute WHERE attrelid = "
                                          "to_regclass($1) AND attname = 'sel' AND NOT "
                                          "attisdropped"),
                           {key});
            it = hasMark.insert(key, r.rows() > 0);
        }
        return *it;
    });
}

namespace {
// Only COMMAND_OK and TUPLES_OK count as success, so a COPY_IN result counts as failed here;
// copyRows checks its own status for that reason.
bool failed(const Result& x) {
    const ExecStatusType st = PQresultStatus(x.get());
    return st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK;
}
}  // namespace

// Inside a transaction a failing statement aborts the whole transaction on the server. The
// savepoint telmora_st limits the loss to this statement, so the transaction can go on after the
// error. Outside a transaction a lost connection gets one renewal and one resend. send may
// therefore run twice, and its captures must still be valid the second time.
template <typename Send>
Result Connection::guarded(bool savepoint, Send send) {
    if (savepoint) raw(conn, QStringLiteral("SAVEPOINT telmora_st"));
    Result r = send();
    if (failed(r) && transDepth == 0 && connectionLost(conn, r.get())) {
        revive(true);
        r = send();
    }
    if (failed(r)) {
        // The statement is undone back to the savepoint before failResult throws, so the
        // transaction is usable again when the caller sees the error.
        if (savepoint)
            PQclear(PQexec(conn, "ROLLBACK TO SAVEPOINT telmora_st; RELEASE telmora_st"));
        failResult(conn, r.get());
    }
    if (savepoint) raw(conn, QStringLiteral("RELEASE telmora_st"));
    return r;
}

// Runs any text with text parameters, after the marks rewrite. Unlike change, it does not raise
// the change counter, so callers that write use change.
Result Connection::run(const QString& given, const QList<QVariant>& params) {
    requireOpen();
    revive();
    // CLIENTES.sel read from and written to the marks table, as on a file.
    const QString sql = withMarks(given);
    const Params p(params);
    const QByteArray text = utf8(sql);
    // The savepoint is taken only inside a transaction and never for transaction control. Outside
    // a transaction a failed statement leaves nothing to undo.
    return guarded(transDepth > 0 && !isTransactionControl(sql), [&] {
        return Result(PQexecParams(conn, text.constData(), int(p.pointers.size()), nullptr,
                                   p.pointers.data(), nullptr, nullptr, 0));
    });
}

// Statements are cached by their Jet text. The returned reference points into the cache, and a
// later prepare may clear it when the table is full, so callers use it at once (ServerStatement
// prepares again before each run).
Connection::Prepared& Connection::prepare(const QString& jetSql) {
    requireOpen();
    auto it = prepared.find(jetSql);
    if (it != prepared.end()) return *it;
    // A bounded number kept: past it the server forgets them all and they are prepared again as
    // they come.
    constexpr qsizetype kKept = 256;
    // Example: the 257th different text sends DEALLOCATE ALL, empties the table and becomes its
    // first entry. preparedNames keeps counting, so a new name never repeats one the server may
    // still hold.
    if (prepared.size() >= kKept) {
        if (conn) PQclear(PQexec(conn, "DEALLOCATE ALL"));
        prepared.clear();
    }
    Prepared p;
    p.select = dialect::analyse(jetSql, Target::Postgres).isSelect;
    // The Jet text is translated first and the marks rewrite is applied to the result. The UTF-8
    // bytes are what the server is asked to prepare.
    p.sql = utf8(withMarks(dialect::translate(jetSql, Target::Postgres)));
    p.name = "telmora_p" + QByteArray::number(++preparedNames);
    return *prepared.insert(jetSql, p);
}

Result Connection::runPrepared(Prepared& p, const QList<QVariant>& params) {
    requireOpen();
    revive();
    const Params values(params);
    Result r = guarded(transDepth > 0, [&] {
        // Prepared on the server lazily, once per session: a fresh entry or one from before a
        // revive has a session number different from the connection's. A failed prepare is
        // returned as a failed result, so guarded undoes it and retries it like a failed run.
        if (p.session != session) {
            Result made(PQprepare(conn, p.name.constData(), p.sql.constData(), 0, nullptr));
            if (failed(made)) return made;
            p.session = session;
        }
        return Result(PQexecPrepared(conn, p.name.constData(), int(values.pointers.size()),
                                     values.pointers.data(), nullptr, nullptr, 0));
    });
    // Any non-select counts as a change and records its row count. A select leaves affected as it
    // was.
    if (!p.select) {
        ++changes;
        affected = r.affected();
    }
    return r;
}

Result Connection::change(const QString& sql, const QList<QVariant>& params) {
    // Every write in this file goes through here. Raising changes makes RowPages and other caches
    // read again on their next use.
    Result r = run(sql, params);
    ++changes;
    return r;
}

// A column's type and size as the registry's fields give them, from the server's type and its
// modifier (a varchar(n) has n + 4).
static void setType(Field& f, Oid type, int mod) {
    // atttypmod of a varchar(n) is n + 4, so varchar(40) gives size 40, and -1 (text or varchar
    // with no length) gives 255. bool is read as a two-byte Integer because Jet keeps truth as -1
    // and 0, and any type not listed is treated as Text.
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

// Definitions are cached by lower-case table name. A call for an unknown table throws and caches
// nothing. Three catalog reads build it: the table and its tagged name, the columns in their order
// without rowid or dropped ones, and the non-primary indexes with their key columns.
const TableDef& Connection::def(const QString& table) {
    requireOpen();
    const QString key = table.toLower();
    auto it = defs.find(key);
    if (it != defs.end()) return *it;
    TableDef t;
    QString oid;
    {
        // Only ordinary tables of the current schema count, so a view or a table in another schema
        // gives "not found".
        Result r = run(
            QStringLiteral("SELECT c.oid, c.relname, obj_description(c.oid, 'pg_class') FROM "
                           "pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE "
                           "n.nspname = current_schema() AND c.relkind = 'r' AND c.relname = $1"),
            {physical(table)});
        if (r.rows() == 0)
            throw Error(QStringLiteral("Não foi encontrada a tabela ou consulta '%1'.").arg(table));
        oid = r.text(0, 0);
        t.name = untag(r.text(0, 2), r.text(0, 1));
    }
    // Maps each lower-case column to its given name, so that index fields below come back under
    // the names fields carry.
    QHash<QString, QString> shown;  // physical column -> name
    {
        Result r = run(QStringLiteral("SELECT a.attname, a.atttypid, a.atttypmod, "
                                      "col_description(a.attrelid, a.attnum) FROM pg_attribute a "
                                      "WHERE a.attrelid = $1 AND a.attnum > 0 AND NOT "
                                      "a.attisdropped AND a.attname <> 'rowid' ORDER BY a.attnum"),
                       {oid});
        for (int i = 0; i < r.rows(); ++i) {
            Field f;
            f.name = untag(r.text(i, 3), r.text(i, 0));
            shown.insert(r.text(i, 0), f.name);
            const Oid type = Oid(r.integer(i, 1));
            const int mod = int(r.integer(i, 2));
            setType(f, type, mod);
            t.fields << f;
        }
    }
    {
        // Only key columns are listed (position up to indnkeyatts), so the rowid that indexSql
        // adds with INCLUDE never shows as an index field.
        Result r = run(
            QStringLiteral("SELECT i.relname, x.indisunique, array_to_string(ARRAY(SELECT "
                           "a.attname FROM unnest(x.indkey::int2[]) WITH ORDINALITY k(n, o) JOIN "
                           "pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.n WHERE "
                           "k.o <= x.indnkeyatts ORDER BY k.o), ',') FROM pg_index x JOIN pg_class "
                           "i ON i.oid = x.indexrelid "
                           "WHERE x.indrelid = $1 AND NOT x.indisprimary ORDER BY i.oid"),
            {oid});
        const QString prefix = physical(t.name) + QLatin1Char('.');
        for (int i = 0; i < r.rows(); ++i) {
            Index ix;
            const QString name = r.text(i, 0);
            // Example: "clientes.Nome" on table Clientes gives "Nome". A name without the table's
            // prefix is kept whole.
            ix.name = name.startsWith(prefix) ? name.mid(prefix.size()) : name;
            if (ix.name.startsWith(QLatin1String("telmora_"))) continue;  // the engine's own
            ix.unique = r.text(i, 1) == QLatin1String("t");
            // A column that is not among the table's fields keeps its server name.
            for (const QString& col : r.text(i, 2).split(QLatin1Char(','), Qt::SkipEmptyParts))
                ix.fields << shown.value(col, col);
            t.indexes << ix;
        }
    }
    return *defs.insert(key, t);
}

// The order is required: the session settings come first, the dialect (with the collation text
// columns need) next, and prepareMarks last, because it may create the marks table and reads
// CLIENTES through def.
std::unique_ptr<Connection> connect(const QString& address) {
    auto c = std::make_unique<Connection>();
    c->conn = openConn(address);
    c->address = address.trimmed();
    sessionSettings(*c);
    ensureDialect(*c);
    prepareMarks(*c);
    return c;
}

// Marks are handled apart only when CLIENTES has a live sel column; otherwise marksColumns stays
// empty and withMarks changes nothing. The marks table copies sel's declared type and, when the
// query names one, its collation, so comparisons on the two columns agree.
void prepareMarks(Connection& c) {
    c.marksColumns.clear();
    c.hasMark.clear();
    Result col = c.run(QStringLiteral(
        "SELECT format_type(a.atttypid, a.atttypmod), coalesce(quote_ident(l.collname), '') FROM "
        "pg_attribute a LEFT JOIN pg_collation l ON l.oid = a.attcollation AND a.attcollation <> "
        "100 WHERE a.attrelid = to_regclass('clientes') AND a.attname = 'sel' AND NOT "
        "a.attisdropped"));
    if (col.rows() == 0) return;
    Result there = c.run(QStringLiteral("SELECT to_regclass('telmora_marcas') IS NOT NULL"));
    // The table and its triggers are made only when telmora_marcas does not exist yet. The INSERT
    // trigger takes the new rows of the whole statement, upserting so that an id already there
    // gets the new sel. The DELETE trigger removes the rows of the whole statement. The UPDATE
    // trigger copies a changed sel row by row.
    if (there.text(0, 0) != QLatin1String("t")) {
        // People marked or unmarked all at once write this narrow table, not a million wide rows
        // (each page half empty, so that a change stays beside its row). Triggers of the
        // database keep it in step with every program's writes: the people added or removed by
        // a statement, and a mark written into CLIENTES.sel.
        const QString type =
            col.text(0, 0) +
            (col.text(0, 1).isEmpty() ? QString() : QStringLiteral(" COLLATE ") + col.text(0, 1));
        // Opens its own transaction only when none is open, so the table, its contents and its
        // triggers appear together or not at all.
        const bool outer = c.transDepth == 0;
        if (outer) raw(c.conn, QStringLiteral("BEGIN"));
        try {
            for (const QString& sql :
                 {QStringLiteral("CREATE TABLE telmora_marcas (id bigint PRIMARY KEY, sel %1) "
                                 "WITH (fillfactor = 50)")
                      .arg(type),
                  QStringLiteral("INSERT INTO telmora_marcas (id, sel) SELECT rowid, sel FROM "
                                 "clientes"),
                  QStringLiteral("CREATE OR REPLACE FUNCTION telmora_marcas_novos() RETURNS "
                                 "trigger LANGUAGE plpgsql AS $f$BEGIN INSERT INTO "
                                 "telmora_marcas (id, sel) SELECT rowid, sel FROM "
                                 "telmora_novos ON CONFLICT (id) DO UPDATE SET sel = "
                                 "excluded.sel; RETURN NULL; END$f$"),
                  QStringLiteral("CREATE TRIGGER telmora_marcas_novo AFTER INSERT ON clientes "
                                 "REFERENCING NEW TABLE AS telmora_novos FOR EACH STATEMENT "
                                 "EXECUTE FUNCTION telmora_marcas_novos()"),
                  QStringLiteral("CREATE OR REPLACE FUNCTION telmora_marcas_fora() RETURNS "
                                 "trigger LANGUAGE plpgsql AS $f$BEGIN DELETE FROM "
                                 "telmora_marcas m USING telmora_velhos v WHERE m.id = "
                                 "v.rowid; RETURN NULL; END$f$"),
                  QStringLiteral("CREATE TRIGGER telmora_marcas_fora AFTER DELETE ON clientes "
                                 "REFERENCING OLD TABLE AS telmora_velhos FOR EACH STATEMENT "
                                 "EXECUTE FUNCTION telmora_marcas_fora()"),
                  QStringLiteral("CREATE OR REPLACE FUNCTION telmora_marcas_muda() RETURNS "
                                 "trigger LANGUAGE plpgsql AS $f$BEGIN UPDATE telmora_marcas "
                                 "SET sel = NEW.sel WHERE id = NEW.rowid; RETURN NULL; "
                                 "END$f$"),
                  QStringLiteral("CREATE TRIGGER telmora_marcas_muda AFTER UPDATE OF sel ON "
                                 "clientes FOR EACH ROW EXECUTE FUNCTION "
                                 "telmora_marcas_muda()")})
                raw(c.conn, sql);
            if (outer) raw(c.conn, QStringLiteral("COMMIT"));
        } catch (const Error&) {
            // Outside a transaction a refusal, for example from a login without the right to
            // create, is rolled back and marksColumns stays empty, so CLIENTES.sel is read and
            // written where it is. Inside a caller's transaction the error goes up.
            if (outer) PQclear(PQexec(c.conn, "ROLLBACK"));
            // A login that may not change the database reads the marks as they are written.
            if (outer) return;
            throw;
        }
    }
    // Filling marksColumns with the lower-case names of every CLIENTES field is what switches the
    // rewrite on in withMarks.
    for (const Field& f : c.def(QStringLiteral("CLIENTES")).fields)
        c.marksColumns << physical(f.name);
}

// Makes a new database on the address's server through a connection to its "postgres" database,
// then connects to it as connect does, which installs the dialect. The admin connection is
// finished on every path, including the throwing ones.
std::unique_ptr<Connection> create(const QString& address) {
    const QString name = dbnameOf(address);
    if (name.isEmpty())
        throw Error(QStringLiteral("Informe o nome do banco de dados no endereço '%1'.")
                        .arg(shownLocation(address)));
    {
        PGconn* admin = openConn(address, "postgres");
        const QString sql = QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'")
                                .arg(sqlIdentifier(name));
        Result r(PQexec(admin, utf8(sql + QStringLiteral(" LC_COLLATE 'C.UTF-8' LC_CTYPE "
                                                         "'C.UTF-8'"))
                                   .constData()));
        const QString state = QString::fromLatin1(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE));
        // Only this state gets a second try without the locale clauses. Any other failure, or a
        // failure of the second try, is handled below.
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && state == QLatin1String("22023"))
            r = Result(PQexec(admin, utf8(sql).constData()));  // a server without that locale
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
            const QString again =
                QString::fromLatin1(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE));
            // An existing database gets its own message naming it, instead of failResult's generic
            // text.
            if (again == QLatin1String("42P04")) {
                PQfinish(admin);
                throw Error(QStringLiteral("O banco de dados '%1' já existe.").arg(name));
            }
            try {
                failResult(admin, r.get());
            } catch (...) {
                PQfinish(admin);
                throw;
            }
        }
        PQfinish(admin);
    }
    return connect(address);
}

// ---------------------------------------------------------------------------------------------
// Database operations

qint64 execute(Connection& c, const QString& jetSql) {
    // Runs a Jet action statement and returns and records its row count. A select is refused,
    // because there would be no rows to return.
    c.requireOpen();
    if (dialect::analyse(jetSql, Target::Postgres).isSelect)
        throw Error(QStringLiteral("Não é possível executar uma consulta seleção."));
    const QString sql = dialect::translate(jetSql, Target::Postgres);
    Result r = c.change(sql);
    c.affected = r.affected();
    return c.affected;
}

QStringList tableNames(Connection& c) {
    c.requireOpen();
    // Names are cached in c.names once read. The escaped underscore makes LIKE match a literal
    // "telmora_" prefix, so the engine's own tables are left out. The order by oid follows the
    // order the server gave the tables.
    if (c.names.isEmpty()) {
        Result r = c.run(QStringLiteral(
            "SELECT c.relname, obj_description(c.oid, 'pg_class') FROM pg_class c JOIN "
            "pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema() AND "
            "c.relkind = 'r' AND c.relname NOT LIKE 'telmora\\_%' ORDER BY c.oid"));
        for (int i = 0; i < r.rows(); ++i) c.names << untag(r.text(i, 1), r.text(i, 0));
    }
    return c.names;
}

// Tables need at least one field. The table, its comments, its indexes and, for the people's
// table, the marks table are made together inside one transaction when none is open.
void createTable(Connection& c, const TableDef& table) {
    c.requireOpen();
    if (table.fields.isEmpty())
        throw Error(
            QStringLiteral("A tabela '%1' precisa de pelo menos um campo.").arg(table.name));
    // The row id keeps the order rows were stored in and identifies a row for record sets. It
    // comes first, where the server reads it without walking the row's texts, and only the
    // server writes it: an insert without a list of columns is refused, never shifted.
    QStringList cols{QStringLiteral("rowid bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY")};
    for (const Field& f : table.fields) cols << columnSql(f);
    const QString t = sqlIdentifier(physical(table.name));
    const bool outer = c.transDepth == 0;
    if (outer) raw(c.conn, QStringLiteral("BEGIN"));
    try {
        // The people's table leaves room in each page, so that a change of marks (which no
        // index holds) is written beside the row it changes instead of through every index.
        const bool people = t == QLatin1String("\"clientes\"");
        c.change(QStringLiteral("CREATE TABLE %1 (%2)%3")
                     .arg(t, cols.join(QStringLiteral(", ")),
                          people ? QStringLiteral(" WITH (fillfactor = 80)") : QString()));
        c.run(QStringLiteral("COMMENT ON TABLE %1 IS %2").arg(t, tagged(table.name)));
        for (const Field& f : table.fields)
            if (f.name != physical(f.name))
                c.run(QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3")
                          .arg(t, sqlIdentifier(physical(f.name)), tagged(f.name)));
        // Called before the indexes, so that def reads the table just made instead of a cached
        // older one.
        c.schemaChanged();
        for (const Index& ix : table.indexes) c.change(indexSql(c.def(table.name), ix, false));
        // The people's table now exists, so its marks table and triggers are made in the same
        // transaction.
        if (people) prepareMarks(c);
        if (outer) raw(c.conn, QStringLiteral("COMMIT"));
    } catch (...) {
        if (outer) PQclear(PQexec(c.conn, "ROLLBACK"));
        // On failure the caches are cleared, so no definition of the table that was rolled back
        // survives.
        c.schemaChanged();
        throw;
    }
    c.schemaChanged();
}

void appendField(Connection& c, const QString& table, const Field& field) {
    // Held by value, so t stays valid whatever the schema change below does to the cache.
    const TableDef t = c.def(table);
    // Compared without case because physical names are lower case: "Nome" and "NOME" would be one
    // column on the server.
    for (const Field& f : t.fields)
        if (f.name.compare(field.name, Qt::CaseInsensitive) == 0)
            throw Error(
                QStringLiteral("O campo '%1' já existe na tabela '%2'.").arg(field.name, t.name));
    c.change(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                 .arg(sqlIdentifier(physical(t.name)), columnSql(field)));
    if (field.name != physical(field.name))
        c.run(QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3")
                  .arg(sqlIdentifier(physical(t.name)), sqlIdentifier(physical(field.name)),
                       tagged(field.name)));
    c.schemaChanged();
}

void createIndex(Connection& c, const QString& table, const Index& index, bool ifMissing) {
    c.change(indexSql(c.def(table), index, ifMissing));
    c.schemaChanged();
}

// The server name is rebuilt as indexSql made it, "<table>.<index>", with the table's lower-case
// name.
void dropIndex(Connection& c, const QString& table, const QString& indexName) {
    const TableDef& t = c.def(table);
    c.change(QStringLiteral("DROP INDEX %1")
                 .arg(sqlIdentifier(physical(t.name) + QLatin1Char('.') + indexName)));
    c.schemaChanged();
}

// Depth 0 sends BEGIN and makes the depth 1. A deeper call makes a savepoint named after the depth
// before it rises: at depth 1, SAVEPOINT telmora_sp1 raises the depth to 2. commitTrans and
// rollback use the same numbers. On failure the depth is unchanged.
void beginTrans(Connection& c) {
    c.requireOpen();
    if (c.transDepth == 0) {
        // A transaction begins on a live session: one lost since the last action is renewed.
        c.revive();
        Result r(PQexec(c.conn, "BEGIN"));
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
            // A BEGIN that failed for any other reason throws. A lost session gets one renewal and
            // one more BEGIN.
            if (!connectionLost(c.conn, r.get())) failResult(c.conn, r.get());
            c.revive(true);
            raw(c.conn, QStringLiteral("BEGIN"));
        }
    } else
        raw(c.conn, QStringLiteral("SAVEPOINT telmora_sp%1").arg(c.transDepth));
    ++c.transDepth;
}

void commitTrans(Connection& c) {
    c.requireOpen();
    if (c.transDepth == 0) throw Error(QStringLiteral("Não há transação aberta para confirmar."));
    // level is the depth after this commit: at depth 2 it releases telmora_sp1, the savepoint
    // beginTrans made at depth 1.
    const int level = c.transDepth - 1;
    if (level == 0) {
        // A transaction that an error interrupted cannot be committed: the server would roll
        // it back and answer as if committed.
        if (PQtransactionStatus(c.conn) == PQTRANS_INERROR)
            throw Error(QStringLiteral("A transação foi interrompida por um erro anterior."),
                        ErrorKind::Other);
        Result r = raw(c.conn, QStringLiteral("COMMIT"));
        // The server answers a COMMIT of a failed transaction with ROLLBACK as its status, so that
        // status is reported as an error.
        if (QByteArray(PQcmdStatus(r.get())) == "ROLLBACK")
            throw Error(QStringLiteral("A transação foi desfeita pelo servidor."),
                        ErrorKind::Other);
    } else {
        raw(c.conn, QStringLiteral("RELEASE SAVEPOINT telmora_sp%1").arg(level));
    }
    // On any failure above the depth is left as it was.
    c.transDepth = level;
    // The committed work may be seen by caches that were filled inside the transaction, so they
    // are told to read again.
    ++c.changes;
}

void rollback(Connection& c) {
    c.requireOpen();
    if (c.transDepth == 0) throw Error(QStringLiteral("Não há transação aberta para desfazer."));
    // The depth is lowered before the server is asked, so it stays lowered even if the rollback
    // statements throw.
    const int level = --c.transDepth;
    if (level == 0) {
        // An idle session has no transaction to end: for example, after the session was lost the
        // server already dropped it.
        if (PQtransactionStatus(c.conn) != PQTRANS_IDLE) raw(c.conn, QStringLiteral("ROLLBACK"));
    } else {
        raw(c.conn, QStringLiteral("ROLLBACK TO SAVEPOINT telmora_sp%1").arg(level));
        raw(c.conn, QStringLiteral("RELEASE SAVEPOINT telmora_sp%1").arg(level));
    }
    // Tables or indexes made inside the undone work are gone, so the cached definitions are
    // cleared.
    c.schemaChanged();
}

bool inTransaction(const Connection& c) {
    // Answered from the server's status, not from transDepth, so a session whose transaction was
    // dropped by the server reports none.
    if (!c.conn) return false;
    const PGTransactionStatusType s = PQtransactionStatus(c.conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

QStringList queryPlan(Connection& c, const QString& jetSql) {
    // Goes through run, so the plan shown is the one for the text after the marks rewrite.
    Result r = c.run(QStringLiteral("EXPLAIN ") + dialect::translate(jetSql, Target::Postgres));
    QStringList steps;
    for (int i = 0; i < r.rows(); ++i) steps << r.text(i, 0);
    return steps;
}

QSet<QString> indexedColumns(Connection& c, const QString& table) {
    QSet<QString> out;
    // Only the first key column of each index counts, including the primary key on rowid, and
    // names come back in lower case.
    Result r = c.run(QStringLiteral("SELECT a.attname FROM pg_index x JOIN pg_attribute a ON "
                                    "a.attrelid = x.indrelid AND a.attnum = x.indkey[0] WHERE "
                                    "x.indrelid = to_regclass($1)"),
                     {sqlIdentifier(physical(table))});
    for (int i = 0; i < r.rows(); ++i) out << r.text(i, 0).toLower();
    return out;
}

// ---------------------------------------------------------------------------------------------
// Record sets

std::vector<qint64> keyset(Connection& c, const QString& sql, bool distinct) {
    // The first column of each result row is taken as a row id. With distinct, repeats are dropped
    // and first appearances keep their order: 5, 3, 5, 7 gives 5, 3, 7.
    Result r = c.run(sql);
    std::vector<qint64> ids;
    const int n = r.rows();
    ids.reserve(size_t(n));
    if (distinct) {
        std::unordered_set<qint64> seen;
        for (int i = 0; i < n; ++i) {
            const qint64 id = r.integer(i, 0);
            if (seen.insert(id).second) ids.push_back(id);
        }
    } else {
        for (int i = 0; i < n; ++i) ids.push_back(r.integer(i, 0));
    }
    return ids;
}

void materialize(Connection& c, const QString& sql, QList<Field>& fields,
                 std::vector<std::vector<QVariant>>& rows) {
    Result r = c.run(sql);
    fields.clear();
    std::vector<int> cols;  // result columns shown; the hidden row id is not one
    std::vector<Oid> types;
    for (int k = 0; k < r.columns(); ++k) {
        const QString name = QString::fromUtf8(PQfname(r.get(), k));
        // A rowid column that comes from a table is the hidden row id and is left out. A computed
        // column that happens to be named rowid has no table and is kept.
        if (name == QLatin1String("rowid") && PQftable(r.get(), k) != InvalidOid) continue;
        Field f;
        f.name = name;
        const Oid type = PQftype(r.get(), k);
        const int mod = PQfmod(r.get(), k);
        setType(f, type, mod);
        fields << f;
        cols.push_back(k);
        types.push_back(type);
    }
    rows.clear();
    rows.reserve(size_t(r.rows()));
    for (int i = 0; i < r.rows(); ++i) {
        std::vector<QVariant> row(cols.size());
        for (size_t k = 0; k < cols.size(); ++k) {
            // Booleans become Jet's -1 and 0 here, because fromText would read "t" or "f" as
            // Integer text.
            if (types[k] == kBool && !r.isNull(i, cols[k]))
                row[k] = r.text(i, cols[k]) == QLatin1String("t") ? -1 : 0;  // Jet's True is -1
            else
                row[k] = fromText(fields[qsizetype(k)].type, r, i, cols[k]);
        }
        rows.push_back(std::move(row));
    }
}

// Reads are cached in rows_ until the connection's change counter moves. After a change only the
// row asked for is read; otherwise a page of up to kPage rows is read in the direction of travel.
// Example with 1000 ids: moving forward to pos 200 reads positions 200 to 299, and moving back
// from 200 to 150 reads 51 to 150.
const std::vector<QVariant>& RowPages::row(Connection& c, const std::vector<qint64>& ids,
                                           qint64 pos) {
    c.requireOpen();
    // After a change only the row asked for is read: a loop that changes every row it walks
    // reads one row a step, and a walk that changes nothing reads a page a step.
    const bool changed = counter_ != c.changes;
    if (changed) {
        rows_.clear();
        counter_ = c.changes;
    }
    const qint64 id = ids[size_t(pos)];
    auto it = rows_.find(id);
    if (it != rows_.end()) {
        last_ = pos;
        return it->second;
    }
    // One page in the direction the cursor travels.
    constexpr qint64 kPage = 100;
    const qint64 n = qint64(ids.size());
    // A backward move is known only from last_, so the first read after a change or reset always
    // reads forward.
    qint64 from = pos, to = std::min(n, pos + (changed ? 1 : kPage));
    if (!changed && last_ >= 0 && pos < last_)
        from = std::max<qint64>(0, pos - kPage + 1), to = pos + 1;
    QStringList cols{QStringLiteral("rowid")};
    for (const Field& f : fields_) cols << sqlIdentifier(physical(f.name));
    // xmin as text serves as the row's version, which updateRow compares before writing.
    cols << sqlIdentifier(physical(table_)) + QStringLiteral(".xmin::text");  // the row's version
    Result r = c.run(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ANY($1::bigint[])")
                         .arg(cols.join(QLatin1Char(',')), sqlIdentifier(physical(table_))),
                     {arrayOf(ids, size_t(from), size_t(to))});
    // A page replaces the previous one, so only the rows of the last page and their versions are
    // kept.
    rows_.clear();
    versions_.clear();
    for (int i = 0; i < r.rows(); ++i) {
        std::vector<QVariant> row(size_t(fields_.size()));
        for (int k = 0; k < fields_.size(); ++k)
            row[size_t(k)] = fromText(fields_[k].type, r, i, k + 1);
        rows_.emplace(r.integer(i, 0), std::move(row));
        // Column 0 is rowid, 1 to n are the fields, and n + 1 is the version.
        versions_.emplace(r.integer(i, 0), r.text(i, int(fields_.size()) + 1));
    }
    last_ = pos;
    it = rows_.find(id);
    // An id whose row was deleted since the id list was made finds no row here and throws.
    if (it == rows_.end()) throw Error(QStringLiteral("O registro foi excluído."));
    return it->second;
}

// where is inserted as written, so callers pass it already translated. With candidates, only those
// ids are checked, in one statement; an empty list matches nothing.
std::unordered_set<qint64> matching(Connection& c, const QString& table, const QString& where,
                                    const std::vector<qint64>* candidates) {
    std::unordered_set<qint64> out;
    QString sql = QStringLiteral("SELECT rowid FROM %1 WHERE (%2)")
                      .arg(sqlIdentifier(physical(table)), where);
    QList<QVariant> params;
    if (candidates) {
        sql += QStringLiteral(" AND rowid = ANY($1::bigint[])");
        params << arrayOf(*candidates, 0, candidates->size());
    }
    Result r = c.run(sql, params);
    for (int i = 0; i < r.rows(); ++i) out.insert(r.integer(i, 0));
    return out;
}

// With no columns the row gets only its defaults. The parameters are numbered $1 to $n in column
// order. The new rowid comes back, or -1 when the server returned no row.
qint64 insertRow(Connection& c, const QString& table, const QStringList& columns,
                 const QList<QVariant>& values) {
    QString sql;
    if (columns.isEmpty()) {
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING rowid")
                  .arg(sqlIdentifier(physical(table)));
    } else {
        QStringList cols, marks;
        for (int i = 0; i < columns.size(); ++i) {
            cols << sqlIdentifier(physical(columns[i]));
            marks << QStringLiteral("$%1").arg(i + 1);
        }
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING rowid")
                  .arg(sqlIdentifier(physical(table)), cols.join(QLatin1Char(',')),
                       marks.join(QLatin1Char(',')));
    }
    Result r = c.change(sql, values);
    return r.rows() > 0 ? r.integer(0, 0) : -1;
}

// Returns the row's new version, to compare against on the next write. An empty version skips the
// check. A row that no longer matches throws ErrorKind::Changed with a message that tells changed
// from deleted.
QString updateRow(Connection& c, const QString& table, const QStringList& columns,
                  const QList<QVariant>& values, qint64 id, const QString& version) {
    if (columns.isEmpty()) return version;  // nothing to write, nothing overwritten
    // The mark column is found by its exact name "sel" in any case; only the first match is moved
    // to the marks table.
    const int mark = columns.indexOf(
        QRegularExpression(QStringLiteral("^sel$"), QRegularExpression::CaseInsensitiveOption));
    if (mark >= 0 && !c.marksColumns.isEmpty() && physical(table) == QLatin1String("clientes")) {
        // The mark goes to the marks table; the person's row (and its version, which another
        // desk's change moves) takes the rest, or is only checked when the mark alone changes.
        QStringList rest = columns;
        QList<QVariant> restValues = values;
        rest.removeAt(mark);
        restValues.removeAt(mark);
        QString now = version;
        if (!rest.isEmpty()) {
            // The remaining columns contain no sel, so this call takes the ordinary path and
            // checks the version.
            now = updateRow(c, table, rest, restValues, id, version);
        } else {
            // The mark alone leaves the person's row unwritten, so its version does not move; the
            // row is only checked against the version read.
            Result r =
                c.run(QStringLiteral("SELECT xmin::text FROM clientes WHERE rowid=$1"), {id});
            if (r.rows() == 0)
                throw Error(QStringLiteral("Este registro foi excluído em outro computador; nada "
                                           "foi gravado."),
                            ErrorKind::Changed);
            if (!version.isEmpty() && r.text(0, 0) != version)
                throw Error(QStringLiteral("Este registro foi alterado em outro computador "
                                           "depois de lido aqui; nada foi gravado."),
                            ErrorKind::Changed);
        }
        // The mark is written only to the marks table. now is the version from the row update, or
        // the unchanged version when only the mark changed.
        c.change(QStringLiteral("UPDATE telmora_marcas SET sel=$1 WHERE id=$2"),
                 {values[mark], id});
        return now;
    }
    QStringList sets;
    for (int i = 0; i < columns.size(); ++i)
        sets << QStringLiteral("%1=$%2").arg(sqlIdentifier(physical(columns[i]))).arg(i + 1);
    // Example: columns nome, cidade with a version give "UPDATE t SET nome=$1,cidade=$2 WHERE
    // rowid=$3 AND xmin::text=$4", with the id and the version appended to the values in that
    // order.
    QList<QVariant> params = values;
    params << id;
    QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid=$%3")
                      .arg(sqlIdentifier(physical(table)), sets.join(QLatin1Char(',')))
                      .arg(params.size());
    if (!version.isEmpty()) {
        params << version;
        sql += QStringLiteral(" AND xmin::text=$%1").arg(params.size());
    }
    Result r = c.change(sql + QStringLiteral(" RETURNING xmin::text"), params);
    if (r.rows() > 0) return r.text(0, 0);
    // No row was written: the row is either changed since it was read or gone, and this lookup
    // tells which message to give.
    Result there =
        c.run(QStringLiteral("SELECT 1 FROM %1 WHERE rowid=$1").arg(sqlIdentifier(physical(table))),
              {id});
    throw Error(there.rows() > 0
                    ? QStringLiteral("Este registro foi alterado em outro computador depois de "
                                     "lido aqui; nada foi gravado.")
                    : QStringLiteral("Este registro foi excluído em outro computador; nada foi "
                                     "gravado."),
                ErrorKind::Changed);
}

// No version check: the row is deleted whatever its state, and deleting an id already gone raises
// no error here.
void deleteRow(Connection& c, const QString& table, qint64 id) {
    c.change(QStringLiteral("DELETE FROM %1 WHERE rowid=$1").arg(sqlIdentifier(physical(table))),
             {id});
}

// The temporary table must have ordem and numero columns in pg_temp. Ids whose rows are gone drop
// out of the join, and row_number numbers the rest from 0 without gaps: ids 7, 9, 4 with 9 deleted
// give (0, value of 7) and (1, value of 4).
qint64 copyColumn(Connection& c, const QString& tempTable, const QString& table,
                  const QString& column, const std::vector<qint64>& ids) {
    // One statement: the ids in their order joined to the rows still there.
    Result r = c.change(
        QStringLiteral("INSERT INTO pg_temp.%1 (ordem, numero) SELECT row_number() OVER (ORDER "
                       "BY k.o) - 1, t.%2 FROM unnest($1::bigint[]) WITH ORDINALITY AS k(id, o) "
                       "JOIN %3 t ON t.rowid = k.id")
            .arg(sqlIdentifier(physical(tempTable)), sqlIdentifier(physical(column)),
                 sqlIdentifier(physical(table))),
        {arrayOf(ids, 0, ids.size())});
    return r.affected();
}

// Every value is double-quoted in the array text, with backslashes and quotes escaped, and a null
// is the bare word NULL: values 12, null, 7 give {"12",NULL,"7"}. The server casts each to
// integer, so a value that is not an integer fails the whole statement.
qint64 copyValues(Connection& c, const QString& tempTable, const QList<QVariant>& values) {
    QString array = QStringLiteral("{");
    for (int i = 0; i < values.size(); ++i) {
        if (i) array += QLatin1Char(',');
        const QVariant& v = values[i];
        if (v.isNull() || !v.isValid()) {
            array += QStringLiteral("NULL");
        } else {
            QString s = v.toString();
            s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
            s.replace(QLatin1Char('"'), QStringLiteral("\\\""));
            array += QLatin1Char('"') + s + QLatin1Char('"');
        }
    }
    array += QLatin1Char('}');
    Result r = c.change(QStringLiteral("INSERT INTO pg_temp.%1 (ordem, numero) SELECT k.o - 1, "
                                       "CAST(k.v AS integer) FROM unnest($1::text[]) WITH "
                                       "ORDINALITY AS k(v, o)")
                            .arg(sqlIdentifier(physical(tempTable))),
                        {array});
    return r.affected();
}

// Loads rows through COPY in text format: columns separated by tabs, rows by newlines, nulls as
// \N, and backslash, tab, newline and carriage return escaped inside values. Each row needs at
// least as many values as fields. The data goes out in blocks of about 1 MiB.
void copyRows(Connection& c, const QString& table, const QList<Field>& fields,
              const std::vector<std::vector<QVariant>>& rows) {
    c.requireOpen();
    QStringList cols;
    for (const Field& f : fields) cols << sqlIdentifier(physical(f.name));
    {
        Result r(PQexec(c.conn,
                        utf8(QStringLiteral("COPY %1 (%2) FROM STDIN")
                                 .arg(sqlIdentifier(physical(table)), cols.join(QLatin1Char(','))))
                            .constData()));
        // The server must answer the COPY with COPY_IN before any data is sent; anything else
        // throws before a row is written.
        if (PQresultStatus(r.get()) != PGRES_COPY_IN) failResult(c.conn, r.get());
    }
    QByteArray buffer;
    buffer.reserve(1 << 20);
    bool failed = false;
    auto flush = [&] {
        if (!buffer.isEmpty() && PQputCopyData(c.conn, buffer.constData(), int(buffer.size())) != 1)
            failed = true;
        buffer.clear();
    };
    for (const auto& row : rows) {
        for (int k = 0; k < fields.size(); ++k) {
            if (k) buffer += '\t';
            const QVariant v = toStorage(fields[k], row[size_t(k)]);
            if (v.isNull()) {
                buffer += "\\N";
                continue;
            }
            // Doubles are written with 17 digits, as Params does, so the stored value is the one
            // given.
            QByteArray s = v.typeId() == QMetaType::Double
                               ? QByteArray::number(v.toDouble(), 'g', 17)
                               : v.toString().toUtf8();
            for (char ch : s) {
                switch (ch) {
                    case '\\':
                        buffer += "\\\\";
                        break;
                    case '\t':
                        buffer += "\\t";
                        break;
                    case '\n':
                        buffer += "\\n";
                        break;
                    case '\r':
                        buffer += "\\r";
                        break;
                    default:
                        buffer += ch;
                }
            }
        }
        buffer += '\n';
        if (buffer.size() > (1 << 20)) flush();
    }
    flush();
    // A failed send ends the copy with an error message, so the server discards everything sent.
    PQputCopyEnd(c.conn, failed ? "falha ao enviar os dados" : nullptr);
    // The counter rises before the result is read, so caches read again even when the copy failed.
    ++c.changes;
    Result r(PQgetResult(c.conn));
    const bool ok = PQresultStatus(r.get()) == PGRES_COMMAND_OK;
    while (PGresult* more = PQgetResult(c.conn)) PQclear(more);
    if (!ok) failResult(c.conn, r.get());
}

}  // namespace db::pg

namespace db {

QString serverAddressOf(const QString& address, const QString& databaseName) {
    QUrl url(address.trimmed());
    url.setPath(QLatin1Char('/') + databaseName);
    return url.toString(QUrl::FullyEncoded);
}

QString databaseNameOf(const QString& address) {
    return pg::dbnameOf(address);
}

// The same server with "__incompleto" added to the database name, e.g. loja becomes
// loja__incompleto.
QString incompleteCopyOf(const QString& address) {
    return serverAddressOf(address, pg::dbnameOf(address) + QStringLiteral("__incompleto"));
}

namespace {
// A statement on the server's maintenance database, as the owner of address connects.
pg::Result onMaintenance(const QString& address, const QString& sql,
                         const QList<QByteArray>& params = {}) {
    // A new connection to the server's "postgres" database for each call, closed again before
    // returning. The result outlives the connection because libpq results do not depend on it.
    // Parameters go as text.
    PGconn* admin = pg::openConn(address, "postgres");
    std::vector<const char*> values;
    for (const QByteArray& p : params) values.push_back(p.constData());
    pg::Result r(PQexecParams(admin, pg::utf8(sql).constData(), int(values.size()), nullptr,
                              values.data(), nullptr, nullptr, 0));
    const ExecStatusType st = PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        try {
            pg::failResult(admin, r.get());
        } catch (...) {
            PQfinish(admin);
            throw;
        }
    }
    PQfinish(admin);
    return r;
}
}  // namespace

bool serverDatabaseExists(const QString& address) {
    const pg::Result r = onMaintenance(address,
                                       QStringLiteral("SELECT 1 FROM pg_database WHERE "
                                                      "datname = $1"),
                                       {pg::utf8(pg::dbnameOf(address))});
    // True when the database named in the address is listed on its server.
    return PQntuples(r.get()) > 0;
}

void dropServerDatabase(const QString& address) {
    // IF EXISTS makes a missing database no error.
    onMaintenance(
        address,
        QStringLiteral("DROP DATABASE IF EXISTS %1").arg(sqlIdentifier(pg::dbnameOf(address))));
}

void renameServerDatabase(const QString& address, const QString& newName) {
    onMaintenance(address, QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                               .arg(sqlIdentifier(pg::dbnameOf(address)), sqlIdentifier(newName)));
}

void shareServerPassword(const QString& from, const QString& to) {
    // Copies the password kept for one server to another under the lock. Nothing happens when none
    // is kept for from.
    std::lock_guard<std::mutex> lock(pg::passwordsMutex);
    const auto it = pg::passwords().constFind(serverKey(from));
    if (it != pg::passwords().constEnd()) pg::passwords().insert(serverKey(to), *it);
}

void setServerPassword(const QString& location, const QString& password) {
    const QString key = serverKey(location);
    // A location without a key is ignored. An empty password removes the one kept.
    if (key.isEmpty()) return;
    std::lock_guard<std::mutex> lock(pg::passwordsMutex);
    if (password.isEmpty())
        pg::passwords().remove(key);
    else
        pg::passwords().insert(key, password.toUtf8());
}

bool hasServerPassword(const QString& location) {
    const QString key = serverKey(location);
    std::lock_guard<std::mutex> lock(pg::passwordsMutex);
    return !key.isEmpty() && pg::passwords().contains(key);
}

}  // namespace db
