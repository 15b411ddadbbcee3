#pragma once

#include <QByteArray>
#include <QList>
#include <QSerialPort>
#include <QString>
#include <QStringList>

namespace zoridova {

// Number of entries in the port chooser; the stored port number runs from 1 to this.
inline constexpr int kPortEntries = 6;
inline constexpr int kDefaultPort = 3;

// Modem commands. Each ends in a lone carriage return, never a line feed.
QByteArray dialCommand(const QString& mode, const QString& linePrefix, const QString& number);
inline const QByteArray kTakeLineCommand = QByteArrayLiteral("ATD;\r");
inline const QByteArray kHangUpCommand = QByteArrayLiteral("ATH\r");

// What must be dialled before the number to get an outside line: the digits followed by a ","
// (a pause on the modem), or nothing at all.
QString linePrefix(const QString& outsideLineDigits);

// The program's command line as one text, the way the caller handed it over.
QString commandLineText(const QStringList& arguments);

struct CommandLine {
    QString number;           // up to the first space
    bool dialAtOnce = false;  // "DIRETO" somewhere on the line
};
CommandLine parseCommandLine(const QString& text);

// One entry of the port chooser: the name shown and the device opened (empty when the system has
// no port for this entry).
struct PortEntry {
    QString name;
    QString device;
};

// Serial devices the system offers, in order: the paths of ZORIDOVA_PORTAS (separated by ":")
// when that variable is set, otherwise the ports Qt finds, sorted by name.
QStringList serialDevices();

// The six chooser entries over the given devices; missing ones are called COM1 ... COM6.
QList<PortEntry> portEntries(const QStringList& devices);

// "COM 3 não está disponivel."
QString portUnavailableMessage(int port);

// A Portuguese description of a serial port failure, with the system's own words after it.
QString serialErrorDescription(QSerialPort::SerialPortError error, const QString& systemText);

// A failure text of the system in Portuguese, with the system's own words after it
// ("Permissão negada (Permission denied)"); a text not known is given as it is.
QString systemErrorText(const QString& systemText);

}  // namespace zoridova
