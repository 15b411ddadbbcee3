/*
 * Helpers behind the Ui boxes: the title and text a message box really shows, the conversion of a
 * "description|pattern" filter into Qt's name-filter form, and the default extension a save dialog
 * adds. qtNameFilter splits the pairs and passes each one to qtFilterEntry, which calls qtPatterns
 * to normalise the pattern list.
 */
#include "middle/ui/ui.h"

#include "ground/codec/line_breaks.h"

#include <QFileInfo>

namespace ui {

QString shownTitle(const QString& title) {
    // An empty title falls back to kProgramTitle; a blank but non-empty title such as " " is kept
    // as given.
    return title.isEmpty() ? kProgramTitle : title;
}

QString shownText(const QString& text) {
    return codec::withLineBreaks(text);
}

namespace {

// "*.txt;*.csv" -> "*.txt *.csv"
QString qtPatterns(const QString& patterns) {
    QStringList list;
    // Empty pieces and pieces of only spaces are both dropped, so "*.txt; ;*.csv" gives "*.txt
    // *.csv".
    for (const QString& p : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = p.trimmed();
        if (!trimmed.isEmpty()) list << trimmed;
    }
    return list.join(QLatin1Char(' '));
}

QString qtFilterEntry(const QString& description, const QString& patterns) {
    const QString qtPats = qtPatterns(patterns);
    // With no usable pattern the description is returned untrimmed and without brackets.
    if (qtPats.isEmpty()) return description;
    const QString desc = description.trimmed();
    if (desc.isEmpty()) return qtPats;
    // A description that already ends in its own patterns, e.g. "Bancos (*.dbk)", is kept as it
    // stands instead of showing the patterns twice.
    if (desc.endsWith(QLatin1Char(')'))) {
        const qsizetype open = desc.lastIndexOf(QLatin1Char('('));
        if (open >= 0) {
            // The text between the last "(" and the closing ")": for "A (x)" the size is 5 and
            // open is 2, so mid(3, 1) gives "x".
            const QString inside = desc.mid(open + 1, desc.size() - open - 2);
            if (qtPatterns(inside) == qtPats)
                return desc.left(open) + QLatin1Char('(') + qtPats + QLatin1Char(')');
        }
    }
    return desc + QLatin1String(" (") + qtPats + QLatin1Char(')');
}

}  // namespace

QString qtNameFilter(const QString& filter) {
    if (filter.trimmed().isEmpty()) return QString();
    const QStringList parts = filter.split(QLatin1Char('|'));
    // A filter with no "|" is taken as patterns alone, so the entry shows only the patterns.
    if (parts.size() == 1) return qtFilterEntry(QString(), parts.first());
    QStringList entries;
    // Parts are read in pairs, so a trailing description with no pattern after it is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString entry = qtFilterEntry(parts[i], parts[i + 1]);
        if (!entry.isEmpty()) entries << entry;
    }
    return entries.join(QLatin1String(";;"));
}

QString withDefaultExtension(const QString& fileName, const QString& defaultExt) {
    QString ext = defaultExt.trimmed();
    while (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
    if (fileName.isEmpty() || ext.isEmpty()) return fileName;
    const QString base = QFileInfo(fileName).fileName();
    if (base.isEmpty()) return fileName;  // a folder, not a file name
    // A name that ends in a dot only gets the extension, so "notas." becomes "notas.pdf".
    if (base.endsWith(QLatin1Char('.'))) return fileName + ext;
    // A name that already has any suffix is kept, even when the suffix differs from defaultExt.
    if (!QFileInfo(fileName).suffix().isEmpty()) return fileName;
    return fileName + QLatin1Char('.') + ext;
}

}  // namespace ui
