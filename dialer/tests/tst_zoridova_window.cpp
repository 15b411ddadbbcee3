/*
 * Drives the real window, Form1, end to end against a PtyModem, with ScriptedDialerUi answering
 * its message boxes. init gives each test a new pseudo-terminal, makes its slave the only listed
 * port, wipes the settings file and stores port 1. cleanup fails the test if a box came unasked or
 * a queued answer went unused. Tests click controls found by object name, then wait with QTRY_
 * macros for bytes on the line or for signals, because the window reads and writes the port
 * through the event loop. main sends every setting to a temporary folder and picks the offscreen
 * platform unless one is set.
 */
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPort>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "dialer/form1.h"
#include "dialer/tests/pty_modem.h"
#include "dialer/tests/scripted_dialer_ui.h"

using zoridova::DialerUi;
using zoridova::Form1;

namespace {

// The box text expected after the modem answers OK to a dial.
const QString kDone = QStringLiteral("A discagem foi completada, pode pegar fone agora.");

// Each call builds a new QSettings over one INI file, whose folder main redirects to a temporary
// directory.
QSettings dialerStore() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zarn"),
                     QStringLiteral("Vorode"));
}

// What is on disk right now, not what some QSettings object holds in memory.
QString settingsFileText() {
    QFile file(dialerStore().fileName());
    // A missing file reads as empty text, so a contains() check fails instead of stopping the
    // test.
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

template <typename T>
T* control(Form1& form, const char* name) {
    T* widget = form.findChild<T*>(QLatin1String(name));
    // qFatal ends the whole test run at once when no child has that object name.
    if (!widget) qFatal("no control %s", name);
    return widget;
}

QPushButton* button(Form1& form, const char* name) {
    return control<QPushButton>(form, name);
}

}  // namespace

class TestZoridovaWindow : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void dialWaitsForOkSplitOverReads_data();
    void dialWaitsForOkSplitOverReads();
    void unavailablePort_data();
    void unavailablePort();
    void emptyNumberIsRefused();
    void errorReplyLeavesWindowUsable();
    void sairEndsWhileWaiting();
    void lineLostWhileWaiting();
    void abrirFecharAndDialOnOpenPort();
    void settingsSavedAtEachChangeAndSurviveRestart();
    void settingsLoaded_data();
    void settingsLoaded();
    void commandLine_data();
    void commandLine();
    void programDialsFromItsCommandLine();

  private:
    // The stored port counts from 1, so port 1 is the combo's index 0.
    void setPort(int port) { dialerStore().setValue(QStringLiteral("config/Porta"), port); }
    // Everything the program wrote so far has reached the modem once a dial made now arrives
    // as the first thing on the line: the line keeps the order of what is written.
    void dialAsBarrier(Form1& form, const QString& number = QStringLiteral("5551234"));

    std::unique_ptr<PtyModem> modem_;
    ScriptedDialerUi ui_;
};

void TestZoridovaWindow::dialAsBarrier(Form1& form, const QString& number) {
    auto* ports = control<QComboBox>(form, "cmbPorta");
    // The entry is found by its item data, the device path, so this works whichever position the
    // modem's device has.
    const int line = ports->findData(modem_->slavePath());
    QVERIFY(line >= 0);
    ports->setCurrentIndex(line);
    control<QLineEdit>(form, "txtNumero")->setText(number);
    button(form, "Command1")->click();
    // The whole buffer is compared, not just its end, so any earlier byte written by the window
    // makes this fail.
    QTRY_COMPARE(modem_->received(), "ATDT" + number.toLatin1() + ";\r");
}

void TestZoridovaWindow::init() {
    // A new pseudo-terminal per test means received() starts empty, with nothing left over from an
    // earlier test.
    modem_ = std::make_unique<PtyModem>();
    QVERIFY(modem_->isValid());
    // With this one device, entry 1 is the modem and entries 2 to 6 have no device.
    qputenv("ZORIDOVA_PORTAS", modem_->slavePath().toLocal8Bit());
    {
        QSettings store = dialerStore();
        // The scoped block ends this QSettings, which writes its cleared state before the file is
        // removed.
        store.clear();
    }
    QFile::remove(dialerStore().fileName());
    setPort(1);
    ui_.reset();
}

void TestZoridovaWindow::cleanup() {
    // Any box shown without a queued answer fails here, listing its texts.
    QVERIFY2(ui_.unexpected.isEmpty(), qPrintable(ui_.unexpected.join(QLatin1String(" | "))));
    // Every answer queued with expectMessage must have been used by a box.
    QCOMPARE(ui_.pendingAnswers(), 0);
    // The form is local to the test function and is already gone when the pseudo-terminal closes.
    modem_.reset();
}

void TestZoridovaWindow::dialWaitsForOkSplitOverReads_data() {
    QTest::addColumn<bool>("pulse");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("tone") << false << ""
                          << "5551234" << QByteArray("ATDT5551234;\r");
    QTest::newRow("pulse") << true << ""
                           << "5551234" << QByteArray("ATDP5551234;\r");
    QTest::newRow("tone, outside line 0") << false << "0"
                                          << "5551234" << QByteArray("ATDT0,5551234;\r");
    QTest::newRow("pulse, outside line 90")
        << true << "90"
        << "(11) 5555-1234" << QByteArray("ATDP90,(11) 5555-1234;\r");
}

void TestZoridovaWindow::dialWaitsForOkSplitOverReads() {
    QFETCH(bool, pulse);
    QFETCH(QString, digits);
    QFETCH(QString, number);
    QFETCH(QByteArray, expected);

    // An empty command line, so nothing dials when the window shows.
    Form1 form(ui_, QString());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QSignalSpy finished(&form, &Form1::finished);
    if (pulse) control<QRadioButton>(form, "optTom1")->click();
    QTest::keyClicks(control<QLineEdit>(form, "txtDigito"), digits);
    QTest::keyClicks(control<QLineEdit>(form, "txtNumero"), number);

    button(form, "Command1")->click();
    QTRY_COMPARE(modem_->received(), expected);
    QVERIFY(form.isWaitingForModem());

    // The reply arrives in two reads. A lone "O" is kept in modemReply but must not end the wait
    // or show anything.
    modem_->send("O");
    QTRY_COMPARE(form.modemReply(), QByteArray("O"));
    QVERIFY(form.isWaitingForModem());
    QVERIFY(ui_.events.isEmpty());

    // Queued before "K" goes out, because the box opens as soon as OK completes.
    ui_.expectMessage();
    modem_->send("K");
    QTRY_COMPARE(finished.count(), 1);
    // The beep comes before the box, and there are no other events.
    QCOMPARE(ui_.events, (QStringList{"beep", "message: " + kDone}));
    QCOMPARE(ui_.shown.at(0).title, QString());
    // The box has an empty title and only an Ok button.
    QCOMPARE(ui_.shown.at(0).buttons, int(DialerUi::Ok));
    // The hang-up goes out after the user confirms, before the port closes.
    QTRY_COMPARE(modem_->received(), expected + "ATH\r");
    QVERIFY(!form.isPortOpen());
    // The window hides and finished fires once the box is confirmed.
    QVERIFY(!form.isVisible());
}

void TestZoridovaWindow::unavailablePort_data() {
    QTest::addColumn<QString>("devices");  // "pty" stands for the modem's line
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("heldElsewhere");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    // "pty" becomes the slave path. Rows cover an entry with no device (3), a missing device at
    // entry 1, the pty held open by another QSerialPort, and the same failure reached through
    // cmdAbrir.
    QTest::newRow("entry with no port") << "pty" << 3 << false << "Command1"
                                        << "COM 3 não está disponivel.";
    QTest::newRow("device missing") << "/nonexistent/ttyZ9:pty" << 1 << false << "Command1"
                                    << "COM 1 não está disponivel.";
    QTest::newRow("in use by another program") << "pty" << 1 << true << "Command1"
                                               << "COM 1 não está disponivel.";
    QTest::newRow("Abrir, entry with no port") << "pty" << 6 << false << "cmdAbrir"
                                               << "COM 6 não está disponivel.";
}

void TestZoridovaWindow::unavailablePort() {
    QFETCH(QString, devices);
    QFETCH(int, port);
    QFETCH(bool, heldElsewhere);
    QFETCH(QString, command);
    QFETCH(QString, message);

    devices.replace(QLatin1String("pty"), modem_->slavePath());
    qputenv("ZORIDOVA_PORTAS", devices.toLocal8Bit());
    setPort(port);
    QSerialPort other;
    if (heldElsewhere) {
        other.setPortName(modem_->slavePath());
        // A second QSerialPort holding the same pty makes the window's own open fail.
        QVERIFY(other.open(QIODevice::ReadWrite));
    }

    Form1 form(ui_, QStringLiteral("5551234"));
    form.show();
    QSignalSpy finished(&form, &Form1::finished);
    ui_.expectMessage();
    button(form, qPrintable(command))->click();
    // Exactly one box with the unavailable text, and no beep.
    QCOMPARE(ui_.events, QStringList{"message: " + message});
    QCOMPARE(ui_.shown.at(0).title, QString());
    QVERIFY(!form.isPortOpen());
    QVERIFY(!form.isWaitingForModem());
    QVERIFY(button(form, "Command1")->isEnabled());
    // The window stays usable: the port is closed, dialling is enabled again and finished is not
    // emitted.
    QCOMPARE(finished.count(), 0);
    // Nothing reached the modem: the next dial is the first thing on the line.
    other.close();
    dialAsBarrier(form);
}

void TestZoridovaWindow::emptyNumberIsRefused() {
    Form1 form(ui_, QString());
    form.show();
    ui_.expectMessage();
    button(form, "Command1")->click();
    // The empty number is refused before any port is opened.
    QCOMPARE(ui_.events, QStringList{"message: Digite o número a discar."});
    QVERIFY(!form.isPortOpen());
    dialAsBarrier(form);
}

void TestZoridovaWindow::errorReplyLeavesWindowUsable() {
    Form1 form(ui_, QStringLiteral("5551234"));
    form.show();
    QSignalSpy finished(&form, &Form1::finished);
    button(form, "Command1")->click();
    QTRY_COMPARE(modem_->received(), QByteArray("ATDT5551234;\r"));
    // The echoed command and ERROR come in one write. ERROR is shown but is not taken as a dial
    // result, so the form keeps waiting.
    modem_->send("ATDT5551234;\r\r\nERROR\r\n");
    QTRY_VERIFY(form.modemReply().contains("ERROR"));

    // Still waiting, nothing shown but the modem's words, and the window answers.
    QVERIFY(form.isWaitingForModem());
    QVERIFY(ui_.events.isEmpty());
    QVERIFY(control<QLabel>(form, "lblSituacao")->text().contains(QLatin1String("ERROR")));
    // While waiting, dialling is disabled, while cancel and end stay available.
    QVERIFY(!button(form, "Command1")->isEnabled());
    QVERIFY(button(form, "cmdCancelar")->isEnabled());
    QVERIFY(button(form, "cmdFim")->isEnabled());
    auto* number = control<QLineEdit>(form, "txtNumero");
    number->selectAll();
    QTest::keyClicks(number, "5554321");
    // The number field stays editable during the wait.
    QCOMPARE(number->text(), QStringLiteral("5554321"));

    // Giving up hangs up, closes the port and lets the user dial again.
    button(form, "cmdCancelar")->click();
    // Cancel sends the hang-up after the dial and closes the port.
    QTRY_COMPARE(modem_->received(), QByteArray("ATDT5551234;\rATH\r"));
    QVERIFY(!form.isPortOpen());
    QVERIFY(!form.isWaitingForModem());
    QVERIFY(button(form, "Command1")->isEnabled());
    QVERIFY(!button(form, "cmdCancelar")->isEnabled());
    QCOMPARE(finished.count(), 0);

    // Cleared so the next comparison sees only the new dial.
    modem_->clearReceived();
    button(form, "Command1")->click();
    QTRY_COMPARE(modem_->received(), QByteArray("ATDT5554321;\r"));
    QVERIFY(form.modemReply().isEmpty());  // the old ERROR is not carried over
    ui_.expectMessage();
    // OK wrapped in CR LF ends the dial just as a bare OK does.
    modem_->send("\r\nOK\r\n");
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(ui_.events, (QStringList{"beep", "message: " + kDone}));
}

void TestZoridovaWindow::sairEndsWhileWaiting() {
    Form1 form(ui_, QStringLiteral("5551234"));
    form.show();
    QSignalSpy finished(&form, &Form1::finished);
    button(form, "Command1")->click();
    QTRY_COMPARE(modem_->received(), QByteArray("ATDT5551234;\r"));
    modem_->send("\r\nERROR\r\n");
    QTRY_VERIFY(form.modemReply().contains("ERROR"));

    button(form, "cmdFim")->click();
    // Compared without waiting: ending emits finished synchronously, with no box and no hang-up
    // checked.
    QCOMPARE(finished.count(), 1);
    QVERIFY(!form.isPortOpen());
    QVERIFY(!form.isVisible());
    QVERIFY(ui_.events.isEmpty());
}

void TestZoridovaWindow::lineLostWhileWaiting() {
    Form1 form(ui_, QStringLiteral("5551234"));
    form.show();
    QSignalSpy finished(&form, &Form1::finished);
    button(form, "Command1")->click();
    QTRY_COMPARE(modem_->received(), QByteArray("ATDT5551234;\r"));

    ui_.expectMessage();
    // Closing the master makes the program's next read on its port fail.
    modem_->unplug();
    QTRY_COMPARE(ui_.shown.size(), 1);
    // Depending on timing Qt calls a vanished line a read error or a lost resource.
    const QString text = ui_.shown.at(0).text;
    QVERIFY2(text.startsWith(QLatin1String("Erro ao ler dados da porta serial.")) ||
                 text.startsWith(QLatin1String("A porta serial deixou de responder")),
             qPrintable(text));
    QCOMPARE(ui_.shown.at(0).title, QString());
    // The loss is shown as a critical box with an empty title, and the window stays open with the
    // port closed.
    QVERIFY(ui_.shown.at(0).icon == DialerUi::Icon::Critical);
    QVERIFY(!form.isPortOpen());
    QVERIFY(!form.isWaitingForModem());
    QVERIFY(button(form, "Command1")->isEnabled());
    QCOMPARE(finished.count(), 0);
}

void TestZoridovaWindow::abrirFecharAndDialOnOpenPort() {
    Form1 form(ui_, QStringLiteral("123"));
    form.show();
    QSignalSpy finished(&form, &Form1::finished);

    button(form, "cmdAbrir")->click();
    // cmdAbrir takes the line without dialling, with ATD;.
    QTRY_COMPARE(modem_->received(), QByteArray("ATD;\r"));
    QVERIFY(form.isPortOpen());
    modem_->send("\r\nOK\r\n");  // the modem's answer to going off hook is no dial result
    // Once the program has read the answer, and done what it does next, nothing was shown.
    QVERIFY(modem_->waitUntilQueued());
    QTRY_COMPARE(modem_->queuedForProgram(), 0);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(ui_.events.isEmpty());

    button(form, "cmdFechar")->click();
    // Closing is synchronous and sends nothing: the next check sees only a second ATD;.
    QVERIFY(!form.isPortOpen());

    button(form, "cmdAbrir")->click();
    QTRY_COMPARE(modem_->received(), QByteArray("ATD;\rATD;\r"));
    QVERIFY(form.isPortOpen());

    // Dialling on the port "&Abrir" left open uses it as it is.
    button(form, "Command1")->click();
    QTRY_COMPARE(modem_->received(), QByteArray("ATD;\rATD;\rATDT123;\r"));
    ui_.expectMessage();
    // A bare OK, with no line ends, completes the dial made on the already open port.
    modem_->send("OK");
    QTRY_COMPARE(finished.count(), 1);
    QTRY_COMPARE(modem_->received(), QByteArray("ATD;\rATD;\rATDT123;\rATH\r"));
    QVERIFY(!form.isPortOpen());
}

void TestZoridovaWindow::settingsSavedAtEachChangeAndSurviveRestart() {
    qputenv("ZORIDOVA_PORTAS", "");  // six plain COM entries
    {
        Form1 form(ui_, QString());
        control<QComboBox>(form, "cmbPorta")->setCurrentIndex(4);
        // The file is read from disk right after each change, while the form still exists, so each
        // setting is saved as it changes.
        QVERIFY(settingsFileText().contains(QLatin1String("Porta=5")));
        control<QRadioButton>(form, "optTom1")->click();
        QVERIFY(settingsFileText().contains(QLatin1String("Tom=P")));
        auto* digits = control<QLineEdit>(form, "txtDigito");
        QTest::keyClicks(digits, "0a9");
        // A typed letter is dropped from the outside-line field.
        QCOMPARE(digits->text(), QStringLiteral("09"));  // digits only
        QVERIFY(settingsFileText().contains(QLatin1String("Digito_Linha=09")));
    }
    QVERIFY(settingsFileText().contains(QLatin1String("[config]")));

    Form1 again(ui_, QString());
    auto* ports = control<QComboBox>(again, "cmbPorta");
    // The stored Porta=5 selects index 4, named COM5.
    QCOMPARE(ports->currentIndex(), 4);
    QCOMPARE(ports->currentText(), QStringLiteral("COM5"));
    QVERIFY(control<QRadioButton>(again, "optTom1")->isChecked());
    QCOMPARE(control<QLineEdit>(again, "txtDigito")->text(), QStringLiteral("09"));

    // Back to tone and no outside line.
    control<QRadioButton>(again, "optTom0")->click();
    control<QLineEdit>(again, "txtDigito")->clear();
    QVERIFY(settingsFileText().contains(QLatin1String("Tom=T")));
    // Clearing the field stores an empty value rather than removing the key.
    QVERIFY(settingsFileText().contains(QLatin1String("Digito_Linha=\n")));
}

void TestZoridovaWindow::settingsLoaded_data() {
    QTest::addColumn<QString>("porta");  // empty: key absent
    QTest::addColumn<QString>("tom");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("tone");
    // An absent, out-of-range (9) or non-numeric Porta selects index 2. Tom P, or an unknown value
    // such as Q, selects pulse. T or an absent Tom selects tone. The outside line always loads
    // empty.
    QTest::newRow("nothing stored") << ""
                                    << "" << 2 << true;
    QTest::newRow("COM6, pulse") << "6"
                                 << "P" << 5 << false;
    QTest::newRow("out of range") << "9"
                                  << "T" << 2 << true;
    QTest::newRow("not a number, odd mode") << "x"
                                            << "Q" << 2 << false;
}

void TestZoridovaWindow::settingsLoaded() {
    QFETCH(QString, porta);
    QFETCH(QString, tom);
    QFETCH(int, index);
    QFETCH(bool, tone);
    {
        QSettings store = dialerStore();
        store.clear();
        if (!porta.isEmpty()) store.setValue(QStringLiteral("config/Porta"), porta);
        if (!tom.isEmpty()) store.setValue(QStringLiteral("config/Tom"), tom);
    }
    Form1 form(ui_, QString());
    QCOMPARE(control<QComboBox>(form, "cmbPorta")->currentIndex(), index);
    QCOMPARE(control<QRadioButton>(form, "optTom0")->isChecked(), tone);
    QCOMPARE(control<QRadioButton>(form, "optTom1")->isChecked(), !tone);
    QCOMPARE(control<QLineEdit>(form, "txtDigito")->text(), QString());
    // Loading alone writes nothing back.
    {
        QSettings store = dialerStore();
        // Each key is present afterwards only if the row stored it.
        QCOMPARE(store.contains(QStringLiteral("config/Porta")), !porta.isEmpty());
        QCOMPARE(store.contains(QStringLiteral("config/Tom")), !tom.isEmpty());
    }
}

void TestZoridovaWindow::commandLine_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("dialsAtOnce");
    // The same splitting as the rules test, checked through the window's number field and whether
    // it dials on show.
    QTest::newRow("empty") << ""
                           << "" << false;
    QTest::newRow("one word") << "5551234"
                              << "5551234" << false;
    QTest::newRow("two words") << "555 1234"
                               << "555" << false;
    QTest::newRow("DIRETO") << "5551234 DIRETO"
                            << "5551234" << true;
}

void TestZoridovaWindow::commandLine() {
    QFETCH(QString, commandLine);
    QFETCH(QString, number);
    QFETCH(bool, dialsAtOnce);

    Form1 form(ui_, commandLine);
    QSignalSpy finished(&form, &Form1::finished);
    QCOMPARE(control<QLineEdit>(form, "txtNumero")->text(), number);
    QCoreApplication::processEvents();
    // Building the form alone sends nothing. A DIRETO dial starts only after show.
    QCOMPARE(modem_->received(), QByteArray());  // not before the window is up

    form.show();
    if (!dialsAtOnce) {
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();  // a dial on show would have started by now
        QVERIFY(!form.isPortOpen());
        // Nothing reached the modem: the dial the user starts is the first thing on the line.
        dialAsBarrier(form, QStringLiteral("999"));
        return;
    }
    const QByteArray expected = "ATDT" + number.toLatin1() + ";\r";
    // With DIRETO the dial starts after show, using port 1 and tone from the settings init left.
    QTRY_COMPARE(modem_->received(), expected);
    ui_.expectMessage();
    modem_->send("\r\nOK\r\n");
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(ui_.events, (QStringList{"beep", "message: " + kDone}));
    QTRY_COMPARE(modem_->received(), expected + "ATH\r");
}

void TestZoridovaWindow::programDialsFromItsCommandLine() {
    // The real program: arguments joined into one command line, ports from the environment,
    // port and outside line from the settings file of this test run.
    dialerStore().setValue(QStringLiteral("config/Digito_Linha"), QStringLiteral("0"));
    // Synced so the child process finds the value in the file on disk.
    dialerStore().sync();
    QProcess program;
    program.setProgram(QStringLiteral(ZORIDOVA_PROGRAM));
    // Two arguments that the program joins into the command line "5551234 DIRETO".
    program.setArguments({QStringLiteral("5551234"), QStringLiteral("DIRETO")});
    program.start();
    QVERIFY(program.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(modem_->received(), QByteArray("ATDT0,5551234;\r"), 20000);
    // The dial is never answered, so the child is killed before the test's modem closes.
    program.kill();
    program.waitForFinished();
}

int main(int argc, char** argv) {
    // Offscreen needs no display, and children started by the test inherit it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never the user's own settings: everything goes to a folder that disappears afterwards.
    QTemporaryDir config;
    if (!config.isValid()) return 1;
    // XDG_CONFIG_HOME sends child processes' settings to the same temporary folder that setPath
    // gives this process.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    // Created only after the environment is set, since the platform is chosen when QApplication is
    // built.
    QApplication app(argc, argv);
    TestZoridovaWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_zoridova_window.moc"
