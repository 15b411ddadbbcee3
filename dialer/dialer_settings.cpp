#include "dialer/dialer_settings.h"

#include <QSettings>

#include "dialer/dialer_rules.h"

namespace zoridova {

namespace {

// A fresh store each time: it writes itself to disk as it goes out of scope, so a change is kept
// even if the program is killed right after.
void save(const char* key, const QString& value) {
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zarn"),
                    QStringLiteral("Vorode"));
    store.beginGroup(QStringLiteral("config"));
    store.setValue(QLatin1String(key), value);
}

}  // namespace

DialerSettings DialerSettings::load() {
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zarn"),
                    QStringLiteral("Vorode"));
    store.beginGroup(QStringLiteral("config"));
    DialerSettings s;
    bool ok = false;
    const int port =
        store.value(QStringLiteral("Porta"), QString::number(kDefaultPort)).toString().toInt(&ok);
    // A hand-edited file may hold anything; fall back to the default entry rather than none.
    s.port = ok && port >= 1 && port <= kPortEntries ? port : kDefaultPort;
    // Anything but tone means pulse, and is dialled as such.
    s.mode =
        store.value(QStringLiteral("Tom"), QStringLiteral("T")).toString() == QLatin1String("T")
            ? QStringLiteral("T")
            : QStringLiteral("P");
    s.outsideLineDigits = store.value(QStringLiteral("Digito_Linha")).toString();
    return s;
}

void DialerSettings::savePort(int port) {
    save("Porta", QString::number(port));
}

void DialerSettings::saveMode(const QString& mode) {
    save("Tom", mode);
}

void DialerSettings::saveOutsideLineDigits(const QString& digits) {
    save("Digito_Linha", digits);
}

}  // namespace zoridova
