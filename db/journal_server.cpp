// The journal of a registry on a server: its tables, the database's functions and triggers that
// write it (a statement's rows at once, from its transition tables), the session's operation and
// the journal's reading.
#include "db/journal_server.h"

#include <QSysInfo>

#include "db/pg_impl.h"
#include "db/pg_support.h"

namespace db::journal::server {
namespace {

// Pairs a journaled table with the column that holds the number of the person each row belongs to.
// Each trigger copies that column into the journal's numero, which the per-person reading,
// conflict checks and purging all key on.
struct Journaled {
    const char* table;  // as the registry names it
    const char* person;
};
// The tables whose statements are journaled. prepare, switchTriggers and restoreField all walk
// this list, and each physical table name is the lowercased form of the name given here.
constexpr Journaled kJournaled[] = {
    {"CLIENTES", "numero"},
    {"CLIENTES_GRUPOS", "numero_cliente"},
    {"OCORRENCIAS", "numero_cliente"},
};

// Builds a SQL string literal by doubling each single quote, so O'Neil becomes 'O''Neil'. It is
// needed where values are written straight into trigger and function bodies, which take no bound
// parameters.
QString literal(const QString& text) {
    QString t = text;
    return QLatin1Char('\'') + t.replace(QLatin1Char('\''), QLatin1String("''")) +
           QLatin1Char('\'');
}

// Builds a quoted identifier by doubling embedded double quotes, so sel becomes "sel". Quoting
// keeps the case as given, which is why callers lowercase table names before passing them.
QString ident(const QString& name) {
    QString n = name;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// to_regclass yields NULL rather than raising when the relation is missing. The boolean comes back
// as text, so only "t" counts as present.
bool exists(pg::Connection& c, const QString& relation) {
    pg::Result r = c.run(QStringLiteral("SELECT to_regclass($1) IS NOT NULL"), {relation});
    return r.text(0, 0) == QLatin1String("t");
}

// Returns the table's live columns in their defined order, leaving out system columns (attnum > 0)
// and dropped ones. It returns an empty list when the table is missing. rowid is left out because
// the triggers store it as linha, not as a changed field. The comma-joined list is also the
// fingerprint that prepare compares with madeFor.
QStringList columnsOf(pg::Connection& c, const QString& physicalTable) {
    pg::Result r = c.run(QStringLiteral("SELECT attname FROM pg_attribute WHERE attrelid = "
                                        "to_regclass($1) AND attnum > 0 AND NOT attisdropped "
                                        "ORDER BY attnum"),
                         {physicalTable});
    QStringList cols;
    for (int i = 0; i < r.rows(); ++i)
        if (r.text(i, 0) != QLatin1String("rowid")) cols << r.text(i, 0);
    return cols;
}

// The operation of a change: the session's named one, or one of its own per transaction, its
// row written at its first change.
const char* const kOperationFunction =
    "CREATE OR REPLACE FUNCTION telmora_diario_op() RETURNS bigint LANGUAGE plpgsql AS $f$ "
    "DECLARE op bigint; kind text; BEGIN "
    "op := nullif(current_setting('telmora.op_id', true), '')::bigint; "
    "kind := nullif(current_setting('telmora.op_tipo', true), ''); "
    "IF op IS NOT NULL AND (kind IS NOT NULL OR current_setting('telmora.op_tx', true) = "
    "txid_current()::text) THEN RETURN op; END IF; "
    "INSERT INTO telmora_operacoes(usuario, computador, tipo, descricao, desfaz) VALUES "
    "(coalesce(nullif(current_setting('telmora.op_usuario', true), ''), session_user::text), "
    "nullif(current_setting('telmora.op_computador', true), ''), coalesce(kind, 'alteração'), "
    "nullif(current_setting('telmora.op_descricao', true), ''), "
    "nullif(current_setting('telmora.op_desfaz', true), '')::bigint) RETURNING id INTO op; "
    "PERFORM set_config('telmora.op_id', op::text, false); "
    "PERFORM set_config('telmora.op_tx', txid_current()::text, false); "
    "RETURN op; END $f$";

// The statements that make one table's functions and triggers.
QStringList tableTriggers(const QString& table, const QString& person, const QStringList& cols) {
    // Trigger and function names use the lowercased table, so CLIENTES gives
    // telmora_diario_clientes_i, _u and _d. The original-case name is what goes into the journal's
    // tabela column.
    const QString t = table.toLower();
    const QString name = QStringLiteral("telmora_diario_") + t;
    // For CLIENTES, sel is never compared or journaled as a field. A deleted client's snapshot
    // takes sel from telmora_marcas by rowid instead, because the right side of jsonb || replaces
    // the row's own sel key.
    const bool clientes = t == QLatin1String("clientes");
    const QString p = ident(person);
    QStringList values, differs;
    for (const QString& col : cols) {
        if (clientes && col == QLatin1String("sel")) continue;
        // values holds one (name, old text, new text) tuple per column. The update trigger's
        // lateral join uses them to unfold each changed row into one journal row per field.
        values << QStringLiteral("(%1, o.%2::text, n.%2::text)").arg(literal(col), ident(col));
        // IS DISTINCT FROM counts NULL to a value as a change and NULL to NULL as none. Casting
        // both sides to text with collation C makes the test independent of each column's type and
        // collation.
        differs << QStringLiteral(
                       "o.%1::text COLLATE \"C\" IS DISTINCT FROM n.%1::text COLLATE "
                       "\"C\"")
                       .arg(ident(col));
    }
    // The deleted row as jsonb, kept in inteira. undo rebuilds the row from it with
    // jsonb_populate_record.
    const QString wholeRow = clientes ? QStringLiteral(
                                            "to_jsonb(o) || jsonb_build_object('sel', (SELECT "
                                            "m.sel FROM telmora_marcas m WHERE m.id = o.rowid))")
                                      : QStringLiteral("to_jsonb(o)");
    // This template is shared by the three trigger functions: %1 is the function name, %2 a test
    // for rows worth journaling, and %3 the insert into the journal. When the test finds nothing,
    // for example after an UPDATE matching no row, the function returns before telmora_diario_op
    // runs, so no empty operation row is created. The return value of an AFTER statement trigger
    // is ignored, hence NULL.
    const QString body = QStringLiteral(
        "CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $f$ DECLARE op "
        "bigint; BEGIN IF NOT EXISTS (%2) THEN RETURN NULL; END IF; op := telmora_diario_op(); "
        "%3; RETURN NULL; END $f$");
    // CREATE TRIGGER is used without OR REPLACE, so any existing triggers are dropped first and
    // the whole set can be made again.
    QStringList sql;
    for (const char* suffix : {"_i", "_u", "_d"})
        sql << QStringLiteral("DROP TRIGGER IF EXISTS %1%2 ON %3")
                   .arg(name, QLatin1String(suffix), ident(t));
    // Writes one 'I' row per inserted row, with linha = rowid and numero = the person column.
    // Ordering by rowid gives the journal ids the same order as the rows.
    sql << body.arg(name + QStringLiteral("_i"), QStringLiteral("SELECT 1 FROM telmora_novos"),
                    QStringLiteral("INSERT INTO telmora_mudancas(operacao, tabela, acao, linha, "
                                   "numero) SELECT op, %1, 'I', n.rowid, n.%2 FROM telmora_novos "
                                   "n ORDER BY n.rowid")
                        .arg(literal(table), p));
    // Writes one 'D' row per deleted row, with the full snapshot in inteira; campo, antes and
    // depois stay NULL.
    sql << body.arg(name + QStringLiteral("_d"), QStringLiteral("SELECT 1 FROM telmora_velhos"),
                    QStringLiteral("INSERT INTO telmora_mudancas(operacao, tabela, acao, linha, "
                                   "numero, inteira) SELECT op, %1, 'D', o.rowid, o.%2, %3 FROM "
                                   "telmora_velhos o ORDER BY o.rowid")
                        .arg(literal(table), p, wholeRow));
    // Old and new rows are paired by rowid, and only fields that really changed are kept. For
    // example, an UPDATE of nome on 3 rows where 2 values actually differ writes 2 'U' rows with
    // campo nome. For CLIENTES, an update that only touches sel fails the guard and writes
    // nothing.
    sql << body.arg(
        name + QStringLiteral("_u"),
        QStringLiteral("SELECT 1 FROM telmora_velhos o JOIN telmora_novos n ON n.rowid = o.rowid "
                       "WHERE %1")
            .arg(differs.join(QStringLiteral(" OR "))),
        QStringLiteral("INSERT INTO telmora_mudancas(operacao, tabela, acao, linha, numero, "
                       "campo, antes, depois) SELECT op, %1, 'U', n.rowid, n.%2, f.campo, "
                       "f.antes, f.depois FROM telmora_velhos o JOIN telmora_novos n ON n.rowid "
                       "= o.rowid CROSS JOIN LATERAL (VALUES %3) AS f(campo, antes, depois) "
                       "WHERE f.antes COLLATE \"C\" IS DISTINCT FROM f.depois COLLATE \"C\" "
                       "ORDER BY n.rowid")
            .arg(literal(table), p, values.join(QStringLiteral(", "))));
    // A statement-level trigger with a transition table fires once per statement, after it, and
    // sees all of that statement's rows at once.
    sql << QStringLiteral(
               "CREATE TRIGGER %1_i AFTER INSERT ON %2 REFERENCING NEW TABLE AS "
               "telmora_novos FOR EACH STATEMENT EXECUTE FUNCTION %1_i()")
               .arg(name, ident(t));
    sql << QStringLiteral(
               "CREATE TRIGGER %1_d AFTER DELETE ON %2 REFERENCING OLD TABLE AS "
               "telmora_velhos FOR EACH STATEMENT EXECUTE FUNCTION %1_d()")
               .arg(name, ident(t));
    sql << QStringLiteral(
               "CREATE TRIGGER %1_u AFTER UPDATE ON %2 REFERENCING OLD TABLE AS "
               "telmora_velhos NEW TABLE AS telmora_novos FOR EACH STATEMENT EXECUTE "
               "FUNCTION %1_u()")
               .arg(name, ident(t));
    // What the triggers were made for: they are made again only when the columns change.
    sql << QStringLiteral("COMMENT ON FUNCTION %1_u() IS %2")
               .arg(name, literal(cols.join(QLatin1Char(','))));
    return sql;
}

// Reads the comment stored on the update function, which is the column list the triggers were
// built from. If the function does not exist, to_regprocedure yields NULL and so does the
// description, so the list never matches and the triggers are made.
QString madeFor(pg::Connection& c, const QString& table) {
    pg::Result r =
        c.run(QStringLiteral("SELECT obj_description(to_regprocedure($1), 'pg_proc')"),
              {QStringLiteral("telmora_diario_") + table.toLower() + QStringLiteral("_u()")});
    return r.rows() ? r.text(0, 0) : QString();
}

}  // namespace

// The journal counts as on only when the connection is open and telmora_mudancas exists. Every
// reader and writer below checks this first, so a database without the tables behaves as if
// nothing were journaled.
bool enabled(pg::Connection& c) {
    return c.isOpen() && exists(c, QStringLiteral("telmora_mudancas"));
}

// Brings the journal up to date for this connection. Triggers are rebuilt only for existing tables
// whose column fingerprint changed. For example, after a column is added to OCORRENCIAS, only its
// triggers are remade. The session's user and computer are then stored for every operation row
// written later.
void prepare(pg::Connection& c) {
    QStringList sql;
    bool any = false;
    try {
        for (const Journaled& j : kJournaled) {
            const QString table = QLatin1String(j.table);
            if (!exists(c, table.toLower())) continue;
            any = true;
            const QStringList cols = columnsOf(c, table.toLower());
            // A table keeps its current triggers when the fingerprint still matches its columns.
            if (madeFor(c, table) != cols.join(QLatin1Char(',')))
                sql << tableTriggers(table, QLatin1String(j.person), cols);
        }
        // When none of the journaled tables exists, nothing is created and the session settings
        // are left unset.
        if (!any) return;
        // Setup runs when triggers need remaking or when the change table is missing. Because of
        // the prepends, the final order is: operations table, changes table, operacao index,
        // numero index, operation function, then the per-table statements. The numero index serves
        // per-person reading, conflicts and purging; the operacao index serves undo and the
        // counts.
        if (!sql.isEmpty() || !exists(c, QStringLiteral("telmora_mudancas"))) {
            sql.prepend(QString::fromUtf8(kOperationFunction));
            sql.prepend(QStringLiteral(
                "CREATE INDEX IF NOT EXISTS telmora_mudancas_numero ON telmora_mudancas(numero) "
                "INCLUDE (id)"));
            sql.prepend(
                QStringLiteral("CREATE INDEX IF NOT EXISTS telmora_mudancas_operacao ON "
                               "telmora_mudancas(operacao) INCLUDE (id)"));
            sql.prepend(QStringLiteral(
                "CREATE TABLE IF NOT EXISTS telmora_mudancas (id bigserial PRIMARY KEY, operacao "
                "bigint NOT NULL, tabela text NOT NULL, acao text NOT NULL, linha bigint NOT "
                "NULL, numero bigint, campo text, antes text, depois text, inteira jsonb)"));
            sql.prepend(QStringLiteral(
                "CREATE TABLE IF NOT EXISTS telmora_operacoes (id bigserial PRIMARY KEY, quando "
                "timestamp(0) NOT NULL DEFAULT localtimestamp(0), usuario text, computador text, "
                "tipo text NOT NULL, descricao text, desfaz bigint)"));
            // prepare opens its own transaction only when none is open. Inside a caller's
            // transaction, the statements join that transaction.
            const bool outer = c.transDepth == 0;
            if (outer) pg::raw(c.conn, QStringLiteral("BEGIN"));
            try {
                // One desk at a time makes them.
                pg::raw(c.conn, QStringLiteral("SELECT pg_advisory_xact_lock(74836501)"));
                for (const QString& s : sql) pg::raw(c.conn, s);
                // Committing also releases the advisory lock, which is transaction-scoped.
                if (outer) pg::raw(c.conn, QStringLiteral("COMMIT"));
            } catch (const Error&) {
                if (outer) PQclear(PQexec(c.conn, "ROLLBACK"));
                // Inside a caller's transaction the error is rethrown so the caller's own rollback
                // handles it. In prepare's own transaction it is rolled back here, and the session
                // settings below are skipped.
                if (!outer) throw;
                return;  // a login that may not change the database keeps no journal
            }
        }
        // The settings are session-level (false), so they last past commit. telmora_diario_op
        // reads them for the user and computer of each operation row.
        c.run(QStringLiteral("SELECT set_config('telmora.op_usuario', $1, false), "
                             "set_config('telmora.op_computador', $2, false)"),
              {Operation::user(), QSysInfo::machineHostName()});
    } catch (const Error&) {
        // With no transaction open, a failure is swallowed so opening can go on without a journal.
        // Inside a caller's transaction it is passed up to that caller.
        if (c.transDepth > 0) throw;
    }
}

// Enables or disables all three journal triggers on each existing journaled table, in one
// transaction. Any failing ALTER, such as one naming a trigger that was never made, rolls
// everything back and returns false.
bool switchTriggers(pg::Connection& c, bool on) {
    QStringList sql;
    for (const Journaled& j : kJournaled) {
        const QString table = QString::fromLatin1(j.table).toLower();
        if (!exists(c, table)) continue;
        for (const char* suffix : {"_i", "_u", "_d"})
            sql << QStringLiteral("ALTER TABLE %1 %2 TRIGGER %3")
                       .arg(ident(table), on ? QStringLiteral("ENABLE") : QStringLiteral("DISABLE"),
                            QStringLiteral("telmora_diario_") + table + QLatin1String(suffix));
    }
    try {
        pg::beginTrans(c);
        for (const QString& s : sql) c.change(s);
        pg::commitTrans(c);
        return true;
    } catch (const Error&) {
        // A failing rollback is ignored so the answer stays false.
        try {
            pg::rollback(c);
        } catch (...) {
        }
        return false;
    }
}

// telmora.op_nivel counts nested begins. Only the outermost one (n = 0) sets the kind and
// description and clears op_id and op_desfaz, so the next change creates a fresh operation row.
// Nested begins only raise the level, and their changes join the outer operation. While a kind is
// set, telmora_diario_op keeps returning the same op_id even across transactions. The || between
// the set_config calls only lets them all run inside one CASE.
void begin(pg::Connection& c, const QString& kind, const QString& description) {
    c.run(QStringLiteral(
              "SELECT CASE WHEN n = 0 THEN set_config('telmora.op_tipo', $1, false) || "
              "set_config('telmora.op_descricao', $2, false) || set_config('telmora.op_id', '', "
              "false) || set_config('telmora.op_desfaz', '', false) END, "
              "set_config('telmora.op_nivel', (n + 1)::text, false), "
              "set_config('telmora.op_usuario', $3, false) FROM (SELECT "
              "coalesce(nullif(current_setting('telmora.op_nivel', true), ''), '0')::int AS n) s"),
          {kind, description, Operation::user()});
}

// Lowers the level but never below 0. At n <= 1 it clears the kind, description, op id and desfaz,
// so later changes return to one operation per transaction. An extra end at level 0 leaves the
// level at 0 and clears again.
void end(pg::Connection& c) {
    c.run(QStringLiteral(
        "SELECT CASE WHEN n <= 1 THEN set_config('telmora.op_tipo', '', false) || "
        "set_config('telmora.op_descricao', '', false) || set_config('telmora.op_id', '', false) "
        "|| set_config('telmora.op_desfaz', '', false) END, set_config('telmora.op_nivel', "
        "greatest(n - 1, 0)::text, false) FROM (SELECT "
        "coalesce(nullif(current_setting('telmora.op_nivel', true), ''), '0')::int AS n) s"));
}

// Returns the session's operation id only while a named operation is open and has written its row.
// It returns 0 when no kind is set, or when no change has happened yet under it. Callers must read
// it before end, which clears it.
qint64 current(pg::Connection& c) {
    pg::Result r = c.run(QStringLiteral(
        "SELECT CASE WHEN nullif(current_setting('telmora.op_tipo', true), '') IS NOT NULL THEN "
        "nullif(current_setting('telmora.op_id', true), '') END"));
    return r.rows() && !r.isNull(0, 0) ? r.text(0, 0).toLongLong() : 0;
}

// Returns operations newest first, up to limit. undoes is 0 unless the operation is an undo.
// undoneBy is the lowest id of any operation that undoes it, or 0. people counts distinct person
// numbers, and count(DISTINCT) skips NULL ones.
QList<OperationRow> operations(pg::Connection& c, int limit) {
    QList<OperationRow> list;
    if (!enabled(c)) return list;
    pg::Result r = c.run(
        QStringLiteral(
            "SELECT o.id, to_char(o.quando, 'YYYY-MM-DD HH24:MI:SS'), o.usuario, o.computador, "
            "o.tipo, o.descricao, coalesce(o.desfaz, 0), coalesce((SELECT min(u.id) FROM "
            "telmora_operacoes u WHERE u.desfaz = o.id), 0), (SELECT count(*) FROM "
            "telmora_mudancas m WHERE m.operacao = o.id), (SELECT count(DISTINCT numero) FROM "
            "telmora_mudancas m WHERE m.operacao = o.id) FROM telmora_operacoes o ORDER BY o.id "
            "DESC LIMIT $1"),
        {limit});
    for (int i = 0; i < r.rows(); ++i) {
        OperationRow o;
        o.id = r.text(i, 0).toLongLong();
        // The pattern matches the to_char format above. quando is timestamp(0), so no fraction is
        // lost.
        o.when = QDateTime::fromString(r.text(i, 1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        o.user = r.text(i, 2);
        o.computer = r.text(i, 3);
        o.kind = r.text(i, 4);
        o.description = r.text(i, 5);
        o.undoes = r.text(i, 6).toLongLong();
        o.undoneBy = r.text(i, 7).toLongLong();
        o.changes = r.text(i, 8).toLongLong();
        o.people = r.text(i, 9).toLongLong();
        list << o;
    }
    return list;
}

// Returns every journal row for one person number, newest first. For a delete, before is a
// "key=value; " summary of the stored row without rowid, empty or NULL values. For example,
// {"rowid":7,"nome":"Ana","fone":""} gives nome=Ana. Otherwise before is antes and after is
// depois.
QList<ChangeRow> personChanges(pg::Connection& c, qint64 numero) {
    QList<ChangeRow> list;
    if (!enabled(c)) return list;
    pg::Result r = c.run(
        QStringLiteral(
            "SELECT m.id, m.operacao, to_char(o.quando, 'YYYY-MM-DD HH24:MI:SS'), o.usuario, "
            "o.tipo, m.tabela, m.acao, m.campo, CASE WHEN m.acao = 'D' THEN (SELECT "
            "string_agg(e.key || '=' || e.value, '; ') FROM jsonb_each_text(m.inteira) e WHERE "
            "e.key <> 'rowid' AND coalesce(e.value, '') <> '') ELSE m.antes END, m.depois FROM "
            "telmora_mudancas m JOIN telmora_operacoes o ON o.id = m.operacao WHERE m.numero = $1 "
            "ORDER BY m.id DESC"),
        {numero});
    for (int i = 0; i < r.rows(); ++i) {
        ChangeRow ch;
        ch.id = r.text(i, 0).toLongLong();
        ch.operation = r.text(i, 1).toLongLong();
        ch.when = QDateTime::fromString(r.text(i, 2), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        ch.user = r.text(i, 3);
        ch.kind = r.text(i, 4);
        ch.table = r.text(i, 5);
        ch.action = r.text(i, 6);
        ch.field = r.text(i, 7);
        ch.before = r.text(i, 8);
        ch.after = r.text(i, 9);
        list << ch;
    }
    return list;
}

// Returns the people touched by operationId who were also touched by any later operation (a higher
// id), in ascending order. For example, if operation 10 changed persons 3 and 5 and operation 12
// changed 5, the result is {5}.
QList<qint64> conflicts(pg::Connection& c, qint64 operationId) {
    QList<qint64> list;
    if (!enabled(c)) return list;
    pg::Result r = c.run(QStringLiteral("SELECT DISTINCT later.numero FROM telmora_mudancas "
                                        "later WHERE later.operacao > $1 AND later.numero IN "
                                        "(SELECT numero FROM telmora_mudancas WHERE operacao "
                                        "= $1) ORDER BY 1"),
                         {operationId});
    for (int i = 0; i < r.rows(); ++i) list << r.text(i, 0).toLongLong();
    return list;
}

namespace {
// A photo change's row under the session's operation, inside the caller's transaction.
qint64 photoRow(pg::Connection& c, const PhotoChange& change) {
    // telmora_diario_op either returns the session's current operation or writes a new operation
    // row. linha is 0 because a photo has no table row, campo holds the file, and the kPhotos
    // table name lets undo recognise the row.
    const qint64 op = c.run(QStringLiteral("SELECT telmora_diario_op()")).text(0, 0).toLongLong();
    c.change(QStringLiteral("INSERT INTO telmora_mudancas(operacao, tabela, acao, linha, numero, "
                            "campo) VALUES ($1, $2, $3, 0, $4, $5)"),
             {op, kPhotos, change.action, change.numero, change.file});
    return op;
}

// What puts a photo change back: an added photo is deleted, a deleted one added again.
PhotoChange reverse(PhotoChange change) {
    if (change.action == QLatin1String("I"))
        change.action = QStringLiteral("D");
    else if (change.action == QLatin1String("D"))
        change.action = QStringLiteral("I");
    return change;
}
}  // namespace

// When the journal is off, nothing is written and 0 is returned. If anything fails, the rollback's
// own errors are swallowed so the first exception is the one rethrown.
qint64 recordPhoto(pg::Connection& c, const PhotoChange& change) {
    if (!enabled(c)) return 0;
    pg::beginTrans(c);
    try {
        const qint64 op = photoRow(c, change);
        pg::commitTrans(c);
        return op;
    } catch (...) {
        try {
            pg::rollback(c);
        } catch (...) {
        }
        throw;
    }
}

// Puts back the value a single field had before one 'U' change. The UPDATE runs under a named
// restore operation, so its own journal row lands in a new operation whose id is returned. If the
// field already holds that value, the update trigger writes nothing and 0 comes back.
qint64 restoreField(pg::Connection& c, qint64 changeId) {
    if (!enabled(c)) throw Error(QStringLiteral("Este banco de dados não guarda o histórico."));
    pg::Result r = c.run(QStringLiteral("SELECT tabela, acao, linha, campo, antes, numero FROM "
                                        "telmora_mudancas WHERE id = $1"),
                         {changeId});
    if (r.rows() == 0)
        throw Error(QStringLiteral("A mudança %1 não existe no histórico.").arg(changeId));
    const QString table = r.text(0, 0);
    const QString field = r.text(0, 3);
    if (r.text(0, 1) != QLatin1String("U") || field.isEmpty())
        throw Error(QStringLiteral("Só o valor anterior de um campo pode ser restaurado."));
    const QString physical = table.toLower();
    // The match ignores case, so the field is accepted if any live column has its name regardless
    // of case.
    if (!columnsOf(c, physical).contains(field, Qt::CaseInsensitive))
        throw Error(QStringLiteral("O campo %1 não existe mais em %2.").arg(field, table));
    // Tables missing from kJournaled fall back to numero.
    QString person = QStringLiteral("numero");
    for (const Journaled& j : kJournaled)
        if (table == QLatin1String(j.table)) person = QLatin1String(j.person);
    const bool clientes = table == QLatin1String("CLIENTES");
    // A NULL antes is restored as SQL NULL, not as empty text.
    const QVariant before = r.isNull(0, 4) ? QVariant() : QVariant(r.text(0, 4));
    const qint64 numero = r.text(0, 5).toLongLong();
    pg::beginTrans(c);
    try {
        // begin runs before the UPDATE so that the operation row the trigger creates carries the
        // restore kind and this description.
        begin(c, operation::kRestore,
              QStringLiteral("Restaura o campo %1 da pessoa %2").arg(field).arg(numero));
        // A person by number; a group link or an occurrence by its row, while it still belongs
        // to the same person.
        const qint64 found =
            clientes ? c.change(QStringLiteral("UPDATE %1 SET %2 = $1 WHERE %3 = $2")
                                    .arg(ident(physical), ident(field), ident(person)),
                                {before, numero})
                           .affected()
                     : c.change(QStringLiteral("UPDATE %1 SET %2 = $1 WHERE %3 = $2 AND rowid = $3")
                                    .arg(ident(physical), ident(field), ident(person)),
                                {before, numero, r.text(0, 2).toLongLong()})
                           .affected();
        // Read before end, which clears the session's op id.
        const qint64 id = current(c);
        end(c);
        // No row matched: the person is gone, or the row now belongs to another person. Throwing
        // rolls the restore back.
        if (found == 0)
            throw Error(QStringLiteral("O registro desta mudança não está mais no cadastro."));
        pg::commitTrans(c);
        return id;
    } catch (...) {
        try {
            pg::rollback(c);
        } catch (...) {
        }
        throw;
    }
}

// Reverses one operation inside a single transaction, under a new undo operation whose desfaz
// names it. Its change rows are walked newest first in pages. Consecutive inserts or deletes of
// one table are merged into id ranges and applied in one statement. Updates are set back one at a
// time, and photo changes are listed for the caller and journaled reversed.
UndoResult undo(pg::Connection& c, qint64 operationId,
                const std::function<void(qint64, qint64)>& progress,
                const std::function<bool()>& cancelled, bool conflictsToo) {
    if (!enabled(c)) throw Error(QStringLiteral("Este banco de dados não guarda o histórico."));
    UndoResult result;
    {
        // One query returns the lowest id of any operation already undoing this one (NULL if none)
        // and the operation's kind.
        pg::Result r =
            c.run(QStringLiteral("SELECT (SELECT min(id) FROM telmora_operacoes WHERE "
                                 "desfaz = $1), tipo FROM telmora_operacoes WHERE id = $1"),
                  {operationId});
        if (r.rows() == 0)
            throw Error(QStringLiteral("A operação %1 não existe no histórico.").arg(operationId));
        if (r.text(0, 1) == operation::kErase)
            throw Error(QStringLiteral("Um esquecimento não pode ser desfeito."));
        if (!r.isNull(0, 0))
            throw Error(QStringLiteral("A operação %1 já foi desfeita pela operação %2.")
                            .arg(operationId)
                            .arg(r.text(0, 0)));
    }
    // Conflicts are computed before the transaction. Unless conflictsToo is set, every kind of
    // change to these people is left alone.
    result.conflicts = server::conflicts(c, operationId);
    QStringList conflictList;
    if (!conflictsToo)
        for (qint64 n : result.conflicts) conflictList << QString::number(n);
    // Builds a PostgreSQL array literal, for example {5,9}. An empty {} matches no number, so
    // nothing is skipped.
    const QString conflicts = QLatin1Char('{') + conflictList.join(',') + QLatin1Char('}');
    const qint64 total =
        c.run(QStringLiteral("SELECT count(*) FROM telmora_mudancas WHERE operacao = $1"),
              {operationId})
            .text(0, 0)
            .toLongLong();
    // Selects this operation's rows within a run's id range with the same table and action, minus
    // people in the conflict array. Rows with a NULL numero are tested explicitly, because NOT
    // (NULL = ANY ...) is NULL and would drop them.
    const QString kept = QStringLiteral(
        "m.operacao = $1 AND m.id BETWEEN $2 AND $3 AND m.tabela = $4 AND m.acao = $5 AND "
        "(m.numero IS NULL OR NOT (m.numero = ANY ($6::bigint[])))");

    constexpr qint64 kChunk = 5000;
    pg::beginTrans(c);
    try {
        begin(c, operation::kUndo, QStringLiteral("Desfaz a operação %1").arg(operationId));
        // This is set after begin, which clears it, so the undo's operation row records what it
        // undoes. If no change is made at all, no such row is written.
        c.run(QStringLiteral("SELECT set_config('telmora.op_desfaz', $1, false)"),
              {QString::number(operationId)});
        // A run is a stretch of consecutive journal rows of this operation sharing a table and
        // action. hi == 0 marks an empty run, since bigserial ids start at 1.
        struct Run {
            QString table, action;
            qint64 lo = 0, hi = 0;
        } pending;
        // Applies the pending run in one statement, adds the affected row count to restored, then
        // clears the run. Undoing an insert deletes by rowid. Undoing a delete reinserts the
        // snapshot; OVERRIDING SYSTEM VALUE allows an explicit value in a GENERATED ALWAYS
        // identity column. Snapshot keys that are no longer columns are ignored, and new columns
        // come back NULL.
        auto flush = [&] {
            if (pending.hi == 0) return;
            const QString t = ident(pending.table.toLower());
            const QList<QVariant> values{operationId,   pending.lo,     pending.hi,
                                         pending.table, pending.action, conflicts};
            if (pending.action == QLatin1String("I"))
                result.restored += c.change(QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT "
                                                           "m.linha FROM telmora_mudancas m "
                                                           "WHERE %2)")
                                                .arg(t, kept),
                                            values)
                                       .affected();
            else
                // The row as it was, its row id (its place in the stored order) included: the
                // server never gives a row id twice.
                result.restored +=
                    c.change(QStringLiteral("INSERT INTO %1 OVERRIDING SYSTEM VALUE SELECT "
                                            "(jsonb_populate_record(NULL::%1, m.inteira)).* FROM "
                                            "telmora_mudancas m WHERE %2 ORDER BY m.linha")
                                 .arg(t, kept),
                             values)
                        .affected();
            pending = Run{};
        };
        // below is a keyset cursor. It starts at the maximum, and each page takes the ids just
        // under the last one seen.
        qint64 below = std::numeric_limits<qint64>::max();
        qint64 done = 0;
        for (;;) {
            pg::Result rows = c.run(
                QStringLiteral("SELECT id, tabela, acao, linha, campo, antes, numero FROM "
                               "telmora_mudancas WHERE operacao = $1 AND id < $2 ORDER BY id DESC "
                               "LIMIT $3"),
                {operationId, below, kChunk});
            for (int i = 0; i < rows.rows(); ++i) {
                // Walking downward, hi stays at a run's first (highest) id while lo follows each
                // row. For example, D rows 40, 39 and 38 of CLIENTES give lo 38 and hi 40.
                below = rows.text(i, 0).toLongLong();
                const QString table = rows.text(i, 1);
                const QString action = rows.text(i, 2);
                if (table == kPhotos) {
                    // The files are the caller's: listed, in the walk's order.
                    flush();
                    const qint64 person = rows.text(i, 6).toLongLong();
                    if (conflictsToo || !result.conflicts.contains(person)) {
                        result.photos << PhotoChange{person, rows.text(i, 4), action};
                        // The reversed change goes into the undo operation's journal, so the photo
                        // rows stay paired with what happened.
                        photoRow(c, reverse(result.photos.last()));
                        ++result.restored;
                    }
                    continue;
                }
                // Inserts and deletes collect into runs rather than one statement per row.
                if (action != QLatin1String("U")) {
                    if (pending.hi != 0 && (pending.table != table || pending.action != action))
                        flush();
                    if (pending.hi == 0) pending = Run{table, action, below, below};
                    pending.lo = below;
                    continue;
                }
                // Updates are applied newest first. When a field changed twice in the operation,
                // the oldest antes is applied last, leaving the value from before the operation.
                // The flush before it keeps their order relative to inserts and deletes.
                flush();
                if (!conflictsToo && !rows.isNull(i, 6) &&
                    result.conflicts.contains(rows.text(i, 6).toLongLong()))
                    continue;
                // The row is found by rowid alone. This update fires the update trigger, so it is
                // journaled under the undo operation.
                c.change(QStringLiteral("UPDATE %1 SET %2 = $1 WHERE rowid = $2")
                             .arg(ident(table.toLower()), ident(rows.text(i, 4))),
                         {rows.isNull(i, 5) ? QVariant() : QVariant(rows.text(i, 5)),
                          rows.text(i, 3).toLongLong()});
                ++result.restored;
            }
            // Flushing at the end of each page means no run ever reaches across pages.
            flush();
            done += rows.rows();
            if (progress) progress(done, total);
            // Cancellation is checked only between pages.
            if (cancelled && cancelled()) {
                result.cancelled = true;
                break;
            }
            if (rows.rows() < kChunk) break;
        }
        if (!result.cancelled) result.operation = current(c);
        end(c);
        // On cancel, every change is rolled back and restored is reset to 0.
        if (result.cancelled) {
            pg::rollback(c);
            result.restored = 0;
        } else {
            pg::commitTrans(c);
        }
    } catch (...) {
        try {
            pg::rollback(c);
        } catch (...) {
        }
        throw;
    }
    return result;
}

// Deletes journal rows older than before, at most chunk change rows per call. The emptied old
// operations go only once fewer than chunk change rows were deleted. For example, with chunk 1000
// and 2500 old rows, three calls return 1000, 1000, then 500 plus the emptied operations. The
// return value counts both kinds of row.
qint64 forget(pg::Connection& c, const QDateTime& before, qint64 chunk) {
    if (!enabled(c)) return 0;
    const QString limit = before.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Nothing that old (every open but a few): no write at all.
    if (c.run(
             QStringLiteral("SELECT 1 FROM telmora_operacoes WHERE quando < $1::timestamp LIMIT 1"),
             {limit})
            .rows() == 0)
        return 0;
    // The journal's rows are in no record set: what the caches keep stays, and so does the
    // version of the person on screen that its save checks against another desk's change.
    const qint64 changes = c.changes;
    pg::beginTrans(c);
    try {
        qint64 n = c.change(QStringLiteral("DELETE FROM telmora_mudancas WHERE id IN (SELECT m.id "
                                           "FROM telmora_mudancas m WHERE m.operacao IN (SELECT "
                                           "id FROM telmora_operacoes WHERE quando < "
                                           "$1::timestamp) LIMIT $2)"),
                            {limit, chunk})
                       .affected();
        // Operations that still have change rows are kept until a later call empties them.
        if (n < chunk)
            n += c.change(QStringLiteral("DELETE FROM telmora_operacoes o WHERE o.quando < "
                                         "$1::timestamp AND NOT EXISTS (SELECT 1 FROM "
                                         "telmora_mudancas m WHERE m.operacao = o.id)"),
                          {limit})
                     .affected();
        pg::commitTrans(c);
        c.changes = changes;
        return n;
    } catch (...) {
        try {
            pg::rollback(c);
        } catch (...) {
        }
        throw;
    }
}

// Removes every journal row of a person, then the operations left with no rows, except the one
// whose id is keep. Finally it blanks any description containing one of texts, compared
// case-insensitively. It runs in the caller's transaction and does not check enabled.
void purgePerson(pg::Connection& c, qint64 numero, qint64 keep, const QStringList& texts) {
    pg::Result touched =
        c.run(QStringLiteral("SELECT DISTINCT operacao FROM telmora_mudancas WHERE numero = $1"),
              {numero});
    QStringList ops;
    for (int i = 0; i < touched.rows(); ++i) ops << touched.text(i, 0);
    c.change(QStringLiteral("DELETE FROM telmora_mudancas WHERE numero = $1"), {numero});
    // Only operations that touched this person are candidates. An empty list gives {}, which
    // deletes nothing.
    c.change(QStringLiteral("DELETE FROM telmora_operacoes o WHERE o.id = ANY ($1::bigint[]) AND "
                            "o.id <> $2 AND NOT EXISTS (SELECT 1 FROM telmora_mudancas m WHERE "
                            "m.operacao = o.id)"),
             {QLatin1Char('{') + ops.join(QLatin1Char(',')) + QLatin1Char('}'), keep});
    // Each text is matched as a substring of the lowercased description. A NULL description never
    // matches.
    for (const QString& t : texts)
        c.change(QStringLiteral("UPDATE telmora_operacoes SET descricao = NULL WHERE "
                                "strpos(lower(descricao), lower($1)) > 0"),
                 {t});
}

}  // namespace db::journal::server
