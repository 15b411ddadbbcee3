#include "db/engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <atomic>
#include <cmath>
#include <mutex>

#include "db/collation.h"
#include "db/dialect.h"
#include "db/marks.h"
#include "db/pg_impl.h"
#include "db/recordset.h"
#include "db/sqlite_impl.h"
#include "db/statement.h"

namespace db {

namespace {
// How long a new connection waits for another one's lock.
std::atomic<int> busyTimeoutMs{3000};
}  // namespace

void Database::setBusyTimeout(int ms) {
    busyTimeoutMs.store(ms);
    pg::setLockTimeout(ms);
}

// ---------------------------------------------------------------------------------------------
// Statements and errors

namespace {
// Connections to files that still declare the old collation name. Statements name our
// collation; on these files they name the old one instead (the same rules on our connections),
// or the planner could not use the file's indexes over text.
std::mutex oldFormMutex;
QSet<const sqlite3*>& oldFormHandles() {
    static QSet<const sqlite3*> handles;
    return handles;
}
void markOldForm(const sqlite3* h, bool on) {
    std::lock_guard<std::mutex> lock(oldFormMutex);
    if (on)
        oldFormHandles().insert(h);
    else
        oldFormHandles().remove(h);
}
bool isOldForm(const sqlite3* h) {
    std::lock_guard<std::mutex> lock(oldFormMutex);
    return !oldFormHandles().isEmpty() && oldFormHandles().contains(h);
}

// "COLLATE <ours>" outside quoted texts and names becomes "COLLATE <old>".
QString withOldCollation(const QString& sql) {
    const QString ours = QStringLiteral("COLLATE ") + QLatin1String(text::kCollation);
    if (!sql.contains(ours, Qt::CaseInsensitive)) return sql;
    const QString old = QStringLiteral("COLLATE ") + QLatin1String(text::kOldCollation);
    QString out;
    out.reserve(sql.size());
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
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
}  // namespace

QString inFileCollation(const sqlite3* handle, const QString& sql) {
    return isOldForm(handle) ? withOldCollation(sql) : sql;
}

Stmt::Stmt(sqlite3* db, const QString& sql) : db_(db) {
    // On a file that keeps the marks apart, CLIENTES.sel is read from and written to there.
    QString text = sql;
    if (const QStringList clientes = marks::splitColumns(db); !clientes.isEmpty()) {
        text = marks::rewrite(text, clientes, [db](const QString& table) {
            return sqlite3_table_column_metadata(db, nullptr, table.toUtf8().constData(), "sel",
                                                 nullptr, nullptr, nullptr, nullptr,
                                                 nullptr) == SQLITE_OK;
        });
        addsPeople_ = marks::addsPeople(text);
    }
    if (isOldForm(db)) text = withOldCollation(text);
    const QByteArray utf8 = text.toUtf8();
    const char* tail = nullptr;
    guard::clear();
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt_, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt_);  // prepare may leave a statement behind on some errors
        stmt_ = nullptr;
        if ((rc & 0xFF) == SQLITE_AUTH || guard::refusedSince()) guard::refused(sql);
        fail(db, rc);
    }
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
    writes_ = !sqlite3_stmt_readonly(stmt_);
}

namespace {
// The row ids of the people a statement inserts, as the engine reports each row.
void collectPeople(void* ids, int op, const char* schema, const char* table, sqlite3_int64 id) {
    if (op == SQLITE_INSERT && qstricmp(table, "CLIENTES") == 0 && qstrcmp(schema, "main") == 0)
        static_cast<std::vector<qint64>*>(ids)->push_back(id);
}
}  // namespace

bool Stmt::step() {
    const qint64 before = writes_ ? sqlite3_total_changes(db_) : 0;
    std::vector<qint64> added;
    if (addsPeople_) sqlite3_update_hook(db_, collectPeople, &added);
    const int rc = sqlite3_step(stmt_);
    if (addsPeople_) sqlite3_update_hook(db_, nullptr, nullptr);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) {
        changes_ = writes_ && sqlite3_total_changes(db_) != before ? sqlite3_changes(db_) : 0;
        // The people just added get their marks, by the ids the engine gave them.
        if (addsPeople_) marks::added(db_, added);
        return false;
    }
    const int code = sqlite3_reset(stmt_);
    // A statement compiled again after a change of the schema meets the guard again.
    if (((code ? code : rc) & 0xFF) == SQLITE_AUTH)
        guard::refused(QString::fromUtf8(sqlite3_sql(stmt_)));
    fail(db_, code ? code : rc);
}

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

QString Stmt::text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt_, col)) : QString();
}

namespace {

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
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    if (!file || !*file) return QString();
    const QFileInfo info(QString::fromUtf8(file));
    if (!info.exists()) return QString();
    const QFileInfo folder(info.absolutePath());
    return folder.isWritable() ? QString() : QDir::toNativeSeparators(folder.absoluteFilePath());
}
}  // namespace

void fail(sqlite3* db, int rc, const QString& context) {
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    const int primary = rc & 0xFF;
    QString text;
    ErrorKind kind = ErrorKind::Other;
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
    if (!context.isEmpty()) text = context + QLatin1Char(' ') + text;
    throw Error(text, kind);
}

// ---------------------------------------------------------------------------------------------
// Types

Field fieldFromDecl(const QString& name, const QString& decl) {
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
    throw Error(
        QStringLiteral("Tipo de campo não suportado (%1) no campo '%2'.").arg(f.type).arg(f.name));
}

QString columnSql(const Field& f) {
    const QString q = sqlIdentifier(f.name);
    QString sql = q + QLatin1Char(' ') + declOf(f);
    auto constraint = [&](const char* kind, const QString& cond) {
        sql += QStringLiteral(" CONSTRAINT ") +
               sqlIdentifier(QLatin1String(kind) + QLatin1Char('_') + f.name) +
               QStringLiteral(" CHECK(") + cond + QLatin1Char(')');
    };
    switch (f.type) {
        case Text:
            sql += QStringLiteral(" COLLATE ") + QLatin1String(text::kCollation);
            constraint("tam",
                       QStringLiteral("length(%1)<=%2").arg(q).arg(f.size > 0 ? f.size : 255));
            if (!f.allowZeroLength) constraint("vaz", QStringLiteral("%1<>''").arg(q));
            break;
        case Integer:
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
            constraint("dat", QStringLiteral("%1 IS NULL OR (typeof(%1)='text' AND %1 GLOB "
                                             "'[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]*')")
                                  .arg(q));
            break;
    }
    return sql;
}

namespace {

std::optional<double> numberOf(const QVariant& v) {
    bool ok = false;
    double d = 0;
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Short:
        case QMetaType::Bool:
            d = v.toDouble(&ok);
            if (v.typeId() == QMetaType::Bool) d = v.toBool() ? -1 : 0, ok = true;
            break;
        default: {
            QString s = v.toString().trimmed();
            s.replace(QLatin1Char(','), QLatin1Char('.'));
            d = s.toDouble(&ok);
        }
    }
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

}  // namespace

QVariant toStorage(const Field& f, const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QVariant();
    auto mismatch = [&] {
        return Error(QStringLiteral("Tipos de dados incompatíveis no campo '%1'.").arg(f.name));
    };
    switch (f.type) {
        case Text: {
            QString s = v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate
                            ? v.toDate().toString(QStringLiteral("dd/MM/yyyy"))
                            : v.toString();
            if (s.size() > (f.size > 0 ? f.size : 255))
                throw Error(QStringLiteral(
                                "O campo '%1' é pequeno demais para aceitar a quantidade de dados "
                                "que você tentou adicionar (máximo de %2 caracteres).")
                                .arg(f.name)
                                .arg(f.size));
            return s;
        }
        case Integer:
        case Long: {
            const auto d = numberOf(v);
            if (!d) throw mismatch();
            const double r = std::nearbyint(*d);  // banker's rounding, as the engine converts
            const double lo = f.type == Integer ? -32768.0 : -2147483648.0;
            const double hi = f.type == Integer ? 32767.0 : 2147483647.0;
            if (r < lo || r > hi)
                throw Error(QStringLiteral("Estouro: o valor %1 não cabe no campo '%2' (%3).")
                                .arg(*d)
                                .arg(f.name)
                                .arg(f.type == Integer
                                         ? QStringLiteral("de -32768 a 32767")
                                         : QStringLiteral("de -2147483648 a 2147483647")));
            return qint64(r);
        }
        case Single:
        case Double: {
            const auto d = numberOf(v);
            if (!d) throw mismatch();
            return f.type == Single ? double(float(*d)) : *d;
        }
        case Date: {
            QDateTime dt;
            if (v.typeId() == QMetaType::QDateTime) {
                dt = v.toDateTime();
                dt = QDateTime(dt.date(), dt.time(), Qt::UTC);
            } else if (v.typeId() == QMetaType::QDate) {
                dt = QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
            } else {
                const QString s = v.toString().trimmed();
                for (const char* fmt :
                     {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "d/M/yyyy"}) {
                    dt = QDateTime::fromString(s, QLatin1String(fmt));
                    if (dt.isValid()) break;
                }
                if (!dt.isValid()) {
                    if (auto p = dialect::parseStoredDate(s)) dt = *p;
                }
                if (dt.isValid()) dt = QDateTime(dt.date(), dt.time(), Qt::UTC);
            }
            if (!dt.isValid() || dt.date().year() < 100 || dt.date().year() > 9999)
                throw mismatch();
            return dialect::storedDate(dt);
        }
    }
    throw mismatch();
}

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
                if (auto d = dialect::parseStoredDate(s)) return *d;
                return s;
            }
            return sqlite3_column_double(stmt, col);
        default:
            if (t == SQLITE_INTEGER) {
                const qint64 v = sqlite3_column_int64(stmt, col);
                if (v >= INT_MIN && v <= INT_MAX) return int(v);
                return v;
            }
            if (t == SQLITE_FLOAT) return sqlite3_column_double(stmt, col);
            return text();
    }
}

int TableDef::fieldIndex(const QString& field) const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name == field) return i;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Functions of the dialect registered on every connection

namespace {

std::string_view argText(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, size_t(sqlite3_value_bytes(v))) : std::string_view();
}

// Byte offset of the n-th code point (0-based) of a UTF-8 text.
size_t offsetOf(std::string_view s, qint64 n) {
    size_t i = 0;
    while (n > 0 && i < s.size()) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        --n;
    }
    return i;
}
qint64 lengthOf(std::string_view s) {
    qint64 n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

void resultText(sqlite3_context* ctx, std::string_view s) {
    sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

bool anyNull(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    return false;
}

void fnLeft(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const auto s = argText(argv[0]);
    resultText(ctx, s.substr(0, offsetOf(s, std::max<qint64>(0, sqlite3_value_int64(argv[1])))));
}
void fnRight(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const auto s = argText(argv[0]);
    const qint64 n = std::max<qint64>(0, sqlite3_value_int64(argv[1])), len = lengthOf(s);
    resultText(ctx, s.substr(offsetOf(s, std::max<qint64>(0, len - n))));
}
void fnMid(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const auto s = argText(argv[0]);
    const qint64 start = std::max<qint64>(1, sqlite3_value_int64(argv[1]));
    const size_t from = offsetOf(s, start - 1);
    if (argc < 3) return resultText(ctx, s.substr(from));
    const auto rest = s.substr(from);
    resultText(ctx,
               rest.substr(0, offsetOf(rest, std::max<qint64>(0, sqlite3_value_int64(argv[2])))));
}
void fnLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, lengthOf(argText(argv[0])));
}
void fnLower(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    resultText(ctx, text::lower(argText(argv[0])));
}
void fnUpper(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    resultText(ctx, text::upper(argText(argv[0])));
}
void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, text::like(argText(argv[0]), argText(argv[1])) ? 1 : 0);
}

// Part of a stored date 'yyyy-mm-dd hh:mm:ss': offset and length of the digits.
template <int Offset, int Length>
void fnDatePart(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) return sqlite3_result_null(ctx);
    const auto s = argText(argv[0]);
    if (Offset >= 11 && s.size() < 19) return sqlite3_result_int(ctx, 0);
    if (s.size() < size_t(Offset + Length)) return sqlite3_result_null(ctx);
    int v = 0;
    for (int i = Offset; i < Offset + Length; ++i) {
        const char c = s[size_t(i)];
        if (c < '0' || c > '9') return sqlite3_result_null(ctx);
        v = v * 10 + (c - '0');
    }
    sqlite3_result_int(ctx, v);
}
void fnWeekday(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) return sqlite3_result_null(ctx);
    const auto d = dialect::parseStoredDate(
        QString::fromUtf8(argText(argv[0]).data(), qsizetype(argText(argv[0]).size())));
    if (!d) return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, d->date().dayOfWeek() % 7 + 1);  // Sunday = 1
}
void fnIif(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const bool cond =
        sqlite3_value_type(argv[0]) != SQLITE_NULL && sqlite3_value_double(argv[0]) != 0;
    sqlite3_result_value(ctx, argv[cond ? 1 : 2]);
}
void fnInstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const QString a =
        QString::fromUtf8(argText(argv[0]).data(), qsizetype(argText(argv[0]).size()));
    const QString b =
        QString::fromUtf8(argText(argv[1]).data(), qsizetype(argText(argv[1]).size()));
    sqlite3_result_int64(ctx, a.indexOf(b, 0, Qt::CaseInsensitive) + 1);
}
void fnStr(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    resultText(ctx, argText(argv[0]));
}
void fnClng(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, qint64(std::nearbyint(sqlite3_value_double(argv[0]))));
}

int collate(void*, int n1, const void* a, int n2, const void* b) {
    return text::compare(std::string_view(static_cast<const char*>(a), size_t(n1)),
                         std::string_view(static_cast<const char*>(b), size_t(n2)));
}

void registerDialect(sqlite3* db) {
    sqlite3_create_collation(db, text::kCollation, SQLITE_UTF8, nullptr, collate);
    sqlite3_create_collation(db, text::kOldCollation, SQLITE_UTF8, nullptr, collate);
    struct F {
        const char* name;
        int argc;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    const F fns[] = {
        {"jet_left", 2, fnLeft},
        {"jet_right", 2, fnRight},
        {"jet_mid", 2, fnMid},
        {"jet_mid", 3, fnMid},
        {"jet_len", 1, fnLen},
        {"jet_lcase", 1, fnLower},
        {"jet_ucase", 1, fnUpper},
        {"like", 2, fnLike},
        {"jet_year", 1, fnDatePart<0, 4>},
        {"jet_month", 1, fnDatePart<5, 2>},
        {"jet_day", 1, fnDatePart<8, 2>},
        {"jet_hour", 1, fnDatePart<11, 2>},
        {"jet_minute", 1, fnDatePart<14, 2>},
        {"jet_second", 1, fnDatePart<17, 2>},
        {"jet_weekday", 1, fnWeekday},
        {"jet_iif", 3, fnIif},
        {"jet_instr", 2, fnInstr},
        {"jet_str", 1, fnStr},
        {"jet_clng", 1, fnClng},
    };
    for (const F& f : fns)
        sqlite3_create_function(db, f.name, f.argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                f.fn, nullptr, nullptr);
}

QString passwordOf(const QString& connect) {
    for (const QString& part : connect.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq > 0 &&
            part.left(eq).trimmed().compare(QLatin1String("pwd"), Qt::CaseInsensitive) == 0)
            return part.mid(eq + 1);
    }
    return QString();
}

// Opens the SQLite handle with the key and our settings; throws with a clear description.
sqlite3* connect(const QString& path, const QString& password, bool create) {
    sqlite3* h = nullptr;
    const int flags =
        SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &h, flags, nullptr);
    auto bail = [&](int code) {
        try {
            fail(h, code);
        } catch (...) {
            sqlite3_close(h);
            throw;
        }
    };
    if (rc != SQLITE_OK) bail(rc);
    const QByteArray key = password.toUtf8();
    rc = sqlite3_key(h, key.constData(), int(key.size()));
    if (rc != SQLITE_OK) bail(rc);
    {
        // A plain SQLite would ignore the key and write an unprotected file: refuse it.
        sqlite3_stmt* st = nullptr;
        bool cipher = false;
        if (sqlite3_prepare_v2(h, "PRAGMA cipher_version", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            cipher = sqlite3_column_text(st, 0) != nullptr;
        sqlite3_finalize(st);
        if (!cipher) {
            sqlite3_close(h);
            throw Error(QStringLiteral(
                "O SQLite instalado não tem criptografia (SQLCipher); o banco de dados não "
                "pode ser aberto com senha."));
        }
    }
    sqlite3_busy_timeout(h, busyTimeoutMs.load());
    rc = sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        if ((rc & 0xFF) == SQLITE_NOTADB) {
            QFile f(path);
            QByteArray head;
            if (f.open(QIODevice::ReadOnly)) head = f.read(16);
            sqlite3_close(h);
            if (head.startsWith(QByteArray("SQLite format 3", 15)))
                throw Error(QStringLiteral(
                    "O arquivo é um banco de dados sem senha, que não pertence a este "
                    "programa."));
            throw Error(QStringLiteral(
                "Senha incorreta, ou o arquivo não é um banco de dados, ou está danificado."));
        }
        bail(rc);
    }
    // A large page cache: a first pass over a million people decrypts every page once.
    sqlite3_exec(h, "PRAGMA cache_size = -65536; PRAGMA temp_store = MEMORY;", nullptr, nullptr,
                 nullptr);
    registerDialect(h);
    return h;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Database

void Database::Impl::exec(const QString& sql) {
    guard::EngineOwn own;
    char* err = nullptr;
    const int rc = sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK) fail(handle, rc);
}

const TableDef& Database::Impl::def(const QString& table) const {
    if (pg) return pg->def(table);
    const QString key = table.toLower();
    auto it = defs.find(key);
    if (it != defs.end()) return *it;
    TableDef t;
    {
        Stmt s(handle,
               QStringLiteral(
                   "SELECT name FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE"));
        s.bind(1, table);
        if (!s.step())
            throw Error(QStringLiteral("Não foi encontrada a tabela ou consulta '%1'.").arg(table));
        t.name = s.text(0);
    }
    {
        Stmt s(handle, QStringLiteral("PRAGMA table_info(%1)").arg(sqlIdentifier(t.name)));
        while (s.step()) t.fields << fieldFromDecl(s.text(1), s.text(2));
    }
    {
        Stmt s(handle, QStringLiteral("PRAGMA index_list(%1)").arg(sqlIdentifier(t.name)));
        while (s.step()) {
            Index ix;
            const QString physical = s.text(1);
            if (physical.startsWith(QLatin1String("sqlite_autoindex"))) continue;
            const QString prefix = t.name + QLatin1Char('.');
            ix.name = physical.startsWith(prefix) ? physical.mid(prefix.size()) : physical;
            if (ix.name.startsWith(QLatin1String("telmora_"))) continue;  // the engine's own
            ix.unique = sqlite3_column_int(s.get(), 2) != 0;
            Stmt cols(handle, QStringLiteral("PRAGMA index_info(%1)").arg(sqlIdentifier(physical)));
            while (cols.step()) ix.fields << cols.text(2);
            t.indexes.prepend(ix);  // index_list gives the newest first
        }
    }
    return *defs.insert(key, t);
}

Database::Impl* implOf(const Database& db) {
    return db.d.get();
}
std::shared_ptr<Database::Impl> sharedImplOf(const Database& db) {
    return db.d;
}

Database::Database() : d(std::make_shared<Impl>()) {}
Database::~Database() {
    close();
}

std::unique_ptr<Database> Database::open(const QString& path, const QString& connectString) {
    if (isServerAddress(path)) {
        // The server keeps its own access rules; the file password has no part there.
        std::unique_ptr<Database> db(new Database);
        db->d->pg = pg::connect(path);
        db->d->path = path.trimmed();
        return db;
    }
    const QFileInfo info(path);
    if (!info.exists())
        throw Error(QStringLiteral("Não foi possível encontrar o arquivo '%1'.").arg(path));
    if (info.isDir())
        throw Error(QStringLiteral("'%1' é uma pasta, não um banco de dados.").arg(path));
    std::unique_ptr<Database> db(new Database);
    db->d->adopt(connect(path, passwordOf(connectString), false));
    db->d->path = info.absoluteFilePath();
    db->d->password = passwordOf(connectString);
    if (db->hasOldCollation()) markOldForm(db->d->handle, true);
    marks::prepare(*db->d);
    return db;
}

std::unique_ptr<Database> Database::create(const QString& path, const QString& settings) {
    if (isServerAddress(path)) {
        std::unique_ptr<Database> db(new Database);
        db->d->pg = pg::create(path);
        db->d->path = path.trimmed();
        return db;
    }
    if (QFileInfo::exists(path))
        throw Error(QStringLiteral("O banco de dados '%1' já existe.").arg(path));
    const QFileInfo info(path);
    if (!info.dir().exists())
        throw Error(QStringLiteral("A pasta '%1' não existe.")
                        .arg(QDir::toNativeSeparators(info.absolutePath())));
    std::unique_ptr<Database> db(new Database);
    db->d->adopt(connect(path, passwordOf(settings), true));
    db->d->path = info.absoluteFilePath();
    db->d->password = passwordOf(settings);
    // Writes the first page, so the file exists (encrypted) from now on.
    db->d->exec(QStringLiteral("PRAGMA user_version = %1").arg(kFileForm));
    return db;
}

void Database::repair(const QString& path, const QString& connectString) {
    if (isServerAddress(path)) {
        // The server keeps its own files sound; rebuilding the indexes is what is left to do.
        auto db = open(path, connectString);
        db->d->pg->run(QStringLiteral("REINDEX DATABASE %1")
                           .arg(sqlIdentifier(QString::fromUtf8(PQdb(db->d->pg->conn)))));
        return;
    }
    auto db = open(path, connectString);
    auto check = [&] {
        Stmt s(db->d->handle, QStringLiteral("PRAGMA integrity_check(20)"));
        QStringList problems;
        while (s.step()) problems << s.text(0);
        return problems == QStringList{QStringLiteral("ok")} ? QString()
                                                             : problems.join(QLatin1Char('\n'));
    };
    if (check().isEmpty()) return;
    db->d->exec(QStringLiteral("REINDEX"));
    const QString left = check();
    if (!left.isEmpty())
        throw Error(QStringLiteral("O banco de dados está danificado e não pôde ser reparado: %1")
                        .arg(left));
}

void Database::compact(const QString& source, const QString& destination,
                       const QString& connectString) {
    if (isServerAddress(source) || isServerAddress(destination))
        throw Error(
            QStringLiteral("Um banco de dados no servidor não é compactado pelo programa: "
                           "o próprio servidor recupera o espaço (VACUUM). Para copiar "
                           "entre um arquivo e o servidor use \"telmora-db copiar\"."));
    if (QFileInfo(source).absoluteFilePath() == QFileInfo(destination).absoluteFilePath())
        throw Error(QStringLiteral("O banco de dados não pode ser compactado sobre ele mesmo."));
    if (QFileInfo::exists(destination))
        throw Error(QStringLiteral("O banco de dados '%1' já existe.").arg(destination));
    // The engine writes every table and index afresh into a new encrypted file with the same
    // password: one pass, no copy of the old file first.
    auto from = open(source, connectString);
    const QString key = passwordOf(connectString);
    {
        // Connections here never create files: the copy starts as an empty file, which the
        // engine takes for an empty database.
        QFile empty(destination);
        if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw Error(QStringLiteral("Não foi possível gravar '%1'.").arg(destination));
    }
    from->d->exec(QStringLiteral("ATTACH DATABASE %1 AS telmora_copia KEY %2")
                      .arg(sqlText(destination), sqlText(key)));
    try {
        // The cipher's export and the copy's marks are the engine's own work.
        guard::EngineOwn own;
        {
            Stmt exportAll(from->d->handle,
                           QStringLiteral("SELECT sqlcipher_export('telmora_copia')"));
            exportAll.step();
        }
        // The copy may number its people afresh: their marks follow them.
        marks::renumberCopy(*from->d, QStringLiteral("telmora_copia"));
        // The file's form travels with it.
        int form = 0;
        {
            Stmt version(from->d->handle, QStringLiteral("PRAGMA main.user_version"));
            if (version.step()) form = sqlite3_column_int(version.get(), 0);
        }
        from->d->exec(QStringLiteral("PRAGMA telmora_copia.user_version = %1").arg(form));
        from->d->exec(QStringLiteral("DETACH DATABASE telmora_copia"));
    } catch (...) {
        try {
            from->d->exec(QStringLiteral("DETACH DATABASE telmora_copia"));
        } catch (...) {
        }
        from->close();
        QFile::remove(destination);
        throw;
    }
}

QString Database::path() const {
    return d->path;
}
bool Database::isOpen() const {
    if (d->pg) return d->pg->isOpen();
    return d->handle != nullptr;
}

void Database::close() {
    if (d->pg) {
        d->pg->close();
        return;
    }
    if (!d->handle) return;
    d->idle.clear();
    markOldForm(d->handle, false);
    marks::forget(d->handle);
    sqlite3_close_v2(d->handle);
    d->handle = nullptr;
    d->transDepth = 0;
    d->schemaChanged();
}

static void requireOpen(const Database::Impl* d) {
    if (d->pg) return d->pg->requireOpen();
    if (!d->handle) throw Error(QStringLiteral("O banco de dados está fechado."));
}

qint64 Database::execute(const QString& sql) {
    // Translated and prepared once per distinct text (db/statement.h); the cipher's pragmas and
    // stale reads of the marks are refused by the engine's guard as it is prepared (db/guard.h).
    return Statement(*this, sql).execute();
}

qint64 Database::recordsAffected() const {
    if (d->pg) return d->pg->affected;
    return d->affected;
}

QStringList Database::tableNames() const {
    requireOpen(d.get());
    if (d->pg) return pg::tableNames(*d->pg);
    if (d->names.isEmpty()) {
        Stmt s(d->handle,
               QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                              "'sqlite\\_%' ESCAPE '\\' AND name NOT LIKE 'telmora\\_%' ESCAPE "
                              "'\\' ORDER BY rowid"));
        while (s.step()) d->names << s.text(0);
    }
    return d->names;
}

QList<TableDef> Database::tableDefs() const {
    QList<TableDef> out;
    for (const QString& n : tableNames()) out << d->def(n);
    return out;
}

TableDef Database::tableDef(const QString& name) const {
    requireOpen(d.get());
    return d->def(name);
}

bool Database::hasTable(const QString& name) const {
    return tableNames().contains(name);
}

void Database::createTable(const TableDef& table) {
    requireOpen(d.get());
    if (d->pg) return pg::createTable(*d->pg, table);
    if (table.fields.isEmpty())
        throw Error(
            QStringLiteral("A tabela '%1' precisa de pelo menos um campo.").arg(table.name));
    QStringList cols;
    for (const Field& f : table.fields) cols << columnSql(f);
    d->exec(QStringLiteral("CREATE TABLE %1 (%2)")
                .arg(sqlIdentifier(table.name), cols.join(QStringLiteral(", "))));
    d->schemaChanged();
    for (const Index& ix : table.indexes) createIndex(table.name, ix);
    if (table.name.compare(QLatin1String("CLIENTES"), Qt::CaseInsensitive) == 0) marks::prepare(*d);
}

void Database::appendField(const QString& table, const Field& field) {
    requireOpen(d.get());
    if (d->pg) return pg::appendField(*d->pg, table, field);
    const TableDef& t = d->def(table);
    for (const Field& f : t.fields)
        if (f.name.compare(field.name, Qt::CaseInsensitive) == 0)
            throw Error(
                QStringLiteral("O campo '%1' já existe na tabela '%2'.").arg(field.name, t.name));
    d->exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                .arg(sqlIdentifier(t.name), columnSql(field)));
    d->schemaChanged();
    if (t.name.compare(QLatin1String("CLIENTES"), Qt::CaseInsensitive) == 0) marks::prepare(*d);
}

namespace {
// Index names are per table here, as the registry names every index "ind1".
QString indexSql(const TableDef& t, const Index& index, bool ifMissing) {
    QStringList cols;
    for (const QString& f : index.fields) cols << sqlIdentifier(f);
    return QStringLiteral("CREATE %1INDEX %2%3 ON %4 (%5)")
        .arg(index.unique || index.primary ? QStringLiteral("UNIQUE ") : QString(),
             ifMissing ? QStringLiteral("IF NOT EXISTS ") : QString(),
             sqlIdentifier(t.name + QLatin1Char('.') + index.name), sqlIdentifier(t.name),
             cols.join(QStringLiteral(", ")));
}
}  // namespace

void Database::createIndex(const QString& table, const Index& index) {
    requireOpen(d.get());
    if (d->pg) return pg::createIndex(*d->pg, table, index, false);
    d->exec(indexSql(d->def(table), index, false));
    d->schemaChanged();
}

void Database::dropIndex(const QString& table, const QString& indexName) {
    requireOpen(d.get());
    if (d->pg) return pg::dropIndex(*d->pg, table, indexName);
    const TableDef& t = d->def(table);
    d->exec(
        QStringLiteral("DROP INDEX %1").arg(sqlIdentifier(t.name + QLatin1Char('.') + indexName)));
    d->schemaChanged();
}

void Database::ensureInternalIndex(const QString& table, const Index& index) {
    requireOpen(d.get());
    if (!index.name.startsWith(QLatin1String("telmora_")))
        throw Error(QStringLiteral("Nome de índice interno inválido: '%1'.").arg(index.name));
    if (d->pg) return pg::createIndex(*d->pg, table, index, true);
    d->exec(indexSql(d->def(table), index, true));
    d->schemaChanged();
}

// Transactions nest: the outermost is a real transaction, the inner ones are savepoints, so a
// procedure that guards its own work (a person's deletion) can run inside a caller's chunk.
void Database::beginTrans() {
    requireOpen(d.get());
    if (d->pg) return pg::beginTrans(*d->pg);
    if (d->transDepth == 0)
        d->exec(QStringLiteral("BEGIN"));
    else
        d->exec(QStringLiteral("SAVEPOINT telmora_sp%1").arg(d->transDepth));
    ++d->transDepth;
}
void Database::commitTrans() {
    requireOpen(d.get());
    if (d->pg) return pg::commitTrans(*d->pg);
    if (d->transDepth == 0) throw Error(QStringLiteral("Não há transação aberta para confirmar."));
    const int level = d->transDepth - 1;
    if (level == 0)
        d->exec(QStringLiteral("COMMIT"));  // when it fails the transaction stays open
    else
        d->exec(QStringLiteral("RELEASE telmora_sp%1").arg(level));
    d->transDepth = level;
}
void Database::rollback() {
    requireOpen(d.get());
    if (d->pg) return pg::rollback(*d->pg);
    if (d->transDepth == 0) throw Error(QStringLiteral("Não há transação aberta para desfazer."));
    const int level = --d->transDepth;
    if (level == 0) {
        if (sqlite3_get_autocommit(d->handle) == 0) d->exec(QStringLiteral("ROLLBACK"));
    } else {
        d->exec(QStringLiteral("ROLLBACK TO telmora_sp%1").arg(level));
        d->exec(QStringLiteral("RELEASE telmora_sp%1").arg(level));
    }
    d->schemaChanged();
}
bool Database::inTransaction() const {
    if (d->pg) return pg::inTransaction(*d->pg);
    return d->handle && sqlite3_get_autocommit(d->handle) == 0;
}
int Database::transactionDepth() const {
    if (d->pg) return d->pg->transDepth;
    return d->transDepth;
}
int Database::preparedStatementCount() const {
    int n = 0;
    if (d->handle)
        for (sqlite3_stmt* s = sqlite3_next_stmt(d->handle, nullptr); s;
             s = sqlite3_next_stmt(d->handle, s))
            ++n;
    // Those kept for their next run are not in use.
    return n - int(d->idle.size());
}
void Database::optimize() {
    requireOpen(d.get());
    if (d->pg) {
        d->pg->run(QStringLiteral("ANALYZE"));
        return;
    }
    d->exec(QStringLiteral("ANALYZE"));
    d->schemaChanged();
}

QStringList Database::queryPlan(const QString& sql) const {
    requireOpen(d.get());
    if (d->pg) return pg::queryPlan(*d->pg, sql);
    Stmt s(d->handle, QStringLiteral("EXPLAIN QUERY PLAN ") + dialect::translate(sql));
    QStringList steps;
    while (s.step()) steps << s.text(3);
    return steps;
}

QStringList Database::integrityCheck(int max) const {
    requireOpen(d.get());
    // The server checks its own pages as it reads them; a connection that answers is sound.
    if (d->pg) return {QStringLiteral("ok")};
    Stmt s(d->handle, QStringLiteral("PRAGMA integrity_check(%1)").arg(std::max(1, max)));
    QStringList problems;
    while (s.step()) problems << s.text(0);
    return problems;
}

QStringList Database::quickCheck(int max) const {
    requireOpen(d.get());
    if (d->pg) return {QStringLiteral("ok")};
    Stmt s(d->handle, QStringLiteral("PRAGMA quick_check(%1)").arg(std::max(1, max)));
    QStringList problems;
    while (s.step()) problems << s.text(0);
    return problems;
}

int Database::fileForm() const {
    requireOpen(d.get());
    if (d->pg) return kFileForm;  // a server database is always made in the current form
    Stmt s(d->handle, QStringLiteral("PRAGMA user_version"));
    return s.step() ? sqlite3_column_int(s.get(), 0) : 0;
}

bool Database::hasOldCollation() const {
    requireOpen(d.get());
    if (d->pg) return false;
    Stmt s(d->handle, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND "
                                     "instr(sql, 'COLLATE %1') > 0")
                          .arg(QLatin1String(text::kOldCollation)));
    return s.step() && sqlite3_column_int(s.get(), 0) > 0;
}

void Database::upgradeCollation(const std::function<void(int, int)>& progress) {
    requireOpen(d.get());
    if (d->pg) return;
    if (d->transDepth > 0)
        throw Error(
            QStringLiteral("O banco de dados não pode ser atualizado durante uma transação."));
    // The indexes whose keys compare text by the old name.
    QStringList indexes;
    {
        Stmt s(d->handle, QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND "
                                         "sql IS NOT NULL ORDER BY rowid"));
        while (s.step()) {
            const QString name = s.text(0);
            Stmt cols(d->handle, QStringLiteral("PRAGMA index_xinfo(%1)").arg(sqlIdentifier(name)));
            bool text = false;
            while (cols.step())
                if (sqlite3_column_int(cols.get(), 5) != 0 &&
                    cols.text(4).compare(QLatin1String(text::kOldCollation), Qt::CaseInsensitive) ==
                        0)
                    text = true;
            if (text) indexes << name;
        }
    }
    const int total = int(indexes.size()) + 1;
    int version = 0;
    {
        Stmt s(d->handle, QStringLiteral("PRAGMA schema_version"));
        if (s.step()) version = sqlite3_column_int(s.get(), 0);
    }
    // Everything below is one transaction: a crash leaves the old form or the new, never a mix.
    d->exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        // Rebuilt under the old name, which our connection already compares by our rules: the
        // indexes come out exactly as the new name orders them, and rows that another tool put
        // in its own order take their places.
        for (int i = 0; i < indexes.size(); ++i) {
            if (progress) progress(i, total);
            d->exec(QStringLiteral("REINDEX %1").arg(sqlIdentifier(indexes[i])));
        }
        if (progress) progress(total - 1, total);
        d->exec(QStringLiteral("PRAGMA writable_schema = ON"));
        d->exec(QStringLiteral("UPDATE sqlite_master SET sql = replace(sql, 'COLLATE %1', "
                               "'COLLATE %2') WHERE type IN ('table','index') AND "
                               "instr(sql, 'COLLATE %1') > 0")
                    .arg(QLatin1String(text::kOldCollation), QLatin1String(text::kCollation)));
        d->exec(QStringLiteral("PRAGMA schema_version = %1").arg(version + 1));
        d->exec(QStringLiteral("PRAGMA writable_schema = OFF"));
        d->exec(QStringLiteral("PRAGMA user_version = %1").arg(kFileForm));
        d->exec(QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(d->handle, "PRAGMA writable_schema = OFF", nullptr, nullptr, nullptr);
        if (sqlite3_get_autocommit(d->handle) == 0)
            sqlite3_exec(d->handle, "ROLLBACK", nullptr, nullptr, nullptr);
        d->schemaChanged();
        throw;
    }
    // This connection still holds the schema as it was parsed: open the file again.
    sqlite3* fresh = connect(d->path, d->password, false);
    d->idle.clear();
    markOldForm(d->handle, false);
    marks::forget(d->handle);
    sqlite3_close_v2(d->handle);
    d->adopt(fresh);
    d->schemaChanged();
    marks::prepare(*d);
    if (progress) progress(total, total);
}

qint64 Database::changeCounter() const {
    return d->handle || d->pg ? d->changeCounter() : 0;
}

}  // namespace db
