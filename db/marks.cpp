#include "db/marks.h"

#include <algorithm>
#include <vector>

#include "db/dialect.h"
#include "db/guard.h"
#include "db/sqlite_backend.h"

namespace db::marks {

void forget(SqliteBackend& c) {
    sqlite3_finalize(c.marks.addedMany);
    sqlite3_finalize(c.marks.readOne);
    sqlite3_finalize(c.marks.addOne);
    c.marks = Split{};
}

namespace {
// A statement of ours prepared as it is, not through Stmt (it is not rewritten); kept for the
// connection.
sqlite3_stmt* prepared(sqlite3* handle, sqlite3_stmt*& slot, const QString& sql) {
    if (slot) return slot;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(handle, utf8.constData(), -1, &slot, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(slot);
        slot = nullptr;
        fail(handle, rc);
    }
    return slot;
}
void run(sqlite3* handle, sqlite3_stmt* st, int expect) {
    const int rc = sqlite3_step(st);
    if (rc != expect && rc != SQLITE_DONE) {
        sqlite3_reset(st);
        fail(handle, rc);
    }
}
}  // namespace

void added(SqliteBackend& c, const std::vector<qint64>& ids) {
    if (ids.empty() || c.marks.columns.isEmpty()) return;
    sqlite3* handle = c.handle;
    Split* it = &c.marks;
    guard::EngineOwn own;  // these read the mark as it was written into CLIENTES
    const QString m = QLatin1String(kTable);
    const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
    if (ids.size() > 1 && qint64(ids.size()) == *high - *low + 1) {
        // Consecutive row ids (the usual insert of many): one statement over their range.
        sqlite3_stmt* many =
            prepared(handle, it->addedMany,
                     QStringLiteral("INSERT OR REPLACE INTO %1 (id, sel) SELECT rowid, sel FROM "
                                    "\"CLIENTES\" WHERE rowid BETWEEN ?1 AND ?2")
                         .arg(m));
        sqlite3_bind_int64(many, 1, *low);
        sqlite3_bind_int64(many, 2, *high);
        run(handle, many, SQLITE_DONE);
        sqlite3_reset(many);
        return;
    }
    // One person (a cursor's addition), or people whose ids have gaps: a row each, which needs
    // no statement journal, where one statement over a range would keep one for each person.
    sqlite3_stmt* read = prepared(handle, it->readOne,
                                  QStringLiteral("SELECT sel FROM \"CLIENTES\" WHERE rowid=?1"));
    sqlite3_stmt* add =
        prepared(handle, it->addOne,
                 QStringLiteral("INSERT OR REPLACE INTO %1 (id, sel) VALUES (?1, ?2)").arg(m));
    for (const qint64 id : ids) {
        sqlite3_bind_int64(read, 1, id);
        const int rc = sqlite3_step(read);
        if (rc != SQLITE_ROW) {
            sqlite3_reset(read);
            if (rc == SQLITE_DONE) continue;  // removed again by the same statement
            fail(handle, rc);
        }
        sqlite3_bind_int64(add, 1, id);
        sqlite3_bind_value(add, 2, sqlite3_column_value(read, 0));
        sqlite3_reset(read);
        run(handle, add, SQLITE_DONE);
        sqlite3_reset(add);
    }
}

namespace {
const char* const kTriggers[] = {"telmora_marcas_fora", "telmora_marcas_muda"};

void createTriggers(SqliteBackend& d) {
    const QString m = QLatin1String(kTable);
    // A trigger on every insert made each insert of one person keep a statement journal.
    d.exec(QStringLiteral("DROP TRIGGER IF EXISTS telmora_marcas_novo"));
    d.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS telmora_marcas_fora AFTER DELETE ON "
                          "\"CLIENTES\" BEGIN DELETE FROM %1 WHERE id = old.rowid; END")
               .arg(m));
    d.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS telmora_marcas_muda AFTER UPDATE OF sel "
                          "ON \"CLIENTES\" BEGIN UPDATE %1 SET sel = new.sel WHERE id = "
                          "new.rowid; END")
               .arg(m));
}

int countOf(SqliteBackend& h, const QString& sql) {
    Stmt s(h, sql);
    return s.step() ? sqlite3_column_int(s.get(), 0) : 0;
}
}  // namespace

void prepare(SqliteBackend& d) {
    if (!d.handle) return;
    forget(d);
    d.guardState.marksApart = false;
    TableDef clientes;
    try {
        clientes = d.def(QStringLiteral("CLIENTES"));
    } catch (const Error&) {
        return;
    }
    const int sel = clientes.fieldIndex(QStringLiteral("sel"));
    if (sel < 0) return;
    // What the file holds of the marks: the table, its triggers as this program makes them,
    // and whether people were added by a program that gives them no marks row.
    struct State {
        bool table = false, triggers = false, behind = false;
        bool complete() const { return table && triggers && !behind; }
    };
    auto state = [&] {
        State st;
        st.table = countOf(d, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE "
                                             "type='table' AND name='%1'")
                                  .arg(QLatin1String(kTable))) > 0;
        QStringList triggers;
        for (const char* name : kTriggers)
            triggers << QStringLiteral("'%1'").arg(QLatin1String(name));
        st.triggers =
            countOf(d, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE "
                                      "type='trigger' AND name IN (%1)")
                           .arg(triggers.join(QLatin1Char(',')))) == int(triggers.size()) &&
            countOf(d, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE "
                                      "type='trigger' AND name='telmora_marcas_novo'")) == 0;
        // People added by another program have no marks row (the triggers remove the row of
        // everybody deleted, so a marks row never outlives its person): the two counts differ.
        if (st.table)
            st.behind = countOf(d, QStringLiteral("SELECT (SELECT count(*) FROM "
                                                  "\"CLIENTES\") <> (SELECT count(*) "
                                                  "FROM %1)")
                                       .arg(QLatin1String(kTable))) != 0;
        return st;
    };
    const State found = state();
    if (!found.complete()) {
        // One savepoint: inside the caller's transaction (a new file) or a transaction of its own.
        try {
            d.exec(QStringLiteral("SAVEPOINT telmora_marcas"));
        } catch (const Error&) {
            return;
        }
        try {
            const QString m = QLatin1String(kTable);
            if (!found.table) {
                // The mark compares as the file's other texts do (an older file's name for
                // the collation until the file is brought up to date with the rest, so that
                // the file stays readable by the tools that read it today).
                d.exec(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, %2)")
                           .arg(m, d.oldForm ? withOldCollation(columnSql(clientes.fields[sel]))
                                             : columnSql(clientes.fields[sel])));
                d.exec(QStringLiteral("INSERT INTO %1 (id, sel) SELECT rowid, sel FROM "
                                      "\"CLIENTES\"")
                           .arg(m));
                // No index on the mark: a pass over this narrow table finds the marked people
                // in a tenth of a second on a million, and an index would triple the cost of
                // marking or unmarking everybody.
            } else {
                // People without a marks row (added by another program, whatever their row
                // ids) get the mark they were written with; rows of people gone (triggers removed
                // by another tool) go.
                d.exec(QStringLiteral("INSERT INTO %1 (id, sel) SELECT c.rowid, c.sel FROM "
                                      "\"CLIENTES\" AS c WHERE NOT EXISTS (SELECT 1 FROM %1 "
                                      "WHERE id = c.rowid)")
                           .arg(m));
                d.exec(QStringLiteral("DELETE FROM %1 WHERE NOT EXISTS (SELECT 1 FROM "
                                      "\"CLIENTES\" WHERE rowid = %1.id)")
                           .arg(m));
            }
            createTriggers(d);
            // The index of the column that no longer holds the marks.
            d.exec(QStringLiteral("DROP INDEX IF EXISTS \"CLIENTES.telmora_sel\""));
            d.exec(QStringLiteral("RELEASE telmora_marcas"));
        } catch (const Error&) {
            try {
                d.exec(QStringLiteral("ROLLBACK TO telmora_marcas"));
                d.exec(QStringLiteral("RELEASE telmora_marcas"));
            } catch (const Error&) {
            }
        }
        d.schemaChanged();
        // Another program may have made them meanwhile (two opened the file at once); a file
        // that cannot be written and has no marks table is read as it is.
        try {
            // (People without a marks row would vanish from every selection: then the marks
            // are read from CLIENTES as before.)
            if (!state().complete()) return;
        } catch (const Error&) {
            return;
        }
    }
    QStringList names;
    for (const Field& f : clientes.fields) names << f.name;
    d.marks.columns = names;
    d.guardState.marksApart = true;
}

void renumberCopy(SqliteBackend& source, const QString& copy) {
    if (source.marks.columns.isEmpty()) return;
    const QString m = QLatin1String(kTable);
    // Statements here name the marks table themselves: none of them is rewritten.
    Stmt marksInOrder(source,
                      QStringLiteral("SELECT (SELECT sel FROM main.%1 WHERE id=c.rowid) FROM "
                                     "main.\"CLIENTES\" AS c ORDER BY c.rowid")
                          .arg(m));
    Stmt copyIds(source,
                 QStringLiteral("SELECT rowid FROM %1.\"CLIENTES\" ORDER BY rowid").arg(copy));
    source.exec(QStringLiteral("BEGIN"));
    try {
        source.exec(QStringLiteral("DELETE FROM %1.%2").arg(copy, m));
        Stmt ins(source,
                 QStringLiteral("INSERT INTO %1.%2 (id, sel) VALUES (?1, ?2)").arg(copy, m));
        while (marksInOrder.step() && copyIds.step()) {
            ins.bindInt(1, sqlite3_column_int64(copyIds.get(), 0));
            if (sqlite3_column_type(marksInOrder.get(), 0) == SQLITE_NULL)
                sqlite3_bind_null(ins.get(), 2);
            else
                ins.bind(2, marksInOrder.text(0));
            ins.step();
            ins.reset();
        }
        source.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(source.handle, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

}  // namespace db::marks
