#pragma once

#include <QString>

namespace zoridova {

// The dialler's per-user settings: application "Vorode", section "config".
struct DialerSettings {
    int port = 3;               // 1 to 6
    QString mode = "T";         // "T" tone, "P" pulse
    QString outsideLineDigits;  // digits dialled first to get an outside line

    static DialerSettings load();
    static void savePort(int port);
    static void saveMode(const QString& mode);
    static void saveOutsideLineDigits(const QString& digits);
};

}  // namespace zoridova
