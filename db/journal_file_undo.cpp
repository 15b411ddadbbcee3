// The journal of a file: the undo of an operation, one field put back, photos, forgetting and
// erasing.
#include <QHash>
#include <QSet>

#include "db/journal_file.h"
#include "db/journal_file_parts.h"

namespace db::journal::file {
using namespace parts;

namespace {

// The statements that put rows back, made once per table (and field) an undo meets.
class Restorer {
  public:
    // Checked once per undo: when the main file has a telmora_marcas table, a person's mark (sel)
    // is kept apart there, and each CLIENTES row put back also gets its mark back under the row id
    // it ends up with.
    explicit Restorer(SqliteBackend& c) : c_(c) {
        marksApart_ = hasTable(c, QStringLiteral("main"), QStringLiteral("telmora_marcas"));
    }

    // A changed field put back, on the row only while it still holds the same person (a
    // compaction may have given the people other row ids since).
    void put(const QString& table, qint64 row, const QString& field, sqlite3_value* before,
             sqlite3_value* person) {
        // The key joins kind, table and field with newlines, so different tables and fields never
        // share a key. The UPDATE is prepared on the first change of that table and field and then
        // reused with new bindings for every later one.
        Raw& s = statement(QStringLiteral("U\n") + table + QLatin1Char('\n') + field, [&] {
            // IS compares NULL like any value, so a row with no person still matches its own NULL.
            // If the row now holds another person or is gone, no row changes and nothing is
            // reported.
            return QStringLiteral("UPDATE main.%1 SET %2 = ?2 WHERE rowid = ?1 AND %3 IS ?3")
                .arg(quoted(table), quoted(field), quoted(personOf(table)));
        });
        // run() steps once and resets, so the kept statement can be bound again for the next
        // field.
        s.bind(1, row).bindValue(2, before).bindValue(3, person).run();
    }

    // The deletions (or insertions) of one table with journal ids lo..hi, newest first in the
    // walk, put back at once: their order does not matter among them. People listed in
    // temp.telmora_conflitos are left out. Returns the journal rows put back.
    qint64 putRun(qint64 operation, const QString& table, const QString& action, qint64 lo,
                  qint64 hi) {
        // Shared by every statement of the run: ?1 is the operation and ?2..?3 the id range. Table
        // and action are spliced in as literals, and each statement's cache key names its table.
        // Changes with no person number are never left out as conflicts.
        const QString where = QStringLiteral(
                                  "m.operacao = ?1 AND m.id BETWEEN ?2 AND ?3 AND m.tabela = %1 "
                                  "AND m.acao = %2 AND (m.numero IS NULL OR m.numero NOT IN "
                                  "(SELECT numero FROM temp.telmora_conflitos))")
                                  .arg(literal(table), literal(action));
        // The SQL passed is prepared only the first time its key is met. sqlite3_changes then
        // gives the rows that statement inserted or deleted, which is what the run returns.
        auto run = [&](const QString& key, const QString& sql) {
            Raw& s = statement(key, [&] { return sql; });
            s.bind(1, operation).bind(2, lo).bind(3, hi).run();
            return qint64(sqlite3_changes(c_.handle));
        };
        // Insertions are undone by deleting their rows, but only rows whose person column still
        // equals the recorded person, so a row id reused by someone else is left alone.
        if (action == QLatin1String("I"))
            return run(QStringLiteral("RI\n") + table,
                       QStringLiteral("DELETE FROM main.%1 WHERE rowid IN (SELECT m.linha FROM "
                                      "main.telmora_mudancas m WHERE %2 AND m.numero IS "
                                      "main.%1.%3)")
                           .arg(quoted(table), where, quoted(personOf(table))));
        {
            // A row added since holds the place of one of them: one at a time, as put() does.
            Raw& taken = statement(QStringLiteral("RT\n") + table, [&] {
                // If any deleted row's id is now taken, a bulk INSERT with that rowid would
                // collide. So one hit sends the whole run down the row-at-a-time path.
                return QStringLiteral(
                           "SELECT 1 FROM main.telmora_mudancas m WHERE %1 AND EXISTS "
                           "(SELECT 1 FROM main.%2 WHERE rowid = m.linha) LIMIT 1")
                    .arg(where, quoted(table));
            });
            // Bound, stepped for at most one row, then reset, so the kept statement is ready for
            // the next run.
            taken.bind(1, operation).bind(2, lo).bind(3, hi);
            const bool one = taken.step();
            taken.reset();
            if (one) {
                qint64 n = 0;
                // Made fresh each time it is needed, not kept, and walked newest first like the
                // undo itself.
                Raw each(c_, QStringLiteral("SELECT m.id, m.linha FROM main.telmora_mudancas m "
                                            "WHERE %1 ORDER BY m.id DESC")
                                 .arg(where));
                each.bind(1, operation).bind(2, lo).bind(3, hi);
                while (each.step()) {
                    // Column 1 is the row id the row had, column 0 the change whose shadow row
                    // holds its values.
                    restoreRow(table, each.integer(1), each.integer(0));
                    ++n;
                }
                return n;
            }
        }
        // The columns are read from the table as it is now. The shadow table mirrors them, so the
        // same quoted names select from it. For columns numero, nome this gives INSERT INTO
        // main."CLIENTES"(rowid, "numero", "nome") SELECT m.linha, s."numero", s."nome" ...
        QStringList cols;
        for (const QString& col : columnsOf(c_, table)) cols << quoted(col);
        const QString list = cols.join(QStringLiteral(", "));
        QStringList fromShadow;
        for (const QString& col : cols) fromShadow << QStringLiteral("s.") + col;
        // Every row gets back its own row id, in row id order. The SQL text is built from the
        // columns only when the key RD plus the table is first met.
        const qint64 n = run(QStringLiteral("RD\n") + table,
                             QStringLiteral("INSERT INTO main.%1(rowid, %2) SELECT m.linha, %3 "
                                            "FROM main.telmora_mudancas m JOIN main.%4 s ON "
                                            "s.mudanca = m.id WHERE %5 ORDER BY m.linha")
                                 .arg(quoted(table), list, fromShadow.join(QStringLiteral(", ")),
                                      shadowOf(table), where));
        // The bulk path kept each row's id, so each mark is written under m.linha. INSERT OR
        // REPLACE overwrites any mark already at that id. The key RM needs no table because only
        // CLIENTES reaches it.
        if (marksApart_ && table.compare(QLatin1String("CLIENTES"), Qt::CaseInsensitive) == 0)
            run(QStringLiteral("RM"),
                QStringLiteral("INSERT OR REPLACE INTO main.telmora_marcas(id, sel) SELECT "
                               "m.linha, s.sel FROM main.telmora_mudancas m JOIN "
                               "main.telmora_linhas_clientes s ON s.mudanca = m.id WHERE %1")
                    .arg(where));
        // Only the table rows inserted count; the marks written just above are not added.
        return n;
    }

  private:
    // The statement cache: a miss calls make() and prepares the statement, and a hit reuses it.
    // References stay valid because map nodes do not move. Every kept statement is finalized when
    // the Restorer is destroyed.
    template <typename Make>
    Raw& statement(const QString& key, Make make) {
        auto it = kept_.find(key);
        if (it == kept_.end()) it = kept_.emplace(key, std::make_unique<Raw>(c_, make())).first;
        return *it->second;
    }

    // A deleted row, inserted again with its row id (its place in the stored order) unless a
    // row added since holds that id; a person's mark with it.
    void restoreRow(const QString& table, qint64 row, qint64 change) {
        // Only CLIENTES rows carry a mark to restore.
        const bool clientes = table.compare(QLatin1String("CLIENTES"), Qt::CaseInsensitive) == 0;
        // When ?2 is already in use, the CASE yields a NULL rowid, so the engine picks a fresh id
        // and the row is put back elsewhere instead of failing.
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
        // ?1 is the change that owns the shadow row, ?2 the row id it had.
        s.bind(1, change).bind(2, row).run();
        if (!clientes || !marksApart_) return;
        // The id the row actually got, whether its old one or a fresh one, so the mark follows the
        // row.
        const qint64 id = sqlite3_last_insert_rowid(c_.handle);
        Raw& mark = statement(QStringLiteral("M"), [&] {
            return QStringLiteral(
                "INSERT OR REPLACE INTO main.telmora_marcas(id, sel) SELECT ?2, sel FROM "
                "main.telmora_linhas_clientes WHERE mudanca = ?1");
        });
        // ?2 is that id and ?1 the change whose shadow row holds the mark.
        mark.bind(1, change).bind(2, id).run();
    }

    // The connection must outlive the Restorer and every statement kept in kept_.
    SqliteBackend& c_;
    // Set only by the constructor.
    bool marksApart_ = false;
    // Owns the prepared statements by key. Each one is finalized with the Restorer.
    std::map<QString, std::unique_ptr<Raw>> kept_;
};

}  // namespace

// The people the operation touched who also appear in changes of any operation with a larger id,
// sorted and without duplicates. Changes with no person never match the IN, and a file with no
// journal table gives an empty list.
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
    // Starts the operation's row only when no operation is current, or when the current one is
    // implicit and belongs to another transaction.
    c.exec(operationStart(true));
    // A photo has no table row, so linha is 0 and campo holds the photo's file.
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

// Returns the id of the operation the photo change was filed under, or 0 when the file keeps no
// journal or no operation row is current.
qint64 recordPhoto(SqliteBackend& c, const PhotoChange& change) {
    if (!enabled(c)) return 0;
    // The change row and any operation row it starts are committed together. On any error both are
    // rolled back and the error is rethrown.
    c.beginTrans();
    try {
        photoRow(c, change);
        Raw op(c, QStringLiteral("SELECT id FROM temp.telmora_op_atual"));
        const qint64 id = op.step() ? op.integer(0) : 0;
        c.commitTrans();
        return id;
    } catch (...) {
        // A failing rollback is swallowed, so the first exception is the one that propagates.
        try {
            c.rollback();
        } catch (...) {
        }
        throw;
    }
}

// Writes one field's earlier value back under a new restore operation and returns that operation's
// id. Only a U change that names a field can be restored.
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
    // A CLIENTES row is found by its person number. Other tables are found by row id, while the
    // row still holds the same person.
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
        // ?1 is the earlier value and ?2 the person number, both bound as stored values so they
        // keep their types. ?3 is the recorded row id.
        put.bindValue(1, s.value(4)).bindValue(2, s.value(5)).bind(3, s.integer(2));
        put.run();
        // Read right after the UPDATE, before end() or anything else can write and change the
        // count.
        const bool found = sqlite3_changes(c.handle) > 0;
        // Taken before end() closes the operation.
        const qint64 id = current(c);
        end(c);
        // Rolling back also discards the restore operation just begun, so no empty operation is
        // left.
        if (!found) {
            c.rollback();
            throw Error(QStringLiteral("O registro desta mudança não está mais no cadastro."));
        }
        c.commitTrans();
        return id;
    } catch (...) {
        // The not-found path has already rolled back before it throws, so this rolls back only
        // when a transaction is still open.
        if (c.inTransaction()) try {
                c.rollback();
            } catch (...) {
            }
        throw;
    }
}

// Puts back every change of one operation, newest first, under a new undo operation whose desfaz
// names it. An erase cannot be undone, and neither can an operation that has already been undone.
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
    // Conflicts are always reported, but they are left out of the undo only when conflictsToo is
    // false.
    result.conflicts = file::conflicts(c, operationId);
    QSet<qint64> conflicts;
    // The QSet serves photos and field changes in C++, and the temp table below carries the same
    // numbers for putRun's SQL.
    if (!conflictsToo) conflicts = QSet<qint64>(result.conflicts.begin(), result.conflicts.end());
    c.exec(
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS telmora_conflitos (numero INTEGER "
                       "PRIMARY KEY)"));
    // The temp table lasts as long as the connection, so each undo empties it before filling it.
    c.exec(QStringLiteral("DELETE FROM temp.telmora_conflitos"));
    {
        Raw add(c, QStringLiteral("INSERT OR IGNORE INTO temp.telmora_conflitos VALUES (?1)"));
        for (qint64 n : conflicts) add.bind(1, n).run();
    }
    qint64 total = 0;
    {
        // Counts every change of the operation, including those skipped as conflicts, as the total
        // passed to progress.
        Raw s(c, QStringLiteral("SELECT count(*) FROM main.telmora_mudancas WHERE operacao = ?1"));
        s.bind(1, operationId);
        s.step();
        total = s.integer(0);
    }

    // Changes are read in pages of up to 5000, each page starting below the last id read, so no
    // OFFSET rescans earlier rows.
    constexpr qint64 kChunk = 5000;
    c.beginTrans();
    try {
        begin(c, operation::kUndo, QStringLiteral("Desfaz a operação %1").arg(operationId),
              operationId);
        // Made inside the transaction, after begin(), so every row it puts back is journaled under
        // the undo.
        Restorer restorer(c);
        Raw rows(c, QStringLiteral("SELECT id, tabela, acao, linha, campo, antes, numero FROM "
                                   "main.telmora_mudancas WHERE operacao = ?1 AND id < ?2 ORDER "
                                   "BY id DESC LIMIT ?3"));
        // Deletions and insertions of one table that follow each other are put back together;
        // a changed field one at a time, in the walk's order.
        struct Run {
            // A run is empty while hi is 0. The walk goes down, so hi is the first, newest id met
            // and lo moves down as older ones join.
            QString table, action;
            qint64 lo = 0, hi = 0;
        } pending;
        auto flush = [&] {
            if (pending.hi == 0) return;
            result.restored +=
                restorer.putRun(operationId, pending.table, pending.action, pending.lo, pending.hi);
            pending = Run{};
        };
        // Starting above every id makes the first page begin with the newest change.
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
                // Pending runs are flushed first to keep the walk's order. A photo with no person
                // is always listed. Each listed photo also gets its reversed row under the undo,
                // so the undo journals its own photo change.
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
                // If the walk meets CLIENTES D 9, 8, 7, then OCORRENCIAS D 6, the run CLIENTES D
                // 7..9 is flushed when 6 arrives and a new run 6..6 begins. Conflicts here are
                // left to putRun's SQL.
                if (action != QLatin1String("U")) {
                    if (pending.hi != 0 && (pending.table != table || pending.action != action))
                        flush();
                    if (pending.hi == 0) pending = Run{table, action, below, below};
                    pending.lo = below;
                    continue;
                }
                // Any run met before this field change is put back first, so the walk's order
                // holds.
                flush();
                if (!rows.isNull(6) && conflicts.contains(rows.integer(6))) continue;
                // The sqlite3_value pointers belong to the current row of rows, so they are used
                // before the next step.
                restorer.put(table, rows.integer(3), rows.text(4), rows.value(5), rows.value(6));
                ++result.restored;
            }
            // Resetting lets the next page bind a new bound, and the flush keeps a run from
            // spanning pages.
            rows.reset();
            flush();
            done += read;
            if (progress) progress(done, total);
            // Cancellation is checked only between pages. It rolls back everything done so far and
            // reports 0 restored.
            if (cancelled && cancelled()) {
                result.cancelled = true;
                break;
            }
            // A page shorter than kChunk is the last one.
            if (read < kChunk) break;
        }
        // Read before end() closes the undo operation.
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

// Deletes at most chunk changes of operations older than before, with their shadow rows. It
// returns those changes plus any operations emptied. With chunk 1000 and 2500 old changes, three
// calls return 1000, 1000, then 500 plus the emptied operations.
qint64 forget(SqliteBackend& c, const QDateTime& before, qint64 chunk) {
    if (!hasTable(c, QStringLiteral("main"), QStringLiteral("telmora_operacoes")) ||
        sqlite3_db_readonly(c.handle, "main") == 1)
        return 0;
    // The same layout strftime writes into quando, so comparing the text compares times.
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
            // The picked ids are kept in a temp table, so the shadow rows and the changes are
            // deleted from the same set.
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
        // Only the deleted changes are counted, because sqlite3_changes reflects the last
        // statement and not the shadow deletions.
        qint64 n = sqlite3_changes(c.handle);
        // Fewer than chunk deleted means no old changes are left, so the emptied old operations
        // can go too.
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

// Opens no transaction of its own, so it runs in the caller's. The person's operations are
// collected first, because once their changes are deleted nothing links those operations to the
// person.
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
    // The operation whose id is keep stays even when it is left with no change.
    empty.bind(1, keep).run();
    c.exec(QStringLiteral("DELETE FROM temp.telmora_ops_pessoa"));
    Raw clear(c, QStringLiteral("UPDATE main.telmora_operacoes SET descricao = NULL WHERE "
                                "instr(lower(descricao), lower(?1)) > 0"));
    // Each text clears the descriptions that contain it, in every operation, ignoring case as far
    // as lower() folds letters.
    for (const QString& t : texts) clear.bind(1, t).run();
}

}  // namespace db::journal::file
