#pragma once
// Reads a PDF back as a person would see it, through poppler's pdftotext: the text of each page
// laid out, and the box of every word in millimetres from the top-left corner of its page.
#include <QFile>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace pdf_test {

struct Word {
    int page = 0;  // from 1
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // millimetres
};

inline QString run(const QStringList& arguments) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of every page, laid out, pages split at the form feed.
inline QStringList pages(const QString& pdf) {
    QStringList out =
        run({QStringLiteral("-layout"), pdf, QStringLiteral("-")}).split(QLatin1Char('\f'));
    if (!out.isEmpty() && out.last().trimmed().isEmpty()) out.removeLast();
    return out;
}

inline QList<Word> words(const QString& pdf) {
    const QString xml = run({QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QList<Word> out;
    int page = 0;
    static const QRegularExpression tag(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    const double mm = 25.4 / 72.0;
    for (auto it = tag.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        out << Word{page,
                    m.captured(5)
                        .replace(QLatin1String("&amp;"), QLatin1String("&"))
                        .replace(QLatin1String("&lt;"), QLatin1String("<"))
                        .replace(QLatin1String("&gt;"), QLatin1String(">"))
                        .replace(QLatin1String("&quot;"), QLatin1String("\"")),
                    m.captured(1).toDouble() * mm,
                    m.captured(2).toDouble() * mm,
                    m.captured(3).toDouble() * mm,
                    m.captured(4).toDouble() * mm};
    }
    return out;
}

inline int pageCount(const QString& pdf) {
    return int(pages(pdf).size());
}

}  // namespace pdf_test
