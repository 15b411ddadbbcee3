/*
 * Prepares, steps and binds statements on a backend's connection, and turns engine errors into
 * typed errors with messages. It also maps declared column types to field types and back,
 * including the named CHECK constraints that the error path decodes. Before preparing, the
 * constructor rewrites the SQL for mark columns and, on old-form files, for the old collation, and
 * it accepts exactly one statement. While a statement that adds people runs, step collects the row
 * ids the engine inserts and hands them to marks::added. columnSql names each constraint as its
 * kind and field joined by an underscore, which is what constraintMessage splits apart.
 */
#include "db/sqlite_stmt.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cctype>
#include <cmath>
#include <optional>
#include <vector>

#include "db/collation.h"
#include "db/dialect.h"
#include "db/guard.h"
#include "db/marks.h"
#include "db/sqlite_backend.h"

namespace db {

// withOldCollation: Replaces each COLLATE clause naming the current collation with the old one,
// ignoring case. Matches inside quoted strings or quoted identifiers are left alone. A match is
// replaced only when no letter, digit or underscore follows it, so a longer collation name that
// merely starts with it stays untouched. SQL without the clause is returned unchanged at once.
QString withOldCollation(const QString& sql) {
    const QString ours = QStringLiteral("COLLATE ") + QLatin1String(text::kCollation);
    if (!sql.contains(ours, Qt::CaseInsensitive)) return sql;
    const QString old = QStringLiteral("COLLATE ") + QLatin1String(text::kOldCollation);
    QString out;
    out.reserve(sql.size());
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        // Quoted runs are copied whole. With single quotes, double quotes and backticks, a doubled
        // closing quote counts as part of the text. A bracket run ends at the first ']'. An
        // unclosed quote runs to the end of the text.
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            qsizetype j = i + 1;
            while (j < sql.size()) {
                if (sql[j] == close) {
                    if (close != u']' && j + 1 < sql.size() && sql[j + 1] == close) {
                        j += 2;  // a doubled quote inside
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        if (sql.mid(i, ours.size()).compare(ours, Qt::CaseInsensitive) == 0 &&
            (i + ours.size() == sql.size() ||
             !(sql[i + ours.size()].isLetterOrNumber() || sql[i + ours.size()] == u'_'))) {
            out += old;
            i += ours.size();
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

Stmt::Stmt(SqliteBackend& c, const QString& sql) : db_(c.handleOrThrow()), c_(&c) {
    sqlite3* db = db_;
    // On a file that keeps the marks apart, CLIENTES.sel is read from and written to there.
    QString text = sql;
    // The marks rewrite runs only when the backend lists mark columns. The callback reports
    // whether a table has a column named "sel".
    if (const QStringList& clientes = c.marks.columns; !clientes.isEmpty()) {
        text = marks::rewrite(text, clientes, [db](const QString& table) {
            return sqlite3_table_column_metadata(db, nullptr, table.toUtf8().constData(), "sel",
                                                 nullptr, nullptr, nullptr, nullptr,
                                                 nullptr) == SQLITE_OK;
        });
        // addsPeople_ is decided on the rewritten text, the same text that will be prepared.
        addsPeople_ = marks::addsPeople(text);
    }
    if (c.oldForm) text = withOldCollation(text);
    const QByteArray utf8 = text.toUtf8();
    const char* tail = nullptr;
    // The guard is cleared before prepare and asked afterwards, so only this prepare counts. Any
    // refusal is then reported with the caller's SQL, not the rewritten text.
    guard::clear();
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt_, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt_);  // prepare may leave a statement behind on some errors
        stmt_ = nullptr;
        // Masking with 0xFF reduces an extended result code to its primary code, so any kind of
        // SQLITE_AUTH is recognised.
        if ((rc & 0xFF) == SQLITE_AUTH || guard::refusedSince()) guard::refused(sql);
        fail(db, rc);
    }
    // Prepare succeeds with no statement when the text holds only whitespace or comments.
    if (!stmt_) throw Error(QStringLiteral("A instrução SQL está vazia."));
    while (tail && *tail && std::isspace(static_cast<unsigned char>(*tail))) ++tail;
    if (tail && *tail == ';') ++tail;
    while (tail && *tail && std::isspace(static_cast<unsigned char>(*tail))) ++tail;
    if (tail && *tail) {
        // A constructor that throws runs no destructor: finalize here or the statement leaks.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw Error(QStringLiteral("Caracteres encontrados após o final da instrução SQL."));
    }
    // writes_ marks statements that may change the database, and step uses it to decide whether to
    // measure changes.
    writes_ = !sqlite3_stmt_readonly(stmt_);
}

namespace {
// The row ids of the people a statement inserts, as the engine reports each row.
void collectPeople(void* ids, int op, const char* schema, const char* table, sqlite3_int64 id) {
    if (op == SQLITE_INSERT && qstricmp(table, "CLIENTES") == 0 && qstrcmp(schema, "main") == 0)
        static_cast<std::vector<qint64>*>(ids)->push_back(id);
}
}  // namespace

// step: Compares the connection's total change count before and after. changes_ takes the
// per-statement count only when this statement really changed rows. A statement that changed
// nothing reports 0 rather than the count left over from an earlier write.
bool Stmt::step() {
    const qint64 before = writes_ ? sqlite3_total_changes(db_) : 0;
    std::vector<qint64> added;
    // The update hook is installed only around this one sqlite3_step and is removed before any
    // result is examined. Other statements on the connection therefore never feed the list,
    // including when this step fails.
    if (addsPeople_) sqlite3_update_hook(db_, collectPeople, &added);
    const int rc = sqlite3_step(stmt_);
    if (addsPeople_) sqlite3_update_hook(db_, nullptr, nullptr);
    // A row leaves changes_ as it was. It is only set when the statement runs to completion.
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) {
        changes_ = writes_ && sqlite3_total_changes(db_) != before ? sqlite3_changes(db_) : 0;
        // The people just added get their marks, by the ids the engine gave them.
        if (addsPeople_) marks::added(*c_, added);
        return false;
    }
    // sqlite3_reset returns the statement's error code. That code is preferred over rc when it is
    // non-zero.
    const int code = sqlite3_reset(stmt_);
    // A statement compiled again after a change of the schema meets the guard again.
    if (((code ? code : rc) & 0xFF) == SQLITE_AUTH)
        guard::refused(QString::fromUtf8(sqlite3_sql(stmt_)));
    // fail never returns, so this path always ends in an exception.
    fail(db_, code ? code : rc);
}

// bind: A null or invalid QVariant binds SQL NULL. Int and LongLong bind as 64-bit integers and
// Double binds as a real. Every other type binds as the UTF-8 text of its toString().
// SQLITE_TRANSIENT makes the engine copy that text, because the local byte array dies on return.
void Stmt::bind(int i, const QVariant& v) {
    if (v.isNull() || !v.isValid()) {
        sqlite3_bind_null(stmt_, i);
    } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
        sqlite3_bind_int64(stmt_, i, v.toLongLong());
    } else if (v.typeId() == QMetaType::Double) {
        sqlite3_bind_double(stmt_, i, v.toDouble());
    } else {
        const QByteArray utf8 = v.toString().toUtf8();
        sqlite3_bind_text(stmt_, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
}

// text: A NULL column yields a null QString. The length comes from sqlite3_column_bytes, so the
// string is not cut at an embedded zero byte.
QString Stmt::text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt_, col)) : QString();
}

namespace {

// constraintMessage: Splits a constraint name written by columnSql at its first underscore. For
// example, "tam_Nome" gives kind "tam" and field "Nome". A name with no underscore gives cut -1,
// so kind and field are both the whole name and the general message is used. "vaz" has no case of
// its own and also gets the general message.
QString constraintMessage(const QString& name) {
    const qsizetype cut = name.indexOf(QLatin1Char('_'));
    const QString kind = name.left(cut), field = name.mid(cut + 1);
    if (kind == QLatin1String("tam"))
        return QStringLiteral(
                   "O campo '%1' é pequeno demais para aceitar a quantidade de dados que você "
                   "tentou adicionar.")
            .arg(field);
    if (kind == QLatin1String("int"))
        return QStringLiteral("Estouro: o campo '%1' aceita só números inteiros de -32768 a 32767.")
            .arg(field);
    if (kind == QLatin1String("lng"))
        return QStringLiteral(
                   "Estouro: o campo '%1' aceita só números inteiros de -2147483648 a 2147483647.")
            .arg(field);
    if (kind == QLatin1String("num"))
        return QStringLiteral("Tipos de dados incompatíveis: o campo '%1' aceita só números.")
            .arg(field);
    if (kind == QLatin1String("dat"))
        return QStringLiteral("Tipos de dados incompatíveis: o campo '%1' aceita só datas.")
            .arg(field);
    return QStringLiteral("Valor não aceito pelo campo '%1'.").arg(field);
}

}  // namespace

namespace {
// The folder of the open file, when it does not let the engine create its journal beside it.
QString unwritableFolderOf(sqlite3* db) {
    // unwritableFolderOf: Returns an empty string when the connection has no file name, when it
    // names a file that does not exist, or when the folder can be written. Only a real file in a
    // read-only folder yields the folder path.
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    if (!file || !*file) return QString();
    const QFileInfo info(QString::fromUtf8(file));
    if (!info.exists()) return QString();
    const QFileInfo folder(info.absolutePath());
    return folder.isWritable() ? QString() : QDir::toNativeSeparators(folder.absoluteFilePath());
}
}  // namespace

// fail: Always throws an Error, pairing a message with an ErrorKind that callers can test.
// Branches are tried in order, so a CHECK failure is recognised from the engine message before the
// broader SQLITE_CONSTRAINT branch further down could catch it.
void fail(sqlite3* db, int rc, const QString& context) {
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    // Extended result codes keep the primary code in their low byte, so masking lets every
    // extended code match its family.
    const int primary = rc & 0xFF;
    QString text;
    ErrorKind kind = ErrorKind::Other;
    // Captures the constraint name that columnSql built, kind and field joined by an underscore,
    // and hands it to constraintMessage.
    static const QRegularExpression check(QStringLiteral("CHECK constraint failed: (\\w+)"));
    if (const auto m = check.match(msg); m.hasMatch()) {
        text = constraintMessage(m.captured(1));
        kind = ErrorKind::Refused;
    } else if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        text = QStringLiteral(
            "O banco de dados está bloqueado: outro usuário ou programa o está usando.");
        kind = ErrorKind::Locked;
    } else if (primary == SQLITE_NOTADB) {
        text = QStringLiteral(
            "Senha incorreta, ou o arquivo não é um banco de dados, ou está danificado.");
        kind = ErrorKind::Damaged;
    } else if (primary == SQLITE_CORRUPT) {
        text =
            QStringLiteral("O banco de dados está danificado (%1). Use \"Reparar Banco de Dados\".")
                .arg(msg);
        kind = ErrorKind::Damaged;
    } else if ((primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY) &&
               !unwritableFolderOf(db).isEmpty()) {
        // The file itself is open: what fails is the journal the engine writes beside it.
        text = QStringLiteral(
                   "Não é possível gravar no banco de dados: a pasta '%1' não permite gravação.")
                   .arg(unwritableFolderOf(db));
        kind = ErrorKind::Io;
    } else if (primary == SQLITE_READONLY) {
        text = QStringLiteral(
            "Não é possível gravar: o banco de dados ou o arquivo é somente leitura.");
        kind = ErrorKind::Io;
    } else if (primary == SQLITE_FULL) {
        text = QStringLiteral("Não há espaço no disco para gravar no banco de dados.");
        kind = ErrorKind::Io;
    } else if (primary == SQLITE_CANTOPEN) {
        text = QStringLiteral("Não foi possível abrir o arquivo do banco de dados.");
        kind = ErrorKind::Io;
    } else if (primary == SQLITE_IOERR) {
        text = QStringLiteral("Erro de leitura ou gravação no arquivo do banco de dados (%1).")
                   .arg(msg);
        kind = ErrorKind::Io;
    } else if (primary == SQLITE_NOMEM) {
        text = QStringLiteral("Memória insuficiente para o banco de dados.");
        kind = ErrorKind::Io;
    } else if (primary == SQLITE_AUTH || msg == QLatin1String("not authorized")) {
        // load_extension and whatever else the engine itself does not allow.
        text = QStringLiteral("A instrução não é permitida neste banco de dados.");
        kind = ErrorKind::Refused;
    } else if (msg.startsWith(QLatin1String("no such table: "))) {
        // mid(15) drops the 15-character prefix "no such table: ", leaving only the name. The same
        // counting gives 16 and 18 for the next two prefixes, and 23 further down.
        text = QStringLiteral("Não foi encontrada a tabela ou consulta '%1'.").arg(msg.mid(15));
        kind = ErrorKind::Refused;
    } else if (msg.startsWith(QLatin1String("no such column: "))) {
        text = QStringLiteral("Campo desconhecido: '%1'.").arg(msg.mid(16));
        kind = ErrorKind::Refused;
    } else if (msg.startsWith(QLatin1String("no such function: "))) {
        text = QStringLiteral("Função indefinida na expressão: '%1'.").arg(msg.mid(18));
        kind = ErrorKind::Refused;
    } else if (msg.contains(QLatin1String("syntax error")) ||
               msg.startsWith(QLatin1String("near "))) {
        text = QStringLiteral("Erro de sintaxe na instrução SQL (%1).").arg(msg);
        kind = ErrorKind::Refused;
    } else if (msg.startsWith(QLatin1String("ambiguous column name: "))) {
        text =
            QStringLiteral("O campo '%1' pode se referir a mais de uma tabela.").arg(msg.mid(23));
        kind = ErrorKind::Refused;
    } else if (primary == SQLITE_MISMATCH || primary == SQLITE_RANGE ||
               primary == SQLITE_CONSTRAINT || primary == SQLITE_TOOBIG ||
               msg.startsWith(QLatin1String("wrong number of arguments")) ||
               msg.contains(QLatin1String("misuse of aggregate"))) {
        text = msg.isEmpty() ? QStringLiteral("Erro do banco de dados (código %1).").arg(rc) : msg;
        kind = ErrorKind::Refused;
    } else {
        text = msg.isEmpty() ? QStringLiteral("Erro do banco de dados (código %1).").arg(rc) : msg;
    }
    // A caller's context is put in front of the translated text, separated by one space.
    if (!context.isEmpty()) text = context + QLatin1Char(' ') + text;
    throw Error(text, kind);
}

// ---------------------------------------------------------------------------------------------
// Types

Field fieldFromDecl(const QString& name, const QString& decl) {
    // fieldFromDecl: Maps a declared column type to a field type and size, testing in a fixed
    // order. "VARCHAR(40)" gives Text 40 and "SMALLINT" gives Integer 2. "BIGINT" reaches the last
    // INT test and gives Long. "DATETIME" gives Date, and a bare "TEXT" falls through to Text 255.
    // Every name declOf writes maps back to the same type.
    Field f;
    f.name = name;
    const QString d = decl.trimmed().toUpper();
    static const QRegularExpression text(
        QStringLiteral(R"(^(?:TEXT|VARCHAR|CHAR)\s*\(\s*(\d+)\s*\))"));
    if (const auto m = text.match(d); m.hasMatch()) {
        f.type = Text;
        f.size = m.captured(1).toInt();
    } else if (d == QLatin1String("SMALLINT")) {
        f.type = Integer, f.size = 2;
    } else if (d == QLatin1String("INTEGER") || d == QLatin1String("INT") ||
               d == QLatin1String("LONG")) {
        f.type = Long, f.size = 4;
    } else if (d == QLatin1String("REAL") || d == QLatin1String("SINGLE")) {
        f.type = Single, f.size = 4;
    } else if (d.contains(QLatin1String("DOUBLE")) || d == QLatin1String("FLOAT")) {
        f.type = Double, f.size = 8;
    } else if (d.contains(QLatin1String("DATE")) || d.contains(QLatin1String("TIME"))) {
        f.type = Date, f.size = 8;
    } else if (d.contains(QLatin1String("INT"))) {
        f.type = Long, f.size = 4;
    } else {
        f.type = Text, f.size = 255;
    }
    return f;
}

QString declOf(const Field& f) {
    switch (f.type) {
        case Integer:
            return QStringLiteral("SMALLINT");
        case Long:
            return QStringLiteral("INTEGER");
        case Single:
            return QStringLiteral("REAL");
        case Double:
            return QStringLiteral("DOUBLE");
        case Date:
            return QStringLiteral("DATETIME");
        case Text:
            return QStringLiteral("TEXT(%1)").arg(f.size > 0 ? f.size : 255);
    }
    // Reached only when f.type matches none of the cases above.
    throw Error(
        QStringLiteral("Tipo de campo não suportado (%1) no campo '%2'.").arg(f.type).arg(f.name));
}

// columnSql: Builds one column definition from declOf and adds named CHECK constraints. Each name
// is its kind, an underscore, then the field name, which is the form fail and constraintMessage
// decode.
QString columnSql(const Field& f) {
    const QString q = sqlIdentifier(f.name);
    QString sql = q + QLatin1Char(' ') + declOf(f);
    auto constraint = [&](const char* kind, const QString& cond) {
        sql += QStringLiteral(" CONSTRAINT ") +
               sqlIdentifier(QLatin1String(kind) + QLatin1Char('_') + f.name) +
               QStringLiteral(" CHECK(") + cond + QLatin1Char(')');
    };
    switch (f.type) {
        // Text gets the program's collation and a length limit, 255 when no size is set. Unless
        // empty strings are allowed, it also gets a non-empty check. A NULL passes both checks,
        // because a CHECK is not violated by NULL.
        case Text:
            sql += QStringLiteral(" COLLATE ") + QLatin1String(text::kCollation);
            constraint("tam",
                       QStringLiteral("length(%1)<=%2").arg(q).arg(f.size > 0 ? f.size : 255));
            if (!f.allowZeroLength) constraint("vaz", QStringLiteral("%1<>''").arg(q));
            break;
        case Integer:
            // The range test also requires integer storage. For example, a real 1.5 fails even
            // though it lies within the limits.
            constraint("int",
                       QStringLiteral(
                           "%1 IS NULL OR (typeof(%1)='integer' AND %1 BETWEEN -32768 AND 32767)")
                           .arg(q));
            break;
        case Long:
            constraint("lng", QStringLiteral("%1 IS NULL OR (typeof(%1)='integer' AND %1 BETWEEN "
                                             "-2147483648 AND 2147483647)")
                                  .arg(q));
            break;
        case Single:
        case Double:
            constraint("num",
                       QStringLiteral("%1 IS NULL OR typeof(%1) IN ('integer','real')").arg(q));
            break;
        case Date:
            // A stored date must be text that begins with four digits, a dash, two digits, a dash
            // and two digits. The GLOB checks only the digit classes, not a calendar. Anything
            // after the first ten characters is free.
            constraint("dat", QStringLiteral("%1 IS NULL OR (typeof(%1)='text' AND %1 GLOB "
                                             "'[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]*')")
                                  .arg(q));
            break;
    }
    return sql;
}

// fromStorage: Turns one column of the current row into a QVariant according to the field type.
// SQL NULL always gives an invalid QVariant. A value whose storage class does not suit the type is
// returned as its text, or for Date as a double.
QVariant fromStorage(int type, sqlite3_stmt* stmt, int col) {
    const int t = sqlite3_column_type(stmt, col);
    if (t == SQLITE_NULL) return QVariant();
    auto text = [&] {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)),
                                 sqlite3_column_bytes(stmt, col));
    };
    switch (type) {
        case Integer:
        case Long:
            // Numeric storage is read as a 64-bit integer and narrowed to int when it fits. For
            // example, 70000 comes back as int, while 3000000000 stays qint64.
            if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
                const qint64 v = sqlite3_column_int64(stmt, col);
                if (v >= INT_MIN && v <= INT_MAX) return int(v);
                return v;
            }
            return text();
        case Single:
        case Double:
            if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return sqlite3_column_double(stmt, col);
            return text();
        case Date:
            if (t == SQLITE_TEXT) {
                const QString s = text();
                // Text that parseStoredDate accepts becomes its parsed value; other text comes
                // back unchanged as a string.
                if (auto d = dialect::parseStoredDate(s)) return *d;
                return s;
            }
            return sqlite3_column_double(stmt, col);
        default:
            // Text fields and any other type keep the value's own storage class.
            if (t == SQLITE_INTEGER) {
                const qint64 v = sqlite3_column_int64(stmt, col);
                if (v >= INT_MIN && v <= INT_MAX) return int(v);
                return v;
            }
            if (t == SQLITE_FLOAT) return sqlite3_column_double(stmt, col);
            return text();
    }
}

// fieldIndex: Returns the position of the first field whose name equals field exactly, with case
// mattering, or -1 when there is none.
int TableDef::fieldIndex(const QString& field) const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name == field) return i;
    return -1;
}

}  // namespace db
