/*
 * Builds the statements and record sets of one person's rows in OCORRENCIAS, reads the type names
 * of TIPO_OCORRENCIA and checks typed times. It formats occurrences two ways. One is a CR LF text
 * that walks a clone of an open set from its last row back, so the caller's set keeps its
 * position. The other is an HTML fragment for listings that reads its own snapshot newest first
 * and breaks notes with the caller's wrap function. Stored dates may arrive as QDate or QDateTime;
 * dateTimeOf brings both to one form.
 */
#include "people/occurrences_engine.h"

#include <QDateTime>

#include "ground/text_rules/text_rules.h"

namespace people {

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// The number at the start of a text, blanks skipped wherever they stand ("1 " is 1, "  " is 0).
int leadingNumber(const QString& text) {
    // Digits accumulate across blanks: "1 3" gives 13, "12a4" stops at the letter and gives 12.
    int n = 0;
    for (QChar c : text) {
        if (c == QLatin1Char(' ')) continue;
        if (!c.isDigit()) break;
        n = n * 10 + c.digitValue();
    }
    return n;
}

QDateTime dateTimeOf(const QVariant& v) {
    if (v.isNull()) return {};
    // A bare date becomes midnight UTC, so its time part shows "00:00".
    if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
    return v.toDateTime();
}
}  // namespace

QString occurrenceSetSql(qint64 person) {
    return QStringLiteral("select * from OCORRENCIAS where numero_cliente=") +
           QString::number(person) + QStringLiteral(" order by numero_ocorrencia");
}

std::unique_ptr<db::Recordset> openOccurrenceSet(db::Database& db, qint64 person) {
    auto rs = db.openRecordset(occurrenceSetSql(person), db::RecordsetType::Dynaset);
    // An empty set stays at eof, since it has no last row.
    if (!rs->eof()) rs->moveLast();
    return rs;
}

int nextOccurrenceNumber(db::Database& db, qint64 person) {
    auto rs = db.openRecordset(
        QStringLiteral("select max(numero_ocorrencia) from OCORRENCIAS where numero_cliente=") +
            QString::number(person),
        db::RecordsetType::Snapshot);
    // A highest number of 7 gives 8; no rows or a Null maximum gives 1.
    return (rs->eof() || rs->value(0).isNull() ? 0 : rs->value(0).toInt()) + 1;
}

std::optional<QTime> timeFromText(const QString& time) {
    const QString t = time.trimmed();
    // Hours come from the first two characters and minutes from the last two: "09:30" is 9 h 30. "
    // 9:05 " trims to four characters and is refused.
    if (t.size() != 5) return std::nullopt;
    const int minutes = leadingNumber(t.mid(3, 2));
    const int hours = leadingNumber(t.mid(0, 2));
    if (minutes > 59 || hours > 23) return std::nullopt;
    return QTime(hours, minutes);
}

bool Hora_Valida(const QString& time) {
    return timeFromText(time).has_value();
}

QString positionText(int position, int count) {
    // Position 3 of 12 gives "03/12"; a 123 keeps its three digits.
    return QStringLiteral("%1/%2")
        .arg(position, 2, 10, QLatin1Char('0'))
        .arg(count, 2, 10, QLatin1Char('0'));
}

QString occurrenceDate(const QVariant& value) {
    const QDateTime dt = dateTimeOf(value);
    return dt.isValid() ? dt.date().toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString occurrenceTime(const QVariant& value) {
    const QDateTime dt = dateTimeOf(value);
    return dt.isValid() ? dt.time().toString(QStringLiteral("hh:mm")) : QString();
}

QHash<int, QString> occurrenceTypeNames(db::Database& db) {
    QHash<int, QString> out;
    auto rs = db.openRecordset(QStringLiteral("select * from TIPO_OCORRENCIA"),
                               db::RecordsetType::Snapshot);
    const int fNumber = rs->fieldIndex(QStringLiteral("numero_tipo"));
    const int fName = rs->fieldIndex(QStringLiteral("descricao_tipo"));
    // Rows with a Null description are skipped; a repeated type number keeps the last row read.
    for (; !rs->eof(); rs->moveNext())
        if (!rs->value(fName).isNull())
            out.insert(rs->value(fNumber).toInt(), rs->value(fName).toString());
    return out;
}

QString allOccurrencesText(const db::Recordset& set,
                           const std::function<std::optional<QString>(int type)>& typeName) {
    QString out;
    // The clone walks the rows so that the caller's set does not move.
    auto copy = set.clone();
    const int count = copy->recordCount();
    if (count <= 0) return out;
    copy->moveLast();
    const int fType = copy->fieldIndex(QStringLiteral("tipo_ocorrencia"));
    const int fNote = copy->fieldIndex(QStringLiteral("obs_ocorrencia"));
    const int fDate = copy->fieldIndex(QStringLiteral("data_ocorrencia"));
    // Rows come out in the reverse of the set's order, from its last row back to its first.
    for (; !copy->bof(); copy->movePrevious()) {
        const std::optional<QString> type =
            typeName ? typeName(copy->value(fType).toInt()) : std::nullopt;
        const QVariant date = copy->value(fDate);
        out += type.value_or(QStringLiteral("tipo ocorr. ????")) + QStringLiteral(" - ") +
               occurrenceDate(date) + QStringLiteral(" ") + occurrenceTime(date) +
               QStringLiteral(" - ") + positionText(copy->absolutePosition() + 1, count) + kCrLf;
        const QVariant note = copy->value(fNote);
        out += (note.isNull() ? QString() : note.toString()) + kCrLf;
        out += QString(74, QLatin1Char('-')) + kCrLf;
    }
    return out;
}

QStringList wrapAtColumns(const QString& note, int columns) {
    QStringList out;
    QString text = note;
    // CR LF is replaced before a lone CR, so one CR LF breaks the line once, not twice.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString& word : paragraph.split(QLatin1Char(' '))) {
            QString w = word;
            // A word wider than columns first sends out the line being built, then column-wide
            // pieces. With columns 4, "abcdefghij" sends "abcd" and "efgh", and "ij" goes on as
            // the word.
            while (columns > 0 && w.size() > columns) {  // a word wider than the area
                if (!line.isEmpty()) out << line;
                line.clear();
                out << w.left(columns);
                w = w.mid(columns);
            }
            if (line.isEmpty())
                line = w;
            else if (line.size() + 1 + w.size() <= columns || columns <= 0)
                line += QLatin1Char(' ') + w;
            else {
                out << line;
                line = w;
            }
        }
        // Every paragraph ends its own line, so an empty paragraph gives an empty line.
        out << line;
    }
    return out;
}

QString Texto_Ocorrencias(db::Database& db, qint64 person, const WrapLines& wrap,
                          const QHash<int, QString>* types) {
    QHash<int, QString> own;
    // The type names are read here only when the caller passes none.
    if (!types) {
        own = occurrenceTypeNames(db);
        types = &own;
    }
    auto rs = db.openRecordset(QStringLiteral("select * from OCORRENCIAS where numero_cliente=") +
                                   QString::number(person) +
                                   QStringLiteral(" order by numero_ocorrencia DESC"),
                               db::RecordsetType::Snapshot);
    const int fType = rs->fieldIndex(QStringLiteral("tipo_ocorrencia"));
    const int fNote = rs->fieldIndex(QStringLiteral("obs_ocorrencia"));
    const int fDate = rs->fieldIndex(QStringLiteral("data_ocorrencia"));
    const QString br = QStringLiteral("<br />");
    QString out;
    for (; !rs->eof(); rs->moveNext()) {
        const QVariant date = rs->value(fDate);
        out += QStringLiteral("Data: ");
        if (!date.isNull())
            out += occurrenceDate(date) + QStringLiteral(" ") + occurrenceTime(date);
        // A type number without a name gives an empty description.
        out += QStringLiteral("  tipo: ") + types->value(rs->value(fType).toInt()).toHtmlEscaped() +
               br;
        const QVariant note = rs->value(fNote);
        const QString text = note.isNull() ? QString() : note.toString();
        // Without a wrap function the whole note is one line.
        const QStringList lines = wrap ? wrap(text) : QStringList{text};
        for (const QString& line : lines) out += line.toHtmlEscaped() + br;
    }
    return out;
}

}  // namespace people
