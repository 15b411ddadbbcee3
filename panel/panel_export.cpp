/*
 * Turns a ChartData into the bytes of a CSV table or an SVG bar chart, and writes such bytes to a
 * path in one piece. csvText and svgText read only the chart's titles, categories, series and
 * points, so either can run on any computed chart. seriesColours builds the colour list that
 * svgText then cycles through by series index. writeWhole is the single path to disk for both
 * formats.
 */
#include "panel/panel_export.h"

#include <QSaveFile>
#include <algorithm>

#include "ground/codec/windows1252.h"

namespace panel {
namespace {

// A field is quoted only when it holds ';', '"', CR or LF, and each quote inside is doubled, so
// say "hi" becomes "say ""hi"""; any other text passes unchanged.
QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Escapes <, >, & and " so a title, category or series name cannot break the SVG's elements or
// attributes.
QString xml(const QString& text) {
    return text.toHtmlEscaped();
}

}  // namespace

QByteArray csvText(const ChartData& chart) {
    QString text;
    // The series column appears only with more than one series, in the header and in every row
    // alike, so a single-series chart keeps two columns.
    const bool several = chart.series.size() > 1;
    text += csvField(chart.categoryTitle);
    if (several) text += QStringLiteral(";Série");
    text += QLatin1Char(';') + csvField(chart.valueTitle) + QStringLiteral("\r\n");
    for (const Point& p : chart.points) {
        text += csvField(p.category);
        if (several) text += QLatin1Char(';') + csvField(p.series);
        text += QLatin1Char(';') + QString::number(p.count) + QStringLiteral("\r\n");
    }
    return codec::encodeWindows1252(text);
}

QByteArray svgText(const ChartData& chart, const QList<QColor>& colours, int width, int height) {
    // With the default 960 x 600 these margins leave a plot of 870 x 440; the wide bottom margin
    // holds the rotated category labels and the legend.
    const int left = 70, right = 20, top = 50, bottom = 110;
    const int plotW = width - left - right, plotH = height - top - bottom;
    // Starting at 1 keeps the bar height division defined when there are no points or every count
    // is zero.
    qint64 maximum = 1;
    for (const Point& p : chart.points) maximum = std::max(maximum, p.count);
    const int nCat = std::max<qsizetype>(1, chart.categories.size());
    const int nSer = std::max<qsizetype>(1, chart.series.size());
    // Example: 12 categories on 870 give slots of 72.5; bars fill 80% of a slot shared by the
    // series, so one series gives bars of 58 and two give 29 each, with 10% of the slot left on
    // each side.
    const double slot = double(plotW) / nCat;
    const double bar = slot * 0.8 / nSer;
    QString s;
    s +=
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
            "width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\" font-family=\"Arial\">\n")
            .arg(width)
            .arg(height);
    s += QStringLiteral("<title>%1</title>\n").arg(xml(chart.title));
    s += QStringLiteral("<rect width=\"%1\" height=\"%2\" fill=\"#ffffff\"/>\n")
             .arg(width)
             .arg(height);
    s += QStringLiteral(
             "<text x=\"%1\" y=\"28\" font-size=\"18\" text-anchor=\"middle\">%2</text>\n")
             .arg(width / 2)
             .arg(xml(chart.title));
    // The value axis with five steps.
    for (int i = 0; i <= 5; ++i) {
        // Gridline i stands for maximum * i / 5, so the top line is the largest count and the
        // labels are those values rounded.
        const double y = top + plotH - plotH * i / 5.0;
        s += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#cccccc\"/>\n")
                 .arg(left)
                 .arg(y, 0, 'f', 1)
                 .arg(left + plotW);
        s += QStringLiteral(
                 "<text x=\"%1\" y=\"%2\" font-size=\"11\" text-anchor=\"end\">%3</text>\n")
                 .arg(left - 6)
                 .arg(y + 4, 0, 'f', 1)
                 .arg(qRound64(maximum * i / 5.0));
    }
    for (int c = 0; c < chart.categories.size(); ++c) {
        const double x0 = left + slot * c + slot * 0.1;
        for (int k = 0; k < chart.series.size(); ++k) {
            // Each cell is looked up by category and series, so bars follow the categories' order
            // whatever the points' order; a missing cell counts 0 and draws nothing.
            const qint64 n = chart.count(chart.categories[c], chart.series[k]);
            if (n == 0) continue;
            const double h = plotH * double(n) / double(maximum);
            // Colours cycle by series index, so the same series keeps its colour across
            // categories; an empty list draws everything dark blue.
            const QColor colour =
                colours.isEmpty() ? QColor(Qt::darkBlue) : colours[k % colours.size()];
            s += QStringLiteral(
                     "<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\">"
                     "<title>%6 - %7: %8</title></rect>\n")
                     .arg(x0 + bar * k, 0, 'f', 1)
                     .arg(top + plotH - h, 0, 'f', 1)
                     .arg(bar, 0, 'f', 1)
                     .arg(h, 0, 'f', 1)
                     .arg(colour.name(), xml(chart.categories[c]), xml(chart.series[k]))
                     .arg(n);
        }
        const double cx = left + slot * c + slot / 2;
        s += QStringLiteral(
                 "<text x=\"%1\" y=\"%2\" font-size=\"11\" text-anchor=\"end\" "
                 "transform=\"rotate(-45 %1 %2)\">%3</text>\n")
                 .arg(cx, 0, 'f', 1)
                 .arg(top + plotH + 14)
                 .arg(xml(chart.categories[c]));
    }
    s += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#000000\"/>\n")
             .arg(left)
             .arg(top + plotH)
             .arg(left + plotW);
    // The legend when there are several series.
    if (chart.series.size() > 1) {
        int x = left;
        for (int k = 0; k < chart.series.size(); ++k) {
            const QColor colour =
                colours.isEmpty() ? QColor(Qt::darkBlue) : colours[k % colours.size()];
            s += QStringLiteral(
                     "<rect x=\"%1\" y=\"%2\" width=\"12\" height=\"12\" fill=\"%3\"/>"
                     "<text x=\"%4\" y=\"%5\" font-size=\"12\">%6</text>\n")
                     .arg(x)
                     .arg(height - 24)
                     .arg(colour.name())
                     .arg(x + 16)
                     .arg(height - 13)
                     .arg(xml(chart.series[k]));
            // The next legend item moves right by 30 plus 8 per character of the name, an estimate
            // of the text's width.
            x += 30 + 8 * int(chart.series[k].size());
        }
    }
    s += QStringLiteral("</svg>\n");
    return s.toUtf8();
}

bool writeWhole(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces path only on commit, so an open failure, a
    // short write or a failed commit leaves any existing file untouched; error may be null.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar o arquivo %1 - %2")
                         .arg(path, file.errorString());
        return false;
    }
    return true;
}

// Example: n = 3 with two different theme colours gives first, second, more[0]; equal theme
// colours give first, more[0], more[1]; n of 0 or 1 is trimmed to first alone.
QList<QColor> seriesColours(const QColor& first, const QColor& second, int n) {
    QList<QColor> out;
    out << first;
    if (second != first) out << second;
    static const char* const more[] = {"#d95f02", "#1b9e77", "#e7298a", "#66a61e",
                                       "#e6ab02", "#a6761d", "#7570b3", "#666666"};
    for (int i = 0; out.size() < n; ++i) out << QColor(QString::fromLatin1(more[i % 8]));
    while (out.size() > std::max(n, 1)) out.removeLast();
    return out;
}

}  // namespace panel
