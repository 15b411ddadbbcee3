/*
 * Builds the modem's command bytes, reads the text the program was started with, lists and names
 * the serial ports, and turns serial-port and system failures into Portuguese messages for the
 * dialler window. The functions keep no state of their own, but serialDevices reads the
 * environment and the system's port list again on each call. A dial is put together as
 * dialCommand(mode, linePrefix(digits), number), so the outside-line pause falls between the mode
 * letter and the number. portEntries always returns kPortEntries entries, so a stored port number
 * from 1 to kPortEntries, minus one, is a valid index into them. serialErrorDescription passes the
 * system's own text on to systemErrorText, which translates only exact matches.
 */
#include "dialer/dialer_rules.h"

#include <QCollator>
#include <QSerialPortInfo>
#include <algorithm>

namespace zoridova {

// The parts are joined in a fixed order. For example, mode "T", prefix "0," and number "5551234"
// give the bytes ATDT0,5551234;\r. Under the Hayes command set, the trailing ";" keeps the modem
// in command mode after dialling, which is why the window can wait for a plain "OK".
QByteArray dialCommand(const QString& mode, const QString& linePrefix, const QString& number) {
    // Modems speak 8-bit ASCII; anything else a user types goes out as Latin-1, unchanged.
    return QByteArrayLiteral("ATD") + mode.toLatin1() + linePrefix.toLatin1() + number.toLatin1() +
           QByteArrayLiteral(";\r");
}

QString linePrefix(const QString& outsideLineDigits) {
    // Empty digits give an empty prefix, so no stray comma (a pause) is dialled. For example, "9"
    // gives "9,".
    return outsideLineDigits.isEmpty() ? QString() : outsideLineDigits + QLatin1Char(',');
}

QString commandLineText(const QStringList& arguments) {
    // The arguments are joined with single spaces, so an argument that holds spaces of its own
    // cannot be told apart afterwards. An empty list gives an empty text, which parseCommandLine
    // treats as no command line.
    return arguments.join(QLatin1Char(' '));
}

CommandLine parseCommandLine(const QString& text) {
    CommandLine result;
    // An empty text gives the defaults: an empty number and dialAtOnce false.
    if (text.isEmpty()) return result;
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    // The number is everything before the first space, and a text without a space is taken whole.
    // For example, "5551234 DIRETO" gives "5551234" with dialAtOnce true, while a leading space
    // gives an empty number.
    result.number = space >= 0 ? text.left(space) : text;
    // The search is case-sensitive and covers the whole text, the first word included.
    result.dialAtOnce = text.contains(QLatin1String("DIRETO"));
    return result;
}

QStringList serialDevices() {
    // A set variable wins even when it is empty. An empty value splits into an empty list, and
    // every chooser entry then gets a COM name with no device. The listed paths are kept in the
    // order given, without sorting.
    if (qEnvironmentVariableIsSet("ZORIDOVA_PORTAS")) {
        return qEnvironmentVariable("ZORIDOVA_PORTAS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    }
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    QStringList devices;
    // systemLocation is the full device path, which portEntries later shortens for display.
    for (const QSerialPortInfo& info : ports) devices << info.systemLocation();
    // Natural order, so ttyS2 comes before ttyS10 and ttyS ports before ttyUSB ones.
    QCollator collator;
    // Numeric mode compares runs of digits by their value, not character by character.
    collator.setNumericMode(true);
    std::sort(devices.begin(), devices.end(),
              [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return devices;
}

QList<PortEntry> portEntries(const QStringList& devices) {
    QList<PortEntry> entries;
    // Exactly kPortEntries entries come out whatever the size of the list, and devices past the
    // sixth are dropped.
    for (int i = 0; i < kPortEntries; ++i) {
        PortEntry entry;
        if (i < devices.size()) {
            entry.device = devices.at(i);
            entry.name = entry.device;
            // Five is the length of "/dev/", so "/dev/ttyUSB0" is shown as "ttyUSB0". The device
            // keeps the full path for opening.
            if (entry.name.startsWith(QLatin1String("/dev/"))) entry.name.remove(0, 5);
        } else {
            // The name is 1-based to match the stored port number. For example, with two devices,
            // entries 3 to 6 are named "COM3" to "COM6" and have an empty device.
            entry.name = QStringLiteral("COM%1").arg(i + 1);
        }
        entries << entry;
    }
    return entries;
}

QString portUnavailableMessage(int port) {
    // The number is put in as given; it is not checked against the range.
    return QStringLiteral("COM %1 não está disponivel.").arg(port);
}

QString serialErrorDescription(QSerialPort::SerialPortError error, const QString& systemText) {
    QString text;
    switch (error) {
        case QSerialPort::NoError:
            text = QStringLiteral("Nenhum erro.");
            break;
        case QSerialPort::DeviceNotFoundError:
            text = QStringLiteral("A porta serial não foi encontrada.");
            break;
        case QSerialPort::PermissionError:
            text = QStringLiteral(
                "Acesso à porta serial negado: ela está em uso por outro programa ou falta "
                "permissão.");
            break;
        case QSerialPort::OpenError:
            text = QStringLiteral("A porta serial já está aberta.");
            break;
        case QSerialPort::NotOpenError:
            text = QStringLiteral("A porta serial não está aberta.");
            break;
        case QSerialPort::WriteError:
            text = QStringLiteral("Erro ao enviar dados pela porta serial.");
            break;
        case QSerialPort::ReadError:
            text = QStringLiteral("Erro ao ler dados da porta serial.");
            break;
        case QSerialPort::ResourceError:
            text = QStringLiteral(
                "A porta serial deixou de responder (o aparelho foi desligado ou "
                "removido?).");
            break;
        case QSerialPort::UnsupportedOperationError:
            text = QStringLiteral("A porta serial não aceita esta operação.");
            break;
        case QSerialPort::TimeoutError:
            text = QStringLiteral("A porta serial não respondeu a tempo.");
            break;
        case QSerialPort::UnknownError:
        // Any value not listed above also gets the generic sentence.
        default:
            text = QStringLiteral("Erro desconhecido na porta serial.");
            break;
    }
    // The system's words are added after a carriage return, and only when there are any.
    if (!systemText.isEmpty()) text += QLatin1Char('\r') + systemErrorText(systemText);
    return text;
}

QString systemErrorText(const QString& systemText) {
    // The system's most common failures, by the words it uses for them.
    static const std::pair<const char*, const char*> known[] = {
        {"Permission denied", "Permissão negada"},
        {"Operation not permitted", "Operação não permitida"},
        {"No such file or directory", "Arquivo ou pasta não encontrado"},
        {"No such device", "Dispositivo não encontrado"},
        {"No such device or address", "Dispositivo ou endereço não encontrado"},
        {"Device or resource busy", "Dispositivo ou recurso ocupado"},
        {"Resource temporarily unavailable", "Recurso temporariamente indisponível"},
        {"Input/output error", "Erro de entrada/saída"},
        {"Inappropriate ioctl for device", "Operação imprópria para o dispositivo"},
        {"Broken pipe", "A comunicação foi interrompida"},
        {"Bad file descriptor", "O dispositivo não está aberto"},
        {"Interrupted system call", "Operação interrompida"},
        {"Connection timed out", "Tempo de espera esgotado"},
        {"Too many open files", "Arquivos abertos demais"},
        {"No space left on device", "Não há espaço no disco"},
        {"Read-only file system", "Sistema de arquivos somente leitura"},
        {"Is a directory", "É uma pasta"},
        {"Not a directory", "Não é uma pasta"},
        {"Invalid argument", "Argumento inválido"},
        {"Unknown error", "Erro desconhecido"},
        {"Permission error while locking the device", "Permissão negada ao reservar o dispositivo"},
        {"Device is already locked", "O dispositivo já está reservado por outro programa"},
    };
    // The text is trimmed before comparing and the whole text must match, ignoring case. So
    // "permission denied\n" matches, but "Permission denied (13)" does not. Because of this, "No
    // such device" cannot capture "No such device or address".
    const QString trimmed = systemText.trimmed();
    for (const auto& [english, portuguese] : known)
        if (trimmed.compare(QLatin1String(english), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(portuguese) + QStringLiteral(" (") + trimmed +
                   QLatin1Char(')');
    // A text with no match is returned untrimmed, just as it came in.
    return systemText;
}

}  // namespace zoridova
