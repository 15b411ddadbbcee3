// The dialect in tokens, and the steps of its translation.
#include "db/dialect_tokens.h"

#include <QRegularExpression>

#include "db/collation.h"
#include "db/engine.h"

namespace db::dialect::detail {

// A word starts with a letter or underscore and may go on with digits and '$', so left$ and str$
// are single words for functionName.
bool isWordStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

std::vector<Token> tokenize(const QString& s) {
    std::vector<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        // A run of blanks becomes one Space token holding the blanks as written, so render
        // reproduces the spacing. The scans elsewhere step over these tokens through nextSolid and
        // prevSolid.
        if (c.isSpace()) {
            qsizetype j = i;
            while (j < n && s.at(j).isSpace()) ++j;
            out.push_back({Kind::Space, s.mid(i, j - i)});
            i = j;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString content;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (s.at(j) == c) {
                    if (j + 1 < n && s.at(j + 1) == c) {
                        content += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                content += s.at(j++);
            }
            // Reaching the end without the closing quote throws, so no token list exists for a
            // statement with an open text.
            if (!closed)
                throw Error(QStringLiteral(
                    "Erro de sintaxe: texto sem aspas de fechamento na instrução SQL."));
            out.push_back({Kind::String, content});
            i = j;
        } else if (c == QLatin1Char('#')) {
            const qsizetype close = s.indexOf(QLatin1Char('#'), i + 1);
            if (close < 0) throw Error(QStringLiteral("Erro de sintaxe na data da instrução SQL."));
            const QString inner = s.mid(i + 1, close - i - 1);
            auto d = parseJetDate(inner);
            if (!d)
                throw Error(
                    QStringLiteral("Erro de sintaxe na data da instrução SQL: #%1#.").arg(inner));
            out.push_back({Kind::Date, storedDate(*d)});
            i = close + 1;
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = s.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0)
                throw Error(
                    QStringLiteral("Erro de sintaxe: nome entre colchetes sem fechamento."));
            out.push_back({Kind::Ident, s.mid(i + 1, close - i - 1)});
            i = close + 1;
        } else if (isWordStart(c)) {
            qsizetype j = i + 1;
            while (j < n && isWordChar(s.at(j))) ++j;
            out.push_back({Kind::Word, s.mid(i, j - i)});
            i = j;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s.at(i + 1).isDigit())) {
            qsizetype j = i;
            while (j < n && (s.at(j).isDigit() || s.at(j) == QLatin1Char('.'))) ++j;
            if (j < n && (s.at(j) == QLatin1Char('e') || s.at(j) == QLatin1Char('E')) &&
                j + 1 < n &&
                (s.at(j + 1).isDigit() || s.at(j + 1) == QLatin1Char('-') ||
                 s.at(j + 1) == QLatin1Char('+'))) {
                j += 2;
                while (j < n && s.at(j).isDigit()) ++j;
            }
            out.push_back({Kind::Number, s.mid(i, j - i)});
            i = j;
        } else if (c == QLatin1Char('?') && i + 1 < n && s.at(i + 1).isDigit()) {
            qsizetype j = i + 1;
            while (j < n && s.at(j).isDigit()) ++j;
            out.push_back({Kind::Param, s.mid(i + 1, j - i - 1)});
            i = j;
        } else if (c == QLatin1Char('(')) {
            out.push_back({Kind::LParen, QStringLiteral("(")});
            ++i;
        } else if (c == QLatin1Char(')')) {
            out.push_back({Kind::RParen, QStringLiteral(")")});
            ++i;
        } else if (c == QLatin1Char(',')) {
            out.push_back({Kind::Comma, QStringLiteral(",")});
            ++i;
        } else {
            // Two-character operators are tried first, so <= is one token. Any other character is
            // an Op of its own, including ., *, ;, & and =.
            static const QStringList two = {QStringLiteral("<="), QStringLiteral(">="),
                                            QStringLiteral("<>"), QStringLiteral("!="),
                                            QStringLiteral("||")};
            const QString pair = s.mid(i, 2);
            if (two.contains(pair)) {
                out.push_back({Kind::Op, pair});
                i += 2;
            } else {
                out.push_back({Kind::Op, QString(c)});
                ++i;
            }
        }
    }
    return out;
}

// Only a Word matches, compared without regard to case, so a bracketed [FROM] is an Ident and
// never counts as the keyword.
bool is(const Token& t, const char* word) {
    return t.kind == Kind::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// LIKE is a Word, not an Op, so it never counts here. render uses this to decide on COLLATE, and
// transform uses it to recognise a unary plus.
bool isComparison(const Token& t) {
    if (t.kind != Kind::Op) return false;
    return t.text == QLatin1String("=") || t.text == QLatin1String("<>") ||
           t.text == QLatin1String("<") || t.text == QLatin1String(">") ||
           t.text == QLatin1String("<=") || t.text == QLatin1String(">=") ||
           t.text == QLatin1String("!=");
}

// Index of the next (or previous) token that is not blank, or -1.
qsizetype nextSolid(const std::vector<Token>& t, qsizetype i) {
    // Passing -1 gives the first solid token, which the checks below use to look at a statement's
    // first keyword.
    for (++i; i < qsizetype(t.size()); ++i)
        if (t[size_t(i)].kind != Kind::Space) return i;
    return -1;
}
qsizetype prevSolid(const std::vector<Token>& t, qsizetype i) {
    for (--i; i >= 0; --i)
        if (t[size_t(i)].kind != Kind::Space) return i;
    return -1;
}

// Jet functions and their counterparts registered on every connection.
QString functionName(const QString& word, bool emptyArgs, Target target) {
    // The lookup uses the lower-case name, and an empty result means no counterpart, so the caller
    // keeps the word. On the server Nz and Char are settled before the table, which would
    // otherwise give ifnull.
    const QString w = word.toLower();
    // The server has coalesce where SQLite has ifnull; every jet_* function exists on both.
    if (target == Target::Postgres && w == QLatin1String("nz")) return QStringLiteral("coalesce");
    // SQLite's char(n) is the server's chr(n).
    if (target == Target::Postgres && w == QLatin1String("char")) return QStringLiteral("chr");
    static const QHash<QString, QString> map = {
        {"left", "jet_left"},     {"left$", "jet_left"},    {"right", "jet_right"},
        {"right$", "jet_right"},  {"mid", "jet_mid"},       {"mid$", "jet_mid"},
        {"len", "jet_len"},       {"lcase", "jet_lcase"},   {"lcase$", "jet_lcase"},
        {"ucase", "jet_ucase"},   {"ucase$", "jet_ucase"},  {"trim$", "trim"},
        {"ltrim$", "ltrim"},      {"rtrim$", "rtrim"},      {"month", "jet_month"},
        {"day", "jet_day"},       {"year", "jet_year"},     {"hour", "jet_hour"},
        {"minute", "jet_minute"}, {"second", "jet_second"}, {"weekday", "jet_weekday"},
        {"now", "jet_now"},       {"iif", "jet_iif"},       {"nz", "ifnull"},
        {"instr", "jet_instr"},   {"str", "jet_str"},       {"str$", "jet_str"},
        {"cstr", "jet_str"},      {"clng", "jet_clng"},     {"cint", "jet_clng"},
    };
    // Date and Time map only with an empty argument list, so date(x) keeps the engine's own date
    // function.
    if (emptyArgs && w == QLatin1String("date")) return QStringLiteral("jet_date");
    if (emptyArgs && w == QLatin1String("time")) return QStringLiteral("jet_time");
    return map.value(w);
}

// Nz(value, 'text') on the server: the value as text, since coalesce wants both sides of one
// type (SQLite and Jet give the text for a missing number, the number otherwise). open is the
// index of the function's "(".
void textDefault(std::vector<Token>& t, qsizetype open) {
    // Only a second argument that is a single text literal right before the closing parenthesis is
    // handled, and then Nz(x, 'none') becomes Nz((x)::text, 'none'). The ')' and '::text' go in at
    // the comma before the '(' goes in after open, so the comma's index is still right when they
    // are inserted.
    int depth = 0;
    for (qsizetype k = open + 1; k < qsizetype(t.size()); ++k) {
        const Kind kind = t[size_t(k)].kind;
        if (kind == Kind::LParen) ++depth;
        // The post-decrement tests the depth before leaving a nested parenthesis, so only the
        // function's own ')' is met at depth 0.
        if (kind == Kind::RParen && depth-- == 0) return;  // one argument only
        if (kind != Kind::Comma || depth != 0) continue;
        const qsizetype def = nextSolid(t, k), close = def >= 0 ? nextSolid(t, def) : -1;
        if (def < 0 || t[size_t(def)].kind != Kind::String || close < 0 ||
            t[size_t(close)].kind != Kind::RParen)
            return;
        t.insert(t.begin() + k, Token{Kind::Word, QStringLiteral("::text")});
        t.insert(t.begin() + k, Token{Kind::RParen, QStringLiteral(")")});
        t.insert(t.begin() + open + 1, Token{Kind::LParen, QStringLiteral("(")});
        return;
    }
}

// Rewrites the tokens in place from Jet to SQLite. Returns whether DISTINCTROW was seen;
// with keepDistinctRow false it is removed, otherwise it becomes DISTINCT.
bool isDot(const std::vector<Token>& t, qsizetype i) {
    // An index of -1 gives false, so the results of nextSolid and prevSolid can be passed straight
    // in.
    return i >= 0 && t[size_t(i)].kind == Kind::Op && t[size_t(i)].text == QLatin1String(".");
}
// Word, Ident and String all count, because a name in an UPDATE may still be a quoted text at this
// point.
bool isNameToken(const Token& tok) {
    return tok.kind == Kind::Word || tok.kind == Kind::Ident || tok.kind == Kind::String;
}
// Compares without regard to case, so an alias written P matches p.
bool sameName(const Token& a, const QString& name) {
    return isNameToken(a) && a.text.compare(name, Qt::CaseInsensitive) == 0;
}

// Names as the engines read them. A quoted text where only a name can stand (beside a dot, after
// FROM, JOIN, INTO, UPDATE or TABLE, the target of an assignment) is a name; an update with an
// alias, or with its targets qualified by the table (Jet writes both), names the table itself.
void names(std::vector<Token>& t, bool server) {
    // In select * from 'PESSOAS' the text after FROM becomes an Ident, and so does the text before
    // the dot in 'P'.nome; render then quotes them as names.
    for (qsizetype i = 0; i < qsizetype(t.size()); ++i) {
        if (t[size_t(i)].kind != Kind::String) continue;
        const qsizetype p = prevSolid(t, i), n = nextSolid(t, i);
        if (isDot(t, p) || isDot(t, n) ||
            (p >= 0 &&
             (is(t[size_t(p)], "FROM") || is(t[size_t(p)], "JOIN") || is(t[size_t(p)], "INTO") ||
              is(t[size_t(p)], "UPDATE") || is(t[size_t(p)], "TABLE"))))
            t[size_t(i)].kind = Kind::Ident;
    }
    // SQLite's schema "main" is the server's current one: a table named there needs no schema.
    for (qsizetype i = 0; server && i < qsizetype(t.size()); ++i) {
        // main followed by a dot in a table position is blanked along with the dot, so FROM
        // main.PESSOAS becomes FROM PESSOAS. A quoted main followed by a dot was already made an
        // Ident above, so it is removed the same way.
        if (!sameName(t[size_t(i)], QStringLiteral("main")) || t[size_t(i)].kind == Kind::String)
            continue;
        const qsizetype p = prevSolid(t, i), n = nextSolid(t, i);
        if (isDot(t, n) && p >= 0 &&
            (is(t[size_t(p)], "FROM") || is(t[size_t(p)], "JOIN") || is(t[size_t(p)], "INTO") ||
             is(t[size_t(p)], "UPDATE") || is(t[size_t(p)], "TABLE") ||
             t[size_t(p)].kind == Kind::Comma))
            t[size_t(i)] = t[size_t(n)] = {Kind::Space, QString()};
    }
    // The statement keyword is the first solid token or, after WITH, the first UPDATE, SELECT,
    // DELETE, INSERT or REPLACE at parenthesis level 0. Only an UPDATE is rewritten further.
    qsizetype u = nextSolid(t, -1);
    if (u >= 0 && is(t[size_t(u)], "WITH")) {
        // The statement proper follows the common tables.
        int level = 0;
        for (u = nextSolid(t, u); u >= 0; u = nextSolid(t, u)) {
            const Token& tok = t[size_t(u)];
            if (tok.kind == Kind::LParen) ++level;
            if (tok.kind == Kind::RParen) --level;
            if (level == 0 && (is(tok, "UPDATE") || is(tok, "SELECT") || is(tok, "DELETE") ||
                               is(tok, "INSERT") || is(tok, "REPLACE")))
                break;
        }
    }
    if (u < 0 || !is(t[size_t(u)], "UPDATE")) return;
    qsizetype table = nextSolid(t, u);
    // For UPDATE OR REPLACE and the like, OR and the word after it are skipped to reach the table.
    if (table >= 0 && is(t[size_t(table)], "OR")) table = nextSolid(t, nextSolid(t, table));
    if (table < 0 || !isNameToken(t[size_t(table)])) return;
    qsizetype after = nextSolid(t, table);
    if (isDot(t, after)) {  // schema.table
        table = nextSolid(t, after);
        if (table < 0 || !isNameToken(t[size_t(table)])) return;
        after = nextSolid(t, table);
    }
    QString alias;
    // With AS, the keyword and the alias are both blanked. Without it, a name right after the
    // table that is not SET is taken as the alias and blanked.
    if (after >= 0 && is(t[size_t(after)], "AS")) {
        const qsizetype a = nextSolid(t, after);
        if (a < 0 || !isNameToken(t[size_t(a)])) return;
        alias = t[size_t(a)].text;
        t[size_t(after)] = t[size_t(a)] = {Kind::Space, QString()};
        after = nextSolid(t, a);
    } else if (after >= 0 && isNameToken(t[size_t(after)]) && !is(t[size_t(after)], "SET")) {
        alias = t[size_t(after)].text;
        t[size_t(after)] = {Kind::Space, QString()};
        after = nextSolid(t, after);
    }
    // Anything other than SET at this point ends the rewrite with only the earlier changes made.
    if (after < 0 || !is(t[size_t(after)], "SET")) return;
    const QString tableName = t[size_t(table)].text;
    // Each target of the SET list: unqualified, and a name even when written as a text.
    for (qsizetype pos = nextSolid(t, after); pos >= 0;) {
        qsizetype column = pos;
        const qsizetype dot = nextSolid(t, pos);
        // A target qualified by the table or its alias loses the qualifier and the dot, so SET
        // P.nome = 'x' becomes SET nome = 'x'.
        if (isDot(t, dot) && (sameName(t[size_t(pos)], tableName) ||
                              (!alias.isEmpty() && sameName(t[size_t(pos)], alias)))) {
            column = nextSolid(t, dot);
            if (column < 0) return;
            t[size_t(pos)] = t[size_t(dot)] = {Kind::Space, QString()};
        }
        const qsizetype eq = nextSolid(t, column);
        // A quoted target directly followed by = becomes a name, so 'nome' = 'x' sets the column
        // nome.
        if (t[size_t(column)].kind == Kind::String && eq >= 0 &&
            t[size_t(eq)].text == QLatin1String("="))
            t[size_t(column)].kind = Kind::Ident;
        int depth = 0;
        qsizetype k = eq;
        for (; k >= 0; k = nextSolid(t, k)) {
            const Token& tok = t[size_t(k)];
            if (tok.kind == Kind::LParen) ++depth;
            if (tok.kind == Kind::RParen) --depth;
            if (depth == 0 && (tok.kind == Kind::Comma || is(tok, "WHERE"))) break;
        }
        if (k < 0 || t[size_t(k)].kind != Kind::Comma) break;
        pos = nextSolid(t, k);
    }
    // Every other alias.column, in the WHERE or a subquery, gets a copy of the table token. UPDATE
    // PESSOAS P SET nome='x' WHERE P.id=1 becomes UPDATE PESSOAS SET nome='x' WHERE PESSOAS.id=1.
    if (alias.isEmpty()) return;
    for (qsizetype i = 0; i < qsizetype(t.size()); ++i)
        if (sameName(t[size_t(i)], alias) && isDot(t, nextSolid(t, i)))
            t[size_t(i)] = t[size_t(table)];
}

// names runs first, so the pass below already sees quoted names as Idents. Each rewrite ends with
// break, so a token takes at most one. A word that matches no case falls through to the
// function-call check at the end.
bool transform(std::vector<Token>& t, bool keepDistinctRow, Target target) {
    names(t, target == Target::Postgres);
    bool distinctRow = false;
    const bool server = target == Target::Postgres;
    for (qsizetype i = 0; i < qsizetype(t.size()); ++i) {
        Token& tok = t[size_t(i)];
        switch (tok.kind) {
            case Kind::Word: {
                if (server && is(tok, "LIKE")) {
                    // The server refuses LIKE on a collation that ignores case: our operators
                    // compare the lower-case text with the Jet pattern instead.
                    const qsizetype p = prevSolid(t, i);
                    // NOT LIKE becomes one !~#~ operator with NOT blanked, and LIKE alone becomes
                    // ~#~.
                    if (p >= 0 && is(t[size_t(p)], "NOT")) {
                        t[size_t(p)] = {Kind::Space, QString()};
                        tok = {Kind::Op, QStringLiteral("!~#~")};
                    } else {
                        tok = {Kind::Op, QStringLiteral("~#~")};
                    }
                    break;
                }
                if (server && is(tok, "CROSS")) {
                    // SQLite takes CROSS JOIN ... ON as an inner join in the written order; the
                    // server wants no ON after CROSS JOIN.
                    const qsizetype j = nextSolid(t, i);
                    // The scan starts after JOIN and the joined table's first token, and stops at
                    // the end of that join item. Only an ON met at level 0 before that point
                    // blanks CROSS, leaving JOIN ... ON; otherwise the word goes on through the
                    // checks below.
                    int level = 0;
                    bool on = false;
                    for (qsizetype k = j >= 0 ? nextSolid(t, j) : -1; k >= 0; k = nextSolid(t, k)) {
                        const Token& w = t[size_t(k)];
                        if (w.kind == Kind::LParen) ++level;
                        if (w.kind == Kind::RParen && --level < 0) break;
                        if (level != 0) continue;
                        if (is(w, "ON")) on = true;
                        if (on || w.kind == Kind::Comma || is(w, "JOIN") || is(w, "WHERE") ||
                            is(w, "GROUP") || is(w, "ORDER") || is(w, "LIMIT") || is(w, "UNION"))
                            break;
                    }
                    if (j >= 0 && is(t[size_t(j)], "JOIN") && on) {
                        tok = {Kind::Space, QString()};
                        break;
                    }
                }
                if (server && is(tok, "INDEX")) {
                    // The server keeps an index beside its table: its name takes no schema.
                    const qsizetype first = nextSolid(t, -1);
                    // After IF, a moves three tokens on, past NOT EXISTS, to the index name. A
                    // name followed by a dot loses that qualifier and the dot. On the server this
                    // case ends every INDEX word, whether or not it changed anything.
                    qsizetype a = nextSolid(t, i);
                    if (a >= 0 && is(t[size_t(a)], "IF"))
                        a = nextSolid(t, nextSolid(t, nextSolid(t, a)));
                    const qsizetype dot = a >= 0 ? nextSolid(t, a) : -1;
                    if (first >= 0 && is(t[size_t(first)], "CREATE") && dot >= 0 &&
                        t[size_t(dot)].kind == Kind::Op &&
                        t[size_t(dot)].text == QLatin1String("."))
                        t[size_t(a)] = t[size_t(dot)] = {Kind::Space, QString()};
                    break;
                }
                if (server && is(tok, "PRIMARY")) {
                    // A table's INTEGER PRIMARY KEY numbers the rows added without it, as SQLite
                    // does (lists of numbers kept in their order).
                    const qsizetype p = prevSolid(t, i), k = nextSolid(t, i),
                                    first = nextSolid(t, -1);
                    // Only INTEGER PRIMARY KEY in a CREATE statement is changed, giving INTEGER
                    // GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY.
                    if (p >= 0 && is(t[size_t(p)], "INTEGER") && k >= 0 &&
                        is(t[size_t(k)], "KEY") && first >= 0 && is(t[size_t(first)], "CREATE")) {
                        tok.text = QStringLiteral("GENERATED BY DEFAULT AS IDENTITY PRIMARY");
                        break;
                    }
                }
                if (server && is(tok, "TEMP")) {
                    const qsizetype a = nextSolid(t, i);
                    // TEMP followed by a dot is a schema name and becomes pg_temp.
                    if (a > 0 && t[size_t(a)].kind == Kind::Op &&
                        t[size_t(a)].text == QLatin1String(".")) {
                        tok.text = QStringLiteral("pg_temp");
                        break;
                    }
                }
                if (is(tok, "DISTINCTROW")) {
                    distinctRow = true;
                    // analyse passes false, so its statement loses the word; translate passes true
                    // and keeps it as DISTINCT.
                    if (keepDistinctRow) {
                        tok.text = QStringLiteral("DISTINCT");
                    } else {
                        tok = {Kind::Space, QString()};
                    }
                    break;
                }
                if (is(tok, "DELETE")) {
                    // "delete * from" and "delete T.* from": SQLite names no columns here.
                    qsizetype a = nextSolid(t, i);
                    if (a > 0 && t[size_t(a)].kind == Kind::Op &&
                        t[size_t(a)].text == QLatin1String("*")) {
                        t[size_t(a)] = {Kind::Space, QString()};
                    } else if (a > 0 &&
                               (t[size_t(a)].kind == Kind::Word ||
                                t[size_t(a)].kind == Kind::Ident) &&
                               !is(t[size_t(a)], "FROM")) {
                        qsizetype b = nextSolid(t, a), c = b > 0 ? nextSolid(t, b) : -1;
                        if (c > 0 && t[size_t(b)].text == QLatin1String(".") &&
                            t[size_t(c)].text == QLatin1String("*")) {
                            t[size_t(a)] = t[size_t(b)] = t[size_t(c)] = {Kind::Space, QString()};
                        }
                    }
                    break;
                }
                // TRUE is written as -1 and FALSE as 0.
                if (is(tok, "TRUE")) {
                    tok = {Kind::Number, QStringLiteral("-1")};
                    break;
                }
                if (is(tok, "FALSE")) {
                    tok = {Kind::Number, QStringLiteral("0")};
                    break;
                }
                if (is(tok, "MOD")) {
                    tok = {Kind::Op, QStringLiteral("%")};
                    break;
                }
                // Any other word followed by ( is taken as a call. emptyArgs is true when )
                // follows at once, which is what tells Date() from date(x).
                const qsizetype a = nextSolid(t, i);
                if (a > 0 && t[size_t(a)].kind == Kind::LParen) {
                    const qsizetype b = nextSolid(t, a);
                    const bool emptyArgs = b > 0 && t[size_t(b)].kind == Kind::RParen;
                    if (server && is(tok, "NZ")) textDefault(t, a);
                    const QString f = functionName(tok.text, emptyArgs, target);
                    // This writes through t[i] rather than tok. textDefault may insert tokens and
                    // move the vector's storage, which would leave tok dangling, but all its
                    // inserts lie after i, so i still indexes the name.
                    if (!f.isEmpty()) t[size_t(i)].text = f;
                }
                break;
            }
            case Kind::Op:
                // & becomes || on both engines.
                if (tok.text == QLatin1String("&")) tok.text = QStringLiteral("||");
                if (server && tok.text == QLatin1String("+")) {
                    // A unary plus steers SQLite's planner; the server has none for text.
                    const qsizetype p = prevSolid(t, i);
                    const Token* before = p >= 0 ? &t[size_t(p)] : nullptr;
                    // A plus counts as unary when it follows nothing, a comma, (, a comparison or
                    // one of the listed words, and it is then blanked. After an operand it is an
                    // addition and stays. The plus that analyse writes into a Word is not an Op;
                    // render strips it instead.
                    if (!before || before->kind == Kind::Comma || before->kind == Kind::LParen ||
                        isComparison(*before) ||
                        (before->kind == Kind::Word &&
                         (is(*before, "WHERE") || is(*before, "AND") || is(*before, "OR") ||
                          is(*before, "BY") || is(*before, "NOT") || is(*before, "ON") ||
                          is(*before, "SELECT"))))
                        tok = {Kind::Space, QString()};
                }
                // On the server a ; is allowed only as the last solid token and is dropped;
                // anything after it throws.
                if (server && tok.text == QLatin1String(";")) {
                    if (nextSolid(t, i) >= 0)
                        throw Error(QStringLiteral(
                            "Caracteres encontrados após o final da instrução SQL."));
                    tok = {Kind::Space, QString()};
                }
                break;
            default:
                break;
        }
    }
    return distinctRow;
}

// The server wants a name for every subquery in a FROM clause ("from (select ...)" is enough for
// the dialect and for SQLite): each one without gets one of its own.
void nameSubqueries(std::vector<Token>& t) {
    // The stack pairs each ) with its (, and an unmatched ) is ignored. A pair whose content
    // starts with SELECT and that follows FROM or JOIN needs a name, unless the next solid token
    // is AS, an Ident, or a Word that is none of the listed clause words, which is then its alias.
    std::vector<qsizetype> open;
    int named = 0;
    for (qsizetype i = 0; i < qsizetype(t.size()); ++i) {
        if (t[size_t(i)].kind == Kind::LParen) {
            open.push_back(i);
            continue;
        }
        if (t[size_t(i)].kind != Kind::RParen || open.empty()) continue;
        const qsizetype left = open.back();
        open.pop_back();
        const qsizetype first = nextSolid(t, left), before = prevSolid(t, left);
        if (first < 0 || !is(t[size_t(first)], "SELECT") || before < 0 ||
            !(is(t[size_t(before)], "FROM") || is(t[size_t(before)], "JOIN")))
            continue;
        const qsizetype after = nextSolid(t, i);
        if (after >= 0) {
            const Token& a = t[size_t(after)];
            static const char* const clauses[] = {
                "WHERE",  "GROUP",     "ORDER", "HAVING",  "LIMIT", "UNION",
                "EXCEPT", "INTERSECT", "INNER", "LEFT",    "RIGHT", "FULL",
                "CROSS",  "JOIN",      "ON",    "NATURAL", "OFFSET"};
            bool clause = false;
            for (const char* c : clauses) clause |= is(a, c);
            if (is(a, "AS") || a.kind == Kind::Ident || (a.kind == Kind::Word && !clause))
                continue;  // named already
        }
        // Names count up from 1 within a statement, so from (select ...) where becomes from
        // (select ...) AS telmora_t1 where. A subquery that ends the statement is named too. The
        // leading space separates the name from the ), and the loop then steps over the inserted
        // token.
        t.insert(t.begin() + i + 1,
                 Token{Kind::Word, QStringLiteral(" AS telmora_t%1").arg(++named)});
    }
}

QString render(const std::vector<Token>& t, qsizetype from, qsizetype to, Target target) {
    // from and to are token indices, and a to below 0 means the end. analyse passes solid[from] so
    // that the rendering starts at FROM.
    if (to < 0) to = qsizetype(t.size());
    QString out;
    const bool server = target == Target::Postgres;
    for (qsizetype i = from; i < to; ++i) {
        const Token& tok = t[size_t(i)];
        switch (tok.kind) {
            case Kind::String: {
                out += sqlText(tok.text);
                // On the server the column's collation decides, and a bare literal takes the
                // type of the other side (a number, a date).
                if (server) break;
                // A text compared with a literal follows the registry's text rules even when the
                // other side is an expression (Jet compares every text the same way).
                const qsizetype p = prevSolid(t, i), n = nextSolid(t, i);
                // A literal with a comparison right before or after it gets COLLATE and the
                // registry collation's name, so nome = 'x' becomes nome = 'x' COLLATE followed by
                // that name. LIKE is no comparison, so its pattern gets none.
                if ((p >= 0 && isComparison(t[size_t(p)])) ||
                    (n >= 0 && isComparison(t[size_t(n)])))
                    out += QStringLiteral(" COLLATE ") + QLatin1String(text::kCollation);
                break;
            }
            case Kind::Date:
                // A Date token already holds the stored form and only needs its quotes.
                out += QLatin1Char('\'') + tok.text + QLatin1Char('\'');
                break;
            case Kind::Param:
                out += (server ? QLatin1Char('$') : QLatin1Char('?')) + tok.text;
                break;
            case Kind::Ident:
                // A bracketed name is always quoted. On the server it is lower-cased first, so
                // [Nome] and a bare nome reach the same column there.
                out += sqlIdentifier(server ? tok.text.toLower() : tok.text);
                break;
            case Kind::Word:
                // The plus that analyse() puts before an ordering column is SQLite's alone.
                out += server && tok.text.startsWith(QLatin1Char('+')) ? tok.text.mid(1) : tok.text;
                break;
            default:
                // Spaces, numbers, operators, parentheses and commas are written as they are.
                out += tok.text;
        }
    }
    return out;
}

}  // namespace db::dialect::detail
