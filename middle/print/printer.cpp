/*
 * Draws text on one QPrinter through a QPainter that ensureDocument() creates on the first output
 * and endDoc() or abortDoc() releases. The position x_, y_ is kept in device pixels and converted
 * to twips or millimetres only at the public getters and setters through unitsPerPixel(). Font
 * measures are cached in metrics_ and cachedWidth_ and dropped whenever the font or the output
 * device changes. A document is open exactly while painter_ is set.
 */
#include "middle/print/printer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>

#include "middle/ui/ui.h"

namespace print {

QStringList systemPrinters() {
    return QPrinterInfo::availablePrinterNames();
}

QString systemDefaultPrinter() {
    return QPrinterInfo::defaultPrinterName();
}

// HighResolution makes measures come from the printer's own resolution; without a system default
// the printer name stays empty, and ensureDocument() then throws kNoPrinter.
Printer::Printer() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    printer_->setDocName(QStringLiteral("Telmora"));
    const QString name = systemDefaultPrinter();
    if (!name.isEmpty()) printer_->setPrinterName(name);
}

Printer::~Printer() {
    abortDoc();
}

// Any open document is dropped before the device changes, and cached measures go with it because
// they depend on the device's resolution; clearing the file name and format undoes an earlier PDF
// choice.
void Printer::useSystemPrinter(const QString& name) {
    abortDoc();
    forgetMeasures();
    printer_->setOutputFileName(QString());
    printer_->setOutputFormat(QPrinter::NativeFormat);
    printer_->setPrinterName(name);
    printer_->setFullPage(false);
    chosen_ = true;
}

void Printer::usePdfFile(const QString& path) {
    abortDoc();
    forgetMeasures();
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(path);
    // A PDF has no hardware margins: its printable page is the whole sheet.
    printer_->setFullPage(true);
    printer_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    chosen_ = true;
}

QString Printer::printerName() const {
    return printer_->outputFormat() == QPrinter::PdfFormat ? QString() : printer_->printerName();
}

QString Printer::pdfFile() const {
    return printer_->outputFormat() == QPrinter::PdfFormat ? printer_->outputFileName() : QString();
}

// A named printer counts only while the system still lists it, so a printer removed since it was
// chosen gives false.
bool Printer::hasDestination() const {
    if (!pdfFile().isEmpty()) return true;
    const QString name = printerName();
    return !name.isEmpty() && systemPrinters().contains(name);
}

bool Printer::hasPrinter() const {
    return hasDestination() || !systemPrinters().isEmpty() || pdfOffered_;
}

// The document is aborted before the dialog opens; measures are forgotten only on OK, since only
// then can the device have changed.
bool Printer::choosePrinter(ui::Ui& ui, QWidget* parent) {
    abortDoc();
    if (!ui.choosePrinter(*printer_, parent)) return false;
    forgetMeasures();
    chosen_ = true;
    return true;
}

void Printer::setPageSize(const QPageSize& size) {
    printer_->setPageSize(size);
}

void Printer::setDocumentName(const QString& name) {
    printer_->setDocName(name);
}

QPageSize Printer::pageSize() const {
    return printer_->pageLayout().pageSize();
}

void Printer::setFontName(const QString& name) {
    fontName_ = name;
    applyFont();
}
void Printer::setFontSize(double points) {
    fontSize_ = points;
    applyFont();
}
void Printer::setFontBold(bool bold) {
    bold_ = bold;
    applyFont();
}
void Printer::setFontItalic(bool italic) {
    italic_ = italic;
    applyFont();
}

namespace {
QFont makeFont(const QString& name, double size, bool bold, bool italic) {
    QFont f(name);
    // A size of zero or below becomes 1 point.
    f.setPointSizeF(size > 0 ? size : 1);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}
}  // namespace

// Only an open document has a painter to take the font; ensureDocument() calls this again right
// after the painter begins.
void Printer::applyFont() {
    metrics_.reset();
    if (painter_) painter_->setFont(makeFont(fontName_, fontSize_, bold_, italic_));
}

void Printer::forgetMeasures() {
    metrics_.reset();
    cachedWidth_ = 0;
}

// Built against the printer, so every figure is in device pixels.
const QFontMetricsF& Printer::metrics() const {
    if (!metrics_)
        metrics_ = std::make_unique<QFontMetricsF>(makeFont(fontName_, fontSize_, bold_, italic_),
                                                   printer_.get());
    return *metrics_;
}

double Printer::unitsPerPixel() const {
    const double dpi = printer_->resolution();
    // At 1200 dpi one pixel is 1440/1200 = 1.2 twips, or 25.4/1200 ≈ 0.021 mm.
    return scale_ == Scale::Millimetres ? 25.4 / dpi : 1440.0 / dpi;
}

double Printer::averageCharWidthPx() const {
    // The average character width as the classic font tables define it: the widths of the
    // lower-case letters and the blank weighted by how often they occur in text. Fonts' own
    // newer figure (over every glyph) is wider and would push column 140 off the page.
    static const int weights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6,  35, 20, 56,
                                    56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2,  166};
    const QFont font = makeFont(fontName_, fontSize_, bold_, italic_);
    // A width of 0 means not measured yet, which is the value forgetMeasures() leaves.
    if (font == cachedFont_ && cachedWidth_ > 0) return cachedWidth_;
    const QFontMetricsF m(font, printer_.get());
    double sum = 0;
    for (int i = 0; i < 26; ++i) sum += weights[i] * m.horizontalAdvance(QChar(u'a' + i));
    sum += weights[26] * m.horizontalAdvance(QLatin1Char(' '));
    cachedFont_ = font;
    // The 27 weights add up to 1000, so this is a weighted mean advance per character.
    cachedWidth_ = sum / 1000.0;
    return cachedWidth_;
}

double Printer::lineHeightPx() const {
    return metrics().height();
}

double Printer::pageHeightPx() const {
    return printer_->height();
}

double Printer::currentX() const {
    return x_ * unitsPerPixel();
}
double Printer::currentY() const {
    return y_ * unitsPerPixel();
}
void Printer::setCurrentX(double x) {
    x_ = x / unitsPerPixel();
}
void Printer::setCurrentY(double y) {
    y_ = y / unitsPerPixel();
}

double Printer::textHeight(const QString& text) const {
    // "a\nb" counts as 2 lines; a trailing newline adds a blank line.
    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
    return lines * metrics().height() * unitsPerPixel();
}

double Printer::textWidth(const QString& text) const {
    return metrics().horizontalAdvance(text) * unitsPerPixel();
}

double Printer::pageHeight() const {
    return pageHeightPx() * unitsPerPixel();
}

bool Printer::documentOpen() const {
    return painter_ != nullptr;
}

// Page margins and full-page mode are set before begin(), because the painter works with the
// layout as it stands when it begins.
void Printer::ensureDocument() {
    if (painter_) return;
    const bool pdf = printer_->outputFormat() == QPrinter::PdfFormat;
    if (pdf) {
        // A PDF has no hardware margins: its printable page is the whole sheet.
        printer_->setFullPage(true);
        printer_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    } else {
        // From the paper's corner, the printer's margins are behind the origin rather than in
        // front of it: what is drawn lands where the PDF puts it.
        printer_->setFullPage(origin_ == Origin::PaperCorner);
    }
    if (!pdf && printer_->printerName().isEmpty()) throw Error(kNoPrinter);
    if (pdf && printer_->outputFileName().isEmpty()) throw Error(kNoPrinter);
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(printer_.get())) {
        const QString where = pdf ? printer_->outputFileName() : printer_->printerName();
        throw Error(QStringLiteral("Não foi possível começar a impressão em \"%1\".").arg(where));
    }
    painter_ = std::move(painter);
    pages_ = 1;
    forgetMeasures();  // the device's resolution is the document's now
    applyFont();
}

void Printer::printAt(const QString& text, int column, bool endLine) {
    ensureDocument();
    if (column >= 0) {
        // Column 10 with an average width of 40 px gives a target of 360 px; a position of 361 px
        // is past 360.5, so the text moves to the next line at 360 px.
        const double target = (std::max(column, 1) - 1) * averageCharWidthPx();
        // Half a pixel of slack: a text that ended exactly on the column is not beyond it.
        if (x_ > target + 0.5) newLine();
        x_ = target;
    }
    // A listing line that would pass the bottom goes on at the top of a fresh page.
    if (y_ > 0 && y_ + lineHeightPx() > pageHeightPx()) newPage();
    print(text);
    if (endLine) newLine();
}

void Printer::printLine(const QString& text) {
    print(text);
    newLine();
}

void Printer::print(const QString& text) {
    ensureDocument();
    if (text.isEmpty()) return;
    painter_->setPen(color_);
    const QFontMetricsF& m = metrics();
    // y_ is the top of the line; the text is drawn on its baseline, one ascent below.
    painter_->drawText(QPointF(x_, y_ + m.ascent()), text);
    x_ += m.horizontalAdvance(text);
}

void Printer::newLine() {
    x_ = 0;
    y_ += lineHeightPx();
}

void Printer::newPage() {
    ensureDocument();
    // The document is aborted before the throw, so the next output begins a fresh document instead
    // of reusing the failed one.
    if (!printer_->newPage()) {
        abortDoc();
        throw Error(QStringLiteral("A impressora não aceitou uma nova página."));
    }
    ++pages_;
    x_ = 0;
    y_ = 0;
}

void Printer::endDoc() {
    x_ = 0;
    y_ = 0;
    if (!painter_) return;  // nothing printed: nothing is sent
    // painter_ is emptied before end() runs, so the document counts as closed even when this
    // throws.
    auto painter = std::move(painter_);
    pages_ = 0;
    if (!painter->end() || printer_->printerState() == QPrinter::Error)
        throw Error(QStringLiteral("A impressora informou um erro ao terminar a impressão."));
}

void Printer::abortDoc() {
    x_ = 0;
    y_ = 0;
    pages_ = 0;
    if (!painter_) return;
    // The job is aborted before the painter ends, so ending it does not send the pages.
    printer_->abort();
    painter_->end();
    painter_.reset();
}

}  // namespace print
