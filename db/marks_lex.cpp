// SQLite's own text, in tokens that keep their exact spelling.
#include "db/marks_rewriter.h"

namespace db::marks::detail {

// Splits the text into tokens whose texts, joined in order, give back the input exactly; name
// holds a word's spelling or a quoted text with its quotes removed, and stays empty for every
// other kind.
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
            // An unclosed block comment swallows the rest of the text.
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
            // An unclosed quote ends at the end of the text instead of past it.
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
            // Every other character is a token of its own, so <= or || come out as two Other
            // tokens; an update's = is found by its text.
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
        // Walks from i by step (-1 back, 1 forward) to the nearest token that is not blank or
        // comment; -1 when there is none.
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

// Only a bare word matches; a quoted name never reads as a keyword.
bool isWord(const Tok& t, const char* w) {
    return t.k == K::Word && t.name.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}
bool isName(const Tok& t) {
    return t.k == K::Word || t.k == K::Ident;
}
// Unlike isWord, also matches a quoted name, so "sel" and sel are the same column.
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
    // A quoted name is never a clause word, so "where" can still be a table's alias.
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

}  // namespace db::marks::detail
