#include "db/marks.h"

#include <QHash>
#include <algorithm>
#include <vector>

#include "db/dialect.h"
#include "db/guard.h"
#include "db/sqlite_backend.h"

namespace db::marks {
namespace {

// ---------------------------------------------------------------------------------------------
// SQLite's own text, in tokens that keep their exact spelling

enum class K { Space, Word, Ident, String, Number, LParen, RParen, Comma, Dot, Star, Other };

struct Tok {
    K k;
    QString text;  // as written
    QString name;  // Word and Ident: the name, without quotes
};

std::vector<Tok> lex(const QString& s) {
    std::vector<Tok> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto push = [&](K k, qsizetype from, qsizetype to, QString name = QString()) {
        out.push_back({k, s.mid(from, to - from), std::move(name)});
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            qsizetype j = i;
            while (j < n && s[j].isSpace()) ++j;
            push(K::Space, i, j);
            i = j;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            qsizetype j = i;
            while (j < n && s[j] != u'\n') ++j;
            push(K::Space, i, j);
            i = j;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype j = end < 0 ? n : end + 2;
            push(K::Space, i, j);
            i = j;
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            QString name;
            qsizetype j = i + 1;
            while (j < n) {
                if (s[j] == close) {
                    if (close != u']' && j + 1 < n && s[j + 1] == close) {
                        name += close;
                        j += 2;
                        continue;
                    }
                    break;
                }
                name += s[j++];
            }
            j = std::min(j + 1, n);
            push(c == u'\'' ? K::String : K::Ident, i, j, name);
            i = j;
        } else if (c.isLetter() || c == u'_') {
            qsizetype j = i + 1;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == u'_' || s[j] == u'$')) ++j;
            push(K::Word, i, j, s.mid(i, j - i));
            i = j;
        } else if (c.isDigit()) {
            qsizetype j = i + 1;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == u'.')) ++j;
            push(K::Number, i, j);
            i = j;
        } else if (c == u'?' || c == u':' || c == u'@' || c == u'$') {
            qsizetype j = i + 1;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == u'_')) ++j;
            push(K::Other, i, j);
            i = j;
        } else {
            const K k = c == u'('   ? K::LParen
                        : c == u')' ? K::RParen
                        : c == u',' ? K::Comma
                        : c == u'.' ? K::Dot
                        : c == u'*' ? K::Star
                                    : K::Other;
            push(k, i, i + 1);
            ++i;
        }
    }
    // A quoted text where only a name can stand is a name to the engine: beside a dot, or as
    // the table after FROM, JOIN, INTO or UPDATE ('CLIENTES'.'sel', from 'CLIENTES').
    auto solid = [&](qsizetype i, int step) {
        for (i += step; i >= 0 && i < qsizetype(out.size()); i += step)
            if (out[size_t(i)].k != K::Space) return i;
        return qsizetype(-1);
    };
    for (qsizetype i = 0; i < qsizetype(out.size()); ++i) {
        if (out[size_t(i)].k != K::String) continue;
        const qsizetype p = solid(i, -1), nx = solid(i, 1);
        bool name =
            (p >= 0 && out[size_t(p)].k == K::Dot) || (nx >= 0 && out[size_t(nx)].k == K::Dot);
        if (!name && p >= 0 && out[size_t(p)].k == K::Word)
            for (const char* w : {"from", "join", "into", "update"})
                name |= out[size_t(p)].name.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
        if (name) out[size_t(i)].k = K::Ident;
    }
    return out;
}

bool isWord(const Tok& t, const char* w) {
    return t.k == K::Word && t.name.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}
bool isName(const Tok& t) {
    return t.k == K::Word || t.k == K::Ident;
}
bool named(const Tok& t, const char* w) {
    return isName(t) && t.name.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

// Words that end a table's name in a FROM list (so they are no alias).
bool isClauseWord(const Tok& t) {
    static const char* const words[] = {
        "on",     "using",   "where",   "join",      "inner", "left",    "right",
        "full",   "cross",   "natural", "outer",     "group", "order",   "limit",
        "having", "union",   "except",  "intersect", "set",   "indexed", "not",
        "values", "default", "select",  "window",    "as"};
    if (t.k != K::Word) return false;
    for (const char* w : words)
        if (isWord(t, w)) return true;
    return false;
}
// Words of an expression that are no column.
bool isExpressionWord(const Tok& t) {
    static const char* const words[] = {"case",   "when",    "then",   "else", "end",  "null",
                                        "and",    "or",      "not",    "is",   "in",   "like",
                                        "glob",   "between", "cast",   "as",   "true", "false",
                                        "escape", "exists",  "collate"};
    for (const char* w : words)
        if (isWord(t, w)) return true;
    return false;
}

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

// ---------------------------------------------------------------------------------------------

}  // namespace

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

void forget(SqliteBackend& c) {
    sqlite3_finalize(c.marks.addedMany);
    sqlite3_finalize(c.marks.readOne);
    sqlite3_finalize(c.marks.addOne);
    c.marks = Split{};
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
