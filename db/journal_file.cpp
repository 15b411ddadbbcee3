// The journal of a file: its tables, the connection's triggers and its reading (the undo and
// the upkeep are journal_file_undo.cpp).
#include "db/journal_file.h"

#include <QHash>
#include <QSet>
#include <QSysInfo>

#include "db/guard.h"
#include "db/journal_file_parts.h"
#include "db/sqlite_backend.h"
#include "db/sqlite_stmt.h"

namespace db::journal::file {
using namespace parts;
namespace {

// The suffixes of the temp triggers for each journaled table. _od is dropped along with the others
// but is never created here.
const char* const kTriggerSuffixes[] = {"_oi", "_ou", "_od", "_i", "_u", "_d"};  // _od: older

// The transactions of the connection, counted by its commit and rollback hooks: a change made
// outside a named operation starts an operation of its own in each transaction.
struct Counter {
    // Raised by commit and rollback alike, so each finished transaction gives a new number.
    qint64 transactions = 0;
};

// Returning 0 lets the commit go ahead. In SQLite, a non-zero return turns it into a rollback.
int onCommit(void* p) {
    ++static_cast<Counter*>(p)->transactions;
    return 0;
}
void onRollback(void* p) {
    ++static_cast<Counter*>(p)->transactions;
}
// Backs telmora_transacao(), which kNewOperation compares with the tx of the current operation.
void transactionNumber(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_int64(ctx, static_cast<Counter*>(sqlite3_user_data(ctx))->transactions);
}
void forgetCounter(void* p) {
    delete static_cast<Counter*>(p);
}

// Each call makes a new counter. Registering the function again frees the previous counter through
// forgetCounter, and the hooks are pointed at the new one right after.
void installCounter(SqliteBackend& c) {
    auto* counter = new Counter;
    // The function owns the counter (freed when the connection closes or it is made again); the
    // hooks are set to the same one right after.
    const int rc =
        sqlite3_create_function_v2(c.handle, "telmora_transacao", 0, SQLITE_UTF8, counter,
                                   transactionNumber, nullptr, nullptr, forgetCounter);
    if (rc != SQLITE_OK) fail(c.handle, rc);
    sqlite3_commit_hook(c.handle, onCommit, counter);
    sqlite3_rollback_hook(c.handle, onRollback, counter);
}

// Whether a change starts an operation: none was begun, or the change belongs to no named
// operation and comes in another transaction than the last one journaled.
const char* const kNewOperation =
    "(SELECT id IS NULL OR (explicita = 0 AND tx IS NOT telmora_transacao()) FROM "
    "telmora_op_atual)";

// The shadow table starts with only the mudanca key. Each column of the source table that it lacks
// (compared case-insensitively) is added untyped, so a table that gained columns gets them on the
// next prepare.
void makeShadow(SqliteBackend& c, const QString& table, const QStringList& cols) {
    const QString shadow = shadowOf(table);
    if (!hasTable(c, QStringLiteral("main"), shadow)) {
        c.exec(QStringLiteral("CREATE TABLE main.%1 (mudanca INTEGER PRIMARY KEY)").arg(shadow));
    }
    const QStringList have = columnsOf(c, shadow);
    for (const QString& col : cols)
        if (!have.contains(col, Qt::CaseInsensitive))
            c.exec(QStringLiteral("ALTER TABLE main.%1 ADD COLUMN %2").arg(shadow, quoted(col)));
}

// The whole row (old or new) into the shadow table, under the change just journaled.
QString rowImage(const QString& table, const QString& row, const QStringList& cols, bool marksApart,
                 bool clientes) {
    // On a file with marks apart, the mark of CLIENTES comes from telmora_marcas by rowid, because
    // CLIENTES.sel no longer holds it.
    QStringList names, values;
    for (const QString& col : cols) {
        names << quoted(col);
        if (clientes && marksApart && col.compare(QLatin1String("sel"), Qt::CaseInsensitive) == 0)
            values
                << QStringLiteral("(SELECT sel FROM telmora_marcas WHERE id = %1.rowid)").arg(row);
        else
            values << row + QLatin1Char('.') + quoted(col);
    }
    // mudanca is the newest journal row, the one the same trigger inserted just before. The shadow
    // insert must therefore follow the journal insert in the trigger body.
    return QStringLiteral(
               "INSERT INTO %1(mudanca, %2) VALUES ((SELECT max(id) FROM "
               "telmora_mudancas), %3);")
        .arg(shadowOf(table), names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

// sel of CLIENTES is left out of every list, so an update that changes only the mark fires neither
// _ou nor _u. Each other column adds a SELECT that yields (field, before, after) only when the
// values differ under BINARY, so case changes count. Setting nome from 'Ana' to 'ANA' with email
// unchanged yields the single row ('nome', 'Ana', 'ANA').
void makeTriggers(SqliteBackend& c, const Journaled& j, bool marksApart) {
    const QString table = QLatin1String(j.table);
    const QString lower = table.toLower();
    const bool clientes = lower == QLatin1String("clientes");
    const QStringList cols = columnsOf(c, table);
    makeShadow(c, table, cols);
    const QString person = QLatin1String(j.person);
    const QString op = QStringLiteral("(SELECT id FROM telmora_op_atual)");

    QStringList changed, values, conditions;
    for (const QString& col : cols) {
        if (clientes && col.compare(QLatin1String("sel"), Qt::CaseInsensitive) == 0) continue;
        const QString q = quoted(col);
        changed << q;
        values << QStringLiteral(
                      "SELECT %1, old.%2, new.%2 WHERE old.%2 IS NOT new.%2 COLLATE BINARY")
                      .arg(literal(col), q);
        conditions << QStringLiteral("old.%1 IS NOT new.%1 COLLATE BINARY").arg(q);
    }
    const QString name = QStringLiteral("telmora_diario_") + lower;
    // The old triggers are dropped first, so the triggers are rebuilt with the current columns.
    // Temp triggers exist only on this connection.
    for (const char* suffix : kTriggerSuffixes)
        c.exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.%1%2").arg(name, QLatin1String(suffix)));
    const QString start = operationStart(false);
    const QString newOperation = QLatin1String(kNewOperation);
    const QString whenChanged = conditions.join(QStringLiteral(" OR "));
    // _oi starts an operation before an insert only when kNewOperation holds. _ou does the same
    // for an update, and only when some journaled column really changes, so a no-op update starts
    // nothing.
    c.exec(QStringLiteral("CREATE TEMP TRIGGER %1_oi BEFORE INSERT ON main.%2 WHEN %3 BEGIN %4 END")
               .arg(name, quoted(table), newOperation, start));
    c.exec(QStringLiteral("CREATE TEMP TRIGGER %1_ou BEFORE UPDATE OF %2 ON main.%3 WHEN %4 AND "
                          "(%5) BEGIN %6 END")
               .arg(name, changed.join(QStringLiteral(", ")), quoted(table), newOperation,
                    whenChanged, start));
    // An insertion keeps only where the row is: the row itself is the table's until a later
    // change journals it (its fields, or the whole row when it is deleted).
    c.exec(QStringLiteral("CREATE TEMP TRIGGER %1_i AFTER INSERT ON main.%2 BEGIN "
                          "INSERT INTO telmora_mudancas(operacao, tabela, acao, linha, numero) "
                          "VALUES (%3, %4, 'I', new.rowid, new.%5); END")
               .arg(name, quoted(table), op, literal(table), quoted(person)));
    // Before the deletion: the person's mark is still in the marks table then.
    c.exec(QStringLiteral("CREATE TEMP TRIGGER %1_d BEFORE DELETE ON main.%2 BEGIN %7"
                          "INSERT INTO telmora_mudancas(operacao, tabela, acao, linha, numero) "
                          "VALUES (%3, %4, 'D', old.rowid, old.%5); %6 END")
               .arg(name, quoted(table), op, literal(table), quoted(person),
                    rowImage(table, QStringLiteral("old"), cols, marksApart, clientes),
                    operationStart(true)));
    // The SELECT over the UNION ALL supplies campo, antes and depois, giving one journal row per
    // changed field.
    c.exec(QStringLiteral("CREATE TEMP TRIGGER %1_u AFTER UPDATE OF %2 ON main.%3 WHEN %4 BEGIN "
                          "INSERT INTO telmora_mudancas(operacao, tabela, acao, linha, numero, "
                          "campo, antes, depois) SELECT %5, %6, 'U', new.rowid, new.%7, * FROM "
                          "(%8); END")
               .arg(name, changed.join(QStringLiteral(", ")), quoted(table), whenChanged, op,
                    literal(table), quoted(person), values.join(QStringLiteral(" UNION ALL "))));
}

QString computer() {
    return QSysInfo::machineHostName();
}

}  // namespace

// The temp current-operation table marks the journal as on for this connection: prepare() creates
// it and suspend() drops it.
bool enabled(SqliteBackend& c) {
    return c.handle && hasTable(c, QStringLiteral("temp"), QStringLiteral("telmora_op_atual"));
}

// The triggers are dropped before the table they read.
void suspend(SqliteBackend& c) {
    if (!enabled(c)) return;
    for (const Journaled& j : kJournaled)
        for (const char* suffix : kTriggerSuffixes)
            c.exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.telmora_diario_%1%2")
                       .arg(QString::fromLatin1(j.table).toLower(), QLatin1String(suffix)));
    c.exec(QStringLiteral("DROP TABLE temp.telmora_op_atual"));
}

// Nothing is done unless a journaled table exists. On a read-only file without the journal tables,
// nothing is journaled. Otherwise the tables are created in a savepoint when missing, the counter
// is installed, the current-operation row is made once, and each table gets its triggers. Any
// Error stops the remaining steps silently.
void prepare(SqliteBackend& c) {
    if (!c.handle) return;
    try {
        bool present = false;
        for (const Journaled& j : kJournaled)
            present = present || hasTable(c, QStringLiteral("main"), QLatin1String(j.table));
        if (!present) return;
        if (!hasTable(c, QStringLiteral("main"), QStringLiteral("telmora_operacoes"))) {
            // sqlite3_db_readonly gives 1 for read-only, 0 for writable and -1 for an unknown
            // schema name.
            if (sqlite3_db_readonly(c.handle, "main") == 1) return;
            c.exec(QStringLiteral(
                "SAVEPOINT telmora_diario; "
                "CREATE TABLE IF NOT EXISTS telmora_operacoes (id INTEGER PRIMARY KEY, quando "
                "TEXT NOT NULL, usuario TEXT, computador TEXT, tipo TEXT NOT NULL, descricao "
                "TEXT, desfaz INTEGER); "
                "CREATE TABLE IF NOT EXISTS telmora_mudancas (id INTEGER PRIMARY KEY, operacao "
                "INTEGER NOT NULL, tabela TEXT NOT NULL, acao TEXT NOT NULL, linha INTEGER NOT "
                "NULL, numero INTEGER, campo TEXT, antes, depois); "
                "CREATE INDEX IF NOT EXISTS telmora_mudancas_operacao ON "
                "telmora_mudancas(operacao); "
                "CREATE INDEX IF NOT EXISTS telmora_mudancas_numero ON telmora_mudancas(numero); "
                "RELEASE telmora_diario;"));
        }
        installCounter(c);
        if (!hasTable(c, QStringLiteral("temp"), QStringLiteral("telmora_op_atual"))) {
            c.exec(QStringLiteral(
                "CREATE TEMP TABLE telmora_op_atual (id INTEGER, tx INTEGER, explicita INTEGER "
                "NOT NULL, nivel INTEGER NOT NULL, tipo TEXT, descricao TEXT, desfaz INTEGER, "
                "usuario TEXT, computador TEXT)"));
            // The single row starts with no id, no tx and nivel 0, so kNewOperation holds for the
            // first change.
            Raw add(c, QStringLiteral("INSERT INTO temp.telmora_op_atual VALUES (NULL, NULL, 0, "
                                      "0, ?1, NULL, NULL, ?2, ?3)"));
            add.bind(1, operation::kChange).bind(2, Operation::user()).bind(3, computer()).run();
        }
        // Whether the marks are apart is written into the trigger text here, so a later change of
        // it needs prepare() again.
        const bool marksApart =
            hasTable(c, QStringLiteral("main"), QStringLiteral("telmora_marcas"));
        for (const Journaled& j : kJournaled)
            if (hasTable(c, QStringLiteral("main"), QLatin1String(j.table)))
                makeTriggers(c, j, marksApart);
    } catch (const Error&) {
        // A file that cannot be written (or is locked now) keeps no journal on this connection.
    }
}

// nivel counts nesting. Only the outermost begin resets id and takes the kind, description and
// desfaz. For example, "lote" at nivel 0 moves to nivel 1, and a "gravação" begun inside moves to
// nivel 2 and keeps "lote". An undoes of 0 or less leaves ?3 unbound, which is NULL.
void begin(SqliteBackend& c, const QString& kind, const QString& description, qint64 undoes) {
    if (!enabled(c)) return;
    Raw s(c, QStringLiteral(
                 "UPDATE temp.telmora_op_atual SET id = CASE nivel WHEN 0 THEN NULL ELSE id END, "
                 "tipo = CASE nivel WHEN 0 THEN ?1 ELSE tipo END, descricao = CASE nivel WHEN 0 "
                 "THEN ?2 ELSE descricao END, desfaz = CASE nivel WHEN 0 THEN ?3 ELSE desfaz END, "
                 "usuario = ?4, explicita = 1, nivel = nivel + 1"));
    s.bind(1, kind).bind(2, description).bind(4, Operation::user());
    if (undoes > 0) s.bind(3, undoes);
    s.run();
}

// SET expressions see the old nivel. From 2, nivel goes to 1 and the id and kind are kept. From 1,
// nivel goes to 0, the id is cleared, explicita is set to 0 and the kind is set to kChange. At 0,
// nivel stays 0.
void end(SqliteBackend& c) {
    if (!enabled(c)) return;
    Raw s(c, QStringLiteral(
                 "UPDATE temp.telmora_op_atual SET nivel = max(nivel - 1, 0), id = CASE WHEN "
                 "nivel > 1 THEN id END, explicita = CASE WHEN nivel > 1 THEN 1 ELSE 0 END, tipo "
                 "= CASE WHEN nivel > 1 THEN tipo ELSE ?1 END, descricao = CASE WHEN nivel > 1 "
                 "THEN descricao END, desfaz = CASE WHEN nivel > 1 THEN desfaz END"));
    s.bind(1, operation::kChange).run();
}

qint64 current(SqliteBackend& c) {
    if (!enabled(c)) return 0;
    // Only a named operation has an id to report. Its id stays NULL until the first change writes
    // its row.
    Raw s(c, QStringLiteral("SELECT id FROM temp.telmora_op_atual WHERE explicita = 1"));
    return s.step() ? s.integer(0) : 0;
}

QList<OperationRow> operations(SqliteBackend& c, int limit) {
    QList<OperationRow> list;
    if (!hasTable(c, QStringLiteral("main"), QStringLiteral("telmora_operacoes"))) return list;
    // undoneBy is the lowest id whose desfaz names this operation. The people count skips NULL
    // numbers. The newest operations come first by id.
    Raw s(c, QStringLiteral(
                 "SELECT o.id, o.quando, o.usuario, o.computador, o.tipo, o.descricao, "
                 "o.desfaz, (SELECT min(u.id) FROM main.telmora_operacoes u WHERE u.desfaz = "
                 "o.id), (SELECT count(*) FROM main.telmora_mudancas m WHERE m.operacao = o.id), "
                 "(SELECT count(DISTINCT numero) FROM main.telmora_mudancas m WHERE m.operacao "
                 "= o.id) FROM main.telmora_operacoes o ORDER BY o.id DESC LIMIT ?1"));
    s.bind(1, qint64(limit));
    while (s.step()) {
        OperationRow r;
        r.id = s.integer(0);
        r.when = QDateTime::fromString(s.text(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        r.user = s.text(2);
        r.computer = s.text(3);
        r.kind = s.text(4);
        r.description = s.text(5);
        r.undoes = s.integer(6);
        r.undoneBy = s.integer(7);
        r.changes = s.integer(8);
        r.people = s.integer(9);
        list << r;
    }
    return list;
}

namespace {
// A whole row the journal keeps, as "campo=valor; …" (empty fields left out).
QString wholeRow(SqliteBackend& c, const QString& table, qint64 change) {
    // Column 0 is mudanca, so the loop starts at 1. Empty values are skipped: nome 'Ana' with an
    // empty email gives "nome=Ana".
    Raw s(c, QStringLiteral("SELECT * FROM main.%1 WHERE mudanca = ?1").arg(shadowOf(table)));
    s.bind(1, change);
    if (!s.step()) return {};
    QStringList parts;
    for (int i = 1; i < sqlite3_column_count(s.get()); ++i) {
        const QString value = s.text(i);
        if (value.isEmpty()) continue;
        parts << QString::fromUtf8(sqlite3_column_name(s.get(), i)) + QLatin1Char('=') + value;
    }
    return parts.join(QStringLiteral("; "));
}
}  // namespace

QList<ChangeRow> personChanges(SqliteBackend& c, qint64 numero) {
    QList<ChangeRow> list;
    if (!hasTable(c, QStringLiteral("main"), QStringLiteral("telmora_operacoes"))) return list;
    // The join supplies the time, user and kind of each change's operation. A change whose
    // operation row is missing is not listed.
    Raw s(c, QStringLiteral("SELECT m.id, m.operacao, o.quando, o.usuario, o.tipo, m.tabela, "
                            "m.acao, m.campo, m.antes, m.depois FROM main.telmora_mudancas m "
                            "JOIN main.telmora_operacoes o ON o.id = m.operacao WHERE m.numero "
                            "= ?1 ORDER BY m.id DESC"));
    s.bind(1, numero);
    while (s.step()) {
        ChangeRow r;
        r.id = s.integer(0);
        r.operation = s.integer(1);
        r.when = QDateTime::fromString(s.text(2), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        r.user = s.text(3);
        r.kind = s.text(4);
        r.table = s.text(5);
        r.action = s.text(6);
        r.field = s.text(7);
        r.before = s.text(8);
        r.after = s.text(9);
        // For a deleted row, the before value is replaced by the whole kept row. A photo deletion
        // keeps its own before value, since it has no shadow table.
        if (r.action == QLatin1String("D") && r.table != kPhotos)
            r.before = wholeRow(c, r.table, r.id);
        list << r;
    }
    return list;
}

}  // namespace db::journal::file
