/*
 * Writes the listing of a selection, as HTML or plain text to a file in the temp folder or
 * straight to the printer. It has two layouts: a table of chosen columns, or a full sheet per
 * person. runListing builds a Run, whose go method opens the target and writes the HTML head when
 * needed. It then walks a clone of the selection inside one read transaction and ends the document
 * or closes the file. Every piece of output passes through Writer, which turns a text and a column
 * into an HTML line, a padded text line or a printer call, while Extras supplies each person's
 * groups and occurrences a chunk of people at a time. Run keeps the page number, the first-header
 * flag and the count of people done, and shares them across its methods.
 */
#include "output/listing.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>
#include <algorithm>

#include "db/chunked.h"
#include "ground/codec/windows1252.h"
#include "ground/text_rules/text_rules.h"
#include "middle/print/printer.h"

namespace output {

namespace {

// Three non-breaking spaces. Writer puts them after every HTML piece so that neighbouring fields
// stay apart.
const QString kNbsp = QStringLiteral("&nbsp;&nbsp;&nbsp;");

}  // namespace

// Escapes the five markup characters. Any other character that the Windows-1252 file encoding
// cannot hold is written as a numeric reference. A surrogate pair becomes one reference to its
// full code point, so U+1F600 gives "&#128512;".
QString htmlText(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
            case '&':
                out += QLatin1String("&amp;");
                continue;
            case '<':
                out += QLatin1String("&lt;");
                continue;
            case '>':
                out += QLatin1String("&gt;");
                continue;
            case '"':
                out += QLatin1String("&quot;");
                continue;
            case '\'':
                out += QLatin1String("&#39;");
                continue;
            default:
                break;
        }
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += QStringLiteral("&#%1;").arg(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else if (codec::windows1252Byte(c.unicode()) < 0) {
            out += QStringLiteral("&#%1;").arg(c.unicode());
        } else {
            out += c;
        }
    }
    return out;
}

// The encoded URL goes inside single-quoted attributes. A quote is therefore written as %27, and
// an ampersand as &amp;, so neither ends or breaks the attribute.
QString fileUrl(const QString& path) {
    QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    url.replace(QLatin1Char('\''), QLatin1String("%27"));
    url.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    return url;
}

// Turns CR LF and lone CR into LF, then wraps each paragraph on its own. An empty text gives no
// lines, while an empty paragraph inside a text gives an empty line. A wrapped line keeps the
// blank it broke on at its end.
QStringList wrapLines(const QString& text, int width) {
    QStringList out;
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (normal.isEmpty()) return out;
    for (const QString& paragraph : normal.split(QLatin1Char('\n'))) {
        QString rest = paragraph;
        while (rest.size() > width) {
            // Break after the last blank that keeps the line within the width; a word longer
            // than the line is cut.
            qsizetype cut = rest.lastIndexOf(QLatin1Char(' '), width);
            // A cut of 0 (the only blank is at the start) or -1 (no blank) cuts the text hard at
            // width. Either way the loop always moves on.
            if (cut <= 0) {
                out << rest.left(width);
                rest = rest.mid(width);
            } else {
                out << rest.left(cut + 1);
                rest = rest.mid(cut + 1);
            }
        }
        out << rest;
    }
    return out;
}

// Photo columns are skipped. The group and occurrence pseudo-columns keep width 25. Any other
// column takes its field size from the selection with a floor of 15: a field of size 40 gets 40,
// one of size 8 gets 15, and a column the selection lacks gets 15.
QList<ListField> listFields(const QList<frame::CatalogEntry>& catalogue,
                            const db::Recordset& selection) {
    QList<ListField> out;
    for (const frame::CatalogEntry& e : catalogue) {
        if (e.column.startsWith(QLatin1String("FOTO"))) continue;
        ListField f{e.column, e.label, 25};
        if (e.column != QLatin1String("GRUPOS") && e.column != QLatin1String("OCORR")) {
            const int index = selection.fieldIndex(e.column);
            const int size = index >= 0 ? selection.field(index).size : 0;
            f.width = std::max(size, 15);
        }
        out << f;
    }
    return out;
}

namespace {

// The one output primitive over the three targets.
class Writer {
  public:
    // The printer is used only by the printer target. The file is used only after open, by the
    // Html and Text targets.
    Writer(Target target, print::Printer* printer) : target_(target), printer_(printer) {}

    bool open(const QString& path) {
        file_.setFileName(path);
        return file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }

    // text at column (from 1, 0 counts as 1, negative continues), the line ended or not; width
    // (when at least 1) puts the text's end at the field's right edge.
    void out(const QString& text, bool endLine, int column, int width = 0, bool markup = false) {
        // Right alignment moves the start column by the shortfall. For example, "42" with width 5
        // at column 10 starts at column 13. The length is measured after trimming, so surrounding
        // blanks do not count.
        if (width >= 1) {
            const qsizetype length = text.trimmed().size();
            if (length < width) column += int(width - length);
        }
        switch (target_) {
            case Target::Html:
                // HTML ignores columns and line ends: each piece becomes one line of the file,
                // followed by the spacer.
                rawLine(markup ? text : htmlText(text));
                rawLine(kNbsp);
                break;
            case Target::Text:
                // A negative column appends to the current line as it stands.
                if (column >= 0) {
                    // Columns 0 and 1 both mean the start of the line. If the line already runs
                    // past the target column, it is written out and the text starts a fresh line
                    // there, so overlapping fields never overwrite each other.
                    const int target = std::max(column, 1) - 1;
                    if (line_.size() > target) flushLine();
                    if (line_.size() < target) line_.append(QString(target - line_.size(), u' '));
                }
                line_ += text;
                if (endLine) flushLine();
                break;
            case Target::Printer:
                printer_->printAt(text, column, endLine);
                break;
        }
    }

    // A line of markup, written as it stands (HTML only).
    void rawLine(const QString& line) {
        // Encodes the line as Windows-1252 with a CR LF end. The buffer reaches the file only once
        // it holds more than 64 KiB, so a long listing is written in large blocks. The text
        // target's lines pass through here as well.
        codec::appendWindows1252(buffer_, line);
        buffer_.append("\r\n", 2);
        if (buffer_.size() > (1 << 16)) flushBuffer();
    }
    void html(const QString& line) {
        if (target_ == Target::Html) rawLine(line);
    }

    // Pending text goes into the buffer before the buffer is flushed. After the file is closed, a
    // short write seen earlier or a file error raises ListingError, so an incomplete file is
    // reported as a failure.
    void close() {
        if (target_ == Target::Text && !line_.isEmpty()) flushLine();
        flushBuffer();
        file_.close();
        if (failed_ || file_.error() != QFileDevice::NoError)
            throw ListingError(QStringLiteral("Erro ao gravar o arquivo ") + file_.fileName() +
                               QStringLiteral(": ") + file_.errorString());
    }

  private:
    void flushLine() {
        rawLine(line_);
        line_.clear();
    }
    void flushBuffer() {
        if (buffer_.isEmpty()) return;
        // A short write is remembered rather than thrown at once; close reports it.
        if (file_.write(buffer_) != buffer_.size()) failed_ = true;
        buffer_.clear();
    }

    Target target_;
    print::Printer* printer_;
    QFile file_;
    QByteArray buffer_;
    QString line_;
    bool failed_ = false;
};

// The date stays a QVariant so that a null date can be told apart from a real one when the heading
// is built.
struct Occurrence {
    int number = 0;
    int type = 0;
    QVariant date;
    QString note;
};

// The groups and occurrences of the people of a selection, read a chunk of people at a time in
// the selection's order, so a long listing makes two statements per chunk instead of two per
// person.
class Extras {
  public:
    // This form copies the selection's numbers into a NumberList, which at() uses to build each
    // chunk's filter. Nothing is copied when neither groups nor occurrences are wanted; at() then
    // returns at once.
    Extras(db::Database& database, const db::Recordset& selection, bool groups, bool occurrences)
        : db_(database), groups_(groups), occurrences_(occurrences) {
        if (groups_ || occurrences_) numbers_ = std::make_unique<db::NumberList>(db_, selection);
    }
    // Without a copy of the selection's numbers: the caller hands in each chunk's numbers.
    Extras(db::Database& database, bool groups, bool occurrences)
        : db_(database), groups_(groups), occurrences_(occurrences) {}

    // Replaces both maps with the data of exactly these people. The numbers become a literal list,
    // so {7, 12} gives "(7,12)". The maps are cleared first, so a person from an earlier chunk
    // reads as having nothing.
    void load(const QList<qint64>& numbers) {
        groupsOf_.clear();
        occurrencesOf_.clear();
        if ((!groups_ && !occurrences_) || numbers.isEmpty()) return;
        QString list = QStringLiteral("(");
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            if (i) list += QLatin1Char(',');
            list += QString::number(numbers[i]);
        }
        list += QLatin1Char(')');
        read(list);
    }
    // People per chunk, used both by at() and by the reading loop in columns().
    static constexpr qint64 kChunk = 2000;

    // position is the person's index in the selection. A reload happens only when it falls outside
    // [first_, end_). With 4500 people, positions 0, 2000 and 4000 load 0-1999, 2000-3999 and
    // 4000-4499, and any other position costs nothing. The empty starting range makes position 0
    // load.
    void at(qint64 position) {
        if (!numbers_ || (position >= first_ && position < end_)) return;
        first_ = position;
        end_ = std::min(position + kChunk, numbers_->count());
        groupsOf_.clear();
        occurrencesOf_.clear();
        read(numbers_->chunkFilter(first_, end_));
    }
    QList<int> groups(qint64 person) const { return groupsOf_.value(person); }
    QList<Occurrence> occurrences(qint64 person) const { return occurrencesOf_.value(person); }

  private:
    // The groups and occurrences of the people whose numbers filter gives ("(1,2,3)" or a
    // sub-select).
    void read(const QString& filter) {
        // Rows come sorted by person and then by group number, so each person's list is in
        // ascending group order.
        if (groups_) {
            auto rs = db_.openRecordset(
                QStringLiteral("select numero_cliente, numero_grupo from CLIENTES_GRUPOS where "
                               "numero_cliente in ") +
                    filter + QStringLiteral(" order by numero_cliente, numero_grupo"),
                db::RecordsetType::Snapshot);
            for (; !rs->eof(); rs->moveNext())
                groupsOf_[rs->value(0).toLongLong()] << rs->value(1).toInt();
        }
        // Sorted so that each person's occurrences come with the highest occurrence number first,
        // and the lists keep that order.
        if (occurrences_) {
            auto rs = db_.openRecordset(
                QStringLiteral("select numero_cliente, numero_ocorrencia, tipo_ocorrencia, "
                               "data_ocorrencia, obs_ocorrencia from OCORRENCIAS where "
                               "numero_cliente in ") +
                    filter + QStringLiteral(" order by numero_cliente, numero_ocorrencia DESC"),
                db::RecordsetType::Snapshot);
            for (; !rs->eof(); rs->moveNext())
                occurrencesOf_[rs->value(0).toLongLong()]
                    << Occurrence{rs->value(1).toInt(), rs->value(2).toInt(), rs->value(3),
                                  rs->value(4).toString()};
        }
    }

    db::Database& db_;
    bool groups_, occurrences_;
    std::unique_ptr<db::NumberList> numbers_;
    qint64 first_ = 0, end_ = 0;
    QHash<qint64, QList<int>> groupsOf_;
    QHash<qint64, QList<Occurrence>> occurrencesOf_;
};

// Finds the first item with the given data. An unknown value gives empty text and, when found is
// given, sets it false.
QString chooserText(const QList<db::ChooserItem>& items, int data, bool* found = nullptr) {
    for (const db::ChooserItem& i : items)
        if (i.data == data) {
            if (found) *found = true;
            return i.text;
        }
    if (found) *found = false;
    return {};
}

// A null date leaves nothing between "Data: " and the type. A type missing from the chooser leaves
// nothing after "tipo: ".
QString occurrenceHeading(const Occurrence& o, const QList<db::ChooserItem>& types) {
    QString when;
    if (!o.date.isNull()) {
        const QDateTime d = o.date.toDateTime();
        when = d.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') +
               d.toString(QStringLiteral("hh:mm"));
    }
    return QStringLiteral("Data: ") + when + QStringLiteral("  tipo: ") +
           chooserText(types, o.type);
}

class Run {
  public:
    // Keeps references to the database, the selection and the options, so all three must outlive
    // go().
    Run(db::Database& database, const db::Recordset& selection, const ListingOptions& options,
        print::Printer* printer, ListingObserver* observer)
        : db_(database),
          selection_(selection),
          o_(options),
          printer_(printer),
          observer_(observer),
          w_(options.target, printer) {}

    ListingResult go() {
        ListingResult result;
        // Printer output takes its font from the options. File output is created in the temp
        // folder under a fixed name, truncating whatever listing was there before.
        if (o_.target == Target::Printer) {
            printer_->setOrigin(print::Origin::PrintableArea);  // labels count from the paper's
            printer_->setFontName(o_.font.name);
            printer_->setFontSize(o_.font.size);
            printer_->setFontBold(o_.font.bold);
            printer_->setFontItalic(o_.font.italic);
            printer_->setForeColor(o_.font.color);
        } else {
            result.file =
                o_.tempFolder + (o_.target == Target::Html ? kHtmlFileName : kTextFileName);
            if (!w_.open(result.file))
                throw ListingError(QStringLiteral("Não foi possível criar o arquivo ") +
                                   result.file);
        }
        if (o_.target == Target::Html) {
            for (const char* l : {"<html>", "<HEAD>", "<STYLE>"}) w_.rawLine(QLatin1String(l));
            for (const QString& l : styleRules()) w_.rawLine(l);
            w_.rawLine(QStringLiteral("</STYLE>"));
            w_.rawLine(QStringLiteral("</HEAD>"));
        }
        page_ = 1;
        firstHeader_ = true;
        // One read transaction over the whole walk: the file is locked once, not once per row.
        db::Transaction reading(db_);
        // On any failure the printer document is aborted and the exception rethrown. The read
        // transaction's commit is then skipped, and the result is never returned.
        try {
            if (o_.layout == Layout::Columns)
                columns(result);
            else
                fullSheets(result);
            if (o_.target == Target::Html) {
                w_.rawLine(QStringLiteral("</table></html>"));
            } else {
                w_.out(QStringLiteral("---FIM---"), true, 0);
            }
            extras_.reset();
            reading.commit();
            if (o_.target == Target::Printer)
                printer_->endDoc();
            else
                w_.close();
        } catch (...) {
            if (printer_ && o_.target == Target::Printer) printer_->abortDoc();
            throw;
        }
        return result;
    }

  private:
    // The colour option switches the title colour and the heading and row backgrounds, while the
    // border colours stay the same either way. Each value carries its own semicolon, so the rules
    // splice it in without adding one.
    QStringList styleRules() const {
        const bool c = o_.color;
        const QString t = c ? QStringLiteral("#0404c8;") : QStringLiteral("#0707d0;");
        const QString h = c ? QStringLiteral("#a0a0c0;") : QStringLiteral("#f4f4f4;");
        const QString p = c ? QStringLiteral("#E2F0FA;") : QStringLiteral("#FFFFFF;");
        const QString i = c ? QStringLiteral("#F5F9FC;") : QStringLiteral("#FFFFFF;");
        const QString b = QStringLiteral("#cccccc;");
        const QString bc = QStringLiteral("#dfdfdf;");
        return {
            QStringLiteral(".tit1 {FONT-WEIGHT: normal; FONT-SIZE: 14px; COLOR: ") + t +
                QStringLiteral(" FONT-FAMILY: Arial, Helvetica, sans-serif}"),
            QStringLiteral(".LinhaTitulos {FONT-WEIGHT: normal; COLOR: #000000; font-family: "
                           "Arial; font-size:11px; BACKGROUND-COLOR:") +
                h + QStringLiteral("}"),
            QStringLiteral(".LinhaPar {FONT-WEIGHT: normal; COLOR: #000000; font-family: Arial; "
                           "font-size:11px; BACKGROUND-COLOR:") +
                p + QStringLiteral("}"),
            QStringLiteral(".LinhaImpar {FONT-WEIGHT: normal; COLOR: #000000; font-family: "
                           "Arial; font-size: 11px; BACKGROUND-COLOR:") +
                i + QStringLiteral("}"),
            QStringLiteral(".table1 {FONT-SIZE: 10px; COLOR: #000000; FONT-FAMILY: Verdana, "
                           "Arial, Helvetica, sans-serif; BACKGROUND-COLOR: ") +
                b + QStringLiteral(" border-color:") + bc + QStringLiteral(" border-style: solid}"),
            QStringLiteral(".col2  {BORDER-RIGHT-STYLE: solid;  BORDER-RIGHT-COLOR: #000000; "
                           "border-RIGHT-width: 1px;}"),
        };
    }

    QString todayText() const { return o_.today.toString(QStringLiteral("dd/MM/yyyy")); }

    // Returns true when it wrote a header, telling columns() to write the column titles after it.
    // On the printer, a header is written at the first call and again on a new page once fewer
    // than five text lines of room are left. For files, only the first call writes anything.
    bool header(const QString& title) {
        if (o_.target == Target::Printer) {
            const bool full = printer_->currentY() + 5 * printer_->textHeight(QStringLiteral("H")) >
                              printer_->pageHeight();
            if (!firstHeader_ && !full) return false;
            if (!firstHeader_) {
                ++page_;
                printer_->newPage();
            }
            // The printer header is written in 8-point bold at the fixed columns 1, 18, 51 and
            // 140; only the bold is cleared afterwards.
            printer_->setFontSize(8);
            printer_->setFontBold(true);
            w_.out(QStringLiteral("Data:") + todayText(), false, 1);
            w_.out(o_.userName, false, 18);
            w_.out(title, false, 51);
            w_.out(QStringLiteral(" Pag. ") + QString::number(page_), true, 140);
            printer_->newLine();
            printer_->setFontBold(false);
            firstHeader_ = false;
            return true;
        }
        if (!firstHeader_) return false;
        firstHeader_ = false;
        const bool html = o_.target == Target::Html;
        // With a logo, the HTML header is a centred table holding the image and the title text.
        // The text target has no logo branch and always writes the plain lines below.
        if (html && !o_.logoPath.isEmpty()) {
            w_.rawLine(QStringLiteral("<table align='center'><tr>"));
            w_.rawLine(QStringLiteral("<td><img src='") + fileUrl(o_.logoPath) +
                       QStringLiteral("' border=0 height='40'></td>"));
            w_.rawLine(QStringLiteral("<td><center><span class='tit1'>"));
            w_.rawLine(htmlText(o_.userName) + QStringLiteral("&nbsp;&nbsp;&nbsp;-"));
            w_.rawLine(htmlText(title) + QStringLiteral("-&nbsp;&nbsp;&nbsp;"));
            w_.rawLine(QStringLiteral("data:") + todayText() +
                       QStringLiteral("&nbsp;&nbsp;&nbsp;"));
            w_.rawLine(QStringLiteral("</span></center></td>"));
            w_.rawLine(QStringLiteral("</tr></table>"));
        } else {
            w_.html(QStringLiteral("<center><span class='tit1'>"));
            w_.out(QStringLiteral("Data:") + todayText(), false, 1);
            if (html) w_.out(kNbsp, false, 2, 0, true);
            w_.out(o_.userName, false, 18);
            if (html) w_.out(kNbsp, false, 2, 0, true);
            w_.out(title, true, 51);
            w_.out(QStringLiteral(" "), true, 0);
            w_.html(QStringLiteral("</span></center>"));
        }
        // Opens the table that every later row and cell goes into; go() closes it after the walk.
        w_.html(QStringLiteral("<table align='center' class='table1'><tr class='tit1'>"));
        return true;
    }

    // index stays -1 for GRUPOS, OCORR and any column the clone lacks. number marks the numero
    // column, which is formatted through a mask.
    struct Column {
        ListField field;
        int index = -1;  // in the clone
        bool date = false;
        bool number = false;
    };

    QString groupName(int group, bool* listed) const {
        return chooserText(o_.groups, group, listed);
    }

    // Occurrence digest: heading and wrapped note lines, each followed by "<br />".
    QString digest(qint64 person) const {
        QString out;
        for (const Occurrence& o : extras_->occurrences(person)) {
            out += occurrenceHeading(o, o_.occurrenceTypes) + QStringLiteral("<br />");
            // Each note is split by wrapLines, so an empty note adds no line under its heading.
            for (const QString& line : wrapLines(o.note)) out += line + QStringLiteral("<br />");
        }
        return out;
    }

    // Reports the count before checking for a cancel, so the window shows the latest count even
    // when the run stops here.
    bool stop() {
        if (observer_) {
            observer_->progress(done_);
            if (observer_->cancelRequested()) return true;
        }
        return false;
    }

    // Walks the clone once: the ticked fields of each person are read into a chunk, the chunk's
    // groups and occurrences are loaded, and each person of the chunk is then written as one table
    // row.
    void columns(ListingResult& result) {
        auto clone = selection_.clone();
        QList<Column> cols;
        bool wantGroups = false, wantOccurrences = false;
        for (const ListField& f : o_.fields) {
            Column c{f};
            // GRUPOS and OCORR are not columns of the selection; they only tell Extras what to
            // load.
            if (f.column == QLatin1String("GRUPOS")) {
                wantGroups = true;
            } else if (f.column == QLatin1String("OCORR")) {
                wantOccurrences = true;
            } else {
                c.index = clone->fieldIndex(f.column);
                if (c.index >= 0) {
                    c.date = clone->field(c.index).type == db::Date;
                    c.number = f.column.compare(QLatin1String("numero"), Qt::CaseInsensitive) == 0;
                }
            }
            cols << c;
        }
        // The chunk form: numbers come from the rows as they are read, not from a copy of the
        // selection.
        extras_ = std::make_unique<Extras>(db_, wantGroups, wantOccurrences);
        // Without a numero column, every person's number is 0.
        const int numero = clone->fieldIndex(QStringLiteral("numero"));
        // moveFirst is skipped on an empty clone, where bof and eof are both true.
        if (!clone->bof() || !clone->eof()) clone->moveFirst();
        // People are read a chunk at a time (each row once, only the texts of the ticked
        // fields kept), then their groups and occurrences with one statement each, then
        // written.
        struct Person {
            qint64 number = 0;
            QStringList texts;  // one per ticked column field
        };
        QList<Person> chunk;
        qsizetype next = 0;
        // person counts rows over the whole walk and picks the even or odd row class; next indexes
        // the current chunk. When next reaches the chunk's end, the next chunk is read, and an
        // empty chunk ends the walk.
        for (qint64 person = 0;; ++person, ++next) {
            if (next == chunk.size()) {
                chunk.clear();
                next = 0;
                QList<qint64> numbers;
                for (; !clone->eof() && chunk.size() < Extras::kChunk; clone->moveNext()) {
                    Person p;
                    p.number = numero >= 0 ? clone->value(numero).toLongLong() : 0;
                    for (const Column& c : cols) {
                        if (c.index < 0) continue;
                        const QVariant v = clone->value(c.index);
                        // numero goes through the "00000" mask, date fields through the date kind,
                        // and everything else as plain field text.
                        if (c.number)
                            p.texts << text_rules::Texto_Formatado(v, QStringLiteral("00000"));
                        else if (c.date)
                            p.texts << text_rules::Texto_Campo(v, text_rules::FieldKind::Date);
                        else
                            p.texts << text_rules::Texto_Campo(v);
                    }
                    numbers << p.number;
                    chunk << std::move(p);
                }
                if (chunk.isEmpty()) break;
                extras_->load(numbers);
            }
            const Person& current = chunk[next];
            // Cancel is checked before a person is written, so done_ and result.people count only
            // complete rows.
            if (stop()) {
                result.cancelled = true;
                break;
            }
            // Titles start at the same columns as the data, each column beginning where the
            // previous widths end. Widths 25 and 40 put titles at columns 0, 25 and 65.
            if (header(QStringLiteral(" Dados selecionados "))) {
                w_.out(QString(), true, 0);
                w_.html(QStringLiteral("<tr class='LinhaTitulos'>"));
                int column = 0;
                for (const Column& c : cols) {
                    w_.html(QStringLiteral("<td>"));
                    w_.out(c.field.label, false, column);
                    w_.html(QStringLiteral("</td>"));
                    column += c.field.width;
                }
                w_.html(QStringLiteral("</tr>"));
                w_.out(QString(), true, 0);
            }
            w_.html(person % 2 == 0 ? QStringLiteral("<tr class='LinhaPar'>")
                                    : QStringLiteral("<tr class='LinhaImpar'>"));
            const qint64 number = current.number;
            qsizetype text = 0;
            int column = 0;
            for (const Column& c : cols) {
                w_.html(QStringLiteral("<td>"));
                if (c.field.column == QLatin1String("GRUPOS")) {
                    const QList<int> links = extras_->groups(number);
                    for (qsizetype k = 0; k < links.size(); ++k) {
                        // The first group starts at the field's column; later groups and the " / "
                        // separators continue the line. A group number missing from the chooser
                        // gives an empty name here.
                        w_.out(groupName(links[k], nullptr), false, k == 0 ? column : -1);
                        if (k + 1 < links.size()) w_.out(QStringLiteral(" / "), false, -1);
                    }
                } else if (c.field.column == QLatin1String("OCORR")) {
                    // Each digest piece ends a text line at the field's column. The empty piece
                    // after the final "<br />" also ends a line, and so does the single empty
                    // piece of a person with no occurrences.
                    for (const QString& piece : digest(number).split(QStringLiteral("<br />")))
                        w_.out(piece, true, column);
                } else if (c.index < 0) {
                    w_.out(QString(), false, column);
                } else {
                    // texts holds one entry per column with an index, in cols order, so this
                    // counter stays in step with them.
                    w_.out(current.texts[text++], false, column);
                }
                w_.html(QStringLiteral("</td>"));
                column += c.field.width;
            }
            w_.html(QStringLiteral("</tr>"));
            ++done_;
        }
        result.people = done_;
    }

    // Uses the copying form of Extras with at(person), so groups and occurrences load 2000 people
    // at a time in selection order. Every field is read by name at each use, and a column missing
    // from the clone reads as empty text.
    void fullSheets(ListingResult& result) {
        auto clone = selection_.clone();
        extras_ = std::make_unique<Extras>(db_, *clone, true, true);
        const bool html = o_.target == Target::Html;
        auto value = [&](const char* column) {
            const int i = clone->fieldIndex(QString::fromLatin1(column));
            if (i < 0) return QString();
            return text_rules::Texto_Campo(clone->value(i), clone->field(i).type == db::Date
                                                                ? text_rules::FieldKind::Date
                                                                : text_rules::FieldKind::Any);
        };
        auto br = [&] { w_.html(QStringLiteral("<br>")); };
        // Writes two fields at columns 10 and 85 and ends the line; lineBreak adds an HTML break
        // after it.
        auto pair = [&](const QString& left, const QString& right, bool lineBreak = true) {
            w_.out(left, false, 10);
            w_.out(right, true, 85);
            if (lineBreak) br();
        };
        if (!clone->bof() || !clone->eof()) clone->moveFirst();
        for (qint64 person = 0; !clone->eof(); ++person, clone->moveNext()) {
            // Input is taken before each sheet; a cancel then cuts that sheet after its first line.
            if (observer_) observer_->progress(done_);
            header(QStringLiteral(" Relatório"));
            const qint64 number = clone->value(QStringLiteral("numero")).toLongLong();
            extras_->at(person);
            if (html) {
                // The photo path is the images folder, then the number through the "00000" mask,
                // then "P01.jpg". The image is written only when that file exists.
                const QString photo = o_.imagesFolder +
                                      text_rules::Texto_Formatado(number, QStringLiteral("00000")) +
                                      QStringLiteral("P01.jpg");
                if (QFileInfo::exists(photo))
                    w_.rawLine(QStringLiteral("<img src='") + fileUrl(photo) +
                               QStringLiteral("'  height='100' border=0>"));
            }
            w_.html(QStringLiteral("<br><b>"));
            w_.out(QStringLiteral("NOME: ") + value("nome"), false, 6);
            w_.html(QStringLiteral("</b>"));
            w_.out(QStringLiteral("núm. cadastro: ") + value("numero"), true, 85);
            br();
            // A person counts as done once the first line of the sheet is written, so a cancel
            // just after still includes this person.
            ++done_;
            // A cancel here cuts the sheet after its first line.
            if (observer_ && observer_->cancelRequested()) {
                result.cancelled = true;
                break;
            }
            pair(QStringLiteral("data nascimento: ") + value("dtnascimento"),
                 QStringLiteral("sexo: ") + value("sexo"), false);
            pair(QStringLiteral("observacao: ") + value("observacao"),
                 QStringLiteral("data cadastro: ") + value("dtcadastro"));
            w_.out(QStringLiteral("endereço: ") + value("logradouro") + QLatin1Char(' ') +
                       value("rua") + QLatin1Char(' ') + value("numero_casa") + QLatin1Char(' ') +
                       value("complemento"),
                   true, 10);
            br();
            w_.out(
                QStringLiteral("cidade: ") + value("cidade") + QLatin1Char('-') + value("estado"),
                false, 10);
            w_.out(QStringLiteral("cep: ") + value("cep"), false, 85);
            w_.out(QStringLiteral("bairro: ") + value("bairro"), false, 102);
            w_.out(QStringLiteral("pais: ") + value("pais"), true, 132);
            br();
            w_.out(QStringLiteral("ddd: ") + value("ddd"), false, 10);
            w_.out(QStringLiteral("tel1: ") + value("telefone1"), false, 22);
            w_.out(QStringLiteral("tel2: ") + value("telefone2"), true, 85);
            br();
            pair(QStringLiteral("fax: ") + value("fax"),
                 QStringLiteral("celular: ") + value("celular"));
            w_.out(QStringLiteral("e-mail: ") + value("email"), true, 10);
            pair(QStringLiteral("matrícula: ") + value("matricula"),
                 QStringLiteral("dt.adesão: ") + value("dtadesao"));
            // Pairs the twelve free fields: k = 1, 3, ... 11 pairs campo1 with campo2, up to
            // campo11 with campo12. Each value is led by its label at index k - 1 or k of
            // freeFieldLabels, and a missing label gives empty text.
            for (int k = 1; k <= 11; k += 2) {
                const QByteArray a = "campo" + QByteArray::number(k);
                const QByteArray b = "campo" + QByteArray::number(k + 1);
                pair(o_.freeFieldLabels.value(k - 1) + value(a.constData()),
                     o_.freeFieldLabels.value(k) + value(b.constData()));
            }
            QStringList names;
            // Group numbers absent from the groups chooser are left out of the list rather than
            // shown empty.
            for (int g : extras_->groups(number)) {
                bool listed = false;
                const QString name = groupName(g, &listed);
                if (listed) names << name;
            }
            w_.out(QStringLiteral("Grupos: ") + names.join(QStringLiteral(" / ")), true, 10);
            w_.out(QString(), true, 0);
            br();
            w_.out(QStringLiteral("Ocorrências: "), true, 10);
            br();
            for (const Occurrence& occ : extras_->occurrences(number)) {
                w_.out(occurrenceHeading(occ, o_.occurrenceTypes), true, 10);
                br();
                for (const QString& line : wrapLines(occ.note)) {
                    w_.out(line, true, 15);
                    br();
                }
            }
            w_.out(QString(), true, 0);
            w_.html(QStringLiteral("<br><br><br>"));
        }
        w_.out(QString(), true, 0);
        result.people = done_;
    }

    db::Database& db_;
    const db::Recordset& selection_;
    const ListingOptions& o_;
    print::Printer* printer_;
    ListingObserver* observer_;
    Writer w_;
    std::unique_ptr<Extras> extras_;
    int page_ = 1;
    bool firstHeader_ = true;
    qint64 done_ = 0;
};

}  // namespace

// The printer target needs a printer; without one, print::Error is thrown before any file or
// document is touched.
ListingResult runListing(db::Database& database, const db::Recordset& selection,
                         const ListingOptions& options, print::Printer* printer,
                         ListingObserver* observer) {
    if (options.target == Target::Printer && !printer) throw print::Error(print::kNoPrinter);
    Run run(database, selection, options, printer, observer);
    return run.go();
}

}  // namespace output
