#include "permuto/csv.h"

#include <QStringDecoder>
#include <algorithm>
#include <map>

#include "ground/codec/windows1252.h"

namespace permuto {

QString encodingName(Encoding e) {
    switch (e) {
        case Encoding::Utf8:
            return QStringLiteral("UTF-8");
        case Encoding::Utf8Bom:
            return QStringLiteral("UTF-8 com BOM");
        case Encoding::Utf16:
            return QStringLiteral("UTF-16");
        case Encoding::Windows1252:
            return QStringLiteral("Windows-1252");
    }
    return {};
}

QString decodeText(const QByteArray& bytes, Encoding* found) {
    auto set = [&](Encoding e) {
        if (found) *found = e;
    };
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        set(Encoding::Utf8Bom);
        QStringDecoder utf8(QStringDecoder::Utf8);
        return utf8(QByteArrayView(bytes).sliced(3));
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        set(Encoding::Utf16);
        QStringDecoder utf16(QStringDecoder::Utf16);
        return utf16(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) {
        set(Encoding::Utf8);
        return text;
    }
    set(Encoding::Windows1252);
    return codec::decodeWindows1252(bytes);
}

QList<CsvRecord> parseCsv(QStringView text, QChar delimiter) {
    QList<CsvRecord> out;
    CsvRecord rec;
    QString cell;
    int line = 1;
    rec.line = 1;
    bool inQuotes = false, quotedCell = false, any = false;
    const qsizetype n = text.size();
    auto endCell = [&] {
        rec.cells << cell;
        cell.clear();
        quotedCell = false;
    };
    auto endRecord = [&](int nextLine) {
        endCell();
        // A blank line is no record.
        if (any) out << rec;
        rec = CsvRecord{};
        rec.line = nextLine;
        any = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text[i];
        if (inQuotes) {
            if (ch == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                if (ch == u'\n') ++line;
                cell += ch;
            }
            continue;
        }
        if (ch == delimiter) {
            any = true;
            endCell();
        } else if (ch == u'\r' || ch == u'\n') {
            if (ch == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
            ++line;
            endRecord(line);
        } else if (ch == u'"' && cell.isEmpty() && !quotedCell) {
            inQuotes = quotedCell = any = true;
        } else {
            if (!ch.isSpace()) any = true;
            cell += ch;
        }
    }
    if (any || !cell.isEmpty() || quotedCell) endRecord(line);
    return out;
}

QChar detectDelimiter(QStringView text) {
    // A sample of whole lines: enough to see the shape, cheap on a large file.
    qsizetype cut = std::min<qsizetype>(text.size(), 64 * 1024);
    if (cut < text.size()) {
        const qsizetype nl = text.left(cut).lastIndexOf(u'\n');
        if (nl > 0) cut = nl;
    }
    const QStringView sample = text.left(cut);
    QChar best = u',';
    int bestScore = -1, bestWidth = 0;
    for (const QChar d : {QChar(u','), QChar(u';'), QChar(u'\t'), QChar(u'|')}) {
        const QList<CsvRecord> recs = parseCsv(sample, d);
        if (recs.isEmpty()) continue;
        std::map<qsizetype, int> widths;
        for (int i = 0; i < std::min<qsizetype>(recs.size(), 50); ++i)
            ++widths[recs[i].cells.size()];
        const qsizetype first = recs.first().cells.size();
        if (first < 2) continue;
        const int score = widths[first];
        if (score > bestScore || (score == bestScore && first > bestWidth)) {
            best = d;
            bestScore = score;
            bestWidth = int(first);
        }
    }
    return best;
}

CsvTable readCsv(const QByteArray& bytes) {
    CsvTable t;
    const QString text = decodeText(bytes, &t.encoding);
    t.delimiter = detectDelimiter(text);
    t.records = parseCsv(text, t.delimiter);
    return t;
}

void appendCsvField(QString& out, QStringView c, QChar delimiter) {
    bool quote = false;
    for (const QChar ch : c)
        if (ch == delimiter || ch == u'"' || ch == u'\r' || ch == u'\n') {
            quote = true;
            break;
        }
    if (!c.isEmpty() && (c.front() == u' ' || c.back() == u' ')) quote = true;
    if (!quote) {
        out += c;
        return;
    }
    out += u'"';
    for (const QChar ch : c) {
        if (ch == u'"') out += u'"';
        out += ch;
    }
    out += u'"';
}

void appendCsvRecord(QString& out, const QStringList& cells, QChar delimiter) {
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i) out += delimiter;
        appendCsvField(out, cells[i], delimiter);
    }
    out += QLatin1String("\r\n");
}
}  // namespace permuto
