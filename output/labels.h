#pragma once
// Mailing labels for the people of the current selection, filled row by row on sheets of
// labels and drawn on the printer in millimetres. No widgets here.
#include <QList>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <optional>

#include "db/recordset.h"

namespace print {
class Printer;
}

namespace output {

// A sheet of labels; lengths in millimetres from the top-left corner of the paper, on every
// printer (the presets are the makers' paper measures).
struct LabelSheet {
    QString fontName = QStringLiteral("Arial");
    int fontSize = 8;
    int columns = 2;
    int rows = 10;
    double width = 101.6;
    double height = 25.4;
    double left = 10;
    double top = 12;
    double rowGap = 0;
    double columnGap = 5;
    // "Imprimir campo BAIRRO (ocupa outra linha)": the district on a line of its own after the
    // city instead of at the end of the city's line.
    bool districtLine = false;
};

// The ten fields as typed (comma as the decimal separator).
struct LabelFields {
    QString fontName, fontSize, columns, rows, width, height, left, top, rowGap, columnGap;
};

// Reads the fields; an empty, unreadable, zero or absurd value gives a Portuguese message in
// error and nothing.
std::optional<LabelSheet> readLabelSheet(const LabelFields& fields, QString* error);
LabelFields fieldsOf(const LabelSheet& sheet);
// A decimal as the fields show it ("101,6"; whole numbers without a comma).
QString decimalText(double value);

// A common sheet of labels offered by the chooser.
struct LabelModel {
    QString name;
    QPageSize::PageSizeId page;
    LabelSheet sheet;
};
const QList<LabelModel>& labelModels();

// The room kept free inside every label, on each side, in millimetres: text written from the
// label's very corner ran off the label on a sheet placed a little askew.
inline constexpr double kLabelInnerMargin = 1.5;
// The smallest font a line is shrunk to before it is cut to fit its label, in points.
inline constexpr double kLabelSmallestFont = 5;

// Where label k (from 0) of a run goes: page, row and column from 1, and its top-left corner.
struct LabelSlot {
    qint64 page = 1;
    int row = 1;
    int column = 1;
    double x = 0;
    double y = 0;
};
LabelSlot labelSlot(const LabelSheet& sheet, qint64 k);

// The four lines of a person's label (name; street; city, state and district; postal code and
// country), from the current row of a record set of CLIENTES; with districtLine five, the
// district alone on the fourth.
QStringList labelLines(const db::Recordset& person, bool districtLine = false);

class LabelObserver {
  public:
    virtual ~LabelObserver() = default;
    // count labels are printed.
    virtual void progress(qint64 count) { (void)count; }
    virtual bool cancelRequested() { return false; }
};

struct LabelResult {
    qint64 printed = 0;
    bool cancelled = false;
};

// Prints one label per person of a clone of selection (the selection does not move) and ends
// the document; an empty selection prints nothing. Each label's text stays inside its label,
// kLabelInnerMargin from its edges: lines too many for its height are drawn in a smaller font
// (to kLabelSmallestFont), a line too long for its width too, and then cut; a line that still
// finds no room below is left out rather than drawn on the next label. Throws print::Error when the
// printer fails (what was counted had been drawn).
LabelResult printLabels(const db::Recordset& selection, const LabelSheet& sheet,
                        print::Printer& printer, LabelObserver* observer = nullptr);

}  // namespace output
