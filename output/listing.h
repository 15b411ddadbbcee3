#pragma once
// Listings of the current selection: one row per person with the fields chosen, or a full sheet
// per person; to a page "relatorio.htm", a text file "relatorio.txt" or the printer. No widgets
// here: the window hands in its choices and hears progress and asks for cancel through
// ListingObserver.
#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "db/connection.h"
#include "db/recordset.h"
#include "middle/frame/frame.h"

namespace print {
class Printer;
}

namespace output {

enum class Layout { None = -1, FullSheet = 0, Columns = 1 };
enum class Target { Printer = 0, Text = 1, Html = 2 };

// A line of the field list: catalogue entry and its width in character columns.
struct ListField {
    QString column;  // a column of CLIENTES, or "GRUPOS", or "OCORR"
    QString label;
    int width = 15;
};

struct PrintFont {
    QString name = QStringLiteral("Arial");
    double size = 10;
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;
};

struct ListingOptions {
    Layout layout = Layout::None;
    Target target = Target::Html;
    QList<ListField> fields;  // the ticked lines, in list order (column layout)
    bool color = true;        // "Cor"
    QString logoPath;         // the page header's logo; empty for none
    QString userName;
    QDate today;
    QString tempFolder;                      // where the files go; ends in "/"
    QString imagesFolder;                    // the photos of the database; ends in "/"
    QStringList freeFieldLabels;             // the twelve labels as the main window shows them
    QList<db::ChooserItem> groups;           // the main window's group chooser (enabled groups)
    QList<db::ChooserItem> occurrenceTypes;  // its occurrence type chooser
    PrintFont font;                          // printer only
};

class ListingObserver {
  public:
    virtual ~ListingObserver() = default;
    // Before each person: done people are written.
    virtual void progress(qint64 done) { (void)done; }
    // Asked before each person; true stops the run, which then finishes its document.
    virtual bool cancelRequested() { return false; }
};

struct ListingResult {
    qint64 people = 0;  // people written (whole or, when cancelled, begun)
    bool cancelled = false;
    QString file;  // the file written (text and HTML)
};

inline const QString kHtmlFileName = QStringLiteral("relatorio.htm");
inline const QString kTextFileName = QStringLiteral("relatorio.txt");

// The lines of the field list: every catalogue entry but the photos, in catalogue order, each
// with its width (25 for groups and occurrences, else the column's defined size in the
// selection, at least 15).
QList<ListField> listFields(const QList<frame::CatalogEntry>& catalogue,
                            const db::Recordset& selection);

// Runs a listing over a clone of selection (the selection itself never moves). Throws
// print::Error when the printer fails, and a Portuguese std::runtime_error-like
// ListingError when a file cannot be written.
ListingResult runListing(db::Database& database, const db::Recordset& selection,
                         const ListingOptions& options, print::Printer* printer,
                         ListingObserver* observer = nullptr);

class ListingError : public std::exception {
  public:
    explicit ListingError(QString text) : text_(std::move(text)), utf8_(text_.toUtf8()) {}
    const QString& text() const { return text_; }
    const char* what() const noexcept override { return utf8_.constData(); }

  private:
    QString text_;
    QByteArray utf8_;
};

// ---- Pieces, exposed for the tests ----------------------------------------------------------
// A value for the page: markup characters as entities, characters outside Windows-1252 as
// numeric character references.
QString htmlText(const QString& text);
// A file path as a file URL fit for an attribute between single quotes.
QString fileUrl(const QString& path);
// A note broken into lines as a wrapping text box of about `width` characters breaks it.
QStringList wrapLines(const QString& text, int width = 95);

}  // namespace output
