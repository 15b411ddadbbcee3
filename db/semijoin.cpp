#include "db/semijoin.h"

#include <QList>
#include <vector>

#include "db/dialect.h"
#include "db/dialect_target.h"

namespace db::dialect {

namespace {

enum class Kind { Word, Open, Close, Dot, Other };

// A piece of the statement: its kind, where it lies in the text and its nesting depth. Texts,
// dates and bracketed names are single Other pieces, so nothing inside them is looked at.
struct Piece {
    Kind kind;
    qsizetype begin, end;
    int depth;
    QString word;  // lower-case, for Word
};

std::optional<std::vector<Piece>> pieces(const QString& s) {
    std::vector<Piece> out;
    int depth = 0;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ++i;
            for (;;) {
                if (i >= n) return std::nullopt;
                if (s.at(i) == c) {
                    if (i + 1 < n && s.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.push_back({Kind::Other, start, i, depth, {}});
        } else if (c == QLatin1Char('#') || c == QLatin1Char('[')) {
            const qsizetype close =
                s.indexOf(c == QLatin1Char('#') ? QLatin1Char('#') : QLatin1Char(']'), i + 1);
            if (close < 0) return std::nullopt;
            i = close + 1;
            // A bracketed name is a name; compare it as a word.
            if (c == QLatin1Char('['))
                out.push_back(
                    {Kind::Word, start, i, depth, s.mid(start + 1, close - start - 1).toLower()});
            else
                out.push_back({Kind::Other, start, i, depth, {}});
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            while (i < n && (s.at(i).isLetterOrNumber() || s.at(i) == QLatin1Char('_') ||
                             s.at(i) == QLatin1Char('$')))
                ++i;
            out.push_back({Kind::Word, start, i, depth, s.mid(start, i - start).toLower()});
        } else if (c == QLatin1Char('(')) {
            out.push_back({Kind::Open, start, ++i, depth});
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
            if (depth < 0) return std::nullopt;
            out.push_back({Kind::Close, start, ++i, depth});
        } else if (c == QLatin1Char('.') && !(i + 1 < n && s.at(i + 1).isDigit())) {
            out.push_back({Kind::Dot, start, ++i, depth});
        } else if (c.isDigit() || c == QLatin1Char('.')) {
            while (i < n && (s.at(i).isLetterOrNumber() || s.at(i) == QLatin1Char('.'))) ++i;
            out.push_back({Kind::Other, start, i, depth});
        } else {
            ++i;
            out.push_back({Kind::Other, start, i, depth});
        }
    }
    if (depth != 0) return std::nullopt;
    return out;
}

bool isWord(const Piece& p, const char* w) {
    return p.kind == Kind::Word && p.word == QLatin1String(w);
}

}  // namespace

namespace {

struct Joined {
    QString name, key;  // the joined table and its column matched to T0's key
    QString t0Key;
    QSet<QString> columns;
    QStringList conditions;
};

// The ORDER BY of the first table's columns, each key behind a unary plus, so the few rows left
// are sorted rather than the whole table walked in index order (the plus keeps the column's
// collation); nothing when a key is not a plain piece of text.
std::optional<QString> orderKeys(const QString& sql, const std::vector<Piece>& p, size_t order,
                                 size_t n) {
    size_t m = order + 1;
    if (m < n && isWord(p[m], "by")) ++m;
    if (m >= n) return std::nullopt;
    QStringList keys;
    size_t start = m;
    for (size_t q = m; q <= n; ++q) {
        if (q < n && !(p[q].depth == 0 && sql.mid(p[q].begin, 1) == QLatin1String(","))) continue;
        if (q == start) return std::nullopt;
        QString key = sql.mid(p[start].begin, p[q - 1].end - p[start].begin);
        if (p[start].kind == Kind::Word) key.prepend(QLatin1Char('+'));
        keys << key;
        start = q + 1;
    }
    return QStringLiteral(" ORDER BY ") + keys.join(QStringLiteral(", "));
}

// The keyset statement: the first table's row ids, its own conditions, and a semi-join on each
// joined table with that table's conditions.
QString assemble(const QString& t0Text, const QList<Joined>& joined, const QStringList& outer,
                 bool ordered, QString orderText, Target target) {
    QStringList conditions;
    for (const QString& c : outer) conditions << QLatin1Char('(') + c + QLatin1Char(')');
    // Where the first table's rows are read anyway (a condition of its own, an order), the
    // planner is steered to read them in one pass and look each key up in the joined rows
    // (the plus hides the key's index); otherwise the matching keys lead, through the index.
    const QString steer = outer.isEmpty() && !ordered ? QString() : QStringLiteral("+");
    for (const Joined& j : joined) {
        QString sub = steer + t0Text + QLatin1Char('.') + j.t0Key + QStringLiteral(" IN (SELECT ") +
                      j.key + QStringLiteral(" FROM ") + j.name;
        if (!j.conditions.isEmpty()) {
            QStringList parts;
            for (const QString& c : j.conditions) parts << QLatin1Char('(') + c + QLatin1Char(')');
            sub += QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
        }
        conditions << sub + QLatin1Char(')');
    }
    // On the server rows that sort alike come in any order: the row id settles them.
    if (target == Target::Postgres && !orderText.isEmpty())
        orderText += QStringLiteral(", ") + t0Text + QStringLiteral(".rowid");
    const QString jet = QStringLiteral("SELECT ") + t0Text + QStringLiteral(".rowid FROM ") +
                        t0Text + QStringLiteral(" WHERE ") +
                        conditions.join(QStringLiteral(" AND ")) + orderText;
    return translate(jet, target);
}

}  // namespace

std::optional<QString> semiJoinKeyset(
    const QString& sql, const std::function<QSet<QString>(const QString&)>& columnsOf) {
    return semiJoinKeyset(sql, columnsOf, Target::SQLite);
}

std::optional<QString> semiJoinKeyset(const QString& sql,
                                      const std::function<QSet<QString>(const QString&)>& columnsOf,
                                      Target target) {
    const auto parsed = pieces(sql);
    if (!parsed) return std::nullopt;
    const std::vector<Piece>& p = *parsed;
    const size_t n = p.size();
    if (n < 2 || !isWord(p[0], "select") || !isWord(p[1], "distinctrow")) return std::nullopt;

    // The clauses at depth 0.
    size_t from = 0, where = 0, order = 0;
    for (size_t k = 2; k < n; ++k) {
        if (p[k].depth != 0) continue;
        if (isWord(p[k], "from") && from == 0) from = k;
        if (isWord(p[k], "where") && where == 0 && from) where = k;
        if (isWord(p[k], "order") && order == 0 && from) order = k;
        if (isWord(p[k], "group") || isWord(p[k], "having") || isWord(p[k], "union"))
            return std::nullopt;
    }
    if (from == 0 || (where && order && order < where)) return std::nullopt;
    const size_t fromEnd = where ? where : (order ? order : n);
    const size_t whereEnd = order ? order : n;

    // FROM: T0 [inner join Ti on a.x = b.y]..., parentheses aside.
    std::vector<const Piece*> f;
    for (size_t k = from + 1; k < fromEnd; ++k)
        if (p[k].kind != Kind::Open && p[k].kind != Kind::Close) f.push_back(&p[k]);
    if (f.empty() || f[0]->kind != Kind::Word) return std::nullopt;
    const QString t0 = f[0]->word;
    const QString t0Text = sql.mid(f[0]->begin, f[0]->end - f[0]->begin);
    const QSet<QString> t0Columns = columnsOf(t0);
    if (t0Columns.isEmpty()) return std::nullopt;
    QList<Joined> joined;
    size_t k = 1;
    while (k < f.size()) {
        if (k + 10 > f.size() || !isWord(*f[k], "inner") || !isWord(*f[k + 1], "join") ||
            f[k + 2]->kind != Kind::Word || !isWord(*f[k + 3], "on") ||
            f[k + 4]->kind != Kind::Word || f[k + 5]->kind != Kind::Dot ||
            f[k + 6]->kind != Kind::Word ||
            sql.mid(f[k + 7]->begin, f[k + 7]->end - f[k + 7]->begin) != QLatin1String("=") ||
            f[k + 8]->kind != Kind::Word || f[k + 9]->kind != Kind::Dot || k + 10 >= f.size() ||
            f[k + 10]->kind != Kind::Word)
            return std::nullopt;
        Joined j;
        j.name = f[k + 2]->word;
        const QString a = f[k + 4]->word, ac = f[k + 6]->word, b = f[k + 8]->word,
                      bc = f[k + 10]->word;
        if (a == t0 && b == j.name) {
            j.t0Key = ac, j.key = bc;
        } else if (b == t0 && a == j.name) {
            j.t0Key = bc, j.key = ac;
        } else {
            return std::nullopt;
        }
        if (j.name == t0) return std::nullopt;
        for (const Joined& other : joined)
            if (other.name == j.name) return std::nullopt;
        j.columns = columnsOf(j.name);
        if (j.columns.isEmpty() || !j.columns.contains(j.key) || !t0Columns.contains(j.t0Key))
            return std::nullopt;
        joined << j;
        k += 11;
    }
    if (joined.isEmpty()) return std::nullopt;

    // Which table a stretch of the statement names: -1 none, 0 the first, i+1 joined table i;
    // -2 when it names several, or something unknown.
    auto tableOf = [&](size_t first, size_t end) -> int {
        int found = -1;
        auto see = [&](int t) {
            if (found == -1 || found == t) {
                found = t;
                return true;
            }
            return false;
        };
        for (size_t m = first; m < end; ++m) {
            const Piece& x = p[m];
            // A subquery stands on its own: skip to its closing parenthesis.
            if (x.kind == Kind::Open && m + 1 < end && isWord(p[m + 1], "select")) {
                size_t close = m + 1;
                while (close < end && !(p[close].kind == Kind::Close && p[close].depth == x.depth))
                    ++close;
                // A subquery naming one of the joined tables might be tied to them: leave it.
                for (size_t q = m + 1; q < close; ++q)
                    for (const Joined& j : joined)
                        if (p[q].kind == Kind::Word && p[q].word == j.name) return -2;
                m = close;
                continue;
            }
            if (x.kind != Kind::Word) continue;
            if (m + 2 < end && p[m + 1].kind == Kind::Dot) {
                int t = -2;
                if (x.word == t0) t = 0;
                for (qsizetype i = 0; i < joined.size(); ++i)
                    if (x.word == joined[i].name) t = int(i) + 1;
                if (t == -2 || !see(t)) return -2;
                m += 2;
                continue;
            }
            if (m + 1 < end && p[m + 1].kind == Kind::Open) continue;  // a function
            int hits = 0, t = -1;
            if (t0Columns.contains(x.word)) ++hits, t = 0;
            for (qsizetype i = 0; i < joined.size(); ++i)
                if (joined[i].columns.contains(x.word)) ++hits, t = int(i) + 1;
            if (hits > 1) return -2;
            if (hits == 1 && !see(t)) return -2;
        }
        return found;
    };

    // WHERE: the conditions joined by "and" at depth 0, each to its table.
    QStringList outer;
    if (where) {
        size_t start = where + 1;
        for (size_t m = where + 1; m <= whereEnd; ++m) {
            const bool cut = m == whereEnd || (p[m].depth == 0 && isWord(p[m], "and"));
            if (m < whereEnd && p[m].depth == 0 && isWord(p[m], "between")) return std::nullopt;
            if (!cut) continue;
            if (m == start) return std::nullopt;
            const QString text = sql.mid(p[start].begin, p[m - 1].end - p[start].begin);
            const int t = tableOf(start, m);
            if (t == -2) return std::nullopt;
            if (t <= 0)
                outer << text;
            else
                joined[t - 1].conditions << text;
            start = m + 1;
        }
    }
    // ORDER BY: columns of the first table only.
    QString orderText;
    if (order) {
        if (tableOf(order + 1, n) > 0 || tableOf(order + 1, n) == -2) return std::nullopt;
        const auto keys = orderKeys(sql, p, order, n);
        if (!keys) return std::nullopt;
        orderText = *keys;
    }

    return assemble(t0Text, joined, outer, order != 0, orderText, target);
}

std::optional<QString> notInKeyset(
    const QString& sql, const std::function<QSet<QString>(const QString&)>& indexedColumns) {
    return notInKeyset(sql, indexedColumns, Target::SQLite);
}

std::optional<QString> notInKeyset(
    const QString& sql, const std::function<QSet<QString>(const QString&)>& indexedColumns,
    Target target) {
    const auto parsed = pieces(sql);
    if (!parsed) return std::nullopt;
    const std::vector<Piece>& p = *parsed;
    const size_t n = p.size();
    if (n < 2 || !isWord(p[0], "select") || isWord(p[1], "distinctrow") ||
        isWord(p[1], "distinct") || isWord(p[1], "top"))
        return std::nullopt;
    size_t from = 0, where = 0, order = 0;
    for (size_t k = 1; k < n; ++k) {
        if (p[k].depth != 0) continue;
        if (isWord(p[k], "from") && from == 0) from = k;
        if (isWord(p[k], "where") && where == 0 && from) where = k;
        if (isWord(p[k], "order") && order == 0 && from) order = k;
        if (isWord(p[k], "group") || isWord(p[k], "having") || isWord(p[k], "union") ||
            isWord(p[k], "join"))
            return std::nullopt;
    }
    // One table, no alias, and a WHERE clause.
    if (from == 0 || where != from + 2 || p[from + 1].kind != Kind::Word ||
        (order && order < where))
        return std::nullopt;
    const QString t0 = p[from + 1].word;
    const QString t0Text = sql.mid(p[from + 1].begin, p[from + 1].end - p[from + 1].begin);
    const size_t whereEnd = order ? order : n;

    // The conditions joined by "and" at depth 0.
    struct Part {
        size_t first, end;
    };
    QList<Part> parts;
    size_t start = where + 1;
    for (size_t m = where + 1; m <= whereEnd; ++m) {
        if (m < whereEnd && p[m].depth == 0 && isWord(p[m], "between")) return std::nullopt;
        if (m < whereEnd && !(p[m].depth == 0 && isWord(p[m], "and"))) continue;
        if (m == start) return std::nullopt;
        parts.append({start, m});
        start = m + 1;
    }
    if (parts.size() < 2) return std::nullopt;
    // column not in (select c from T)
    const QSet<QString> indexed = indexedColumns(t0);
    qsizetype found = -1;
    for (qsizetype i = 0; i < parts.size() && found < 0; ++i) {
        const Part& x = parts[i];
        if (x.end - x.first != 9) continue;
        const Piece* q = &p[x.first];
        if (q[0].kind == Kind::Word && indexed.contains(q[0].word) && isWord(q[1], "not") &&
            isWord(q[2], "in") && q[3].kind == Kind::Open && isWord(q[4], "select") &&
            q[5].kind == Kind::Word && isWord(q[6], "from") && q[7].kind == Kind::Word &&
            q[8].kind == Kind::Close)
            found = i;
    }
    if (found < 0) return std::nullopt;

    auto text = [&](const Part& x) {
        return sql.mid(p[x.first].begin, p[x.end - 1].end - p[x.first].begin);
    };
    QStringList conditions;
    conditions << t0Text + QStringLiteral(".rowid IN (SELECT rowid FROM ") + t0Text +
                      QStringLiteral(" WHERE ") + text(parts[found]) + QLatin1Char(')');
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (i != found) conditions << QLatin1Char('(') + text(parts[i]) + QLatin1Char(')');
    QString orderText;
    if (order) {
        size_t m = order + 1;
        if (m < n && isWord(p[m], "by")) ++m;
        if (m >= n) return std::nullopt;
        QStringList keys;
        size_t s0 = m;
        for (size_t q = m; q <= n; ++q) {
            if (q < n && !(p[q].depth == 0 && sql.mid(p[q].begin, 1) == QLatin1String(",")))
                continue;
            if (q == s0) return std::nullopt;
            QString key = sql.mid(p[s0].begin, p[q - 1].end - p[s0].begin);
            if (p[s0].kind == Kind::Word) key.prepend(QLatin1Char('+'));
            keys << key;
            s0 = q + 1;
        }
        orderText = QStringLiteral(" ORDER BY ") + keys.join(QStringLiteral(", "));
        if (target == Target::Postgres)
            orderText += QStringLiteral(", ") + t0Text + QStringLiteral(".rowid");
    }
    return translate(QStringLiteral("SELECT ") + t0Text + QStringLiteral(".rowid FROM ") + t0Text +
                         QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND ")) +
                         orderText,
                     target);
}

}  // namespace db::dialect
