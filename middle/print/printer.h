#pragma once
// The printer every listing and label run draws on: a page device with a current font, colour,
// position and running document, over Qt Print Support. The program keeps one Printer; the
// printer chosen in its dialog stays chosen inside the program and never replaces the desktop's
// default. Besides the system's printers, a PDF file can always be chosen, so a person without a
// printer still gets listings and labels as files.
//
// Positions are in the current scale (twips, 1/1440 inch, unless millimetres are asked for),
// measured from the top-left corner of the printable page, or of the paper itself when asked
// (sheets of labels: their measures are paper measures, whatever margins a printer has). The
// document opens with the first output and is sent by endDoc(); a document with nothing printed
// sends nothing.
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

class QPainter;
class QPrinter;
class QWidget;

namespace ui {
class Ui;
}

namespace print {

// A failure of the printer (it could not start the document, or could not send a page), in
// Portuguese, for the caller's message box.
class Error : public std::runtime_error {
  public:
    explicit Error(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

  private:
    QString text_;
};

// The printers the system lists, and its default one (empty when none).
QStringList systemPrinters();
QString systemDefaultPrinter();

inline const QString kNoPrinter = QStringLiteral("Não existe impressora configurada para imprimir");
// The name of the PDF choice beside the system's printers.
inline const QString kPdfChoice = QStringLiteral("Imprimir em arquivo PDF");

enum class Scale { Twips, Millimetres };

// Where positions are counted from on a system printer. A printer's printable area begins some
// millimetres in from the paper's edges (its margins); a PDF file has none, so both are the
// paper's corner there.
enum class Origin {
    PrintableArea,  // listings: every line stays where the printer can print
    PaperCorner,    // labels: a sheet's measures hold on every printer, as on the PDF
};

class Printer {
  public:
    Printer();
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // ---- Where the output goes -------------------------------------------------------------
    // A system printer by name, or a PDF file. The choice lasts until another one is made.
    void useSystemPrinter(const QString& name);
    void usePdfFile(const QString& path);
    QString printerName() const;  // empty for PDF
    QString pdfFile() const;      // empty for a system printer
    // The program's own choice, when one was made; otherwise the system's default printer.
    bool hasDestination() const;
    // Is there anything to print on: a system printer, a PDF file already chosen, or (unless it
    // was turned off) the PDF choice the printer dialog offers.
    bool hasPrinter() const;
    void setPdfOffered(bool offered) { pdfOffered_ = offered; }
    bool pdfOffered() const { return pdfOffered_; }
    // The printer dialog, through the seam; on OK the chosen printer or PDF file is kept here.
    // False when cancelled.
    bool choosePrinter(ui::Ui& ui, QWidget* parent);
    void setPageSize(const QPageSize& size);
    // The name the print queue shows for the job.
    void setDocumentName(const QString& name);
    QPageSize pageSize() const;

    // ---- Font and colour --------------------------------------------------------------------
    QString fontName() const { return fontName_; }
    double fontSize() const { return fontSize_; }
    bool fontBold() const { return bold_; }
    bool fontItalic() const { return italic_; }
    QColor foreColor() const { return color_; }
    void setFontName(const QString& name);
    void setFontSize(double points);
    void setFontBold(bool bold);
    void setFontItalic(bool italic);
    void setForeColor(const QColor& color) { color_ = color; }

    // ---- Position ---------------------------------------------------------------------------
    void setScale(Scale scale) { scale_ = scale; }
    Scale scale() const { return scale_; }
    // Takes effect when the next document begins.
    void setOrigin(Origin origin) { origin_ = origin; }
    Origin origin() const { return origin_; }
    double currentX() const;
    double currentY() const;
    void setCurrentX(double x);
    void setCurrentY(double y);
    // One line of text of the current font, and the printable page height, in the scale.
    double textHeight(const QString& text = QStringLiteral("H")) const;
    // How wide text is drawn in the current font, in the scale.
    double textWidth(const QString& text) const;
    double pageHeight() const;

    // ---- Output -----------------------------------------------------------------------------
    // Text at a character column (from 1; 0 counts as 1; a negative column continues where the
    // last text ended). A column not ahead of the position moves to that column of the next
    // line. With endLine the position goes to the start of the next line.
    void printAt(const QString& text, int column, bool endLine);
    // Text at the position; the line ends after it (x back to the left edge, y one line down).
    void printLine(const QString& text);
    // Text at the position, staying on the line.
    void print(const QString& text);
    void newLine();
    void newPage();
    // Ends the document: sends it, or nothing when nothing was printed. Throws Error.
    void endDoc();
    // Forgets a document begun without sending what was not sent yet (after an error).
    void abortDoc();
    bool documentOpen() const;
    int pagesStarted() const { return pages_; }

  private:
    void ensureDocument();
    void applyFont();
    double unitsPerPixel() const;  // scale units per device pixel
    double averageCharWidthPx() const;
    double lineHeightPx() const;
    // The current font's measures on the printer, kept until the font or the device changes.
    const QFontMetricsF& metrics() const;
    void forgetMeasures();
    double pageHeightPx() const;

    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    QString fontName_ = QStringLiteral("Arial");
    double fontSize_ = 10;
    bool bold_ = false;
    bool italic_ = false;
    QColor color_ = Qt::black;
    Scale scale_ = Scale::Twips;
    Origin origin_ = Origin::PrintableArea;
    bool chosen_ = false;
    bool pdfOffered_ = true;
    double x_ = 0, y_ = 0;  // device pixels
    mutable QFont cachedFont_;
    mutable double cachedWidth_ = 0;
    mutable std::unique_ptr<QFontMetricsF> metrics_;
    int pages_ = 0;
};

}  // namespace print
