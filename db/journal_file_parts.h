#pragma once
// Private to the journal of a file (journal_file.cpp, journal_file_undo.cpp): the journaled
// tables, the statements of the journal's own and the names of its tables.
#include <QString>
#include <QStringList>

#include "db/guard.h"
#include "db/sqlite_backend.h"
#include "db/sqlite_stmt.h"

namespace db::journal::file::parts {

// The journaled tables and the column that names the person of each row.
struct Journaled {
    const char* table;
    const char* person;
};
inline constexpr Journaled kJournaled[] = {
    {"CLIENTES", "numero"},
    {"CLIENTES_GRUPOS", "numero_cliente"},
    {"OCORRENCIAS", "numero_cliente"},
};

inline QString personOf(const QString& table) {
    for (const Journaled& j : kJournaled)
        if (table.compare(QLatin1String(j.table), Qt::CaseInsensitive) == 0)
            return QLatin1String(j.person);
    return QStringLiteral("numero");
}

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

inline QString quoted(const QString& name) {
    QString n = name;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

inline QString literal(const QString& text) {
    QString t = text;
    return QLatin1Char('\'') + t.replace(QLatin1Char('\''), QLatin1String("''")) +
           QLatin1Char('\'');
}

inline bool hasTable(SqliteBackend& c, const QString& schema, const QString& table) {
    const QString master = schema == QLatin1String("temp")
                               ? QStringLiteral("temp.sqlite_temp_master")
                               : schema + QStringLiteral(".sqlite_master");
    Raw s(c, QStringLiteral("SELECT 1 FROM %1 WHERE type='table' AND name=?1").arg(master));
    s.bind(1, table);
    return s.step();
}

inline QStringList columnsOf(SqliteBackend& c, const QString& table) {
    QStringList cols;
    Raw s(c, QStringLiteral("PRAGMA main.table_info(%1)").arg(quoted(table)));
    while (s.step()) cols << s.text(1);
    return cols;
}

// The operation's row at its first change: run by a trigger of its own before the change (only
// when a new operation begins), or guarded by the same condition inside the deletion's trigger
// (which must see the operation before it writes, whatever the order of triggers).
inline QString operationStart(bool guarded) {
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
inline QString shadowOf(const QString& table) {
    return QStringLiteral("telmora_linhas_") + table.toLower();
}

// The tables that keep whole deleted rows, one per journaled table that had a deletion.
inline QStringList shadowTables(SqliteBackend& c) {
    QStringList shadows;
    Raw s(c, QStringLiteral("SELECT name FROM main.sqlite_master WHERE type='table' AND name LIKE "
                            "'telmora\\_linhas\\_%' ESCAPE '\\'"));
    while (s.step()) shadows << s.text(0);
    return shadows;
}

}  // namespace db::journal::file::parts
