#include "ground/text_rules/text_rules.h"

#include <QDateTime>
#include <cmath>
#include <limits>
#include <optional>

namespace text_rules {

namespace {

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool isAsciiLower(QChar c) {
    return c >= u'a' && c <= u'z';
}
bool isAsciiDigitCode(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// Lower-cases A-Z only. Unicode lower-casing would turn the Kelvin sign into "k" and "İ" into
// "i", letting non-ASCII letters pass as ASCII ones.
QChar asciiLower(QChar c) {
    return (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + 32) : c;
}

QString asciiLower(const QString& s) {
    QString out = s;
    for (QChar& c : out) c = asciiLower(c);
    return out;
}

// Removes leading and trailing spaces (spaces only: a tab stays and counts as a character).
QString trimSpaces(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ') ++b;
    while (e > b && s[e - 1] == u' ') --e;
    return s.mid(b, e - b);
}

// Characters, not UTF-16 units: a surrogate pair is one character.
qsizetype characterCount(const QString& s) {
    qsizetype n = 0;
    for (QChar c : s)
        if (!c.isLowSurrogate()) ++n;
    return n;
}

char16_t foldAccent(char16_t c) {
    switch (c) {
        case u'À':
        case u'Á':
        case u'Â':
        case u'Ã':
        case u'Ä':
            return u'A';
        case u'à':
        case u'á':
        case u'â':
        case u'ã':
        case u'ä':
            return u'a';
        case u'È':
        case u'É':
        case u'Ê':
        case u'Ë':
            return u'E';
        case u'è':
        case u'é':
        case u'ê':
        case u'ë':
            return u'e';
        case u'Ì':
        case u'Í':
        case u'Î':
        case u'Ï':
            return u'I';
        case u'ì':
        case u'í':
        case u'î':
        case u'ï':
            return u'i';
        case u'Ò':
        case u'Ó':
        case u'Ô':
        case u'Õ':
        case u'Ö':
            return u'O';
        case u'ò':
        case u'ó':
        case u'ô':
        case u'õ':
        case u'ö':
            return u'o';
        case u'Ù':
        case u'Ú':
        case u'Û':
        case u'Ü':
            return u'U';
        case u'ù':
        case u'ú':
        case u'û':
        case u'ü':
            return u'u';
        case u'Ç':
            return u'C';
        case u'ç':
            return u'c';
        case u'\'':
            return u'\u00B4';
        default:
            return c;
    }
}

// The number in a fixed field of a date input: ASCII digits, spaces ignored ("1 " reads 1).
// Nothing when the field holds any other character or no digit at all.
std::optional<int> fieldNumber(QStringView s) {
    int value = 0;
    bool any = false;
    for (QChar c : s) {
        if (c == u' ') continue;
        if (!isAsciiDigit(c)) return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        any = true;
    }
    if (!any) return std::nullopt;
    return value;
}

bool onlySpaces(QStringView s) {
    for (QChar c : s)
        if (c != u' ') return false;
    return true;
}

// The leading number of a text as the date check reads it: spaces skipped, digits taken until
// the first other character.
qint64 leadingNumber(const QString& s) {
    qint64 value = 0;
    for (QChar c : s) {
        if (c == u' ') continue;
        if (!isAsciiDigit(c)) break;
        value = value * 10 + (c.unicode() - u'0');
        if (value > 100000000) break;
    }
    return value;
}

int monthLength(int month, int year) {
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && QDate::isLeapYear(year)) return 29;
    return lengths[month - 1];
}

struct DateCheck {
    QDate date;
    bool twoDigitYear = false;
};

std::optional<DateCheck> checkDate(const QString& t) {
    const qsizetype n = trimSpaces(t).size();
    if (n < 8 || n == 9 || n > 10) return std::nullopt;
    if (leadingNumber(t) == 0) return std::nullopt;
    // Day, month and year stand at fixed places of the "##/##/####" input.
    if (t.size() < 8 || t[2] != u'/' || t[5] != u'/') return std::nullopt;
    const QStringView v(t);
    const auto d = fieldNumber(v.mid(0, 2));
    const auto m = fieldNumber(v.mid(3, 2));
    const bool twoDigits = (n == 8);
    const qsizetype yearWidth = twoDigits ? 2 : 4;
    auto y = fieldNumber(v.mid(6, yearWidth));
    if (!d || !m || !y || !onlySpaces(v.mid(6 + yearWidth))) return std::nullopt;
    int year = *y;
    if (twoDigits) year = year > 20 ? 1900 + year : 2000 + year;
    if (year < 1900 || year > 2090) return std::nullopt;
    if (*m < 1 || *m > 12) return std::nullopt;
    if (*d < 1 || *d > monthLength(*m, year)) return std::nullopt;
    return DateCheck{QDate(year, *m, *d), twoDigits};
}

bool isDateType(const QVariant& v) {
    const int id = v.typeId();
    return id == QMetaType::QDate || id == QMetaType::QDateTime;
}

// The stored day of a date value. Dates come from the database as UTC date-times holding the
// stored day and time: the day is taken as it is, never shifted to the local zone.
QDate storedDay(const QVariant& v) {
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    return {};
}

// A date held in a text: the input form (dd/mm/yyyy, dd/mm/yy) or ISO (yyyy-mm-dd…).
QDate dateInText(const QString& s) {
    const QString t = s.trimmed();
    QDate d = dateFromText(t);
    if (d.isValid()) return d;
    d = QDate::fromString(t.left(10), Qt::ISODate);
    return d;
}

QString numberText(double d, int precision) {
    QString s = QString::number(d, 'g', precision);
    s.replace(u'.', u',');
    return s;
}

// Numeric value of a stored value for a number pattern: integers exactly, the rest as double.
struct Number {
    bool isInteger = true;
    qint64 integer = 0;
    double real = 0;
};

std::optional<Number> numberOf(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Long:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::UShort:
        case QMetaType::UInt:
            return Number{true, v.toLongLong(), 0};
        case QMetaType::ULongLong:
        case QMetaType::ULong: {
            const qulonglong u = v.toULongLong();
            if (u <= qulonglong(std::numeric_limits<qint64>::max()))
                return Number{true, qint64(u), 0};
            return Number{false, 0, double(u)};
        }
        case QMetaType::Bool:
            return Number{true, v.toBool() ? -1 : 0, 0};
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            if (!std::isfinite(d)) return std::nullopt;
            return Number{false, 0, d};
        }
        case QMetaType::QString: {
            const QString t = v.toString().trimmed();
            bool ok = false;
            const qint64 i = t.toLongLong(&ok);
            if (ok) return Number{true, i, 0};
            QString dotted = t;
            if (!dotted.contains(u'.')) dotted.replace(u',', u'.');
            const double d = dotted.toDouble(&ok);
            if (ok && std::isfinite(d)) return Number{false, 0, d};
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

bool isPlaceholder(QChar c) {
    return c == u'0' || c == u'#';
}

// A number in a pattern of "0" (a digit always shown) and "#" (a digit shown when needed), with
// "." marking the decimals and "," asking for thousands groups; other characters before and
// after stay as they are. The decimal comma and the "." of groups are the Brazilian ones.
QString formatNumber(const Number& num, const QString& pattern) {
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < pattern.size(); ++i)
        if (isPlaceholder(pattern[i])) {
            if (first < 0) first = i;
            last = i;
        }
    const QString prefix = pattern.left(first);
    const QString suffix = pattern.mid(last + 1);
    const QString core = pattern.mid(first, last - first + 1);
    const qsizetype dot = core.indexOf(u'.');
    const QString intPart = dot < 0 ? core : core.left(dot);
    const QString fracPart = dot < 0 ? QString() : core.mid(dot + 1);
    const int minInt = int(intPart.count(u'0'));
    const int decimals = int(fracPart.count(u'0') + fracPart.count(u'#'));
    const int minDecimals = int(fracPart.count(u'0'));
    const bool grouped = intPart.contains(u',');

    bool negative = false;
    QString digits;  // integer and decimal digits together, no point
    if (num.isInteger) {
        negative = num.integer < 0;
        const quint64 mag = negative ? quint64(0) - quint64(num.integer) : quint64(num.integer);
        digits = QString::number(mag) + QString(decimals, u'0');
    } else {
        negative = num.real < 0;
        // Halves go away from zero, as the pattern formatting of the old program did.
        const double scaled = std::abs(num.real) * std::pow(10.0, decimals);
        if (scaled < 9.0e15)
            digits = QString::number(qint64(std::floor(scaled + 0.5)));
        else
            digits = QString::number(scaled, 'f', 0);
    }
    if (digits.size() < decimals + 1) digits = QString(decimals + 1 - digits.size(), u'0') + digits;
    QString intDigits = digits.left(digits.size() - decimals);
    QString fracDigits = digits.right(decimals);
    while (fracDigits.size() > minDecimals && fracDigits.endsWith(u'0')) fracDigits.chop(1);
    // Leading zeros beyond what the pattern asks for go ("#" shows nothing for zero).
    while (intDigits.size() > minInt && intDigits.startsWith(u'0')) intDigits.remove(0, 1);
    if (intDigits.size() < minInt) intDigits = QString(minInt - intDigits.size(), u'0') + intDigits;
    if (grouped)
        for (qsizetype i = intDigits.size() - 3; i > 0; i -= 3) intDigits.insert(i, u'.');
    QString body = intDigits;
    if (!fracDigits.isEmpty()) body += u',' + fracDigits;
    bool allZero = true;
    for (QChar c : digits)
        if (c != u'0') allZero = false;
    return (negative && !allZero ? QStringLiteral("-") : QString()) + prefix + body + suffix;
}

bool fitsMask(const QString& text, const QString& mask) {
    if (text.size() != mask.size()) return false;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        if (mask[i] == u'#') {
            if (!isAsciiDigit(text[i])) return false;
        } else if (text[i] != mask[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

QString Remove_Acentos(const QString& text) {
    // Accents typed as a separate combining mark are joined to their letter first.
    QString out = text.normalized(QString::NormalizationForm_C);
    for (QChar& c : out) c = QChar(foldAccent(c.unicode()));
    return out;
}

QString Dominio_Email(const QString& email) {
    const qsizetype at = email.indexOf(u'@');
    return at < 0 ? QString() : email.mid(at + 1);
}

bool Verif_Email(const QString& email) {
    if (email.isEmpty()) return false;
    const qsizetype at = email.indexOf(u'@');
    if (at < 0 || email.indexOf(u'@', at + 1) >= 0) return false;
    const QChar first = asciiLower(email.front());
    if (!isAsciiLower(first) && !isAsciiDigit(first)) return false;
    if (!Terminacao_Valida(email.mid(email.lastIndexOf(u'.') + 1))) return false;
    if (characterCount(email) < 6) return false;
    return isAsciiLower(asciiLower(email.back()));
}

bool Verif_Email_Estrito(const QString& email) {
    const QString t = asciiLower(trimSpaces(email));
    const qsizetype at = t.indexOf(u'@');  // 0-based; the rules count from 1
    if (t.size() < 6 || at < 0) return false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (i == at) continue;
        const QChar c = t[i];
        if (!isAsciiLower(c) && !isAsciiDigit(c) && c != u'-' && c != u'_' && c != u'.')
            return false;
    }
    if (!isAsciiLower(t.back())) return false;
    if (!isAsciiLower(t.front()) && !isAsciiDigit(t.front())) return false;
    if (t.size() <= at + 1 + 4) return false;  // fewer than five characters after the "@"
    if (t.contains(QLatin1String("@@")) || !t.contains(u'.') || t.contains(QLatin1String("..")) ||
        t.contains(QLatin1String("@.")) || t.endsWith(QLatin1String("com.b")))
        return false;
    return true;
}

bool Email_Valido(const QString& email) {
    return Verif_Email(email) && Verif_Email_Estrito(email);
}

NomeEmail Separa_Nome_Email(const QString& line) {
    NomeEmail r{line, QString()};
    const qsizetype lt = line.indexOf(u'<');
    if (lt < 0) return r;
    const qsizetype gt = line.indexOf(u'>', lt + 1);
    if (gt >= 0) r.email = line.mid(lt + 1, gt - lt - 1);
    const qsizetype q1 = line.indexOf(u'"');
    if (q1 >= 0) {
        const qsizetype q2 = line.indexOf(u'"', q1 + 1);
        if (q2 >= 0) r.nome = line.mid(q1 + 1, q2 - q1 - 1);
    } else if (lt > 0) {
        r.nome = line.left(lt);
    }
    return r;
}

bool Data_Valida(QString& text) {
    const auto check = checkDate(text);
    if (!check) return false;
    if (check->twoDigitYear) text = check->date.toString(kQtDateFormat);
    return true;
}

QDate dateFromText(const QString& text) {
    const auto check = checkDate(text);
    return check ? check->date : QDate();
}

QString Texto_Campo(const QVariant& value, FieldKind kind) {
    if (kind == FieldKind::Date || isDateType(value)) {
        if (value.isNull()) return kEmptyDate;
        if (isDateType(value)) {
            const QDate d = storedDay(value);
            return d.isValid() ? d.toString(kQtDateFormat) : QString(kEmptyDate);
        }
        // A date column that handed over something else: its text, the empty date for none.
        const QString s = value.toString();
        return s.trimmed().isEmpty() ? QString(kEmptyDate) : s;
    }
    if (value.isNull()) return QString();
    switch (value.typeId()) {
        case QMetaType::Double:
            return numberText(value.toDouble(), 15);
        case QMetaType::Float:
            return numberText(double(value.toFloat()), 7);
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        default:
            return value.toString();
    }
}

QString Texto_Formatado(const QVariant& value, const QString& pattern) {
    const bool isNull = value.isNull() || (isDateType(value) && !storedDay(value).isValid());
    if (pattern == kDateFormat) {
        if (isNull) return kEmptyDate;
        if (isDateType(value)) return storedDay(value).toString(kQtDateFormat);
        const QString s = Texto_Campo(value);
        if (s.trimmed().isEmpty()) return kEmptyDate;
        const QDate d = dateInText(s);
        return d.isValid() ? d.toString(kQtDateFormat) : s;
    }
    if (pattern.contains(u'0')) {
        if (isNull ||
            (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty()))
            return formatNumber(Number{}, pattern);
        const auto num = numberOf(value);
        return num ? formatNumber(*num, pattern) : Texto_Campo(value);
    }
    if (pattern.isEmpty()) return Texto_Campo(value);
    if (isNull) return pattern;
    const QString s = Texto_Campo(value);
    if (fitsMask(s, pattern)) return s;
    QString zeros = pattern;
    zeros.replace(u'#', u'0');
    return zeros;
}

QString Data_SQL(const QString& dateText) {
    const QString sep = dateText.mid(2, 1);
    return dateText.mid(3, 2) + sep + dateText.mid(0, 2) + sep + dateText.mid(6, 4);
}

char32_t Tecla_Numerica(const QString& current, char32_t key, bool integerOnly) {
    if (key == U',') return (integerOnly || current.contains(u',')) ? 0 : key;
    if (isAsciiDigitCode(key) || key == kBackspace) return key;
    return 0;
}

char32_t Tecla_Maiuscula(char32_t key) {
    if (key > 0x10FFFF) return key;  // not a character: leave it to the caller
    return QChar::toUpper(key);
}

int nextCounterValue() {
    static int counter = 0;
    return counter++;
}

}  // namespace text_rules
