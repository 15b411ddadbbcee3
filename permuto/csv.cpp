/*
 * Reads and writes CSV text. decodeText picks the encoding from the bytes, and detectDelimiter
 * tries four delimiters on a sample. parseCsv splits the text into lines and feeds each one, with
 * its line end, to a CsvParser, which carries the quote state, the open cell and the open record
 * from line to line. readCsv chains these three steps for a whole file, while appendCsvField and
 * appendCsvRecord write the other way, quoting only fields that need it.
 */
#include "permuto/csv.h"

#include <QStringDecoder>
#include <algorithm>
#include <map>

#include "ground/codec/windows1252.h"

namespace permuto {

// Checks are made in order: a UTF-8 byte order mark, which is dropped from the text; either UTF-16
// byte order mark, with the byte order left to the decoder; strict UTF-8 over all the bytes; and
// Windows-1252 as the last resort. When found is given, it records which branch was taken.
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
    // The decoder is stateless, so one invalid sequence anywhere sends the whole text to
    // Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) {
        set(Encoding::Utf8);
        return text;
    }
    set(Encoding::Windows1252);
    return codec::decodeWindows1252(bytes);
}

// Resetting quotedCell_ lets the next cell open with a quote again.
void CsvParser::endCell() {
    rec_.cells << cell_;
    cell_.clear();
    quotedCell_ = false;
}

// A record is handed out only if it held a visible character, a delimiter or a quote, or was cut
// as too long, so a line of spaces alone yields no record. All per-record state resets either way.
bool CsvParser::endRecord(CsvRecord& out) {
    endCell();
    const bool any = any_ || rec_.tooLong;
    if (any) out = std::move(rec_);
    rec_ = CsvRecord{};
    any_ = false;
    started_ = false;
    size_ = 0;
    return any;
}

// Quoted text runs to the closing quote, and a doubled quote gives one quote. Outside quotes, a
// quote opens quoting only at the start of a cell not yet quoted. In ab"c the quote is an ordinary
// character, and in "a"b the b is appended to the same cell.
bool CsvParser::line(QStringView text, QLatin1String end, int number, CsvRecord& out) {
    if (!started_) {
        rec_.line = number;
        started_ = true;
    }
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text[i];
        if (inQuotes_) {
            if (ch == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    cell_ += u'"';
                    ++i;
                } else {
                    inQuotes_ = false;
                }
            } else {
                cell_ += ch;
            }
            continue;
        }
        if (ch == delimiter_) {
            any_ = true;
            endCell();
        } else if (ch == u'"' && cell_.isEmpty() && !quotedCell_) {
            inQuotes_ = quotedCell_ = any_ = true;
        } else {
            if (!ch.isSpace()) any_ = true;
            cell_ += ch;
        }
    }
    // size_ counts the whole record across lines, line ends included, and the limit is checked
    // only at line ends.
    size_ += n + end.size();
    if (inQuotes_ && size_ > kMaxRecord) {
        // A quote that never closes would take the rest of the file into one field.
        inQuotes_ = false;
        rec_.tooLong = true;
        return endRecord(out);
    }
    if (inQuotes_) {
        cell_ += end;  // a line break inside quotes is part of the field
        return false;
    }
    return endRecord(out);
}

// A record is still started here only when a quote was left open at the end of the text. Its last
// field keeps everything after that quote, line ends included.
bool CsvParser::finish(CsvRecord& out) {
    if (!started_) return false;
    inQuotes_ = false;
    if (any_ || !cell_.isEmpty() || quotedCell_) return endRecord(out);
    return false;
}

// Lines are split on LF, CR LF or a lone CR and numbered from 1, and each exact line end is passed
// on so quoted line breaks are kept as written. Setting i to next - 1 makes the loop's ++i land
// just after a CR LF pair. A last line with no line end is fed with an empty end.
QList<CsvRecord> parseCsv(QStringView text, QChar delimiter) {
    QList<CsvRecord> out;
    CsvParser parser(delimiter);
    CsvRecord rec;
    const qsizetype n = text.size();
    qsizetype start = 0;
    int number = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') continue;
        QLatin1String end("\n");
        qsizetype next = i + 1;
        if (text[i] == u'\r') {
            if (i + 1 < n && text[i + 1] == u'\n') {
                end = QLatin1String("\r\n");
                next = i + 2;
            } else {
                end = QLatin1String("\r");
            }
        }
        if (parser.line(text.sliced(start, i - start), end, ++number, rec)) out << std::move(rec);
        start = next;
        i = next - 1;
    }
    if (start < n && parser.line(text.sliced(start), QLatin1String(), ++number, rec))
        out << std::move(rec);
    if (parser.finish(rec)) out << std::move(rec);
    return out;
}

// For each candidate, the score is how many of the first 50 records have the same cell count as
// the first record; a candidate whose first record has fewer than two cells is skipped. A higher
// score wins, ties go to the wider first record, and list order settles the rest. E.g. "a;b;c"
// followed by rows of three gives ";" every record, while "," yields one cell and is skipped.
QChar detectDelimiter(QStringView text) {
    // A sample of whole lines: enough to see the shape, cheap on a large file.
    qsizetype cut = std::min<qsizetype>(text.size(), 64 * 1024);
    // The cut moves back to the last line feed, so a partial line does not skew the counts.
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
    // Inside quotes each quote is doubled, e.g. say "hi" becomes "say ""hi""".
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
    // Every record, the last one included, ends with CR LF.
    out += QLatin1String("\r\n");
}
}  // namespace permuto
