// The registry's values as both engines keep them: checked against the field (text length,
// integer range, type) before they are written.
#include "db/values.h"

#include <QDateTime>
#include <cmath>
#include <optional>

#include "db/dialect.h"

namespace db {

namespace {

// Numeric variants are read directly. Anything else goes through its trimmed text with every comma
// taken as a decimal point, so "2,5" gives 2.5. Text that is not a number, an infinity or a NaN
// gives no value.
std::optional<double> numberOf(const QVariant& v) {
    bool ok = false;
    double d = 0;
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Short:
        case QMetaType::Bool:
            d = v.toDouble(&ok);
            if (v.typeId() == QMetaType::Bool) d = v.toBool() ? -1 : 0, ok = true;
            break;
        default: {
            QString s = v.toString().trimmed();
            s.replace(QLatin1Char(','), QLatin1Char('.'));
            d = s.toDouble(&ok);
        }
    }
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

}  // namespace

QVariant toStorage(const Field& f, const QVariant& v) {
    // Invalid and null values both become null before the field's type is looked at, so a null
    // passes every field.
    if (!v.isValid() || v.isNull()) return QVariant();
    auto mismatch = [&] {
        return Error(QStringLiteral("Tipos de dados incompatíveis no campo '%1'.").arg(f.name));
    };
    switch (f.type) {
        case Text: {
            // A date or date-time put into a text field is written day/month/year, and any time is
            // dropped.
            QString s = v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate
                            ? v.toDate().toString(QStringLiteral("dd/MM/yyyy"))
                            : v.toString();
            // A size of 0 or less means 255 characters. A field of size 10 refuses an 11-character
            // text.
            if (s.size() > (f.size > 0 ? f.size : 255))
                throw Error(QStringLiteral(
                                "O campo '%1' é pequeno demais para aceitar a quantidade de dados "
                                "que você tentou adicionar (máximo de %2 caracteres).")
                                .arg(f.name)
                                .arg(f.size));
            return s;
        }
        case Integer:
        case Long: {
            const auto d = numberOf(v);
            if (!d) throw mismatch();
            const double r = std::nearbyint(*d);  // banker's rounding, as the engine converts
            const double lo = f.type == Integer ? -32768.0 : -2147483648.0;
            const double hi = f.type == Integer ? 32767.0 : 2147483647.0;
            // The range is checked on the rounded value: 32767.4 fits an Integer, while 32767.5
            // rounds to the even 32768 and is refused.
            if (r < lo || r > hi)
                throw Error(QStringLiteral("Estouro: o valor %1 não cabe no campo '%2' (%3).")
                                .arg(*d)
                                .arg(f.name)
                                .arg(f.type == Integer
                                         ? QStringLiteral("de -32768 a 32767")
                                         : QStringLiteral("de -2147483648 a 2147483647")));
            return qint64(r);
        }
        case Single:
        case Double: {
            const auto d = numberOf(v);
            if (!d) throw mismatch();
            // A Single field keeps only float precision: the value passes through float and back,
            // so 0.1 comes out as the float nearest 0.1.
            return f.type == Single ? double(float(*d)) : *d;
        }
        case Date: {
            QDateTime dt;
            if (v.typeId() == QMetaType::QDateTime) {
                dt = v.toDateTime();
                // The date-time's date and clock time are kept as they are and only labelled UTC,
                // with no conversion. boundValue, by contrast, converts to UTC.
                dt = QDateTime(dt.date(), dt.time(), Qt::UTC);
            } else if (v.typeId() == QMetaType::QDate) {
                dt = QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
            } else {
                const QString s = v.toString().trimmed();
                // The formats are tried in order and the first that parses wins; "d/M/yyyy"
                // accepts one-digit days and months such as "3/2/2001".
                for (const char* fmt :
                     {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "d/M/yyyy"}) {
                    dt = QDateTime::fromString(s, QLatin1String(fmt));
                    if (dt.isValid()) break;
                }
                if (!dt.isValid()) {
                    // The dialect's own stored form is tried only when none of the formats above
                    // matched.
                    if (auto p = dialect::parseStoredDate(s)) dt = *p;
                }
                if (dt.isValid()) dt = QDateTime(dt.date(), dt.time(), Qt::UTC);
            }
            // Unparsed text and years outside 100 to 9999 are both reported as a type mismatch.
            if (!dt.isValid() || dt.date().year() < 100 || dt.date().year() > 9999)
                throw mismatch();
            return dialect::storedDate(dt);
        }
    }
    // Reached only for a field type the switch does not handle.
    throw mismatch();
}

// Unlike toStorage, checks nothing against a field and throws nothing; it only brings the variant
// to the few types the backends bind.
QVariant boundValue(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return {};
    switch (v.typeId()) {
        case QMetaType::QDate:
            return v.toDate().startOfDay(Qt::UTC);
        case QMetaType::QDateTime:
            // A date-time is converted to UTC, so a local time shifts by its offset; a plain date
            // above becomes midnight UTC.
            return v.toDateTime().toUTC();
        case QMetaType::Bool:
            return qint64(v.toBool() ? -1 : 0);
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return v.toLongLong();
        case QMetaType::Float:
        case QMetaType::Double:
            return v.toDouble();
        default:
            // Every other type, texts included, is bound as its string form.
            return v.toString();
    }
}

}  // namespace db
