#pragma once
// A chart's numbers and picture written to files: CSV for spreadsheets, SVG drawn from the
// numbers. Each file is written whole beside its name and takes the name only when complete,
// so a failure never leaves half a file where a good one stood.
#include <QColor>
#include <QList>
#include <QString>

#include "panel/panel_engine.h"

namespace panel {

// The numbers as the program writes text files (Windows-1252, CR LF), separated by ";" as
// spreadsheets set to Portuguese expect: a header, then one row per bar.
QByteArray csvText(const ChartData& chart);
// The chart's bars as a vector picture of width x height, the series in colours.
QByteArray svgText(const ChartData& chart, const QList<QColor>& colours, int width = 960,
                   int height = 600);

// Writes bytes to path; false with the reason in Portuguese in *error.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* error);

// n colours for the series: the theme's two first, then distinct hues.
QList<QColor> seriesColours(const QColor& first, const QColor& second, int n);

}  // namespace panel
