// Every statement of a connection that keeps the marks apart, rewritten to read and write them in
// the marks table (marks.h).
#include <QHash>
#include <algorithm>

#include "db/marks_rewriter.h"

namespace db::marks {

using namespace detail;

namespace detail {
QString text(const std::vector<Tok>& t, qsizetype from, qsizetype to) {
    QString s;
    for (qsizetype i = from; i < to && i < qsizetype(t.size()); ++i) s += t[size_t(i)].text;
    return s;
}

// The WHERE clause of the top statement (tokens after `where` up to end) cut at each AND that
// joins the whole clause: conditions naming no column but sel go to own, the others to others.
// False when the clause cannot be cut safely (an OR or a BETWEEN at its top).
bool splitConjuncts(const Rewriter& r, qsizetype where, qsizetype end, QStringList& own,
                    QStringList& others) {
    const auto& t = r.t_;
    qsizetype from = r.next(where);
    bool onlySel = true, any = false;
    auto close = [&](qsizetype to) {
        const QString part = text(t, from, to).trimmed();
        if (part.isEmpty()) return false;
        (onlySel && any ? own : others) << QStringLiteral("(%1)").arg(part);
        onlySel = true;
        any = false;
        return true;
    };
    for (qsizetype i = from; i >= 0 && i < end; i = r.next(i)) {
        const Tok& w = t[size_t(i)];
        const bool top = r.scopeOf_[size_t(i)] == 0 && r.depth_[size_t(i)] == 0;
        if (top && (isWord(w, "or") || isWord(w, "between"))) return false;
        if (top && isWord(w, "and")) {
            if (!close(i)) return false;
            from = r.next(i);
            continue;
        }
        if (r.scopeOf_[size_t(i)] != 0) {
            onlySel = false;  // a subquery reads other tables
            continue;
        }
        if (!isName(w) || isExpressionWord(w)) continue;
        const qsizetype p = r.prev(i), n = r.next(i);
        if (p >= 0 && isWord(t[size_t(p)], "collate")) continue;
        if (n >= 0 && t[size_t(n)].k == K::LParen) continue;
        if (named(w, "sel") && !(p >= 0 && t[size_t(p)].k == K::Dot))
            any = true;
        else
            onlySel = false;
    }
    return close(end);
}

// Statements that write CLIENTES and read or set the mark, turned into statements whose reads of
// the mark are selects: an update of the mark alone goes to the marks table.
QString reshape(const QString& sql) {
    Rewriter r(sql, {});
    r.findScopes();
    const auto& t = r.tokens();
    const Scope& top = r.scopes_[0];
    if ((top.kind != ScopeKind::Update && top.kind != ScopeKind::Delete) || top.refs.empty() ||
        !top.refs[0].clientes || !top.refs[0].alias.isEmpty())
        return sql;
    const Ref& target = top.refs[0];
    // The WHERE clause of the statement itself.
    qsizetype where = -1;
    for (qsizetype i = 0; i < qsizetype(t.size()); ++i)
        if (r.scopeOf_[size_t(i)] == 0 && r.depth_[size_t(i)] == 0 && isWord(t[size_t(i)], "where"))
            where = i;
    auto readsSel = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            if (named(t[size_t(i)], "sel") && !r.isSetTarget(i)) return true;
        return false;
    };
    const qsizetype end = qsizetype(t.size());
    const QString table = target.written;
    const QString condition = where >= 0 ? text(t, r.next(where), end).trimmed() : QString();
    const QString inner =
        where >= 0 ? QStringLiteral("(SELECT %1.rowid FROM %1 WHERE %2)").arg(table, condition)
                   : QString();
    if (top.kind == ScopeKind::Delete) {
        if (where < 0 || !readsSel(where, end)) return sql;
        return text(t, 0, where) + QStringLiteral("WHERE rowid IN ") + inner;
    }
    // UPDATE t SET a=e, ... [WHERE ...]
    qsizetype set = -1;
    for (qsizetype i = 0; i < qsizetype(t.size()); ++i)
        if (r.scopeOf_[size_t(i)] == 0 && r.depth_[size_t(i)] == 0 && isWord(t[size_t(i)], "set")) {
            set = i;
            break;
        }
    if (set < 0) return sql;
    const qsizetype setEnd = where >= 0 ? where : end;
    struct Assignment {
        QString column;
        qsizetype from, to;  // the expression
    };
    std::vector<Assignment> sets;
    for (qsizetype i = r.next(set); i >= 0 && i < setEnd;) {
        const qsizetype eq = r.next(i);
        if (!isName(t[size_t(i)]) || eq < 0 || t[size_t(eq)].text != QLatin1String("=")) return sql;
        qsizetype k = r.next(eq);
        const qsizetype from = k;
        while (
            k >= 0 && k < setEnd &&
            !(t[size_t(k)].k == K::Comma && r.scopeOf_[size_t(k)] == 0 && r.depth_[size_t(k)] == 0))
            k = r.next(k);
        if (k < 0) k = setEnd;
        sets.push_back({t[size_t(i)].name, from, k});
        i = k < setEnd ? r.next(k) : -1;
    }
    const bool onlyMark =
        sets.size() == 1 && sets[0].column.compare(QLatin1String("sel"), Qt::CaseInsensitive) == 0;
    bool plain = onlyMark;  // the new mark reads no other column of the person
    if (onlyMark) {
        for (qsizetype i = sets[0].from; i < sets[0].to; ++i) {
            const Tok& w = t[size_t(i)];
            if (!isName(w) || named(w, "sel") || isExpressionWord(w)) continue;
            const qsizetype p = r.prev(i), n = r.next(i);
            if (p >= 0 && isWord(t[size_t(p)], "collate")) continue;
            if (n >= 0 && t[size_t(n)].k == K::LParen) continue;
            plain = false;
        }
    }
    if (plain) {
        // WITH ...: the common tables stay in front of the statement that uses them.
        const QString head =
            text(t, 0, top.begin) +
            QStringLiteral("UPDATE %1 SET sel=%2")
                .arg(QLatin1String(kTable), text(t, sets[0].from, sets[0].to).trimmed());
        if (where < 0) return head;
        // The conditions joined by AND that read the mark alone are asked of the marks table
        // itself; the rest choose the people.
        QStringList own, others;
        if (splitConjuncts(r, where, end, own, others) && !own.isEmpty()) {
            QString sql = head + QStringLiteral(" WHERE ") + own.join(QStringLiteral(" AND "));
            if (!others.isEmpty())
                sql += QStringLiteral(" AND id IN (SELECT %1.rowid FROM %1 WHERE %2)")
                           .arg(table, others.join(QStringLiteral(" AND ")));
            return sql;
        }
        return head + QStringLiteral(" WHERE id IN ") + inner;
    }
    if (where >= 0 && readsSel(where, end))
        return text(t, 0, where) + QStringLiteral("WHERE %1.rowid IN ").arg(table) + inner;
    return sql;
}

}  // namespace detail

namespace {
// Whether the text holds the word (any case) with no letter, digit or underscore beside it: a
// cheap test that leaves most statements of a cursor's work (CLIENTES_GRUPOS, "select")
// untouched by the rewriting.
bool hasWord(const QString& sql, QLatin1String word) {
    auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    for (qsizetype at = sql.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = sql.indexOf(word, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + word.size();
        if ((at == 0 || !wordChar(sql[at - 1])) && (end >= sql.size() || !wordChar(sql[end])))
            return true;
    }
    return false;
}
}  // namespace

QString rewrite(const QString& sql, const QStringList& columns, const TableHasMark& hasMark) {
    if (!hasWord(sql, QLatin1String("clientes"))) return sql;
    if (!hasWord(sql, QLatin1String("sel")) && !sql.contains(QLatin1Char('*'))) return sql;
    const QString shaped = reshape(sql);
    Rewriter r(shaped, columns, hasMark);
    const QString out = r.render();
    return out.isEmpty() ? shaped : out;
}

bool addsPeople(const QString& sql) {
    // Only an insert is read word by word.
    qsizetype from = 0;
    while (from < sql.size() && sql[from].isSpace()) ++from;
    qsizetype to = from;
    while (to < sql.size() && sql[to].isLetter()) ++to;
    const QStringView first = QStringView(sql).mid(from, to - from);
    if (first.compare(QLatin1String("insert"), Qt::CaseInsensitive) != 0 &&
        first.compare(QLatin1String("replace"), Qt::CaseInsensitive) != 0)
        return false;
    if (!hasWord(sql, QLatin1String("clientes"))) return false;
    Rewriter r(sql, {});
    r.findScopes();
    const Scope& top = r.scopes_[0];
    return top.kind == ScopeKind::Insert && !top.refs.empty() && top.refs[0].clientes;
}

}  // namespace db::marks
