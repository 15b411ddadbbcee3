#pragma once
// QColor at the edge for the BGR colours of the settings. Header only, so the settings library
// itself needs nothing beyond QtCore; whoever includes this links QtGui.
#include <QColor>

#include "ground/settings/settings.h"

namespace settings {

inline QColor toQColor(Bgr c) {
    return QColor::fromRgb(bgrToRgb(c));
}
inline Bgr fromQColor(const QColor& c) {
    return rgbToBgr(c.rgb());
}

}  // namespace settings
