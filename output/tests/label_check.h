#pragma once
// Where the words of a printed run of labels stand, against the labels of their sheet: every
// word must lie inside its label less the inner margin.
#include <QStringList>

#include "middle/print/tests/pdf_reader.h"
#include "output/labels.h"

namespace label_test {

// The label (from 0 on its page) whose rectangle holds the point, or -1.
inline int labelAt(const output::LabelSheet& s, double x, double y) {
    for (int k = 0; k < s.columns * s.rows; ++k) {
        const output::LabelSlot slot = output::labelSlot(s, k);
        if (x >= slot.x && x <= slot.x + s.width && y >= slot.y && y <= slot.y + s.height) return k;
    }
    return -1;
}

// The words that stand outside their label's inner rectangle (tolerance in millimetres: the
// boxes pdftotext gives are the font's, a little taller than the letters drawn).
inline QStringList wordsOutside(const QList<pdf_test::Word>& words, const output::LabelSheet& s,
                                double tolerance = 0.4) {
    QStringList out;
    const double m = output::kLabelInnerMargin;
    for (const pdf_test::Word& w : words) {
        const int k = labelAt(s, (w.xMin + w.xMax) / 2, (w.yMin + w.yMax) / 2);
        if (k < 0) {
            out << QStringLiteral("%1 (page %2) in no label").arg(w.text).arg(w.page);
            continue;
        }
        const output::LabelSlot slot = output::labelSlot(s, k);
        const bool inside =
            w.xMin >= slot.x + m - tolerance && w.xMax <= slot.x + s.width - m + tolerance &&
            w.yMin >= slot.y + m - tolerance && w.yMax <= slot.y + s.height - m + tolerance;
        if (!inside)
            out << QStringLiteral("%1 at %2,%3-%4,%5 outside label %6")
                       .arg(w.text)
                       .arg(w.xMin, 0, 'f', 1)
                       .arg(w.yMin, 0, 'f', 1)
                       .arg(w.xMax, 0, 'f', 1)
                       .arg(w.yMax, 0, 'f', 1)
                       .arg(k + 1);
    }
    return out;
}

}  // namespace label_test
