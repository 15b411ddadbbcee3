#pragma once
// Private to db/: SQLite's text in tokens that keep their exact spelling, and the rewriter that
// reads CLIENTES.sel from the marks table (marks.h). Used by marks_lex.cpp and marks_rewrite.cpp.
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

#include "db/dialect.h"
#include "db/marks.h"

namespace db::marks::detail {

// SQLite's own text, in tokens that keep their exact spelling

enum class K { Space, Word, Ident, String, Number, LParen, RParen, Comma, Dot, Star, Other };

struct Tok {
    K k;
    QString text;  // as written
    QString name;  // Word and Ident: the name, without quotes
};

std::vector<Tok> lex(const QString& s);
bool isWord(const Tok& t, const char* w);
bool isName(const Tok& t);
bool named(const Tok& t, const char* w);
// Words that end a table's name in a FROM list (so they are no alias).
bool isClauseWord(const Tok& t);
// Words of an expression that are no column.
bool isExpressionWord(const Tok& t);

// ---------------------------------------------------------------------------------------------
// Scopes: each select core, and the statement that updates, deletes or inserts

struct Ref {
    qsizetype tok = -1;  // the table's name
    QString name, alias;
    bool clientes = false, marks = false;
    int markNo = 0;  // the marks joined for it (telmora_m<N>), 0 while none
    QString qualifier() const { return alias.isEmpty() ? name : alias; }
    QString written;  // how the statement qualifies its columns (the alias or the name as written)
    qsizetype after = -1;  // the token after the table (and its alias)
    bool derived = false;  // a subquery in the FROM list: tok is its opening parenthesis
    qsizetype close = -1;  // and this its closing one
    int scope = -1;        // the subquery's own scope
};

enum class ScopeKind { Select, Update, Delete, Insert, Other };

struct Scope {
    ScopeKind kind = ScopeKind::Other;
    int parent = -1;
    qsizetype begin = 0, end = 0;  // tokens [begin, end)
    qsizetype listBegin = -1;      // a select's result columns start here, end at `from`
    qsizetype from = -1;           // the FROM word of a select
    qsizetype fromEnd = -1;        // where its FROM list ends
    bool outerJoin = false;
    bool unknownFrom = false;  // the FROM list holds something that is not a table or subquery
    qsizetype order = -1;      // the ORDER word of a select
    std::vector<Ref> refs;
};

class Rewriter {
  public:
    Rewriter(const QString& sql, const QStringList& columns, const TableHasMark& hasMark = {})
        : t_(lex(sql)),
          columns_(columns),
          hasMark_(hasMark),
          scopeOf_(t_.size(), 0),
          depth_(t_.size(), 0) {}

    std::vector<Tok>& tokens() { return t_; }

    qsizetype next(qsizetype i) const {
        for (++i; i < qsizetype(t_.size()); ++i)
            if (t_[size_t(i)].k != K::Space) return i;
        return -1;
    }
    qsizetype prev(qsizetype i) const {
        for (--i; i >= 0; --i)
            if (t_[size_t(i)].k != K::Space) return i;
        return -1;
    }
    const Tok* at(qsizetype i) const { return i >= 0 ? &t_[size_t(i)] : nullptr; }

    void findScopes() {
        scopes_.clear();
        Scope top;
        top.end = qsizetype(t_.size());
        qsizetype first = next(-1);
        if (first >= 0 && isWord(t_[size_t(first)], "with")) {
            // WITH ...: the statement proper is the first of its words outside the parentheses
            // of the common tables.
            int level = 0;
            qsizetype k = next(first);
            for (; k >= 0; k = next(k)) {
                const Tok& w = t_[size_t(k)];
                if (w.k == K::LParen) ++level;
                if (w.k == K::RParen) --level;
                if (level == 0 &&
                    (isWord(w, "select") || isWord(w, "update") || isWord(w, "delete") ||
                     isWord(w, "insert") || isWord(w, "replace")))
                    break;
            }
            if (k >= 0) {
                first = k;
                top.begin = k;
            }
        }
        if (first >= 0) {
            const Tok& w = t_[size_t(first)];
            top.kind = isWord(w, "select")                           ? ScopeKind::Select
                       : isWord(w, "update")                         ? ScopeKind::Update
                       : isWord(w, "delete")                         ? ScopeKind::Delete
                       : isWord(w, "insert") || isWord(w, "replace") ? ScopeKind::Insert
                                                                     : ScopeKind::Other;
            if (top.kind == ScopeKind::Select) top.listBegin = first + 1;
        }
        scopes_.push_back(top);
        // A stack of open parentheses: the scope each one opened, or -1.
        std::vector<int> parens;
        int current = 0;
        int depth = 0;
        for (qsizetype i = 0; i < qsizetype(t_.size()); ++i) {
            const Tok& tok = t_[size_t(i)];
            if (tok.k == K::LParen) {
                const qsizetype n = next(i);
                if (n >= 0 && isWord(t_[size_t(n)], "select")) {
                    Scope s;
                    s.kind = ScopeKind::Select;
                    s.parent = current;
                    s.begin = n;
                    s.listBegin = n + 1;
                    scopes_.push_back(s);
                    parens.push_back(current);
                    scopeOf_[size_t(i)] = current;
                    depth_[size_t(i)] = depth;
                    current = int(scopes_.size()) - 1;
                    depths_.push_back(depth);
                    depth = 0;
                    continue;
                }
                parens.push_back(-1);
                scopeOf_[size_t(i)] = current;
                depth_[size_t(i)] = depth;
                ++depth;
                continue;
            }
            if (tok.k == K::RParen && !parens.empty()) {
                const int opened = parens.back();
                parens.pop_back();
                if (opened >= 0) {
                    scopes_[size_t(current)].end = i;
                    current = opened;
                    depth = depths_.back();
                    depths_.pop_back();
                } else {
                    --depth;
                }
                scopeOf_[size_t(i)] = current;
                depth_[size_t(i)] = depth;
                continue;
            }
            // INSERT ... SELECT, CREATE ... AS SELECT: the select is a scope of its own.
            if (depth == 0 && isWord(tok, "select") &&
                (scopes_[size_t(current)].kind == ScopeKind::Insert ||
                 scopes_[size_t(current)].kind == ScopeKind::Other)) {
                Scope s;
                s.kind = ScopeKind::Select;
                s.parent = current;
                s.begin = i;
                s.listBegin = i + 1;
                s.end = qsizetype(t_.size());
                scopes_.push_back(s);
                current = int(scopes_.size()) - 1;
            }
            // A compound select: the next core is a scope of its own beside this one.
            if (depth == 0 && isWord(tok, "select") &&
                scopes_[size_t(current)].kind == ScopeKind::Select &&
                i != scopes_[size_t(current)].begin && i != next(-1)) {
                const qsizetype p = prev(i);
                if (p >= 0 &&
                    (isWord(t_[size_t(p)], "union") || isWord(t_[size_t(p)], "all") ||
                     isWord(t_[size_t(p)], "except") || isWord(t_[size_t(p)], "intersect"))) {
                    scopes_[size_t(current)].end = i;
                    Scope s;
                    s.kind = ScopeKind::Select;
                    s.parent = scopes_[size_t(current)].parent;
                    s.begin = i;
                    s.listBegin = i + 1;
                    s.end = scopes_[size_t(current)].parent < 0 ? qsizetype(t_.size()) : -1;
                    scopes_.push_back(s);
                    current = int(scopes_.size()) - 1;
                }
            }
            scopeOf_[size_t(i)] = current;
            depth_[size_t(i)] = depth;
        }
        for (int s = 0; s < int(scopes_.size()); ++s) findTables(s);
    }

    // The tables a scope reads or writes, and where its FROM list ends.
    void findTables(int s) {
        Scope& sc = scopes_[size_t(s)];
        auto mine = [&](qsizetype i) {
            return i >= 0 && scopeOf_[size_t(i)] == s && depth_[size_t(i)] == 0;
        };
        auto addRef = [&](qsizetype i) -> qsizetype {
            // [schema.]name [[AS] alias]
            qsizetype nameTok = i;
            qsizetype n = next(i);
            if (n >= 0 && t_[size_t(n)].k == K::Dot) {
                const qsizetype after = next(n);
                if (after >= 0 && isName(t_[size_t(after)])) {
                    nameTok = after;
                    n = next(after);
                }
            }
            Ref r;
            r.tok = nameTok;
            r.name = t_[size_t(nameTok)].name;
            r.clientes = r.name.compare(QLatin1String("CLIENTES"), Qt::CaseInsensitive) == 0;
            r.marks = r.name.compare(QLatin1String(kTable), Qt::CaseInsensitive) == 0;
            r.written = t_[size_t(nameTok)].text;
            if (n >= 0 && isWord(t_[size_t(n)], "as")) {
                const qsizetype a = next(n);
                if (a >= 0 && isName(t_[size_t(a)])) {
                    r.alias = t_[size_t(a)].name;
                    r.written = t_[size_t(a)].text;
                    aliasTokens_.push_back(a);
                    n = next(a);
                }
            } else if (n >= 0 && isName(t_[size_t(n)]) && !isClauseWord(t_[size_t(n)]) &&
                       sc.kind == ScopeKind::Select) {
                r.alias = t_[size_t(n)].name;
                r.written = t_[size_t(n)].text;
                aliasTokens_.push_back(n);
                n = next(n);
            }
            // A quoted name qualifies columns as a name does.
            if (r.alias.isEmpty() && t_[size_t(nameTok)].k == K::Ident &&
                t_[size_t(nameTok)].text.startsWith(QLatin1Char('\'')))
                r.written = sqlIdentifier(r.name);
            r.after = n;
            sc.refs.push_back(r);
            return n;
        };
        if (sc.kind == ScopeKind::Update) {
            qsizetype i = next(sc.begin - 1);  // UPDATE
            i = next(i);
            while (i >= 0 && (isWord(t_[size_t(i)], "or") || isWord(t_[size_t(i)], "rollback") ||
                              isWord(t_[size_t(i)], "abort") || isWord(t_[size_t(i)], "replace") ||
                              isWord(t_[size_t(i)], "fail") || isWord(t_[size_t(i)], "ignore")))
                i = next(i);
            if (i >= 0 && isName(t_[size_t(i)])) addRef(i);
            return;
        }
        if (sc.kind == ScopeKind::Delete || sc.kind == ScopeKind::Insert) {
            for (qsizetype i = sc.begin; i >= 0 && i < sc.end; i = next(i)) {
                const Tok& w = t_[size_t(i)];
                if (isWord(w, sc.kind == ScopeKind::Delete ? "from" : "into")) {
                    const qsizetype n = next(i);
                    if (n >= 0 && isName(t_[size_t(n)])) addRef(n);
                    return;
                }
            }
            return;
        }
        if (sc.kind != ScopeKind::Select) return;
        qsizetype i = sc.begin;
        for (; i >= 0 && i < sc.end; i = next(i))
            if (mine(i) && isWord(t_[size_t(i)], "from")) break;
        if (i < 0 || i >= sc.end) return;
        sc.from = i;
        bool expectTable = true;
        for (i = next(i); i >= 0 && i < sc.end;) {
            const Tok& w = t_[size_t(i)];
            if (!mine(i)) {
                i = next(i);
                continue;
            }
            if (isWord(w, "where") || isWord(w, "group") || isWord(w, "having") ||
                isWord(w, "order") || isWord(w, "limit") || isWord(w, "union") ||
                isWord(w, "except") || isWord(w, "intersect") || isWord(w, "window") ||
                w.text == QLatin1String(";"))
                break;
            if (isWord(w, "left") || isWord(w, "right") || isWord(w, "full") || isWord(w, "outer"))
                sc.outerJoin = true;
            if (w.k == K::Comma || isWord(w, "join")) {
                expectTable = true;
                i = next(i);
                continue;
            }
            if (expectTable && isName(w) && !isClauseWord(w)) {
                expectTable = false;
                const qsizetype after = addRef(i);
                // A table-valued function: not a table whose columns we know.
                if (after >= 0 && t_[size_t(after)].k == K::LParen) sc.unknownFrom = true;
                i = after;
                continue;
            }
            if (expectTable && w.k == K::LParen) {
                expectTable = false;
                const qsizetype inner = next(i);
                qsizetype close = i;
                for (int level = 0; close < sc.end; ++close) {
                    if (t_[size_t(close)].k == K::LParen) ++level;
                    if (t_[size_t(close)].k == K::RParen && --level == 0) break;
                }
                if (inner < 0 || !isWord(t_[size_t(inner)], "select") || close >= sc.end) {
                    sc.unknownFrom = true;  // a parenthesised join
                    i = next(i);
                    continue;
                }
                Ref r;
                r.derived = true;
                r.tok = i;
                r.close = close;
                r.scope = scopeOf_[size_t(inner)];
                qsizetype n = next(close);
                if (n >= 0 && isWord(t_[size_t(n)], "as")) n = next(n);
                if (n >= 0 && isName(t_[size_t(n)]) && !isClauseWord(t_[size_t(n)])) {
                    r.alias = t_[size_t(n)].name;
                    r.written = t_[size_t(n)].text;
                    aliasTokens_.push_back(n);
                    n = next(n);
                }
                sc.refs.push_back(r);
                i = n;
                continue;
            }
            expectTable = false;
            i = next(i);
        }
        sc.fromEnd = i < 0 || i > sc.end ? sc.end : i;
        for (qsizetype k = sc.fromEnd; k >= 0 && k < sc.end; k = next(k))
            if (mine(k) && isWord(t_[size_t(k)], "order")) {
                sc.order = k;
                break;
            }
    }

    // Whether a subquery's result columns may hold one named sel (by name, alias or `*`).
    bool exposesMark(const Ref& ref) const {
        if (ref.scope < 0) return true;
        const Scope& sub = scopes_[size_t(ref.scope)];
        const qsizetype end = sub.from >= 0 ? sub.from : sub.end;
        for (qsizetype k = sub.listBegin; k >= 0 && k < end; k = next(k))
            if (scopeOf_[size_t(k)] == ref.scope && depth_[size_t(k)] == 0 &&
                (named(t_[size_t(k)], "sel") || t_[size_t(k)].k == K::Star))
                return true;
        return false;
    }
    // Whether a table of the FROM list has a column named sel.
    bool hasMark(const Ref& ref) const {
        if (ref.clientes || ref.marks) return true;
        if (ref.derived) return exposesMark(ref);
        return hasMark_ && hasMark_(ref.name);
    }

    // The scope's table (or an enclosing scope's) that a column named sel, qualified by q or
    // bare, belongs to: {scope, index of the ref}, or {-1, -1}.
    // A bare name belongs to the innermost scope with a table that has such a column, as the
    // engine resolves it; CLIENTES first when several of that scope have one.
    std::pair<int, int> resolveSel(int scope, const QString& q) const {
        for (int s = scope; s >= 0; s = scopes_[size_t(s)].parent) {
            const auto& refs = scopes_[size_t(s)].refs;
            int other = -1;
            for (int r = 0; r < int(refs.size()); ++r) {
                const Ref& ref = refs[size_t(r)];
                if (!q.isEmpty()) {
                    if (ref.qualifier().compare(q, Qt::CaseInsensitive) == 0) return {s, r};
                    continue;
                }
                if (ref.clientes || ref.marks) return {s, r};
                if (other < 0 && hasMark(ref)) other = r;
            }
            if (other >= 0) return {s, other};
        }
        return {-1, -1};
    }

    QString markName(int no) const { return QStringLiteral("telmora_m%1").arg(no); }

    // The general pass: marks read through joins (selects) or a scalar read (the rest).
    QString render() {
        findScopes();
        std::vector<QString> out(t_.size());
        for (size_t i = 0; i < t_.size(); ++i) out[i] = t_[i].text;
        std::vector<QString> before(t_.size() + 1);
        int marksUsed = 0;
        auto joinFor = [&](int s, int r) -> QString {
            Ref& ref = scopes_[size_t(s)].refs[size_t(r)];
            if (ref.markNo == 0) ref.markNo = ++marksUsed;
            return markName(ref.markNo);
        };
        bool changed = false;
        for (qsizetype i = 0; i < qsizetype(t_.size()); ++i) {
            const Tok& tok = t_[size_t(i)];
            const int s = scopeOf_[size_t(i)];
            if (tok.k == K::Star) {
                changed |= expandStar(i, out, joinFor);
                continue;
            }
            if (!named(tok, "sel")) continue;
            const qsizetype p = prev(i), n = next(i);
            if (p >= 0 && isWord(t_[size_t(p)], "as")) continue;
            if (n >= 0 && (t_[size_t(n)].k == K::LParen || t_[size_t(n)].k == K::Dot)) continue;
            if (inInsertColumns(i) || isSetTarget(i)) continue;
            if (std::find(aliasTokens_.begin(), aliasTokens_.end(), i) != aliasTokens_.end())
                continue;
            if (isResultAlias(i)) continue;
            // ORDER BY a result column named sel orders by that column.
            if (scopes_[size_t(s)].order >= 0 && i > scopes_[size_t(s)].order &&
                namesResultSel(s) && !(p >= 0 && t_[size_t(p)].k == K::Dot))
                continue;
            QString q;
            qsizetype from = i;
            if (p >= 0 && t_[size_t(p)].k == K::Dot) {
                const qsizetype qt = prev(p);
                if (qt < 0 || !isName(t_[size_t(qt)])) continue;
                q = t_[size_t(qt)].name;
                from = qt;
            }
            const auto [rs, rr] = resolveSel(s, q);
            if (rs < 0) continue;
            const Ref& ref = scopes_[size_t(rs)].refs[size_t(rr)];
            if (!ref.clientes) continue;
            QString replacement;
            if (scopes_[size_t(rs)].kind == ScopeKind::Select) {
                replacement = joinFor(rs, rr) + QStringLiteral(".sel");
            } else {
                replacement = QStringLiteral("(SELECT sel FROM %1 WHERE id=%2.rowid)")
                                  .arg(QLatin1String(kTable), ref.written);
            }
            for (qsizetype k = from; k < i; ++k) out[size_t(k)].clear();
            out[size_t(i)] = replacement;
            changed = true;
        }
        // The joins, at the end of each FROM list, and the bare row ids they make ambiguous.
        for (int s = 0; s < int(scopes_.size()); ++s) {
            const Scope& sc = scopes_[size_t(s)];
            for (const Ref& ref : sc.refs) {
                if (ref.markNo == 0) continue;
                const QString m = markName(ref.markNo);
                // Beside its table when a comma follows it (a join after the last member of a
                // comma list sees only that member on the server), else at the list's end.
                const bool comma =
                    ref.after >= 0 && ref.after < sc.fromEnd && t_[size_t(ref.after)].k == K::Comma;
                before[size_t(comma ? ref.after : sc.fromEnd)] +=
                    QStringLiteral(" %1JOIN %2 AS %3 ON %3.id=%4.rowid ")
                        .arg(sc.outerJoin ? QStringLiteral("LEFT ") : QString(),
                             QLatin1String(kTable), m, ref.written);
                for (qsizetype i = sc.begin; i < sc.end && i < qsizetype(t_.size()); ++i) {
                    if (scopeOf_[size_t(i)] != s) continue;
                    const Tok& tok = t_[size_t(i)];
                    if (!(named(tok, "rowid") || named(tok, "oid") || named(tok, "_rowid_")))
                        continue;
                    const qsizetype p = prev(i);
                    if (p >= 0 && t_[size_t(p)].k == K::Dot) continue;
                    out[size_t(i)] = ref.written + QStringLiteral(".rowid");
                }
                break;  // one table of the scope's people is enough to qualify them
            }
        }
        if (!changed) return QString();
        QString text;
        for (size_t i = 0; i < t_.size(); ++i) text += before[i] + out[i];
        text += before[t_.size()];
        return text;
    }

    // A `*` or `T.*` among a select's result columns, where T or the FROM list holds CLIENTES:
    // every column spelled out, the mark from its table.
    template <typename JoinFor>
    bool expandStar(qsizetype i, std::vector<QString>& out, JoinFor& joinFor) {
        const int s = scopeOf_[size_t(i)];
        const Scope& sc = scopes_[size_t(s)];
        if (sc.kind != ScopeKind::Select || sc.from < 0 || depth_[size_t(i)] != 0 ||
            i < sc.listBegin || i > sc.from)
            return false;
        const qsizetype p = prev(i);
        if (p < 0) return false;
        const Tok& pt = t_[size_t(p)];
        auto clientesList = [&](int r) {
            const Ref& ref = sc.refs[size_t(r)];
            QStringList cols;
            for (const QString& c : columns_) {
                if (c.compare(QLatin1String("sel"), Qt::CaseInsensitive) == 0)
                    cols << joinFor(s, r) + QStringLiteral(".sel AS ") + sqlIdentifier(c);
                else
                    cols << ref.written + QLatin1Char('.') + sqlIdentifier(c);
            }
            return cols.join(QLatin1Char(','));
        };
        if (pt.k == K::Dot) {
            const qsizetype qt = prev(p);
            if (qt < 0 || !isName(t_[size_t(qt)])) return false;
            const QString q = t_[size_t(qt)].name;
            for (int r = 0; r < int(sc.refs.size()); ++r) {
                if (!sc.refs[size_t(r)].clientes ||
                    sc.refs[size_t(r)].qualifier().compare(q, Qt::CaseInsensitive) != 0)
                    continue;
                out[size_t(qt)].clear();
                out[size_t(p)].clear();
                out[size_t(i)] = clientesList(r);
                return true;
            }
            return false;
        }
        if (!(isWord(pt, "select") || isWord(pt, "distinct") || isWord(pt, "all") ||
              pt.k == K::Comma))
            return false;
        bool any = false;
        for (const Ref& ref : sc.refs) any |= ref.clientes;
        // Every member of the FROM list must be a table or a subquery to be spelled out.
        if (!any || sc.unknownFrom) return false;
        QStringList parts;
        for (int r = 0; r < int(sc.refs.size()); ++r) {
            Ref& ref = scopes_[size_t(s)].refs[size_t(r)];
            if (ref.derived && ref.written.isEmpty()) {
                // A subquery without a name gets one, to be spelled out by it.
                ref.written = QStringLiteral("telmora_d%1").arg(++derivedNamed_);
                out[size_t(ref.close)] += QStringLiteral(" AS ") + ref.written;
            }
            parts << (ref.clientes ? clientesList(r) : ref.written + QStringLiteral(".*"));
        }
        out[size_t(i)] = parts.join(QLatin1Char(','));
        return true;
    }

    // `sel` naming a result column without AS: `select numero sel from ...`.
    bool isResultAlias(qsizetype i) const {
        const int s = scopeOf_[size_t(i)];
        const Scope& sc = scopes_[size_t(s)];
        if (sc.kind != ScopeKind::Select || depth_[size_t(i)] != 0 || sc.listBegin < 0 ||
            i < sc.listBegin || (sc.from >= 0 && i > sc.from))
            return false;
        const qsizetype p = prev(i);
        if (p < 0 || p < sc.listBegin) return false;
        const Tok& w = t_[size_t(p)];
        if (w.k == K::Word)
            return !isExpressionWord(w) && !isWord(w, "select") && !isWord(w, "distinct") &&
                   !isWord(w, "all");
        return w.k == K::Ident || w.k == K::Number || w.k == K::String || w.k == K::RParen;
    }
    // Whether a select names one of its result columns sel (`AS sel` or a bare alias).
    bool namesResultSel(int s) const {
        const Scope& sc = scopes_[size_t(s)];
        if (sc.kind != ScopeKind::Select || sc.listBegin < 0) return false;
        const qsizetype end = sc.from >= 0 ? sc.from : sc.end;
        for (qsizetype k = sc.listBegin; k >= 0 && k < end; k = next(k)) {
            if (scopeOf_[size_t(k)] != s || depth_[size_t(k)] != 0 || !named(t_[size_t(k)], "sel"))
                continue;
            const qsizetype p = prev(k);
            if ((p >= 0 && isWord(t_[size_t(p)], "as")) || isResultAlias(k)) return true;
        }
        return false;
    }

    // The column list of INSERT INTO t (...).
    bool inInsertColumns(qsizetype i) const {
        const Scope& top = scopes_[0];
        if (top.kind != ScopeKind::Insert || scopeOf_[size_t(i)] != 0 || depth_[size_t(i)] != 1)
            return false;
        for (qsizetype k = prev(i); k >= 0; k = prev(k)) {
            const Tok& w = t_[size_t(k)];
            if (w.k == K::LParen && depth_[size_t(k)] == 0) {
                const qsizetype before = prev(k);
                return before >= 0 && !top.refs.empty() && before == top.refs[0].tok;
            }
        }
        return false;
    }
    // `sel` before the `=` of an UPDATE's SET list.
    bool isSetTarget(qsizetype i) const {
        if (scopes_[0].kind != ScopeKind::Update || scopeOf_[size_t(i)] != 0 ||
            depth_[size_t(i)] != 0)
            return false;
        const qsizetype n = next(i), p = prev(i);
        return n >= 0 && t_[size_t(n)].text == QLatin1String("=") && p >= 0 &&
               (isWord(t_[size_t(p)], "set") || t_[size_t(p)].k == K::Comma);
    }

    std::vector<Tok> t_;
    QStringList columns_;
    TableHasMark hasMark_;
    std::vector<int> scopeOf_;
    std::vector<int> depth_;
    std::vector<int> depths_;
    std::vector<Scope> scopes_;
    std::vector<qsizetype> aliasTokens_;  // the tokens that name a table's alias
    int derivedNamed_ = 0;
};

QString text(const std::vector<Tok>& t, qsizetype from, qsizetype to);

}  // namespace db::marks::detail
