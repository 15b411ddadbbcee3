/*
 * Replaces "||name||" placeholders in a subject or message with one person's values. scan walks
 * the text once, splitting it into literal runs and placeholder names and handing each to a
 * callback. Subs_Campo substitutes on the fly through a value lookup. Template runs scan once to
 * keep the literal pieces and a list of distinct column indexes, so that fill and fillFrom only
 * join strings for each person. names lists the distinct names, and packetValue reads the leading
 * digits of a typed number.
 */
#include "mail/placeholders.h"

#include <QDate>
#include <QDateTime>
#include <limits>

#include "db/recordset.h"
#include "ground/text_rules/text_rules.h"

namespace mail {

namespace {

// Walks text as Subs_Campo does, calling literal() for kept text and column() per name.
template <typename Literal, typename Column>
void scan(const QString& text, Literal literal, Column column) {
    const qsizetype n = text.size();
    qsizetype p = 0;
    qsizetype runStart = 0;
    while (p < n) {
        // A "||" opens a placeholder only when another "||" follows it, and the name is everything
        // in between. For "||a||b||" the name is "a", and the literal that follows is "b||",
        // because the last pair has nothing after it to close it.
        if (p + 1 < n && text.at(p) == u'|' && text.at(p + 1) == u'|') {
            const qsizetype close = text.indexOf(QStringLiteral("||"), p + 2);
            if (close >= 0) {
                literal(QStringView(text).mid(runStart, p - runStart));
                column(text.mid(p + 2, close - (p + 2)));
                p = close + 2;
                runStart = p;
                continue;
            }
        }
        // When no closing pair is found, the bars are not consumed. p moves on by one character,
        // so the bars stay in the current literal run.
        ++p;
    }
    // The trailing literal is reported even when it is empty, so literal() is called at least once
    // for any text.
    literal(QStringView(text).mid(runStart));
}

}  // namespace

QString Subs_Campo(const QString& text,
                   const std::function<std::optional<QString>(const QString& name)>& value) {
    QString out;
    out.reserve(text.size());
    scan(
        text, [&](QStringView piece) { out += piece; },
        [&](const QString& name) {
            const std::optional<QString> v = value(name);
            // The exception leaves before out is returned, so a caller never gets partly filled
            // text.
            if (!v) throw UnknownColumn{name};
            out += *v;
        });
    return out;
}

QString placeholderText(const QVariant& value) {
    // A Null value gives an empty text. Any other value is formatted by text_rules.
    if (value.isNull()) return QString();
    return text_rules::Texto_Campo(value);
}

// fields is captured by reference but is read only while the delegated constructor runs scan, so
// it needs to live only during construction.
Template::Template(const QString& text, const db::Recordset& fields)
    : Template(text, [&fields](const QString& name) { return fields.fieldIndex(name); }) {}

QStringList Template::names(const QString& text) {
    QStringList out;
    scan(
        text, [](QStringView) {},
        [&](const QString& name) {
            if (!out.contains(name)) out.append(name);
        });
    return out;
}

Template::Template(const QString& text, const std::function<int(const QString& name)>& column) {
    scan(
        text,
        [&](QStringView piece) {
            // Empty literals, such as the one between two adjacent placeholders, add no piece.
            if (!piece.isEmpty()) pieces_.append({piece.toString(), -1});
        },
        [&](const QString& name) {
            const int index = column(name);
            if (index < 0) throw UnknownColumn{name};
            // A repeated name shares one slot. For "||nome|| e ||nome||", columns_ holds one index
            // and both placeholder pieces carry k = 0.
            int k = int(columns_.indexOf(index));
            if (k < 0) {
                k = int(columns_.size());
                columns_.append(index);
            }
            pieces_.append({QString(), k});
        });
}

QString Template::fill(const QStringList& values) const {
    QString out;
    // QList::value gives an empty string for an index past the end, so a short values list leaves
    // those placeholders empty.
    for (const Piece& p : pieces_) out += p.column < 0 ? p.literal : values.value(p.column);
    return out;
}

QString Template::fillFrom(const QStringList& row) const {
    QString out;
    for (const Piece& p : pieces_)
        out += p.column < 0 ? p.literal : row.value(columns_.at(p.column));
    return out;
}

int packetValue(const QString& text) {
    qint64 n = 0;
    for (QChar ch : text) {
        // Reading stops at the first character that is not a digit. "2,5" gives 2, while "" and
        // "-3" give 0.
        if (ch < u'0' || ch > u'9') break;
        n = n * 10 + (ch.unicode() - u'0');
        // The qint64 is checked after every digit, so it can never overflow. Once the number
        // passes the int maximum, that maximum is returned.
        if (n > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    }
    return int(n);
}

}  // namespace mail
