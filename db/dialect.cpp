#include "db/dialect.h"

#include <QRegularExpression>
#include <vector>

#include "db/collation.h"
#include "db/dialect_target.h"
#include "db/dialect_tokens.h"
#include "db/engine.h"

namespace db {

// Every single quote is doubled and the whole is wrapped in single quotes, so D'ÁVILA becomes
// 'D''ÁVILA' and an empty text becomes ''. The reserve covers the two outer quotes; each doubled
// quote grows the string past it.
QString sqlText(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (QChar c : text) {
        if (c == QLatin1Char('\'')) out += QLatin1Char('\'');
        out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

// The same scheme with double quotes: a"b becomes "a""b". Any name is accepted, including one with
// spaces.
QString sqlIdentifier(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

namespace dialect {

using namespace detail;

// A time of exactly midnight, or an invalid time, leaves only the ten characters of the date. Any
// other time adds a space and hh:mm:ss, and milliseconds are dropped.
QString storedDate(const QDateTime& value) {
    const QTime t = value.time();
    if (t == QTime(0, 0) || !t.isValid())
        return value.date().toString(QStringLiteral("yyyy-MM-dd"));
    return value.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           t.toString(QStringLiteral("HH:mm:ss"));
}

// Reads fields by position, not by separator: year from characters 0–3, month 5–6 and day 8–9.
// Hours 11–12, minutes 14–15 and seconds 17–18 are read only when there are at least 19
// characters, so a text of 10 to 18 characters is midnight. A non-digit in a date field reads as
// 0, which QDate rejects, giving nullopt. The result is marked UTC with no zone conversion.
std::optional<QDateTime> parseStoredDate(const QString& s) {
    if (s.size() < 10) return std::nullopt;
    const QDate d(s.mid(0, 4).toInt(), s.mid(5, 2).toInt(), s.mid(8, 2).toInt());
    if (!d.isValid()) return std::nullopt;
    QTime t(0, 0);
    if (s.size() >= 19) t = QTime(s.mid(11, 2).toInt(), s.mid(14, 2).toInt(), s.mid(17, 2).toInt());
    if (!t.isValid()) return std::nullopt;
    return QDateTime(d, t, Qt::UTC);
}

// Both the date part and the time part of the pattern are optional, so a blank text matches too;
// the trimmed check turns that into nullopt. A date whose first field has four digits is read
// year-first, any other as month/day/year.
std::optional<QDateTime> parseJetDate(const QString& literal) {
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(?:(\d{1,4})[/-](\d{1,2})[/-](\d{1,4}))?\s*(?:(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([AaPp][Mm])?)?\s*$)"));
    const auto m = re.match(literal);
    if (!m.hasMatch() || literal.trimmed().isEmpty()) return std::nullopt;
    QDate date(1899, 12, 30);  // a time alone is a time on Jet's day zero
    if (m.capturedLength(1) > 0) {
        int a = m.captured(1).toInt(), b = m.captured(2).toInt(), c = m.captured(3).toInt();
        int y, mo, d;
        if (m.capturedLength(1) == 4) {  // yyyy-mm-dd
            y = a, mo = b, d = c;
        } else {  // month/day/year
            mo = a, d = b, y = c;
            // A year written with one or two digits gets a century: below 30 goes to the 2000s, 30
            // and above to the 1900s, so 29 becomes 2029 and 30 becomes 1930. A three- or
            // four-digit year is kept as written.
            if (m.capturedLength(3) <= 2) y += (y < 30) ? 2000 : 1900;
        }
        date = QDate(y, mo, d);
        if (!date.isValid()) return std::nullopt;
    }
    QTime time(0, 0);
    if (m.capturedLength(4) > 0) {
        int h = m.captured(4).toInt();
        const QString ampm = m.captured(7).toUpper();
        if (!ampm.isEmpty()) {
            // With AM or PM the hour must be 1 to 12: 12 AM becomes 0, 3 PM becomes 15 and 12 PM
            // stays 12. Without a marker the hour is taken as written, and QTime rejects 24 or
            // more.
            if (h < 1 || h > 12) return std::nullopt;
            if (ampm == QLatin1String("PM") && h != 12) h += 12;
            if (ampm == QLatin1String("AM") && h == 12) h = 0;
        }
        // A missing seconds group is an empty capture that reads as 0, so 9:05 becomes 09:05:00.
        time = QTime(h, m.captured(5).toInt(), m.captured(6).toInt());
        if (!time.isValid()) return std::nullopt;
    }
    return QDateTime(date, time, Qt::UTC);
}

// Only the exact shape is recognised: left or left$, a plain column name, a length and one quoted
// text in which '' stands for a quote. Anything more, even an extra clause, gives nullopt.
std::optional<QString> prefixRange(const QString& jet) {
    static const QRegularExpression re(
        QStringLiteral(
            R"(^\s*left\$?\s*\(\s*([A-Za-z_][A-Za-z0-9_]*)\s*,\s*(\d+)\s*\)\s*=\s*'((?:[^']|'')*)'\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(jet);
    if (!m.hasMatch()) return std::nullopt;
    const QString text = m.captured(3).replace(QStringLiteral("''"), QStringLiteral("'"));
    // The length must equal the text's length in UTF-16 units, so left$(nome,3)='ABC' qualifies
    // and left$(nome,2)='ABC' does not. An empty text never gives a range.
    if (text.isEmpty() || m.captured(2).toInt() != text.size()) return std::nullopt;
    for (QChar c : text)
        if (c.isSurrogate()) return std::nullopt;
    const QString column = sqlIdentifier(m.captured(1));
    // For nome and ABC this gives "nome" >= 'ABC' AND "nome" < ('ABC' || char(1114111)) AND (the
    // translated criterion). 1114111 is the highest code point. The criterion goes through
    // translate whole, so its left$ and its literal are rewritten like any statement's.
    return QStringLiteral("%1 >= %2 AND %1 < (%2 || char(1114111)) AND (%3)")
        .arg(column, sqlText(text), translate(jet));
}

QString translate(const QString& jetSql) {
    return translate(jetSql, Target::SQLite);
}

QString translate(const QString& jetSql, Target target) {
    if (target == Target::Postgres) {
        auto t = tokenize(jetSql);
        transform(t, true, target);
        nameSubqueries(t);
        return render(t, 0, -1, target);
    }
    // A PRAGMA is the engine's own language, never the dialect: it goes through untouched.
    static const QRegularExpression pragma(
        QStringLiteral(R"(^(?:\s|--[^\n]*(?:\n|$)|/\*.*?\*/)*PRAGMA\b)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (pragma.match(jetSql).hasMatch()) return jetSql;
    auto t = tokenize(jetSql);
    transform(t, true);
    return render(t);
}

// True for one run of word characters with optional blanks around it. PESSOAS and ' PESSOAS '
// qualify; main.PESSOAS, [PESSOAS] and any statement do not.
bool isTableName(const QString& source) {
    static const QRegularExpression re(QStringLiteral(R"(^\s*\w+\s*$)"));
    return re.match(source).hasMatch();
}

SelectShape analyse(const QString& jetSql) {
    return analyse(jetSql, Target::SQLite);
}

namespace {

// The select list of a select's core: *, ref.*, or plain columns of its first table (those go
// into shape.columns); false for anything else (expressions, aggregates, a join's *).
bool listsRowsOfTable(const std::vector<Token>& t, const std::vector<qsizetype>& solid,
                      const std::vector<int>& depth, size_t listStart, size_t from, bool join,
                      SelectShape& shape) {
    // The list is split into items at depth-0 commas, so a function's arguments stay within one
    // item. An empty list leaves one empty item, which matches no form and fails.
    static const char* aggregates[] = {"COUNT", "MAX", "MIN", "SUM", "AVG", "FIRST", "LAST"};
    std::vector<std::vector<size_t>> items(1);
    for (size_t m = listStart; m < from; ++m) {
        if (depth[m] == 0 && t[size_t(solid[m])].kind == Kind::Comma) {
            items.emplace_back();
            continue;
        }
        items.back().push_back(m);
    }
    bool ok = true;
    for (const auto& item : items) {
        auto text = [&](size_t n) { return t[size_t(solid[item[n]])].text; };
        auto kind = [&](size_t n) { return t[size_t(solid[item[n]])].kind; };
        // A bare * passes only as the whole list and only without a join, because with a join it
        // would also bring the other tables' columns.
        if (item.size() == 1 && kind(0) == Kind::Op && text(0) == QLatin1String("*")) {
            ok = ok && !join && items.size() == 1;
        } else if (item.size() == 3 && text(1) == QLatin1String(".") &&
                   text(2) == QLatin1String("*")) {
            ok = ok && text(0).compare(shape.tableRef, Qt::CaseInsensitive) == 0 &&
                 items.size() == 1;
        } else if (item.size() == 1 && (kind(0) == Kind::Word || kind(0) == Kind::Ident)) {
            // Columns are appended as the items are read. When a later item fails, the earlier
            // columns stay in shape.columns even though the result is false.
            shape.columns << text(0);
        } else if (item.size() == 3 && text(1) == QLatin1String(".") &&
                   (kind(2) == Kind::Word || kind(2) == Kind::Ident) &&
                   text(0).compare(shape.tableRef, Qt::CaseInsensitive) == 0) {
            shape.columns << text(2);
        } else {
            ok = false;
        }
        // Any aggregate word anywhere in an item fails the list, including a plain column that
        // happens to be named COUNT or MAX.
        for (size_t n = 0; n < item.size(); ++n)
            for (const char* w : aggregates)
                if (is(t[size_t(solid[item[n]])], w)) ok = false;
    }
    return ok;
}

// With a filter, ordering columns get a unary plus so that SQLite filters first and sorts the
// few rows left instead of walking an index over the whole table; the plus keeps the column's
// collation.
void plusOnOrderColumns(std::vector<Token>& t, const std::vector<qsizetype>& solid,
                        const std::vector<int>& depth, size_t order) {
    // order is the position of ORDER in solid. The optional BY is skipped, then the first token of
    // each depth-0 item gets the plus. The scan runs to the end of the statement, so later tokens
    // of an item, such as DESC, are left alone.
    size_t m = order + 1;
    if (m < solid.size() && is(t[size_t(solid[m])], "BY")) ++m;
    bool atItemStart = true;
    for (; m < solid.size(); ++m) {
        Token& tok = t[size_t(solid[m])];
        if (depth[m] == 0 && tok.kind == Kind::Comma) {
            atItemStart = true;
            continue;
        }
        if (atItemStart && (tok.kind == Kind::Word || tok.kind == Kind::Ident)) {
            // A bracketed name becomes a Word carrying its quoted form, so the plus lands outside
            // the quotes: [nome] becomes +"nome". render strips the plus again for the server.
            if (tok.kind == Kind::Ident) {
                tok = {Kind::Word, sqlIdentifier(tok.text)};
            }
            tok.text.prepend(QLatin1Char('+'));
        }
        atItemStart = false;
    }
}

}  // namespace

SelectShape analyse(const QString& jetSql, Target target) {
    SelectShape shape;
    const bool server = target == Target::Postgres;
    auto t = tokenize(jetSql);
    // Find DISTINCTROW before it is rewritten, then rewrite without it.
    shape.distinctRow = transform(t, false, target);
    // solid holds the indices of the tokens that are not blank. Every position below is an index
    // into solid and reaches its token through it.
    std::vector<qsizetype> solid;
    for (qsizetype i = 0; i < qsizetype(t.size()); ++i)
        if (t[size_t(i)].kind != Kind::Space) solid.push_back(i);
    if (!solid.empty() && is(t[size_t(solid[0])], "WITH")) {
        // Common tables first: a select when the statement proper is one (its rows are read
        // whole, never as rows of one table).
        int level = 0;
        // Only parentheses at level 0 matter, so keywords inside the common tables' own selects
        // are skipped. The first depth-0 statement keyword ends the scan, and isSelect is set only
        // when it is SELECT. rowsOfOneTable stays false either way.
        for (size_t k = 1; k < solid.size(); ++k) {
            const Token& tok = t[size_t(solid[k])];
            if (tok.kind == Kind::LParen) ++level;
            if (tok.kind == Kind::RParen) --level;
            if (level != 0 || tok.kind != Kind::Word) continue;
            if (is(tok, "SELECT")) shape.isSelect = true;
            if (is(tok, "SELECT") || is(tok, "UPDATE") || is(tok, "DELETE") || is(tok, "INSERT") ||
                is(tok, "REPLACE"))
                break;
        }
        return shape;
    }
    if (solid.empty() || !is(t[size_t(solid[0])], "SELECT")) return shape;
    shape.isSelect = true;

    // Depth of every solid token, and the clause keywords at depth 0.
    std::vector<int> depth(solid.size());
    int d = 0;
    // A parenthesis gets the depth outside it and the tokens between get one more. In COUNT ( x ),
    // the tokens COUNT, ( and ) are at 0 and x is at 1.
    for (size_t k = 0; k < solid.size(); ++k) {
        const Token& tok = t[size_t(solid[k])];
        if (tok.kind == Kind::RParen) --d;
        depth[k] = d;
        if (tok.kind == Kind::LParen) ++d;
    }
    auto top = [&](size_t k, const char* w) { return depth[k] == 0 && is(t[size_t(solid[k])], w); };

    size_t k = 1;
    // DISTINCT or TOP right after SELECT leaves the select read whole. ALL is passed over.
    if (k < solid.size() && (is(t[size_t(solid[k])], "DISTINCT") || is(t[size_t(solid[k])], "TOP")))
        return shape;
    if (k < solid.size() && is(t[size_t(solid[k])], "ALL")) ++k;
    const size_t listStart = k;
    size_t from = 0;
    // Position 0 holds SELECT, so a from of 0 means there is no FROM at depth 0, and the select is
    // read whole.
    for (; k < solid.size(); ++k)
        if (top(k, "FROM")) {
            from = k;
            break;
        }
    if (from == 0) return shape;
    size_t where = 0, order = 0;
    bool join = false;
    // GROUP, HAVING or UNION at depth 0 leaves the select read whole. Only the first WHERE and the
    // first ORDER are kept. Before either of them, a JOIN word at any depth or a depth-0 comma
    // marks the FROM as a join.
    for (size_t j = from + 1; j < solid.size(); ++j) {
        if (top(j, "GROUP") || top(j, "HAVING") || top(j, "UNION")) return shape;
        if (top(j, "WHERE") && where == 0) where = j;
        if (top(j, "ORDER") && order == 0) order = j;
        if (where == 0 && order == 0 &&
            (is(t[size_t(solid[j])], "JOIN") ||
             (depth[j] == 0 && t[size_t(solid[j])].kind == Kind::Comma)))
            join = true;
    }

    // The first table of the FROM clause, and its alias.
    size_t j = from + 1;
    while (j < solid.size() && t[size_t(solid[j])].kind == Kind::LParen) ++j;
    // Opening parentheses before the first table, as in a nested join, were passed over above. If
    // nothing follows them, or what follows is not a name, such as a subquery, the select is read
    // whole.
    if (j >= solid.size()) return shape;
    const Token& tableTok = t[size_t(solid[j])];
    if (tableTok.kind != Kind::Word && tableTok.kind != Kind::Ident) return shape;
    shape.table = tableTok.text;
    shape.tableRef = tableTok.text;
    // An alias is an optional AS followed by a name that is none of the listed clause and join
    // words. Without one, tableRef stays the table's own name.
    if (j + 1 < solid.size()) {
        static const char* notAlias[] = {"INNER", "LEFT",  "RIGHT",  "JOIN", "WHERE",
                                         "ORDER", "GROUP", "HAVING", "ON",   "UNION",
                                         "CROSS", "OUTER", "NATURAL"};
        size_t a = j + 1;
        if (is(t[size_t(solid[a])], "AS")) ++a;
        if (a < solid.size() &&
            (t[size_t(solid[a])].kind == Kind::Word || t[size_t(solid[a])].kind == Kind::Ident)) {
            bool keyword = false;
            for (const char* w : notAlias) keyword = keyword || is(t[size_t(solid[a])], w);
            if (!keyword) shape.tableRef = t[size_t(solid[a])].text;
        }
    }

    // The select list: *, ref.*, or plain columns of that table.
    const bool ok = listsRowsOfTable(t, solid, depth, listStart, from, join, shape);
    if (!ok) return shape;
    shape.rowsOfOneTable = true;
    shape.ordered = order != 0;

    // The row ids in the query's order (on a file, the ordering columns of a filtered select
    // behind a unary plus).
    if (where != 0 && order != 0 && !server) plusOnOrderColumns(t, solid, depth, order);
    // The reference is quoted when it was bracketed or is an alias, and on the server it is
    // lower-cased first, as render does for bracketed names. A plain table name is written as it
    // stands.
    const QString ref = tableTok.kind == Kind::Ident || shape.tableRef != shape.table
                            ? sqlIdentifier(server ? shape.tableRef.toLower() : shape.tableRef)
                            : shape.tableRef;
    // The row id of the reference is followed by everything from FROM to the end, WHERE and ORDER
    // BY included. On a file, select * from PESSOAS P where x=1 order by nome becomes SELECT
    // "P".rowid FROM PESSOAS P where x=1 order by +nome.
    shape.keysetSql = QStringLiteral("SELECT ") + ref + QStringLiteral(".rowid ") +
                      render(t, solid[from], -1, target);
    // The server returns rows that sort alike in any order: the row id settles them, as the
    // order they were stored settles them on a file.
    if (server && shape.ordered)
        shape.keysetSql += QStringLiteral(", ") + ref + QStringLiteral(".rowid");
    return shape;
}

}  // namespace dialect
}  // namespace db
