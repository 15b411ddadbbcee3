#pragma once
// Our messages separate lines with a lone carriage return (CR LF also occurs); a message box
// shows a line break for either. Every program's seam shows its texts through this one rule.
#include <QString>

namespace codec {

inline QString withLineBreaks(const QString& text) {
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

}  // namespace codec
