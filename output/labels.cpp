/*
 * Checks the typed label-sheet fields and turns them into a LabelSheet, or a sheet back into
 * fields, through decimalText's comma form. It also works out where label k falls on a grid of
 * pages, builds a person's address lines from named columns, and draws those lines. printLabels
 * sets the printer to millimetres from the paper's corner and walks a clone of the selection. For
 * each person it asks labelSlot where the label goes, starts a new page when that slot's page
 * number grows, and lets drawLabel shrink or cut lines to fit. The printer's font size is state
 * shared with drawLabel, which changes it per label and per line and restores it after each shrunk
 * line.
 */
#include "output/labels.h"

#include <algorithm>
#include <cmath>

#include "ground/text_rules/text_rules.h"
#include "middle/print/printer.h"

namespace output {

namespace {

// Trims the text and accepts a comma or a point, so "101,6" and "101.6" both read as 101.6. Empty,
// unreadable, infinite or NaN text gives nothing, so the range checks that follow only ever
// compare real numbers.
std::optional<double> decimal(const QString& text) {
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Text longer than nine characters is refused before parsing. Text that toInt cannot read, such as
// "2,5", also gives nothing.
std::optional<int> whole(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 9) return std::nullopt;
    bool ok = false;
    const int v = t.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

}  // namespace

// Rounds to two decimals, then drops trailing zeros and a bare point. For example, 12.7 becomes
// "12.70" and then "12,7", and 5 becomes "5.00", then "5.", then "5".
QString decimalText(double value) {
    QString t = QString::number(value, 'f', 2);
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    return t;
}

// Checks the fields in a fixed order and stops at the first bad one, so error names only that
// field. On success every member is set from the fields except districtLine, which keeps its
// default.
std::optional<LabelSheet> readLabelSheet(const LabelFields& f, QString* error) {
    auto fail = [&](const QString& message) {
        if (error) *error = message;
        return std::optional<LabelSheet>();
    };
    LabelSheet s;
    s.fontName = f.fontName.trimmed();
    if (s.fontName.isEmpty()) return fail(QStringLiteral("Informe o nome do fonte."));
    const auto size = decimal(f.fontSize);
    // The size is rounded before the range check. So "0,6" passes as 1 and "72,4" passes as 72,
    // while "72,5" rounds to 73 and fails.
    if (!size || std::lround(*size) < 1 || std::lround(*size) > 72)
        return fail(QStringLiteral("Informe um tamanho de fonte de 1 a 72."));
    s.fontSize = int(std::lround(*size));
    const auto columns = whole(f.columns);
    if (!columns || *columns < 1 || *columns > 20)
        return fail(QStringLiteral("Informe o número de colunas de etiquetas, de 1 a 20."));
    s.columns = *columns;
    const auto rows = whole(f.rows);
    if (!rows || *rows < 1 || *rows > 50)
        return fail(QStringLiteral("Informe o número de linhas de etiquetas, de 1 a 50."));
    s.rows = *rows;
    // Each row pairs a typed text with its destination, so one loop checks all six lengths. Width
    // and height must be above zero, margins and gaps may be zero, and all are capped at 1000 mm.
    struct Length {
        const QString* text;
        double* value;
        bool positive;
        const char* what;
    };
    const Length lengths[] = {
        {&f.width, &s.width, true, "a largura de cada cartão"},
        {&f.height, &s.height, true, "a altura de cada cartão"},
        {&f.left, &s.left, false, "a margem esquerda da folha"},
        {&f.top, &s.top, false, "a margem superior da folha"},
        {&f.rowGap, &s.rowGap, false, "o espaço entre linhas"},
        {&f.columnGap, &s.columnGap, false, "o espaço entre colunas"},
    };
    for (const Length& l : lengths) {
        const auto v = decimal(*l.text);
        const bool good = v && (l.positive ? *v > 0 : *v >= 0) && *v <= 1000;
        if (!good)
            return fail(QStringLiteral("Informe ") + QString::fromUtf8(l.what) +
                        (l.positive ? QStringLiteral(" em milímetros, maior que zero e até 1000.")
                                    : QStringLiteral(" em milímetros, de 0 a 1000.")));
        *l.value = *v;
    }
    return s;
}

LabelFields fieldsOf(const LabelSheet& s) {
    return {s.fontName,
            QString::number(s.fontSize),
            QString::number(s.columns),
            QString::number(s.rows),
            decimalText(s.width),
            decimalText(s.height),
            decimalText(s.left),
            decimalText(s.top),
            decimalText(s.rowGap),
            decimalText(s.columnGap)};
}

// Built once on first call and returned by reference, so a caller may keep the reference. Each
// sheet lists its values in LabelSheet's member order: font, size, columns, rows, width, height,
// left, top, row gap and column gap.
const QList<LabelModel>& labelModels() {
    // Margins and gaps as the makers print them on the packs.
    static const QList<LabelModel> models = {
        {QStringLiteral("Pimaco 6180 (Carta, 3 x 10, 25,4 x 66,7 mm)"),
         QPageSize::Letter,
         {QStringLiteral("Arial"), 8, 3, 10, 66.7, 25.4, 4.8, 12.7, 0, 3.2}},
        {QStringLiteral("Pimaco 6181 (Carta, 2 x 10, 25,4 x 101,6 mm)"),
         QPageSize::Letter,
         {QStringLiteral("Arial"), 8, 2, 10, 101.6, 25.4, 4, 12.7, 0, 4.8}},
        {QStringLiteral("Pimaco 6182 (Carta, 2 x 7, 33,9 x 101,6 mm)"),
         QPageSize::Letter,
         {QStringLiteral("Arial"), 8, 2, 7, 101.6, 33.9, 4, 21.2, 0, 4.8}},
        {QStringLiteral("A4 3 x 7 (38,1 x 63,5 mm)"),
         QPageSize::A4,
         {QStringLiteral("Arial"), 8, 3, 7, 63.5, 38.1, 7.2, 15.1, 0, 2.5}},
    };
    return models;
}

// Fills labels row by row. With 3 columns and 10 rows there are 30 per page, so k = 31 gives page
// 2, within 1, row 1 and column 2, at x = left + width + columnGap. Columns and rows must be at
// least 1, as readLabelSheet ensures, or perPage is zero.
LabelSlot labelSlot(const LabelSheet& s, qint64 k) {
    const qint64 perPage = qint64(s.columns) * s.rows;
    LabelSlot slot;
    slot.page = k / perPage + 1;
    const qint64 within = k % perPage;
    slot.row = int(within / s.columns) + 1;
    slot.column = int(within % s.columns) + 1;
    slot.x = s.left + (slot.column - 1) * (s.width + s.columnGap);
    slot.y = s.top + (slot.row - 1) * (s.height + s.rowGap);
    return slot;
}

namespace {

// Looks up every address column by name once per record set. An index below zero marks a missing
// column, which linesOf reads as empty text.
struct Columns {
    int nome, logradouro, rua, numero_casa, complemento, cidade, estado, bairro, cep, pais;
    explicit Columns(const db::Recordset& r)
        : nome(r.fieldIndex(QStringLiteral("nome"))),
          logradouro(r.fieldIndex(QStringLiteral("logradouro"))),
          rua(r.fieldIndex(QStringLiteral("rua"))),
          numero_casa(r.fieldIndex(QStringLiteral("numero_casa"))),
          complemento(r.fieldIndex(QStringLiteral("complemento"))),
          cidade(r.fieldIndex(QStringLiteral("cidade"))),
          estado(r.fieldIndex(QStringLiteral("estado"))),
          bairro(r.fieldIndex(QStringLiteral("bairro"))),
          cep(r.fieldIndex(QStringLiteral("cep"))),
          pais(r.fieldIndex(QStringLiteral("pais"))) {}
};

// The name keeps its own spacing while every other part is trimmed. The street parts are joined by
// single blanks even when some are empty. The postal line starts with "cep: " only when the
// country reads brasil, in any letter case.
QStringList linesOf(const db::Recordset& r, const Columns& c, bool districtLine) {
    auto raw = [&](int i) { return i < 0 ? QString() : text_rules::Texto_Campo(r.value(i)); };
    auto v = [&](int i) { return raw(i).trimmed(); };
    const QString pais = v(c.pais);
    QStringList lines{
        raw(c.nome),
        v(c.logradouro) + QLatin1Char(' ') + v(c.rua) + QLatin1Char(' ') + v(c.numero_casa) +
            QLatin1Char(' ') + v(c.complemento),
        v(c.cidade) + QLatin1Char('-') + v(c.estado),
        (pais.toLower() == QLatin1String("brasil") ? QStringLiteral("cep: ") : QString()) +
            v(c.cep) + QStringLiteral("  ") + pais,
    };
    // With districtLine set, the district becomes line four, between the city and the postal code.
    // Otherwise it ends the city line after " -", giving "city-state -district".
    if (districtLine)
        lines.insert(3, v(c.bairro));
    else
        lines[2] += QStringLiteral(" -") + v(c.bairro);
    return lines;
}

}  // namespace

QStringList labelLines(const db::Recordset& person, bool districtLine) {
    return linesOf(person, Columns(person), districtLine);
}

namespace {

// Draws lines inside the label whose top-left corner is (x, y).
void drawLabel(print::Printer& printer, const LabelSheet& sheet, double x, double y,
               const QStringList& lines) {
    // The inner margin is taken off every side: the usable width loses it twice, and the bottom
    // limit once.
    const double m = kLabelInnerMargin;
    const double width = sheet.width - 2 * m;
    const double bottom = y + sheet.height - m;
    // The label's font: the sheet's, smaller while its lines do not fit its height.
    double size = sheet.fontSize;
    printer.setFontSize(size);
    // Shrinks in half-point steps until all the lines fit the inner height or the floor is
    // reached. From 8 points it tries 7.5, then 7, and so on, never below kLabelSmallestFont.
    // Lines that still do not fit are dropped in the loop below.
    while (size > kLabelSmallestFont &&
           lines.size() * printer.textHeight() > sheet.height - 2 * m) {
        size = std::max(kLabelSmallestFont, size - 0.5);
        printer.setFontSize(size);
    }
    // The line height is fixed from the common size, so a line shrunk further still advances by
    // this amount.
    const double lineHeight = printer.textHeight();
    double top = y + m;
    for (const QString& line : lines) {
        // The small tolerance keeps a line whose bottom lands exactly on the limit from being
        // dropped by rounding.
        if (top + lineHeight > bottom + 1e-6) break;  // no room left in this label
        QString shown = line;
        while (shown.endsWith(QLatin1Char(' '))) shown.chop(1);
        double lineSize = size;
        // A long line shrinks on its own first. If it is still too wide at the smallest font, it
        // is cut one character at a time.
        while (lineSize > kLabelSmallestFont && printer.textWidth(shown) > width) {
            lineSize = std::max(kLabelSmallestFont, lineSize - 0.5);
            printer.setFontSize(lineSize);
        }
        while (!shown.isEmpty() && printer.textWidth(shown) > width) shown.chop(1);
        printer.setCurrentX(x + m);
        printer.setCurrentY(top);
        printer.print(shown);
        // Sets the common size back for the next line after a per-line shrink.
        if (lineSize != size) printer.setFontSize(size);
        top += lineHeight;
    }
}

}  // namespace

// The printer is set up before anything else, so even an empty selection ends a document. Each
// slot comes from the count printed so far, not from the row position. A new page starts only when
// that count crosses into a later page. Any exception aborts the document and is rethrown.
LabelResult printLabels(const db::Recordset& selection, const LabelSheet& sheet,
                        print::Printer& printer, LabelObserver* observer) {
    LabelResult result;
    printer.setScale(print::Scale::Millimetres);
    printer.setOrigin(print::Origin::PaperCorner);
    printer.setFontName(sheet.fontName);
    printer.setFontSize(sheet.fontSize);
    printer.setFontBold(false);
    printer.setFontItalic(false);
    printer.setForeColor(Qt::black);
    auto clone = selection.clone();
    // bof and eof both true means the clone has no rows, so there is nothing for moveFirst to
    // reach.
    if (clone->bof() && clone->eof()) {
        printer.endDoc();
        return result;
    }
    const Columns columns(*clone);
    clone->moveFirst();
    qint64 page = 1;
    try {
        for (; !clone->eof(); clone->moveNext()) {
            // Cancel is checked before each label, so printed counts only labels actually drawn.
            if (observer && observer->cancelRequested()) {
                result.cancelled = true;
                break;
            }
            const LabelSlot slot = labelSlot(sheet, result.printed);
            if (slot.page > page) {
                printer.newPage();
                page = slot.page;
            }
            drawLabel(printer, sheet, slot.x, slot.y, linesOf(*clone, columns, sheet.districtLine));
            ++result.printed;
            if (observer) observer->progress(result.printed);
        }
        printer.endDoc();
    } catch (...) {
        printer.abortDoc();
        throw;
    }
    return result;
}

}  // namespace output
