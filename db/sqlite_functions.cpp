// The dialect's functions (jet_left, jet_iif, like, …) and the registry's collation, as every
// connection to a file registers them.
#include <QDate>
#include <QString>
#include <cmath>
#include <string_view>

#include "db/collation.h"
#include "db/dialect.h"
#include "db/sqlite_stmt.h"

namespace db {

// ---------------------------------------------------------------------------------------------
// Functions of the dialect registered on every connection

namespace {

// Views the argument as UTF-8 using the byte count SQLite reports, because the text is not read up
// to a terminator; a null pointer from SQLite yields an empty view.
std::string_view argText(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, size_t(sqlite3_value_bytes(v))) : std::string_view();
}

// Byte offset of the n-th code point (0-based) of a UTF-8 text.
size_t offsetOf(std::string_view s, qint64 n) {
    // Each pass steps over one lead byte, then over every following continuation byte (10xxxxxx).
    // For "çb" (C3 A7 62) and n = 1, i goes 0→1→2, so 2 is returned. If n is past the end, the
    // text's size is returned.
    size_t i = 0;
    while (n > 0 && i < s.size()) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        --n;
    }
    return i;
}
// Counts code points by counting the bytes that are not continuation bytes, so "çb" (3 bytes) has
// length 2.
qint64 lengthOf(std::string_view s) {
    qint64 n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// SQLITE_TRANSIENT has SQLite copy the bytes, so the view only has to stay valid until this call
// returns.
void resultText(sqlite3_context* ctx, std::string_view s) {
    sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

bool anyNull(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    return false;
}

// A negative count is clamped to 0, giving empty text; a count past the end gives the whole text.
// jet_left('abcdef', 3) cuts at offset 3, giving 'abc'.
void fnLeft(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const auto s = argText(argv[0]);
    resultText(ctx, s.substr(0, offsetOf(s, std::max<qint64>(0, sqlite3_value_int64(argv[1])))));
}
void fnRight(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const auto s = argText(argv[0]);
    // Counts from the end in code points. For ('abcdef', 2), len = 6 and the cut is at offsetOf(s,
    // 4) = 4, giving 'ef'. When n exceeds len the start clamps to 0, giving the whole text.
    const qint64 n = std::max<qint64>(0, sqlite3_value_int64(argv[1])), len = lengthOf(s);
    resultText(ctx, s.substr(offsetOf(s, std::max<qint64>(0, len - n))));
}
void fnMid(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const auto s = argText(argv[0]);
    // The start is 1-based and clamped to at least 1. jet_mid('abcdef', 2, 3): from = 1, rest =
    // 'bcdef', cut at 3, giving 'bcd'. The two-argument form returns all of rest.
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
// Replacing SQLite's two-argument like also routes the LIKE operator through text::like; any NULL
// operand gives NULL.
void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, text::like(argText(argv[0]), argText(argv[1])) ? 1 : 0);
}

// Part of a stored date 'yyyy-mm-dd hh:mm:ss': offset and length of the digits.
template <int Offset, int Length>
void fnDatePart(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Reads digits at fixed positions of the stored text, for example month = characters 5–6. For
    // the time parts, text shorter than 19 characters (a value with no time) gives 0, not NULL.
    // Any non-digit in the span gives NULL.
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
    // Qt numbers Monday 1 to Sunday 7; the % 7 + 1 maps Sunday to 1, Monday to 2 and Saturday to
    // 7.
    sqlite3_result_int(ctx, d->date().dayOfWeek() % 7 + 1);  // Sunday = 1
}
// The condition is read as a double, so NULL, 0 and non-numeric text all choose the third
// argument.
void fnIif(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const bool cond =
        sqlite3_value_type(argv[0]) != SQLITE_NULL && sqlite3_value_double(argv[0]) != 0;
    sqlite3_result_value(ctx, argv[cond ? 1 : 2]);
}
// Matching ignores case. The position is 1-based and counted in UTF-16 units; not found gives -1 +
// 1 = 0. ('Abc', 'B') gives 2.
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
// nearbyint follows the current rounding mode; under the default (nearest, ties to even) 2.5 gives
// 2 and 3.5 gives 4.
void fnClng(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, qint64(std::nearbyint(sqlite3_value_double(argv[0]))));
}

// SQLite passes byte lengths with the texts, which are not terminated, so the views take their
// sizes from n1 and n2.
int collate(void*, int n1, const void* a, int n2, const void* b) {
    return text::compare(std::string_view(static_cast<const char*>(a), size_t(n1)),
                         std::string_view(static_cast<const char*>(b), size_t(n2)));
}

}  // namespace

void registerDialect(sqlite3* db) {
    // Both names share one comparison, so a file that still declares the old name sorts exactly
    // like an upgraded one.
    sqlite3_create_collation(db, text::kCollation, SQLITE_UTF8, nullptr, collate);
    sqlite3_create_collation(db, text::kOldCollation, SQLITE_UTF8, nullptr, collate);
    struct F {
        const char* name;
        int argc;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    // jet_mid appears twice because SQLite tells functions of one name apart by argument count.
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
    // SQLITE_DETERMINISTIC lets SQLite use these functions in index expressions and evaluate calls
    // with constant arguments only once.
    for (const F& f : fns)
        sqlite3_create_function(db, f.name, f.argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                f.fn, nullptr, nullptr);
}

}  // namespace db
