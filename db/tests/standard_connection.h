#pragma once
// A plain SQLCipher connection, as any other tool opens a registry file: the password and
// nothing of ours (no collation, no functions). Tests use it to see a file as others see it.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <QFile>
#include <QString>
#include <QStringList>

#include "db/engine.h"

namespace standard {

class Connection {
  public:
    explicit Connection(const QString& path, const QString& password = db::kPassword) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &h_, SQLITE_OPEN_READWRITE, nullptr);
        const QByteArray key = password.toUtf8();
        sqlite3_key(h_, key.constData(), int(key.size()));
    }
    ~Connection() { sqlite3_close(h_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs every statement of sql; the rows of the last one as "a|b" lines. ok() and error()
    // tell how it went.
    QStringList run(const QString& sql) {
        QStringList rows;
        error_.clear();
        rc_ = SQLITE_OK;
        QByteArray utf8 = sql.toUtf8();
        const char* tail = utf8.constData();
        while (tail && *tail) {
            sqlite3_stmt* st = nullptr;
            rc_ = sqlite3_prepare_v2(h_, tail, -1, &st, &tail);
            if (rc_ != SQLITE_OK) break;
            if (!st) break;
            rows.clear();
            while ((rc_ = sqlite3_step(st)) == SQLITE_ROW) {
                QStringList cells;
                for (int i = 0; i < sqlite3_column_count(st); ++i) {
                    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                    cells << (p ? QString::fromUtf8(p) : QStringLiteral("-"));
                }
                rows << cells.join(QLatin1Char('|'));
            }
            sqlite3_finalize(st);
            if (rc_ != SQLITE_DONE) break;
            rc_ = SQLITE_OK;
        }
        if (rc_ != SQLITE_OK) error_ = QString::fromUtf8(sqlite3_errmsg(h_));
        return rows;
    }
    bool ok() const { return rc_ == SQLITE_OK; }
    const QString& error() const { return error_; }

  private:
    sqlite3* h_ = nullptr;
    int rc_ = SQLITE_OK;
    QString error_;
};

// Turns a file of ours back into the form older versions wrote: SQLite's NOCASE declared on
// every text column, form 1. The indexes keep our order, as our connections always wrote them.
inline bool toOldForm(const QString& path) {
    Connection c(path);
    const QStringList version = c.run(QStringLiteral("PRAGMA schema_version"));
    if (!c.ok() || version.isEmpty()) return false;
    c.run(QStringLiteral("BEGIN; PRAGMA writable_schema = ON; "
                         "UPDATE sqlite_master SET sql = replace(sql, 'COLLATE TELMORA_PT', "
                         "'COLLATE NOCASE') WHERE type = 'table'; "
                         "PRAGMA schema_version = %1; PRAGMA writable_schema = OFF; "
                         "PRAGMA user_version = 1; COMMIT;")
              .arg(version.first().toInt() + 1));
    return c.ok();
}

// How many tables declare each collation name, and the file's form: "form|NOCASE|TELMORA_PT".
inline QString formOf(const QString& path) {
    Connection c(path);
    const QStringList version = c.run(QStringLiteral("PRAGMA user_version"));
    if (!c.ok() || version.isEmpty()) return c.error();
    const QStringList rows = c.run(QStringLiteral(
        "SELECT (SELECT count(*) FROM sqlite_master WHERE type='table' AND "
        "instr(sql,'COLLATE NOCASE') AND name NOT LIKE 'telmora%'), (SELECT count(*) FROM "
        "sqlite_master WHERE type='table' AND instr(sql,'COLLATE TELMORA_PT') AND name NOT LIKE "
        "'telmora%')"));
    return c.ok() && !rows.isEmpty() ? version.first() + QLatin1Char('|') + rows.first()
                                     : c.error();
}

}  // namespace standard
