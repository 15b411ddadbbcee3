/*
 * Reads vCard 2.1, 3.0 and 4.0 text into VCard and VProperty values and maps a card onto a Pessoa,
 * and writes a Pessoa back as 3.0 or 4.0. Lines come from a ContactsReader. forEachVCard joins
 * folded and continued lines into logical lines, drops those over kMaxPropriedade and hands each
 * one to parseLine. Each finished card goes to a callback. mapVCard fills Pessoa columns from the
 * standard properties and gathers what has no field into the observation. writeVCard adds
 * kX-prefixed properties for columns the standard ones cannot carry exactly. When readExact finds
 * them on a card, it lets them win over the rest of that card.
 */
#include "permuto/vcard.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include "ground/codec/windows1252.h"
#include "ground/text_rules/text_rules.h"
#include "permuto/csv.h"

namespace permuto {

namespace {

const QString kX = QStringLiteral("X-TELMORA-");

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "=" followed by two hex digits becomes that byte, so "=41" gives "A" and "=3D" gives "=". Any
// other "=", including one with fewer than two characters after it, is copied as it is.
QByteArray quotedPrintable(const QByteArray& in) {
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '=' && i + 2 < in.size()) {
            const int h = hexValue(in[i + 1]), l = hexValue(in[i + 2]);
            if (h >= 0 && l >= 0) {
                out += char(h * 16 + l);
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString bytesAsText(const QByteArray& bytes, const QString& charset) {
    // Charset names containing 8859-1, 1252 or LATIN1, in any case, are decoded as Windows-1252.
    // Every other name, or none, goes to decodeText.
    const QString cs = charset.toUpper();
    if (cs.contains(QLatin1String("8859-1")) || cs.contains(QLatin1String("1252")) ||
        cs.contains(QLatin1String("LATIN1")))
        return codec::decodeWindows1252(bytes);
    return decodeText(bytes);
}

// Splits at unescaped sep, undoing the escapes of each piece.
QStringList splitEscaped(const QString& value, QChar sep) {
    QStringList out;
    QString cur;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash as the last character has nothing after it, so it is kept as a literal
        // backslash. With separator ',', the text "a\,b,c" gives "a,b" and "c".
        if (c == u'\\' && i + 1 < value.size()) {
            const QChar n = value[++i];
            if (n == u'n' || n == u'N')
                cur += u'\n';
            else
                cur += n;
        } else if (c == sep) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last piece is always added, so empty input gives one empty string and "a;" gives "a" and
    // "".
    out << cur;
    return out;
}

QString unescape(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // Same escape rules as splitEscaped without splitting: "\n" and "\N" become a newline, and
        // "\;" becomes ";".
        if (c == u'\\' && i + 1 < value.size()) {
            const QChar n = value[++i];
            out += (n == u'n' || n == u'N') ? QChar(u'\n') : n;
        } else {
            out += c;
        }
    }
    return out;
}

// One logical line into a property; false when it has no ":".
bool parseLine(const QString& line, VProperty& p) {
    // The name part ends at the first ":" outside double quotes.
    qsizetype colon = -1;
    // Quotes are tracked so that a ":" inside a quoted parameter value does not end the name part.
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'"') quoted = !quoted;
        if (line[i] == u':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon < 0) return false;
    const QString head = line.left(colon);
    QStringList parts;
    {
        QString cur;
        bool q = false;
        for (const QChar c : head) {
            if (c == u'"') q = !q;
            if (c == u';' && !q) {
                parts << cur;
                cur.clear();
            } else {
                cur += c;
            }
        }
        parts << cur;
    }
    QString name = parts.takeFirst().trimmed();
    // A group prefix is split off, so "item1.TEL" gives group "item1" and name "TEL".
    if (const qsizetype dot = name.indexOf(u'.'); dot >= 0) {
        p.group = name.left(dot);
        name = name.mid(dot + 1);
    }
    p.name = name.toUpper();
    for (const QString& part : parts) {
        const qsizetype eq = part.indexOf(u'=');
        QString pname, pvalue;
        if (eq < 0) {
            // vCard 2.1 names neither types (TEL;HOME;VOICE) nor encodings (;QUOTED-PRINTABLE,
            // ;BASE64).
            const QString bare = part.trimmed().toUpper();
            // "TEL;HOME;VOICE" gives two TYPE parameters. ";QUOTED-PRINTABLE" gives
            // ENCODING=QUOTED-PRINTABLE.
            pname = bare == u"QUOTED-PRINTABLE" || bare == u"BASE64" || bare == u"B" ||
                            bare == u"8BIT" || bare == u"7BIT"
                        ? QStringLiteral("ENCODING")
                        : QStringLiteral("TYPE");
            pvalue = part;
        } else {
            pname = part.left(eq).trimmed().toUpper();
            pvalue = part.mid(eq + 1);
        }
        pvalue = pvalue.trimmed();
        if (pvalue.size() >= 2 && pvalue.startsWith(u'"') && pvalue.endsWith(u'"'))
            pvalue = pvalue.mid(1, pvalue.size() - 2);
        // Comma-separated values become separate pairs, so TYPE=HOME,VOICE gives (TYPE,HOME) and
        // (TYPE,VOICE). A quoted value is split at its commas too.
        for (const QString& v : pvalue.split(u',')) p.params.emplace_back(pname, v.trimmed());
    }
    // param returns the first match, so when ENCODING appears twice the first one decides.
    const QString encoding = p.param(QStringLiteral("ENCODING")).toUpper();
    const QString charset = p.param(QStringLiteral("CHARSET"));
    if (encoding == u"QUOTED-PRINTABLE") {
        // The file was read as text; a quoted-printable value is ASCII, its bytes are decoded
        // by its own charset (UTF-8, or Windows-1252 when they are not valid UTF-8).
        const QString v = line.mid(colon + 1);
        // toLatin1 would lose any character above 0xFF. A value holding one is kept as read, with
        // no decoding.
        bool narrow = true;
        for (const QChar c : v)
            if (c.unicode() > 0xFF) narrow = false;
        p.value = narrow ? bytesAsText(quotedPrintable(v.toLatin1()), charset) : v;
    } else if (encoding == u"B" || encoding == u"BASE64") {
        QString b64 = line.mid(colon + 1);
        // Whitespace left from unfolding is removed before decoding.
        b64.remove(QRegularExpression(QStringLiteral("\\s")));
        p.binary = QByteArray::fromBase64(b64.toLatin1());
        // PHOTO, LOGO, SOUND and KEY keep only the bytes, and their value stays empty. Other
        // base64 properties also get the bytes as text.
        if (p.name != u"PHOTO" && p.name != u"LOGO" && p.name != u"SOUND" && p.name != u"KEY")
            p.value = decodeText(p.binary);
    } else {
        p.value = line.mid(colon + 1);
    }
    return true;
}

}  // namespace

// An absent parameter and a parameter with an empty value both return an empty string.
QString VProperty::param(const QString& name) const {
    for (const auto& [n, v] : params)
        if (n == name) return v;
    return {};
}

// Parameter names are compared as exact "TYPE", which works because parseLine upper-cases them.
// Values are compared without case.
bool VProperty::hasType(const QString& type) const {
    for (const auto& [n, v] : params)
        if (n == u"TYPE" && v.compare(type, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// True for PREF given as a TYPE value, or for a PREF parameter with any value.
bool VProperty::preferred() const {
    if (hasType(QStringLiteral("PREF"))) return true;
    for (const auto& [n, v] : params)
        if (n == u"PREF") return true;
    return false;
}

// Names are stored in upper case, so callers must pass the name in upper case.
const VProperty* VCard::first(const QString& name) const {
    for (const VProperty& p : props)
        if (p.name == name) return &p;
    return nullptr;
}

QStringList components(const QString& value) {
    return splitEscaped(value, u';');
}

QStringList listItems(const QString& value) {
    return splitEscaped(value, u',');
}

QList<VCard> readVCards(const QByteArray& bytes) {
    QList<VCard> cards;
    forEachVCard(bytes, [&](VCard&& card) { cards << std::move(card); });
    return cards;
}

// The callback always returns true, so every card is delivered. The reader's error text from the
// inner overload is not passed on.
void forEachVCard(const QByteArray& bytes, const std::function<void(VCard&&)>& take) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ContactsReader in(buffer);
    forEachVCard(in, [&](VCard&& c) {
        take(std::move(c));
        return true;
    });
}

namespace {

bool nameHas(const QString& logical, QLatin1String what) {
    // Only the part before the first ":" is searched. A line that starts with ":" has no name part
    // and gives false.
    const qsizetype c = logical.indexOf(u':');
    return c > 0 && QStringView(logical).left(c).contains(what, Qt::CaseInsensitive);
}

// A line of vCard 2.1 base64 that its writer did not fold: base64 characters only.
bool base64Only(QStringView line) {
    // An empty line gives false, so a blank line ends an unfolded base64 run.
    if (line.isEmpty()) return false;
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        if (!((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
              u == u'+' || u == u'/' || u == u'='))
            return false;
    }
    return true;
}

}  // namespace

QString forEachVCard(ContactsReader& in, const std::function<bool(VCard&&)>& take) {
    // Reading always keeps one line ahead in next, so continuation lines can be joined to the
    // current logical line before it is parsed.
    Line next;
    bool haveNext = in.next(next);
    VCard current;
    bool inCard = false;
    qsizetype cardSize = 0;
    // Nested BEGIN:VCARD blocks raise the depth. Only the outermost BEGIN starts a card, and only
    // depth-1 properties are kept.
    int depth = 0;
    while (haveNext) {
        const int lineNo = next.number;
        QString logical = std::move(next.text);
        bool tooLong = next.cut;
        haveNext = in.next(next);
        const bool qp = nameHas(logical, QLatin1String("QUOTED-PRINTABLE"));
        const bool b64 = !qp && (nameHas(logical, QLatin1String("BASE64")) ||
                                 nameHas(logical, QLatin1String("ENCODING=B")));
        while (haveNext) {
            const QStringView nx(next.text);
            qsizetype from = 0;
            if (!nx.isEmpty() && (nx[0] == u' ' || nx[0] == u'\t')) {
                // A folded line; after a quoted-printable soft break too, whose "=" goes.
                if (qp && logical.endsWith(u'=')) logical.chop(1);
                from = 1;
            } else if (qp && logical.endsWith(u'=')) {
                logical.chop(1);  // a soft line break of quoted-printable
            } else if (b64 && base64Only(nx)) {
                // vCard 2.1 base64 going on without folding.
            } else {
                break;
            }
            tooLong |= next.cut;
            // Once the line is too long, the rest of its continuation lines are still read, so
            // they are not taken as new properties, but they are dropped.
            if (!tooLong && logical.size() + nx.size() - from > kMaxPropriedade) tooLong = true;
            if (!tooLong) logical += nx.sliced(from);
            haveNext = in.next(next);
        }
        if (logical.trimmed().isEmpty()) continue;
        VProperty p;
        if (tooLong) {
            // Kept out: its name only, to say so.
            const qsizetype end = logical.indexOf(QRegularExpression(QStringLiteral("[;:]")));
            if (inCard && depth == 1)
                current.descartadas << logical.left(end < 0 ? 20 : std::min<qsizetype>(end, 20))
                                           .trimmed()
                                           .toUpper();
            continue;
        }
        if (!parseLine(logical, p)) continue;
        if (p.name == u"BEGIN" &&
            p.value.trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0) {
            if (depth++ == 0) {
                current = VCard{};
                inCard = true;
                cardSize = 0;
                current.line = lineNo;
            }
            continue;
        }
        if (p.name == u"END" &&
            p.value.trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0) {
            // An END with no open BEGIN is ignored. When take returns false, reading stops and the
            // reader's error text is returned.
            if (depth > 0 && --depth == 0 && inCard) {
                inCard = false;
                if (!take(std::move(current))) return in.error();
            }
            continue;
        }
        if (!inCard || depth != 1) continue;
        if (p.name == u"VERSION") current.version = p.value.trimmed();
        // Kept properties are summed by logical-line length. Once the sum passes kMaxCartao, each
        // later property is named in descartadas instead of kept, and earlier ones stay.
        cardSize += logical.size();
        if (cardSize > kMaxCartao) {
            current.descartadas << p.name;
            continue;
        }
        current.props << std::move(p);
    }
    if (!in.error().isEmpty()) return in.error();
    // A card missing its END is still delivered, and take's answer to it is ignored.
    if (inCard) take(std::move(current));
    return {};
}

void splitStreet(const QString& street, QString& logradouro, QString& rua, QString& numero) {
    // "Av. Paulista, 1000" gives type "Av.", street "Paulista" and number "1000". The type must be
    // followed by a space, is matched without case, and is stored as the list spells it.
    static const QStringList kTypes = {
        QStringLiteral("Av."),  QStringLiteral("Al."),  QStringLiteral("R."),
        QStringLiteral("Tr."),  QStringLiteral("Vl."),  QStringLiteral("Rdv."),
        QStringLiteral("Etr."), QStringLiteral("Pça."), QStringLiteral("Lgo."),
        QStringLiteral("Jd."),  QStringLiteral("Prq."), QStringLiteral("Pr.")};
    QString s = street.trimmed();
    logradouro.clear();
    numero.clear();
    for (const QString& t : kTypes)
        if (s.startsWith(t + u' ', Qt::CaseInsensitive)) {
            logradouro = t;
            s = s.mid(t.size()).trimmed();
            break;
        }
    const qsizetype comma = s.lastIndexOf(u',');
    // The text after the last comma is the number only if it starts with a digit and has at most
    // 10 characters. So "das Flores, apto 3" keeps its whole text as the street.
    if (comma > 0) {
        const QString tail = s.mid(comma + 1).trimmed();
        if (!tail.isEmpty() && tail.size() <= 10 && tail[0].isDigit()) {
            numero = tail;
            s = s.left(comma).trimmed();
        }
    }
    rua = s;
}

void splitStreetLines(const QString& street, QString& logradouro, QString& rua, QString& numero,
                      QString& complemento) {
    // Only the first non-empty line is split into type, street and number. The other lines are
    // joined with ", ".
    QStringList lines;
    for (const QString& l : street.split(QRegularExpression(QStringLiteral("[\\r\\n]+"))))
        if (!l.trimmed().isEmpty()) lines << l.trimmed();
    splitStreet(lines.value(0), logradouro, rua, numero);
    const QString rest = lines.mid(1).join(QStringLiteral(", "));
    if (rest.isEmpty()) return;
    // The joined rest goes to complemento if that is empty and the rest fits the field. Otherwise
    // it is added to the street if it fits. Otherwise it is added to complemento whatever its
    // size. complemento is both read and written.
    if (complemento.isEmpty() && rest.size() <= campoInfo(cComplemento).size)
        complemento = rest;
    else if (rua.size() + 2 + rest.size() <= campoInfo(cRua).size)
        rua += QStringLiteral(", ") + rest;
    else
        complemento = complemento.isEmpty() ? rest : complemento + QStringLiteral(", ") + rest;
}

QString phoneText(const QString& value, QString* extension) {
    QString v = value.trimmed();
    // A value without the "tel:" scheme is only trimmed. For a tel URI, everything after the first
    // ";" is parameters, and only ext= is used. Both the number and the extension are
    // percent-decoded.
    if (!v.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) return v;
    // RFC 3966: tel:+55-21-2222-3333;ext=45 (the separators are visual only).
    const QStringList parts = v.mid(4).split(u';');
    for (const QString& param : parts.mid(1))
        if (param.startsWith(QLatin1String("ext="), Qt::CaseInsensitive) && extension)
            *extension = QUrl::fromPercentEncoding(param.mid(4).toUtf8()).trimmed();
    return QUrl::fromPercentEncoding(parts.value(0).toUtf8()).trimmed();
}

Phone splitPhone(const QString& value) {
    // The bracket form is tried first: "(11) 99999-0002" gives area code "11" and number
    // "99999-0002". "+55-21-2222-3333" matches the second pattern and gives "21" and "2222-3333".
    // With no match, the area code is empty and the trimmed value is the number.
    static const QRegularExpression paren(QStringLiteral("^\\s*\\((\\d{2,5})\\)\\s*(.+)$"));
    static const QRegularExpression intl(
        QStringLiteral("^\\s*\\+55[\\s.-]*\\(?(\\d{2})\\)?[\\s.-]*(.+)$"));
    for (const auto* re : {&paren, &intl})
        if (const auto m = re->match(value); m.hasMatch())
            return {m.captured(1), m.captured(2).trimmed()};
    return {QString(), value.trimmed()};
}

namespace {

QString columnProperty(int campo) {
    // The column name is upper-cased with "_" turned into "-" and put after kX, so a name a_b
    // becomes kX followed by "A-B".
    return kX + columnName(campo).toUpper().replace(u'_', u'-');
}

}  // namespace

QByteArray photoBytes(const VProperty& photo) {
    // Bytes already decoded from an ENCODING parameter win. Otherwise only a data: URI gives
    // bytes: base64 after removing spaces and tabs when the header ends in ";base64",
    // percent-decoding when it does not. Any other value gives nothing.
    if (!photo.binary.isEmpty()) return photo.binary;
    const QString v = photo.value.trimmed();
    if (!v.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) return {};
    const qsizetype comma = v.indexOf(u',');
    if (comma < 0) return {};
    const QString head = v.left(comma);
    QByteArray data = v.mid(comma + 1).toLatin1();
    if (head.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) {
        data.replace(' ', QByteArray()).replace('\t', QByteArray());
        return QByteArray::fromBase64(data);
    }
    return QByteArray::fromPercentEncoding(data);
}

namespace {

// A card being mapped to a person: the person, the columns our own card gives exactly (they
// win over the rest of the card) and the pieces for the observation.
struct CardMapping {
    // exact[c] marks a column set from the card's own kX property. put then leaves that column
    // alone, so standard properties cannot overwrite it.
    Pessoa p;
    bool exact[kCampoCount] = {};
    QStringList extra;

    void put(int c, const QString& v) {
        if (!exact[c]) p[c] = v;
    }
    void readExact(const VCard& card);
    void mapPhones(const QList<const VProperty*>& phones);
    void mapAddresses(const QList<const VProperty*>& addresses);
};

void CardMapping::readExact(const VCard& card) {
    // The map from property name to column is built once, on the first call.
    static const QHash<QString, int> xNames = [] {
        QHash<QString, int> h;
        for (int c = 0; c < kCampoCount; ++c) h.insert(columnProperty(c), c);
        return h;
    }();
    bool ours = false;
    for (const VProperty& prop : card.props) {
        if (!prop.name.startsWith(kX)) continue;
        if (const auto it = xNames.constFind(prop.name); it != xNames.cend()) {
            p[it.value()] = unescape(prop.value);
            exact[it.value()] = true;
            if (it.value() == cDdd) ours = true;
        }
    }
    // writeVCard always writes the DDD property, so its presence marks a card written by
    // writeVCard. For such cards, columns that writeVCard omits when empty are marked exact, which
    // keeps them empty. Sexo is marked only for 3.0, since 4.0 carries it as GENDER.
    if (ours) {
        // Our own card: what writeVCard writes only when it holds something is empty when
        // missing (a street "das Flores, 123" without a house number keeps none).
        for (int c : {int(cNumero), int(cLogradouro), int(cRua), int(cNumeroCasa), int(cBairro),
                      int(cDtCadastro), int(cDtAdesao), int(cSel), int(cMatricula)})
            exact[c] = true;
        for (int c = cCampo1; c < kCampoCount; ++c) exact[c] = true;
        if (card.version.startsWith(u'3')) exact[cSexo] = true;
    }
}

void CardMapping::mapPhones(const QList<const VProperty*>& phones) {
    // The first phone with an area code sets DDD, unless DDD was given exactly. A later phone with
    // a different area keeps its whole raw text as the number, so with DDD 11 a "(21) 1111-2222"
    // is stored as written.
    bool dddSet = exact[cDdd];
    for (const VProperty* t : phones) {
        QString extension;
        const QString raw = phoneText(unescape(t->value), &extension);
        if (raw.isEmpty()) continue;
        if (!extension.isEmpty()) extra << QStringLiteral("Ramal de %1: %2").arg(raw, extension);
        Phone ph = splitPhone(raw);
        if (!ph.ddd.isEmpty()) {
            if (!dddSet) {
                p[cDdd] = ph.ddd;
                dddSet = true;
            } else if (ph.ddd != p[cDdd]) {
                ph.number = raw;  // another area: the number keeps its own
            }
        }
        // CELL goes to celular and FAX to fax. Other phones fill telefone1 while it is empty and
        // not exact, then telefone2.
        int target = -1;
        if (t->hasType(QStringLiteral("CELL")))
            target = cCelular;
        else if (t->hasType(QStringLiteral("FAX")))
            target = cFax;
        else
            target = p[cTelefone1].isEmpty() && !exact[cTelefone1] ? cTelefone1 : cTelefone2;
        // A target already filled, or exact with a different value, sends the number to the
        // observation as "Tel: ". An exact target with the same number adds nothing.
        if (!exact[target] && p[target].isEmpty())
            p[target] = ph.number;
        else if (!exact[target] || p[target] != ph.number)
            extra << QStringLiteral("Tel: ") + raw;
    }
}

void CardMapping::mapAddresses(const QList<const VProperty*>& addresses) {
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        // ADR components are in standard order: PO box, extended address, street, locality,
        // region, postal code, country. Only the first address, preferred first, fills fields. The
        // PO box is added after the extended address in complemento.
        const QStringList c = components(addresses[i]->value);
        auto at = [&](int k) { return k < c.size() ? c[k].trimmed() : QString(); };
        if (i == 0) {
            QString logr, rua, num;
            QString compl_ = at(1);
            if (!at(0).isEmpty()) compl_ = compl_.isEmpty() ? at(0) : compl_ + u' ' + at(0);
            splitStreetLines(at(2), logr, rua, num, compl_);
            // A street given exactly (our own card) is not split again: what the split would
            // find in it (a type, a number after a comma) is part of it.
            if (!exact[cRua]) {
                put(cLogradouro, logr);
                put(cRua, rua);
                put(cNumeroCasa, num);
            }
            put(cComplemento, compl_);
            put(cCidade, at(3));
            put(cEstado, at(4));
            put(cCep, at(5));
            put(cPais, at(6));
        } else {
            // Every further address becomes one "End: " piece of the observation, made of its
            // non-empty components.
            QStringList parts;
            for (const QString& s : c)
                if (!s.trimmed().isEmpty()) parts << s.simplified();
            if (!parts.isEmpty())
                extra << QStringLiteral("End: ") + parts.join(QStringLiteral(", "));
        }
    }
}

}  // namespace

Pessoa mapVCard(const VCard& card) {
    CardMapping m;
    m.readExact(card);
    Pessoa& p = m.p;
    QStringList& extra = m.extra;
    const bool* exact = m.exact;
    auto put = [&](int c, const QString& v) { m.put(c, v); };

    if (const VProperty* fn = card.first(QStringLiteral("FN"));
        fn && !unescape(fn->value).trimmed().isEmpty()) {
        // FN wins when it has text. Otherwise N is read in the order prefix, given, additional,
        // family, suffix, so "Silva;Ana;;Dr.;" gives "Dr. Ana Silva".
        put(cNome, unescape(fn->value).trimmed());
    } else if (const VProperty* n = card.first(QStringLiteral("N"))) {
        const QStringList c = components(n->value);
        QStringList parts;
        for (int i : {3, 1, 2, 0, 4})
            if (i < c.size() && !c[i].trimmed().isEmpty()) parts << c[i].trimmed();
        put(cNome, parts.join(u' '));
    }
    // ORG is used as the name only when neither FN nor N gave one and the name was not given
    // exactly.
    if (p[cNome].isEmpty() && !exact[cNome])
        if (const VProperty* org = card.first(QStringLiteral("ORG")))
            p[cNome] = components(org->value).join(u' ').trimmed();

    // E-mails: the preferred first.
    QList<const VProperty*> emails, phones, addresses;
    for (const VProperty& prop : card.props) {
        if (prop.name == u"EMAIL") emails << &prop;
        if (prop.name == u"TEL") phones << &prop;
        if (prop.name == u"ADR") addresses << &prop;
    }
    auto preferFirst = [](QList<const VProperty*>& list) {
        // The sort is stable, so among equally preferred entries the file order stays.
        std::stable_sort(list.begin(), list.end(), [](const VProperty* a, const VProperty* b) {
            return a->preferred() && !b->preferred();
        });
    };
    preferFirst(emails);
    preferFirst(addresses);
    // The first non-empty e-mail fills the field unless it is exact. Later ones differing from it,
    // ignoring case, go to the observation.
    for (qsizetype i = 0; i < emails.size(); ++i) {
        const QString e = unescape(emails[i]->value).trimmed();
        if (e.isEmpty()) continue;
        if (p[cEmail].isEmpty() && !exact[cEmail])
            p[cEmail] = e;
        else if (e.compare(p[cEmail], Qt::CaseInsensitive) != 0)
            extra << QStringLiteral("E-mail: ") + e;
    }

    m.mapPhones(phones);

    m.mapAddresses(addresses);

    if (const VProperty* b = card.first(QStringLiteral("BDAY")))
        put(cDtNascimento, b->value.trimmed());
    // GENDER is read before X-GENDER, and each only while sexo is still empty. Only a first letter
    // M or F is used.
    for (const char* g : {"GENDER", "X-GENDER"})
        if (const VProperty* s = card.first(QString::fromLatin1(g)); s && p[cSexo].isEmpty()) {
            const QString v = components(s->value).value(0).trimmed().toUpper();
            if (v.startsWith(u'M'))
                put(cSexo, QStringLiteral("M"));
            else if (v.startsWith(u'F'))
                put(cSexo, QStringLiteral("F"));
        }
    for (const VProperty& prop : card.props)
        if (prop.name == u"CATEGORIES")
            for (const QString& g : listItems(prop.value))
                if (!g.trimmed().isEmpty()) p.grupos << g.trimmed();

    {
        // The first PHOTO is used, replaced only by a later one that is preferred when the current
        // one is not.
        const VProperty* photo = nullptr;
        for (const VProperty& prop : card.props)
            if (prop.name == u"PHOTO" && (!photo || (prop.preferred() && !photo->preferred())))
                photo = &prop;
        if (photo) p.foto = photoBytes(*photo);
    }

    QStringList obs;
    if (const VProperty* note = card.first(QStringLiteral("NOTE")))
        if (!unescape(note->value).trimmed().isEmpty()) obs << unescape(note->value).trimmed();
    // With an exact observation, the note and every gathered extra are left off, so the stored
    // observation stays as given.
    if (!exact[cObservacao]) {
        for (const VProperty& prop : card.props) {
            QString label;
            if (prop.name == u"ORG") label = QStringLiteral("Org: ");
            if (prop.name == u"TITLE") label = QStringLiteral("Cargo: ");
            if (prop.name == u"NICKNAME") label = QStringLiteral("Apelido: ");
            if (prop.name == u"URL") label = QStringLiteral("URL: ");
            // ORG is skipped when the card has neither FN nor N, the case in which ORG supplied
            // the name.
            if (label.isEmpty() ||
                (prop.name == u"ORG" && card.first(QStringLiteral("FN")) == nullptr &&
                 card.first(QStringLiteral("N")) == nullptr))
                continue;
            const QString v = components(prop.value).join(u' ').trimmed();
            if (!v.isEmpty()) extra << label + v;
        }
        obs << extra;
        // The field gets the pieces joined with "; " and newlines turned into spaces. observacoes
        // keeps the pieces apart.
        p[cObservacao] = obs.join(QStringLiteral("; ")).replace(u'\n', u' ');
        p.observacoes = obs;
    }
    for (const QString& name : card.descartadas)
        p.fora << QStringLiteral("%1: grande demais para ler (mais de %2 MB)")
                      .arg(name)
                      .arg(kMaxPropriedade >> 20);
    return std::move(m.p);
}

namespace {

QString escapeText(const QString& v, bool comma = true) {
    QString out;
    out.reserve(v.size() + 4);
    for (const QChar c : v) {
        // Backslash, ";" and (when comma is true) "," get a backslash before them. A newline
        // becomes "\n" and a carriage return is dropped.
        if (c == u'\\' || c == u';' || (comma && c == u','))
            out += u'\\', out += c;
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c != u'\r')
            out += c;
    }
    return out;
}

// Folds a line at 75 octets without splitting a UTF-8 sequence.
void appendFolded(QByteArray& out, const QString& line) {
    // The first chunk is 75 bytes and later chunks 74. A cut that falls on a UTF-8 continuation
    // byte (10xxxxxx) moves back to where the character starts. A 160-byte ASCII line gives chunks
    // of 75, 74 and 11.
    const QByteArray u = line.toUtf8();
    qsizetype pos = 0, limit = 75;
    while (u.size() - pos > limit) {
        qsizetype cut = pos + limit;
        while (cut > pos && (uchar(u[cut]) & 0xC0) == 0x80) --cut;
        out += u.mid(pos, cut - pos);
        out += "\r\n ";
        pos = cut;
        limit = 74;  // the leading space counts
    }
    out += u.mid(pos);
    out += "\r\n";
}

}  // namespace

QByteArray writeVCard(const Pessoa& p, VCardVersion version, const QByteArray& photoJpeg) {
    const bool v4 = version == VCardVersion::V40;
    QByteArray out;
    out.reserve(1024);
    auto line = [&](const QString& l) { appendFolded(out, l); };
    line(QStringLiteral("BEGIN:VCARD"));
    line(v4 ? QStringLiteral("VERSION:4.0") : QStringLiteral("VERSION:3.0"));
    const QString nome = p[cNome];
    line(QStringLiteral("FN:") + escapeText(nome));
    {
        // The last word is the family name and the rest the given names, so "A B C" gives "N:C;A
        // B;;;". A one-word name is all family name.
        const qsizetype sp = nome.lastIndexOf(u' ');
        const QString family = sp > 0 ? nome.mid(sp + 1) : nome;
        const QString given = sp > 0 ? nome.left(sp) : QString();
        line(QStringLiteral("N:") + escapeText(family) + u';' + escapeText(given) +
             QStringLiteral(";;;"));
    }
    // Only 4.0 has GENDER. For 3.0, sexo goes out as its kX property below.
    if (v4 && !p[cSexo].isEmpty()) line(QStringLiteral("GENDER:") + escapeText(p[cSexo]));
    if (!p[cDtNascimento].isEmpty()) {
        // BDAY is written only when readDate parses the stored date, as yyyyMMdd for 4.0 and
        // yyyy-MM-dd for 3.0.
        const QDate d = readDate(p[cDtNascimento], false);
        if (d.isValid())
            line(QStringLiteral("BDAY:") +
                 d.toString(v4 ? QStringLiteral("yyyyMMdd") : QStringLiteral("yyyy-MM-dd")));
    }
    if (!p[cEmail].isEmpty())
        line((v4 ? QStringLiteral("EMAIL;TYPE=home:")
                 : QStringLiteral("EMAIL;TYPE=INTERNET,HOME:")) +
             escapeText(p[cEmail]));
    // Every number is written after "(ddd) ", the form splitPhone's bracket pattern takes apart
    // again on reading.
    const QString prefix = p[cDdd].isEmpty() ? QString() : u'(' + p[cDdd] + QStringLiteral(") ");
    auto tel = [&](int c, const char* type3, const char* type4) {
        const QString v = p[c];
        // Empty numbers and "0" are not written as TEL.
        if (v.isEmpty() || v == u"0") return;
        line(QStringLiteral("TEL;TYPE=") + QString::fromLatin1(v4 ? type4 : type3) + u':' +
             escapeText(prefix + v));
    };
    tel(cTelefone1, "HOME,VOICE", "home,voice");
    tel(cTelefone2, "VOICE", "voice");
    tel(cCelular, "CELL", "cell");
    tel(cFax, "FAX", "fax");
    // A CEP of "-" counts as empty, both for deciding whether to write ADR and for its postal-code
    // component.
    const bool cepEmpty = p[cCep].trimmed() == u"-" || p[cCep].trimmed().isEmpty();
    if (!p[cRua].isEmpty() || !p[cCidade].isEmpty() || !p[cEstado].isEmpty() || !cepEmpty ||
        !p[cPais].isEmpty() || !p[cComplemento].isEmpty()) {
        // The street is rebuilt as "type street, number". On reading, readExact keeps a card
        // written here from splitting it a second time.
        QString street = p[cLogradouro].isEmpty() ? p[cRua] : p[cLogradouro] + u' ' + p[cRua];
        if (!p[cNumeroCasa].isEmpty()) street += QStringLiteral(", ") + p[cNumeroCasa];
        line((v4 ? QStringLiteral("ADR;TYPE=home:") : QStringLiteral("ADR;TYPE=HOME:")) + u';' +
             escapeText(p[cComplemento]) + u';' + escapeText(street.trimmed()) + u';' +
             escapeText(p[cCidade]) + u';' + escapeText(p[cEstado]) + u';' +
             escapeText(cepEmpty ? QString() : p[cCep]) + u';' + escapeText(p[cPais]));
    }
    if (!p[cObservacao].isEmpty()) line(QStringLiteral("NOTE:") + escapeText(p[cObservacao]));
    if (!p.grupos.isEmpty()) {
        QStringList gs;
        for (const QString& g : p.grupos) gs << escapeText(g);
        line(QStringLiteral("CATEGORIES:") + gs.join(u','));
    }
    // What the standard properties cannot carry exactly.
    for (int c :
         {int(cNumero), int(cSexo), int(cLogradouro), int(cRua), int(cNumeroCasa), int(cBairro),
          int(cTelefone1), int(cDtCadastro), int(cDtAdesao), int(cSel), int(cMatricula)}) {
        // Sexo is written only for 3.0. telefone1 is written only when it is "0", because TEL
        // skips that value.
        if (p[c].isEmpty() || (c == cSexo && v4)) continue;
        if (c == cTelefone1 && p[c] != u"0") continue;  // carried by TEL
        line(columnProperty(c) + u':' + escapeText(p[c]));
    }
    // Always, even empty: the area code the numbers above were written with.
    line(columnProperty(cDdd) + u':' + escapeText(p[cDdd]));
    for (int c = cCampo1; c < kCampoCount; ++c)
        if (!p[c].isEmpty()) line(columnProperty(c) + u':' + escapeText(p[c]));
    if (!photoJpeg.isEmpty()) {
        const QString b64 = QString::fromLatin1(photoJpeg.toBase64());
        // Folding splits the long base64 text, and the reader's unfolding joins it again. For 4.0
        // it goes in a data URI, for 3.0 with ENCODING=b.
        line(v4 ? QStringLiteral("PHOTO:data:image/jpeg;base64,") + b64
                : QStringLiteral("PHOTO;ENCODING=b;TYPE=JPEG:") + b64);
    }
    line(QStringLiteral("END:VCARD"));
    return out;
}

}  // namespace permuto
