// The journal of a file: its tables, the connection's triggers, its reading and the undo.
#include "db/journal_file.h"

#include <QHash>
#include <QSet>
#include <QSysInfo>

#include "db/guard.h"
#include "db/sqlite_backend.h"
#include "db/sqlite_stmt.h"

namespace db::journal::file {
namespace {

// The journaled tables and the column that names the person of each row.
struct Journaled {
    const char* table;
    const char* person;
};
constexpr Journaled kJournaled[] = {
    {"CLIENTES", "numero"},
    {"CLIENTES_GRUPOS", "numero_cliente"},
    {"OCORRENCIAS", "numero_cliente"},
};

QString personOf(const QString& table) {
    for (const Journaled& j : kJournaled)
        if (table.compare(QLatin1String(j.table), Qt::CaseInsensitive) == 0)
            return QLatin1String(j.person);
    return QStringLiteral("numero");
}

const char* const kTriggerSuffixes[] = {"_oi", "_ou", "_od", "_i", "_u", "_d"};  // _od: older

// A statement of the engine's own, as written (no rewriting for the marks), finalized with it.
class Raw {
  public:
    Raw(SqliteBackend& c, const QString& sql) : h_(c.handleOrThrow()) {
        guard::EngineOwn own;
        const QByteArray text = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(h_, text.constData(), int(text.size()), &s_, nullptr);
        if (rc != SQLITE_OK) fail(h_, rc);
    }
    ~Raw() { sqlite3_finalize(s_); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    Raw& bind(int i, qint64 v) {
        sqlite3_bind_int64(s_, i, v);
        return *this;
    }
    Raw& bind(int i, const QString& v) {
        if (v.isNull()) {
            sqlite3_bind_null(s_, i);
        } else {
            const QByteArray u = v.toUtf8();
            sqlite3_bind_text(s_, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        }
        return *this;
    }
    Raw& bindValue(int i, sqlite3_value* v) {
        sqlite3_bind_value(s_, i, v);
        return *this;
    }
    bool step() {
        guard::EngineOwn own;
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        sqlite3_reset(s_);
        fail(h_, rc);
    }
    void run() {
        step();
        sqlite3_reset(s_);
    }
    void reset() { sqlite3_reset(s_); }
    qint64 integer(int col) const { return sqlite3_column_int64(s_, col); }
    bool isNull(int col) const { return sqlite3_column_type(s_, col) == SQLITE_NULL; }
    QString text(int col) const {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
        return t ? QString::fromUtf8(t, sqlite3_column_bytes(s_, col)) : QString();
    }
    sqlite3_value* value(int col) const { return sqlite3_column_value(s_, col); }
    sqlite3_stmt* get() const { return s_; }

  private:
    sqlite3* h_;
    sqlite3_stmt* s_ = nullptr;
};

QString quoted(const QString& name) {
    QString n = name;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString literal(const QString& text) {
    QString t = text;
    return QLatin1Char('\'') + t.replace(QLatin1Char('\''), QLatin1String("''")) +
           QLatin1Char('\'');
}

bool hasTable(SqliteBackend& c, const QString& schema, const QString& table) {
    const QString master = schema == QLatin1String("temp")
                               ? QStringLiteral("temp.sqlite_temp_master")
                               : schema + QStringLiteral(".sqlite_master");
    Raw s(c, QStringLiteral("SELECT 1 FROM %1 WHERE type='table' AND name=?1").arg(master));
    s.bind(1, table);
    return s.step();
}

QStringList columnsOf(SqliteBackend& c, const QString& table) {
    QStringList cols;
    Raw s(c, QStringLiteral("PRAGMA main.table_info(%1)").arg(quoted(table)));
    while (s.step()) cols << s.text(1);
    return cols;
}

// The transactions of the connection, counted by its commit and rollback hooks: a change made
// outside a named operation starts an operation of its own in each transaction.
struct Counter {
    qint64 transactions = 0;
};

int onCommit(void* p) {
    ++static_cast<Counter*>(p)->transactions;
    return 0;
}
void onRollback(void* p) {
    ++static_cast<Counter*>(p)->transactions;
}
void transactionNumber(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_int64(ctx, static_cast<Counter*>(sqlite3_user_data(ctx))->transactions);
}
void forgetCounter(void* p) {
    delete static_cast<Counter*>(p);
}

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

// The operation's row at its first change: run by a trigger of its own before the change (only
// when a new operation begins), or guarded by the same condition inside the deletion's trigger
// (which must see the operation before it writes, whatever the order of triggers).
QString operationStart(bool guarded) {
    const QString where = guarded ? QStringLiteral(
                                        " WHERE id IS NULL OR (explicita = 0 AND tx IS NOT "
                                        "telmora_transacao())")
                                  : QString();
    return QStringLiteral(
               "INSERT INTO telmora_operacoes(quando, usuario, computador, tipo, descricao, "
               "desfaz) SELECT strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), usuario, "
               "computador, tipo, descricao, desfaz FROM telmora_op_atual%1; "
               "UPDATE telmora_op_atual SET id = (SELECT max(id) FROM telmora_operacoes), tx = "
               "telmora_transacao()%1; ")
        .arg(where);
}

// The table that keeps whole rows of a journaled table as they were deleted, one per change:
// its columns as the table's, without types, so a value is kept as it was stored.
QString shadowOf(const QString& table) {
    return QStringLiteral("telmora_linhas_") + table.toLower();
}

// The tables that keep whole deleted rows, one per journaled table that had a deletion.
QStringList shadowTables(SqliteBackend& c) {
    QStringList shadows;
    Raw s(c, QStringLiteral("SELECT name FROM main.sqlite_master WHERE type='table' AND name LIKE "
                            "'telmora\\_linhas\\_%' ESCAPE '\\'"));
    while (s.step()) shadows << s.text(0);
    return shadows;
}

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
    QStringList names, values;
    for (const QString& col : cols) {
        names << quoted(col);
        if (clientes && marksApart && col.compare(QLatin1String("sel"), Qt::CaseInsensitive) == 0)
            values
                << QStringLiteral("(SELECT sel FROM telmora_marcas WHERE id = %1.rowid)").arg(row);
        else
            values << row + QLatin1Char('.') + quoted(col);
    }
    return QStringLiteral(
               "INSERT INTO %1(mudanca, %2) VALUES ((SELECT max(id) FROM "
               "telmora_mudancas), %3);")
        .arg(shadowOf(table), names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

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
    for (const char* suffix : kTriggerSuffixes)
        c.exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.%1%2").arg(name, QLatin1String(suffix)));
    const QString start = operationStart(false);
    const QString newOperation = QLatin1String(kNewOperation);
    const QString whenChanged = conditions.join(QStringLiteral(" OR "));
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

bool enabled(SqliteBackend& c) {
    return c.handle && hasTable(c, QStringLiteral("temp"), QStringLiteral("telmora_op_atual"));
}

void suspend(SqliteBackend& c) {
    if (!enabled(c)) return;
    for (const Journaled& j : kJournaled)
        for (const char* suffix : kTriggerSuffixes)
            c.exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.telmora_diario_%1%2")
                       .arg(QString::fromLatin1(j.table).toLower(), QLatin1String(suffix)));
    c.exec(QStringLiteral("DROP TABLE temp.telmora_op_atual"));
}

void prepare(SqliteBackend& c) {
    if (!c.handle) return;
    try {
        bool present = false;
        for (const Journaled& j : kJournaled)
            present = present || hasTable(c, QStringLiteral("main"), QLatin1String(j.table));
        if (!present) return;
        if (!hasTable(c, QStringLiteral("main"), QStringLiteral("telmora_operacoes"))) {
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
            Raw add(c, QStringLiteral("INSERT INTO temp.telmora_op_atual VALUES (NULL, NULL, 0, "
                                      "0, ?1, NULL, NULL, ?2, ?3)"));
            add.bind(1, operation::kChange).bind(2, Operation::user()).bind(3, computer()).run();
        }
        const bool marksApart =
            hasTable(c, QStringLiteral("main"), QStringLiteral("telmora_marcas"));
        for (const Journaled& j : kJournaled)
            if (hasTable(c, QStringLiteral("main"), QLatin1String(j.table)))
                makeTriggers(c, j, marksApart);
    } catch (const Error&) {
        // A file that cannot be written (or is locked now) keeps no journal on this connection.
    }
}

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
    Raw s(c, QStringLiteral("SELECT id FROM temp.telmora_op_atual WHERE explicita = 1"));
    return s.step() ? s.integer(0) : 0;
}

QList<OperationRow> operations(SqliteBackend& c, int limit) {
    QList<OperationRow> list;
    if (!hasTable(c, QStringLiteral("main"), QStringLiteral("telmora_operacoes"))) return list;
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
        if (r.action == QLatin1String("D") && r.table != kPhotos)
            r.before = wholeRow(c, r.table, r.id);
        list << r;
    }
    return list;
}

namespace {

// The statements that put rows back, made once per table (and field) an undo meets.
class Restorer {
  public:
    explicit Restorer(SqliteBackend& c) : c_(c) {
        marksApart_ = hasTable(c, QStringLiteral("main"), QStringLiteral("telmora_marcas"));
    }

    // A changed field put back, on the row only while it still holds the same person (a
    // compaction may have given the people other row ids since).
    void put(const QString& table, qint64 row, const QString& field, sqlite3_value* before,
             sqlite3_value* person) {
        Raw& s = statement(QStringLiteral("U\n") + table + QLatin1Char('\n') + field, [&] {
            return QStringLiteral("UPDATE main.%1 SET %2 = ?2 WHERE rowid = ?1 AND %3 IS ?3")
                .arg(quoted(table), quoted(field), quoted(personOf(table)));
        });
        s.bind(1, row).bindValue(2, before).bindValue(3, person).run();
    }

    // The deletions (or insertions) of one table with journal ids lo..hi, newest first in the
    // walk, put back at once: their order does not matter among them. People listed in
    // temp.telmora_conflitos are left out. Returns the journal rows put back.
    qint64 putRun(qint64 operation, const QString& table, const QString& action, qint64 lo,
                  qint64 hi) {
        const QString where = QStringLiteral(
                                  "m.operacao = ?1 AND m.id BETWEEN ?2 AND ?3 AND m.tabela = %1 "
                                  "AND m.acao = %2 AND (m.numero IS NULL OR m.numero NOT IN "
                                  "(SELECT numero FROM temp.telmora_conflitos))")
                                  .arg(literal(table), literal(action));
        auto run = [&](const QString& key, const QString& sql) {
            Raw& s = statement(key, [&] { return sql; });
            s.bind(1, operation).bind(2, lo).bind(3, hi).run();
            return qint64(sqlite3_changes(c_.handle));
        };
        if (action == QLatin1String("I"))
            return run(QStringLiteral("RI\n") + table,
                       QStringLiteral("DELETE FROM main.%1 WHERE rowid IN (SELECT m.linha FROM "
                                      "main.telmora_mudancas m WHERE %2 AND m.numero IS "
                                      "main.%1.%3)")
                           .arg(quoted(table), where, quoted(personOf(table))));
        {
            // A row added since holds the place of one of them: one at a time, as put() does.
            Raw& taken = statement(QStringLiteral("RT\n") + table, [&] {
                return QStringLiteral(
                           "SELECT 1 FROM main.telmora_mudancas m WHERE %1 AND EXISTS "
                           "(SELECT 1 FROM main.%2 WHERE rowid = m.linha) LIMIT 1")
                    .arg(where, quoted(table));
            });
            taken.bind(1, operation).bind(2, lo).bind(3, hi);
            const bool one = taken.step();
            taken.reset();
            if (one) {
                qint64 n = 0;
                Raw each(c_, QStringLiteral("SELECT m.id, m.linha FROM main.telmora_mudancas m "
                                            "WHERE %1 ORDER BY m.id DESC")
                                 .arg(where));
                each.bind(1, operation).bind(2, lo).bind(3, hi);
                while (each.step()) {
                    restoreRow(table, each.integer(1), each.integer(0));
                    ++n;
                }
                return n;
            }
        }
        QStringList cols;
        for (const QString& col : columnsOf(c_, table)) cols << quoted(col);
        const QString list = cols.join(QStringLiteral(", "));
        QStringList fromShadow;
        for (const QString& col : cols) fromShadow << QStringLiteral("s.") + col;
        const qint64 n = run(QStringLiteral("RD\n") + table,
                             QStringLiteral("INSERT INTO main.%1(rowid, %2) SELECT m.linha, %3 "
                                            "FROM main.telmora_mudancas m JOIN main.%4 s ON "
                                            "s.mudanca = m.id WHERE %5 ORDER BY m.linha")
                                 .arg(quoted(table), list, fromShadow.join(QStringLiteral(", ")),
                                      shadowOf(table), where));
        if (marksApart_ && table.compare(QLatin1String("CLIENTES"), Qt::CaseInsensitive) == 0)
            run(QStringLiteral("RM"),
                QStringLiteral("INSERT OR REPLACE INTO main.telmora_marcas(id, sel) SELECT "
                               "m.linha, s.sel FROM main.telmora_mudancas m JOIN "
                               "main.telmora_linhas_clientes s ON s.mudanca = m.id WHERE %1")
                    .arg(where));
        return n;
    }

  private:
    template <typename Make>
    Raw& statement(const QString& key, Make make) {
        auto it = kept_.find(key);
        if (it == kept_.end()) it = kept_.emplace(key, std::make_unique<Raw>(c_, make())).first;
        return *it->second;
    }

    // A deleted row, inserted again with its row id (its place in the stored order) unless a
    // row added since holds that id; a person's mark with it.
    void restoreRow(const QString& table, qint64 row, qint64 change) {
        const bool clientes = table.compare(QLatin1String("CLIENTES"), Qt::CaseInsensitive) == 0;
        Raw& s = statement(QStringLiteral("D\n") + table, [&] {
            QStringList cols;
            for (const QString& col : columnsOf(c_, table)) cols << quoted(col);
            const QString list = cols.join(QStringLiteral(", "));
            return QStringLiteral(
                       "INSERT INTO main.%1(rowid, %2) SELECT CASE WHEN EXISTS "
                       "(SELECT 1 FROM main.%1 WHERE rowid = ?2) THEN NULL ELSE ?2 "
                       "END, %2 FROM main.%3 WHERE mudanca = ?1")
                .arg(quoted(table), list, shadowOf(table));
        });
        s.bind(1, change).bind(2, row).run();
        if (!clientes || !marksApart_) return;
        const qint64 id = sqlite3_last_insert_rowid(c_.handle);
        Raw& mark = statement(QStringLiteral("M"), [&] {
            return QStringLiteral(
                "INSERT OR REPLACE INTO main.telmora_marcas(id, sel) SELECT ?2, sel FROM "
                "main.telmora_linhas_clientes WHERE mudanca = ?1");
        });
        mark.bind(1, change).bind(2, id).run();
    }

    SqliteBackend& c_;
    bool marksApart_ = false;
    std::map<QString, std::unique_ptr<Raw>> kept_;
};

}  // namespace

QList<qint64> conflicts(SqliteBackend& c, qint64 operationId) {
    QList<qint64> list;
    if (!hasTable(c, QStringLiteral("main"), QStringLiteral("telmora_mudancas"))) return list;
    Raw s(c, QStringLiteral("SELECT DISTINCT later.numero FROM main.telmora_mudancas later "
                            "WHERE later.operacao > ?1 AND later.numero IN (SELECT numero "
                            "FROM main.telmora_mudancas WHERE operacao = ?1) ORDER BY 1"));
    s.bind(1, operationId);
    while (s.step()) list << s.integer(0);
    return list;
}

namespace {
// A photo change's row under the current operation (its row made when this is its first change,
// as the deletion's trigger does), inside the caller's transaction.
void photoRow(SqliteBackend& c, const PhotoChange& change) {
    c.exec(operationStart(true));
    Raw add(c, QStringLiteral("INSERT INTO main.telmora_mudancas(operacao, tabela, acao, linha, "
                              "numero, campo) VALUES ((SELECT id FROM temp.telmora_op_atual), "
                              "?1, ?2, 0, ?3, ?4)"));
    add.bind(1, kPhotos).bind(2, change.action).bind(3, change.numero).bind(4, change.file);
    add.run();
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

qint64 recordPhoto(SqliteBackend& c, const PhotoChange& change) {
    if (!enabled(c)) return 0;
    c.beginTrans();
    try {
        photoRow(c, change);
        Raw op(c, QStringLiteral("SELECT id FROM temp.telmora_op_atual"));
        const qint64 id = op.step() ? op.integer(0) : 0;
        c.commitTrans();
        return id;
    } catch (...) {
        try {
            c.rollback();
        } catch (...) {
        }
        throw;
    }
}

qint64 restoreField(SqliteBackend& c, qint64 changeId) {
    if (!enabled(c)) throw Error(QStringLiteral("Este banco de dados não guarda o histórico."));
    Raw s(c, QStringLiteral("SELECT tabela, acao, linha, campo, antes, numero FROM "
                            "main.telmora_mudancas WHERE id = ?1"));
    s.bind(1, changeId);
    if (!s.step())
        throw Error(QStringLiteral("A mudança %1 não existe no histórico.").arg(changeId));
    const QString table = s.text(0);
    const QString field = s.text(3);
    if (s.text(1) != QLatin1String("U") || field.isEmpty())
        throw Error(QStringLiteral("Só o valor anterior de um campo pode ser restaurado."));
    // The field's name comes from the journal: it must still be a column of the table.
    if (!columnsOf(c, table).contains(field, Qt::CaseInsensitive))
        throw Error(QStringLiteral("O campo %1 não existe mais em %2.").arg(field, table));
    const bool clientes = table.compare(QLatin1String("CLIENTES"), Qt::CaseInsensitive) == 0;
    const qint64 numero = s.integer(5);
    c.beginTrans();
    try {
        begin(c, operation::kRestore,
              QStringLiteral("Restaura o campo %1 da pessoa %2").arg(field).arg(numero), 0);
        // A person is found by number (a compaction may have given the row another id); a
        // group link or an occurrence by its row, while it still belongs to the same person.
        Raw put(c, clientes ? QStringLiteral("UPDATE main.%1 SET %2 = ?1 WHERE %3 IS ?2")
                                  .arg(quoted(table), quoted(field), quoted(personOf(table)))
                            : QStringLiteral("UPDATE main.%1 SET %2 = ?1 WHERE rowid = ?3 AND "
                                             "%3 IS ?2")
                                  .arg(quoted(table), quoted(field), quoted(personOf(table))));
        put.bindValue(1, s.value(4)).bindValue(2, s.value(5)).bind(3, s.integer(2));
        put.run();
        const bool found = sqlite3_changes(c.handle) > 0;
        const qint64 id = current(c);
        end(c);
        if (!found) {
            c.rollback();
            throw Error(QStringLiteral("O registro desta mudança não está mais no cadastro."));
        }
        c.commitTrans();
        return id;
    } catch (...) {
        if (c.inTransaction()) try {
                c.rollback();
            } catch (...) {
            }
        throw;
    }
}

UndoResult undo(SqliteBackend& c, qint64 operationId,
                const std::function<void(qint64, qint64)>& progress,
                const std::function<bool()>& cancelled, bool conflictsToo) {
    if (!enabled(c)) throw Error(QStringLiteral("Este banco de dados não guarda o histórico."));
    UndoResult result;
    {
        Raw s(c, QStringLiteral("SELECT (SELECT min(id) FROM main.telmora_operacoes WHERE "
                                "desfaz = ?1), tipo FROM main.telmora_operacoes WHERE id = ?1"));
        s.bind(1, operationId);
        if (!s.step())
            throw Error(QStringLiteral("A operação %1 não existe no histórico.").arg(operationId));
        if (s.text(1) == operation::kErase)
            throw Error(QStringLiteral("Um esquecimento não pode ser desfeito."));
        if (!s.isNull(0))
            throw Error(QStringLiteral("A operação %1 já foi desfeita pela operação %2.")
                            .arg(operationId)
                            .arg(s.integer(0)));
    }
    result.conflicts = file::conflicts(c, operationId);
    QSet<qint64> conflicts;
    if (!conflictsToo) conflicts = QSet<qint64>(result.conflicts.begin(), result.conflicts.end());
    c.exec(
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS telmora_conflitos (numero INTEGER "
                       "PRIMARY KEY)"));
    c.exec(QStringLiteral("DELETE FROM temp.telmora_conflitos"));
    {
        Raw add(c, QStringLiteral("INSERT OR IGNORE INTO temp.telmora_conflitos VALUES (?1)"));
        for (qint64 n : conflicts) add.bind(1, n).run();
    }
    qint64 total = 0;
    {
        Raw s(c, QStringLiteral("SELECT count(*) FROM main.telmora_mudancas WHERE operacao = ?1"));
        s.bind(1, operationId);
        s.step();
        total = s.integer(0);
    }

    constexpr qint64 kChunk = 5000;
    c.beginTrans();
    try {
        begin(c, operation::kUndo, QStringLiteral("Desfaz a operação %1").arg(operationId),
              operationId);
        Restorer restorer(c);
        Raw rows(c, QStringLiteral("SELECT id, tabela, acao, linha, campo, antes, numero FROM "
                                   "main.telmora_mudancas WHERE operacao = ?1 AND id < ?2 ORDER "
                                   "BY id DESC LIMIT ?3"));
        // Deletions and insertions of one table that follow each other are put back together;
        // a changed field one at a time, in the walk's order.
        struct Run {
            QString table, action;
            qint64 lo = 0, hi = 0;
        } pending;
        auto flush = [&] {
            if (pending.hi == 0) return;
            result.restored +=
                restorer.putRun(operationId, pending.table, pending.action, pending.lo, pending.hi);
            pending = Run{};
        };
        qint64 below = std::numeric_limits<qint64>::max();
        qint64 done = 0;
        for (;;) {
            rows.bind(1, operationId).bind(2, below).bind(3, kChunk);
            qint64 read = 0;
            while (rows.step()) {
                ++read;
                below = rows.integer(0);
                const QString table = rows.text(1);
                const QString action = rows.text(2);
                if (table == kPhotos) {
                    // The files are the caller's: listed, in the walk's order.
                    flush();
                    if (rows.isNull(6) || !conflicts.contains(rows.integer(6))) {
                        result.photos << PhotoChange{rows.integer(6), rows.text(4), action};
                        photoRow(c, reverse(result.photos.last()));
                        ++result.restored;
                    }
                    continue;
                }
                if (action != QLatin1String("U")) {
                    if (pending.hi != 0 && (pending.table != table || pending.action != action))
                        flush();
                    if (pending.hi == 0) pending = Run{table, action, below, below};
                    pending.lo = below;
                    continue;
                }
                flush();
                if (!rows.isNull(6) && conflicts.contains(rows.integer(6))) continue;
                restorer.put(table, rows.integer(3), rows.text(4), rows.value(5), rows.value(6));
                ++result.restored;
            }
            rows.reset();
            flush();
            done += read;
            if (progress) progress(done, total);
            if (cancelled && cancelled()) {
                result.cancelled = true;
                break;
            }
            if (read < kChunk) break;
        }
        if (!result.cancelled) result.operation = current(c);
        end(c);
        if (result.cancelled) {
            c.rollback();
            result.restored = 0;
        } else {
            c.commitTrans();
        }
    } catch (...) {
        try {
            c.rollback();
        } catch (...) {
        }
        throw;
    }
    return result;
}

qint64 forget(SqliteBackend& c, const QDateTime& before, qint64 chunk) {
    if (!hasTable(c, QStringLiteral("main"), QStringLiteral("telmora_operacoes")) ||
        sqlite3_db_readonly(c.handle, "main") == 1)
        return 0;
    const QString limit = before.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    {
        // Nothing that old (every open but a few): no write at all.
        Raw older(c,
                  QStringLiteral("SELECT 1 FROM main.telmora_operacoes WHERE quando < ?1 LIMIT 1"));
        older.bind(1, limit);
        if (!older.step()) return 0;
    }
    const QStringList shadows = shadowTables(c);
    c.beginTrans();
    try {
        c.exec(
            QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS telmora_esquecer (id INTEGER "
                           "PRIMARY KEY)"));
        c.exec(QStringLiteral("DELETE FROM temp.telmora_esquecer"));
        {
            Raw pick(c,
                     QStringLiteral("INSERT INTO temp.telmora_esquecer SELECT m.id FROM "
                                    "main.telmora_mudancas m WHERE m.operacao IN (SELECT id FROM "
                                    "main.telmora_operacoes WHERE quando < ?1) LIMIT ?2"));
            pick.bind(1, limit).bind(2, chunk).run();
        }
        for (const QString& shadow : shadows)
            c.exec(QStringLiteral("DELETE FROM main.%1 WHERE mudanca IN (SELECT id FROM "
                                  "temp.telmora_esquecer)")
                       .arg(quoted(shadow)));
        c.exec(
            QStringLiteral("DELETE FROM main.telmora_mudancas WHERE id IN (SELECT id FROM "
                           "temp.telmora_esquecer)"));
        qint64 n = sqlite3_changes(c.handle);
        if (n < chunk) {
            // The operations whose changes are all gone.
            Raw ops(c, QStringLiteral("DELETE FROM main.telmora_operacoes WHERE quando < ?1 AND "
                                      "NOT EXISTS (SELECT 1 FROM main.telmora_mudancas m WHERE "
                                      "m.operacao = telmora_operacoes.id)"));
            ops.bind(1, limit).run();
            n += sqlite3_changes(c.handle);
        }
        c.exec(QStringLiteral("DELETE FROM temp.telmora_esquecer"));
        c.commitTrans();
        return n;
    } catch (...) {
        try {
            c.rollback();
        } catch (...) {
        }
        throw;
    }
}

void secureDelete(SqliteBackend& c, bool on) {
    if (!c.handle) return;
    Raw s(c, on ? QStringLiteral("PRAGMA main.secure_delete = 1")
                : QStringLiteral("PRAGMA main.secure_delete = 0"));
    s.step();
}

void purgePerson(SqliteBackend& c, qint64 numero, qint64 keep, const QStringList& texts) {
    const QStringList shadows = shadowTables(c);
    c.exec(QStringLiteral(
        "CREATE TEMP TABLE IF NOT EXISTS telmora_ops_pessoa (id INTEGER PRIMARY KEY)"));
    c.exec(QStringLiteral("DELETE FROM temp.telmora_ops_pessoa"));
    {
        Raw ops(c, QStringLiteral("INSERT OR IGNORE INTO temp.telmora_ops_pessoa SELECT operacao "
                                  "FROM main.telmora_mudancas WHERE numero = ?1"));
        ops.bind(1, numero).run();
    }
    for (const QString& shadow : shadows) {
        Raw rows(c, QStringLiteral("DELETE FROM main.%1 WHERE mudanca IN (SELECT id FROM "
                                   "main.telmora_mudancas WHERE numero = ?1)")
                        .arg(quoted(shadow)));
        rows.bind(1, numero).run();
    }
    {
        Raw changes(c, QStringLiteral("DELETE FROM main.telmora_mudancas WHERE numero = ?1"));
        changes.bind(1, numero).run();
    }
    Raw empty(c, QStringLiteral("DELETE FROM main.telmora_operacoes WHERE id IN (SELECT id FROM "
                                "temp.telmora_ops_pessoa) AND id IS NOT ?1 AND NOT EXISTS "
                                "(SELECT 1 FROM main.telmora_mudancas m WHERE m.operacao = "
                                "telmora_operacoes.id)"));
    empty.bind(1, keep).run();
    c.exec(QStringLiteral("DELETE FROM temp.telmora_ops_pessoa"));
    Raw clear(c, QStringLiteral("UPDATE main.telmora_operacoes SET descricao = NULL WHERE "
                                "instr(lower(descricao), lower(?1)) > 0"));
    for (const QString& t : texts) clear.bind(1, t).run();
}

}  // namespace db::journal::file
