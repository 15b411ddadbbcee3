/*
 * Unit tests of the dialler's rules, run without a QApplication. They check the AT bytes for
 * dialling, taking the line and hanging up, and the split of the command line into a number and
 * the DIRETO flag. They also check the six port entries built from a device list, the device list
 * read from ZORIDOVA_PORTAS, and error texts that put Portuguese before the system's own words.
 * Each data-driven slot has a _data companion whose rows QTest feeds one by one.
 */
#include <QSerialPort>
#include <QTest>
#include <cerrno>
#include <cstring>

#include "dialer/dialer_rules.h"

using namespace zoridova;

class TestZoridovaRules : public QObject {
    Q_OBJECT
  private slots:
    void dialCommandBytes_data();
    void dialCommandBytes();
    void fixedCommands();
    void commandLine_data();
    void commandLine();
    void portEntriesFromDevices_data();
    void portEntriesFromDevices();
    void devicesFromEnvironment();
    void unavailableMessage();
    void systemTextsInPortuguese_data();
    void systemTextsInPortuguese();
    void realFailureOfAPort();
};

void TestZoridovaRules::dialCommandBytes_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QByteArray>("expected");
    // Rows trace "ATD" + mode + prefix + number + ";\r". For example, mode P with digits 90 and
    // 5551234 gives ATDP90,5551234;\r.
    QTest::newRow("tone, no outside line") << "T"
                                           << ""
                                           << "5551234" << QByteArray("ATDT5551234;\r");
    QTest::newRow("pulse") << "P"
                           << ""
                           << "5551234" << QByteArray("ATDP5551234;\r");
    QTest::newRow("outside line 0") << "T"
                                    << "0"
                                    << "5551234" << QByteArray("ATDT0,5551234;\r");
    QTest::newRow("outside line 90, pulse") << "P"
                                            << "90"
                                            << "5551234" << QByteArray("ATDP90,5551234;\r");
    // No character of the number is filtered: spaces, brackets and dashes reach the modem as
    // typed.
    QTest::newRow("typed as is") << "T"
                                 << ""
                                 << "(11) 5555-1234" << QByteArray("ATDT(11) 5555-1234;\r");
}

void TestZoridovaRules::dialCommandBytes() {
    QFETCH(QString, mode);
    QFETCH(QString, digits);
    QFETCH(QString, number);
    QFETCH(QByteArray, expected);
    QCOMPARE(dialCommand(mode, linePrefix(digits), number), expected);
}

void TestZoridovaRules::fixedCommands() {
    QCOMPARE(kTakeLineCommand, QByteArray("ATD;\r"));
    QCOMPARE(kHangUpCommand, QByteArray("ATH\r"));
    // An empty outside-line text adds nothing. A non-empty one gets a comma, the modem's pause
    // before the number.
    QCOMPARE(linePrefix(QString()), QString());
    QCOMPARE(linePrefix(QStringLiteral("0")), QStringLiteral("0,"));
}

void TestZoridovaRules::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("dialAtOnce");
    // Only the first word of the joined text is the number, and DIRETO anywhere in a later
    // argument sets dialAtOnce.
    QTest::newRow("none") << QStringList() << "" << false;
    QTest::newRow("one word") << QStringList{"5551234"} << "5551234" << false;
    // The caller hands the telephone text over as a single argument, space and all.
    QTest::newRow("two words in one argument") << QStringList{"555 1234"} << "555" << false;
    // Two separate arguments give the same result as the one argument with a space above.
    QTest::newRow("two arguments") << QStringList{"555", "1234"} << "555" << false;
    QTest::newRow("DIRETO") << QStringList{"5551234", "DIRETO"} << "5551234" << true;
    QTest::newRow("DIRETO inside a word")
        << QStringList{"5551234", "xDIRETOx"} << "5551234" << true;
    // The DIRETO match is case-sensitive, so lower case does not dial at once.
    QTest::newRow("direto in lower case") << QStringList{"5551234", "direto"} << "5551234" << false;
    QTest::newRow("punctuation kept") << QStringList{"(11)5555-1234"} << "(11)5555-1234" << false;
}

void TestZoridovaRules::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, number);
    QFETCH(bool, dialAtOnce);
    const CommandLine parsed = parseCommandLine(commandLineText(arguments));
    QCOMPARE(parsed.number, number);
    QCOMPARE(parsed.dialAtOnce, dialAtOnce);
}

void TestZoridovaRules::portEntriesFromDevices_data() {
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("opened");
    // With no devices, all six entries keep the names COM1 to COM6 and an empty device.
    QTest::newRow("no ports") << QStringList()
                              << QStringList{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6"}
                              << QStringList{"", "", "", "", "", ""};
    // A path under /dev/ is named without that prefix. Entries past the last device keep COMn by
    // position: the third is COM3.
    QTest::newRow("two ports") << QStringList{"/dev/ttyS0", "/dev/ttyUSB0"}
                               << QStringList{"ttyS0", "ttyUSB0", "COM3", "COM4", "COM5", "COM6"}
                               << QStringList{"/dev/ttyS0", "/dev/ttyUSB0", "", "", "", ""};
    // Only the first six devices are used, so the seventh, /dev/ttyS9, is dropped. /dev/pts/4 is
    // named pts/4, while /tmp/modem, not under /dev/, keeps its whole path.
    QTest::newRow("more than six")
        << QStringList{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3",
                       "/dev/pts/4", "/tmp/modem", "/dev/ttyS9"}
        << QStringList{"ttyS0", "ttyS1", "ttyS2", "ttyS3", "pts/4", "/tmp/modem"}
        << QStringList{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2",
                       "/dev/ttyS3", "/dev/pts/4", "/tmp/modem"};
}

void TestZoridovaRules::portEntriesFromDevices() {
    QFETCH(QStringList, devices);
    QFETCH(QStringList, names);
    QFETCH(QStringList, opened);
    const QList<PortEntry> entries = portEntries(devices);
    // There are always six entries, whatever the number of devices.
    QCOMPARE(entries.size(), 6);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(entries.at(i).name, names.at(i));
        QCOMPARE(entries.at(i).device, opened.at(i));
    }
}

void TestZoridovaRules::devicesFromEnvironment() {
    // The empty item between the two colons is skipped, giving two devices rather than three.
    qputenv("ZORIDOVA_PORTAS", "/dev/pts/7::/dev/ttyUSB1");
    QCOMPARE(serialDevices(), (QStringList{"/dev/pts/7", "/dev/ttyUSB1"}));
    // Set but empty: the system's ports are replaced by none at all.
    qputenv("ZORIDOVA_PORTAS", "");
    QCOMPARE(serialDevices(), QStringList());
    // Removed so that later tests see the system's own ports again.
    qunsetenv("ZORIDOVA_PORTAS");
}

void TestZoridovaRules::unavailableMessage() {
    // Only the number between "COM " and the rest of the sentence changes.
    QCOMPARE(portUnavailableMessage(3), QStringLiteral("COM 3 não está disponivel."));
    QCOMPARE(portUnavailableMessage(6), QStringLiteral("COM 6 não está disponivel."));
}

// The system's own words, as it gives them, come after a Portuguese text.
void TestZoridovaRules::systemTextsInPortuguese_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("portuguese");
    // strerror gives the system's text in the current locale. The test compares against whatever
    // it returns, so the rows fix only the Portuguese part.
    QTest::newRow("EACCES") << EACCES << "Permissão negada";
    QTest::newRow("ENOENT") << ENOENT << "Arquivo ou pasta não encontrado";
    QTest::newRow("EBUSY") << EBUSY << "Dispositivo ou recurso ocupado";
    QTest::newRow("EIO") << EIO << "Erro de entrada/saída";
    QTest::newRow("ENXIO") << ENXIO << "Dispositivo ou endereço não encontrado";
    QTest::newRow("ENODEV") << ENODEV << "Dispositivo não encontrado";
    QTest::newRow("EAGAIN") << EAGAIN << "Recurso temporariamente indisponível";
    QTest::newRow("ENOTTY") << ENOTTY << "Operação imprópria para o dispositivo";
    QTest::newRow("EPERM") << EPERM << "Operação não permitida";
}

void TestZoridovaRules::systemTextsInPortuguese() {
    QFETCH(int, error);
    QFETCH(QString, portuguese);
    const QString system = QString::fromLocal8Bit(std::strerror(error));
    QCOMPARE(systemErrorText(system), portuguese + QStringLiteral(" (") + system + u')');
    // For a ResourceError, the fixed sentence and a carriage return come before the same
    // Portuguese-plus-system text.
    QCOMPARE(serialErrorDescription(QSerialPort::ResourceError, system),
             QStringLiteral("A porta serial deixou de responder (o aparelho foi desligado ou "
                            "removido?).\r") +
                 portuguese + QStringLiteral(" (") + system + u')');
    // A text that matches no known system message comes back unchanged, with no brackets added.
    QCOMPARE(systemErrorText(QStringLiteral("Algo que o sistema disse")),
             QStringLiteral("Algo que o sistema disse"));
}

void TestZoridovaRules::realFailureOfAPort() {
    QSerialPort port;
    // A path that does not exist makes the open fail for real. The test then checks Qt's own error
    // code and text, not a made-up string.
    port.setPortName(QStringLiteral("/dev/zoridova-nenhuma-porta"));
    QVERIFY(!port.open(QIODevice::ReadWrite));
    const QString text = serialErrorDescription(port.error(), port.errorString());
    // The prefix matches each not-found text in the rows above, whichever of them the failed open
    // yields.
    QVERIFY2(text.contains(QStringLiteral("não encontrad")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("(") + port.errorString() + u')'), qPrintable(text));
}

// No QApplication is created: the rules need no display or event loop.
QTEST_APPLESS_MAIN(TestZoridovaRules)
#include "tst_zoridova_rules.moc"
