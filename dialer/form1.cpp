/*
 * A single fixed-size window that dials a number through a modem on a serial port without
 * blocking, tells the user to pick up the handset, then hangs the modem up and closes. The
 * constructor builds the widgets, loads the settings, applies the command line and wires the
 * signals, and each later settings change is saved at once. state_ drives the rest: dial moves
 * from Idle to Waiting, onReadyRead moves to Confirming once "OK" arrives, and completeDial shows
 * the confirmation, hangs up and closes. onPortError and cancelWait go back to Idle with the port
 * shut. setState keeps the buttons in step with the state, and every dialog and beep goes through
 * the DialerUi.
 */
#include "dialer/form1.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "dialer/dialer_settings.h"

namespace zoridova {

namespace {

// Enough of the reply to find "OK" split over reads and to show the user the modem's last words,
// without growing for ever on a line that keeps talking.
constexpr qsizetype kReplyKept = 4096;
// Our own hang-up is four bytes; a port that cannot take them in a second is not working.
constexpr int kHangUpWriteMs = 1000;

QString readable(const QByteArray& reply) {
    // Latin-1 maps every byte to one character, and simplified folds CR, LF and runs of whitespace
    // into single spaces.
    QString text = QString::fromLatin1(reply).simplified();
    constexpr qsizetype kShown = 60;
    // Only the newest part is shown, because that is where the reply grows. For example, a
    // 100-character reply is shown as "…" followed by its last 60 characters.
    if (text.size() > kShown) text = QStringLiteral("…") + text.right(kShown);
    return text;
}

}  // namespace

Form1::Form1(DialerUi& ui, const QString& commandLine, QWidget* parent)
    : QWidget(parent), ui_(ui), entries_(portEntries(serialDevices())) {
    setObjectName(QStringLiteral("Form1"));
    buildWindow();
    loadSettings();

    const CommandLine cmd = parseCommandLine(commandLine);
    // With a command line, the number field gets the text before its first space.
    if (!commandLine.isEmpty()) txtNumero->setText(cmd.number);
    // Only remembered here; showEvent acts on it.
    dialOnShow_ = cmd.dialAtOnce;

    // Only changes the user makes from here on are saved.
    connect(cmbPorta, &QComboBox::currentIndexChanged, this, &Form1::onPortChosen);
    // idToggled fires for both the button turned off and the one turned on, so filtering on
    // checked saves the mode once per change.
    connect(optTom, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) onModeChosen();
    });
    connect(txtDigito, &QLineEdit::textChanged, this, &Form1::onOutsideLineEdited);

    // Enter in the number field is not disabled with the button, so dial's own Idle check is what
    // ignores it outside Idle.
    connect(txtNumero, &QLineEdit::returnPressed, this, &Form1::dial);
    connect(Command1, &QPushButton::clicked, this, &Form1::dial);
    connect(cmdAbrir, &QPushButton::clicked, this, &Form1::takeLine);
    connect(cmdFechar, &QPushButton::clicked, this, &Form1::closePort);
    connect(cmdCancelar, &QPushButton::clicked, this, &Form1::cancelWait);
    connect(cmdFim, &QPushButton::clicked, this, &Form1::quit);

    connect(&port_, &QSerialPort::readyRead, this, &Form1::onReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &Form1::onPortError);

    // Sets the starting button states, and the status line says whether the chosen entry has a
    // device.
    setState(State::Idle);
    showReady();
}

Form1::~Form1() {
    // Nothing that happens to the port while we go away is worth a message.
    port_.disconnect(this);
}

void Form1::buildWindow() {
    setWindowTitle(QStringLiteral("Zoridova"));

    auto* lblNumero = new QLabel(QStringLiteral("número a discar:"), this);
    txtNumero = new QLineEdit(this);
    txtNumero->setObjectName(QStringLiteral("txtNumero"));
    lblNumero->setBuddy(txtNumero);
    QFont big = txtNumero->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    txtNumero->setFont(big);
    // Wide enough for about 22 digits in the enlarged font.
    txtNumero->setMinimumWidth(txtNumero->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 22);

    auto* fraConfig = new QGroupBox(QStringLiteral("configurações para discagem"), this);
    optTom0 = new QRadioButton(QStringLiteral("&Tom"), fraConfig);
    optTom0->setObjectName(QStringLiteral("optTom0"));
    optTom1 = new QRadioButton(QStringLiteral("&Pulso"), fraConfig);
    optTom1->setObjectName(QStringLiteral("optTom1"));
    optTom = new QButtonGroup(this);
    optTom->addButton(optTom0, 0);
    optTom->addButton(optTom1, 1);

    auto* lblPorta = new QLabel(QStringLiteral("P&orta:"), fraConfig);
    cmbPorta = new QComboBox(fraConfig);
    cmbPorta->setObjectName(QStringLiteral("cmbPorta"));
    for (const PortEntry& entry : entries_) cmbPorta->addItem(entry.name, entry.device);
    cmbPorta->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lblPorta->setBuddy(cmbPorta);

    auto* lblDigito = new QLabel(QStringLiteral("Para obter linha, discar:"), fraConfig);
    txtDigito = new QLineEdit(fraConfig);
    txtDigito->setObjectName(QStringLiteral("txtDigito"));
    txtDigito->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), txtDigito));
    txtDigito->setMaximumWidth(txtDigito->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 8);
    txtDigito->setToolTip(QStringLiteral(
        "Dígitos que obtêm uma linha externa (por exemplo, num PABX); deixe vazio se não houver."));
    lblDigito->setBuddy(txtDigito);

    auto* modes = new QHBoxLayout;
    modes->addWidget(optTom0);
    modes->addSpacing(12);
    modes->addWidget(optTom1);
    modes->addStretch();

    auto* grid = new QGridLayout(fraConfig);
    grid->setColumnStretch(1, 1);
    grid->setHorizontalSpacing(10);
    grid->addWidget(new QLabel(QStringLiteral("Discagem:"), fraConfig), 0, 0);
    grid->addLayout(modes, 0, 1);
    grid->addWidget(lblPorta, 1, 0);
    grid->addWidget(cmbPorta, 1, 1, Qt::AlignLeft);
    grid->addWidget(lblDigito, 2, 0);
    grid->addWidget(txtDigito, 2, 1, Qt::AlignLeft);

    lblSituacao = new QLabel(this);
    lblSituacao->setObjectName(QStringLiteral("lblSituacao"));
    lblSituacao->setWordWrap(true);
    lblSituacao->setMinimumHeight(lblSituacao->fontMetrics().lineSpacing() * 2);
    lblSituacao->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    Command1 = new QPushButton(QStringLiteral("&Vorode"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setToolTip(QStringLiteral("Disca o número"));
    cmdAbrir = new QPushButton(QStringLiteral("&Abrir"), this);
    cmdAbrir->setObjectName(QStringLiteral("cmdAbrir"));
    cmdAbrir->setToolTip(QStringLiteral("Abre a porta e tira o telefone do gancho"));
    cmdFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    cmdFechar->setObjectName(QStringLiteral("cmdFechar"));
    cmdFechar->setToolTip(QStringLiteral("Fecha a porta"));
    cmdCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    cmdCancelar->setToolTip(
        QStringLiteral("Desiste de esperar a resposta do modem e desliga a linha"));
    cmdFim = new QPushButton(QStringLiteral("&Sair"), this);
    cmdFim->setObjectName(QStringLiteral("cmdFim"));

    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(lblNumero);
    numberRow->addWidget(txtNumero, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(cmdAbrir);
    buttons->addWidget(cmdFechar);
    buttons->addWidget(cmdCancelar);
    buttons->addStretch();
    buttons->addWidget(cmdFim);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(14, 14, 14, 14);
    main->setSpacing(10);
    main->addLayout(numberRow);
    main->addWidget(fraConfig);
    main->addWidget(lblSituacao);
    main->addLayout(buttons);

    const QList<QWidget*> order{txtNumero, Command1, cmdAbrir, cmdFechar, cmdCancelar,
                                cmdFim,    optTom0,  optTom1,  cmbPorta,  txtDigito};
    // Each widget is chained to the one after it in the list.
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order.at(i - 1), order.at(i));
    txtNumero->setFocus();

    adjustSize();
    // The window is sized once from its layout and not resized afterwards. It is then centred on
    // the primary screen's available area, if there is a screen.
    setFixedSize(sizeHint());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void Form1::loadSettings() {
    const DialerSettings s = DialerSettings::load();
    portNumber_ = s.port;
    // The stored port is 1-based and the combo box is 0-based. load already clamps the port to 1
    // to kPortEntries, so the index is always valid.
    cmbPorta->setCurrentIndex(portNumber_ - 1);
    txtDigito->setText(s.outsideLineDigits);
    linePrefix_ = linePrefix(s.outsideLineDigits);
    mode_ = s.mode;
    (mode_ == QLatin1String("T") ? optTom0 : optTom1)->setChecked(true);
}

void Form1::onPortChosen(int index) {
    // An index of -1 means no current item, and it is ignored.
    if (index < 0) return;
    portNumber_ = index + 1;
    DialerSettings::savePort(portNumber_);
    // The status line is refreshed only when idle with the port closed, so a message about an open
    // port or a dial in progress is not overwritten. The new port takes effect at the next
    // openChosenPort.
    if (state_ == State::Idle && !port_.isOpen()) showReady();
}

void Form1::showReady() {
    // portNumber_ stays within 1 to kPortEntries, and entries_ always has that many entries.
    const PortEntry& entry = entries_.at(portNumber_ - 1);
    showStatus(entry.device.isEmpty()
                   ? QStringLiteral("O sistema não tem uma porta serial para %1.").arg(entry.name)
                   : QStringLiteral("Pronto para discar pela porta %1.").arg(entry.name));
}

void Form1::onModeChosen() {
    mode_ = optTom0->isChecked() ? QStringLiteral("T") : QStringLiteral("P");
    DialerSettings::saveMode(mode_);
}

void Form1::onOutsideLineEdited(const QString& text) {
    // The prefix is recomputed on every keystroke, so the next dial uses what is in the field
    // right then.
    linePrefix_ = linePrefix(text);
    DialerSettings::saveOutsideLineDigits(text);
}

void Form1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A show event comes again after the window is hidden and shown, and this flag limits the
    // automatic dial to the first one. The zero timer lets the window finish appearing before dial
    // shows any dialog.
    if (shownOnce_) return;
    shownOnce_ = true;
    // Dial once the window is up, as if the user had pressed "&Vorode".
    if (dialOnShow_) QTimer::singleShot(0, this, &Form1::dial);
}

void Form1::closeEvent(QCloseEvent* event) {
    // HangingUp silences errors from closing the port. If a confirmation box is still open,
    // completeDial then finds it is no longer Confirming and stops.
    setState(State::HangingUp);
    shutPort();
    event->accept();
    // finished is emitted on every close, including the one that follows a completed dial.
    emit finished();
}

bool Form1::openChosenPort() {
    const PortEntry& entry = entries_.at(portNumber_ - 1);
    // A port left open on another device, for example after "&Abrir" and a new choice in the combo
    // box, is closed first. A port open on this same device is reused.
    if (port_.isOpen() && openDevice_ != entry.device) shutPort();
    // An entry with no device fails here, and the caller shows the port-unavailable message.
    if (entry.device.isEmpty()) return false;
    if (!port_.isOpen()) port_.setPortName(entry.device);
    // 9600,N,8,1. On a port already open (after "&Abrir") these apply at once.
    bool ok = port_.setBaudRate(QSerialPort::Baud9600);
    // ok is on the right of each &&, so every setting and the open itself are still attempted
    // after an earlier failure. Any single failure makes the whole call fail.
    ok = port_.setParity(QSerialPort::NoParity) && ok;
    ok = port_.setDataBits(QSerialPort::Data8) && ok;
    ok = port_.setStopBits(QSerialPort::OneStop) && ok;
    ok = port_.setFlowControl(QSerialPort::NoFlowControl) && ok;
    if (!port_.isOpen()) ok = port_.open(QIODevice::ReadWrite) && ok;
    if (!ok) {
        // A failed attempt leaves the port closed with its error cleared. onPortError ignores such
        // failures because the port is not open, so the caller's message is the only one shown.
        shutPort();
        return false;
    }
    // This remembers which device is open, for the comparison at the next open.
    openDevice_ = entry.device;
    return true;
}

void Form1::shutPort() {
    if (port_.isOpen()) port_.close();
    // After this, port_.error() read later in completeDial shows only failures that happen from
    // here on.
    port_.clearError();
    openDevice_.clear();
}

void Form1::dial() {
    if (state_ != State::Idle) return;
    const QString number = txtNumero->text();
    // A number made only of spaces is refused, but the number is otherwise sent as typed,
    // untrimmed.
    if (number.trimmed().isEmpty()) {
        showMessage(QStringLiteral("Digite o número a discar."), DialerUi::Icon::Warning);
        txtNumero->setFocus();
        return;
    }
    // For example, mode "P", no prefix and "123" give ATDP123;\r.
    const QByteArray command = dialCommand(mode_, linePrefix_, number);
    if (!openChosenPort()) {
        showMessage(portUnavailableMessage(portNumber_), DialerUi::Icon::Warning);
        return;
    }
    // Cleared for each dial, so modemReply covers only this dial.
    reply_.clear();
    pendingError_.clear();
    // Waiting is set before the port is touched, so that onPortError handles a failure in the
    // calls below by shutting the port and going back to Idle.
    setState(State::Waiting);
    // A failure in either call is reported through onPortError, which also leaves Waiting.
    port_.clear(QSerialPort::Input);
    // If the state is no longer Waiting here, onPortError has already run and reported the
    // failure.
    if (state_ != State::Waiting) return;
    port_.write(command);
    if (state_ != State::Waiting) return;
    showStatus(QStringLiteral("Discando %1 em %2… aguardando a resposta do modem.")
                   .arg(number, entries_.at(portNumber_ - 1).name));
}

void Form1::onReadyRead() {
    // The port is read every time, even when not waiting, so that old data does not pile up in its
    // buffer.
    const QByteArray data = port_.readAll();
    if (state_ != State::Waiting) return;  // chatter outside a dial is not ours to judge
    reply_ += data;
    // The whole collected reply is searched, so an "O" and a "K" that come in separate reads still
    // match. The search is case-sensitive.
    if (reply_.contains("OK")) {
        // Switching state at once makes further reads be ignored and queues the completion only
        // once.
        setState(State::Confirming);
        // Out of the port's signal: the message box below runs an event loop of its own.
        QTimer::singleShot(0, this, &Form1::completeDial);
        return;
    }
    // Only the tail is trimmed, so an "O" at the very end is kept for a "K" still to come.
    if (reply_.size() > kReplyKept) reply_ = reply_.right(kReplyKept);
    showStatus(QStringLiteral("Aguardando a resposta do modem. Resposta até agora: %1")
                   .arg(readable(reply_)));
}

void Form1::completeDial() {
    // A queued call that is no longer current, because the state changed, does nothing.
    if (state_ != State::Confirming) return;
    showStatus(QStringLiteral("Discagem completada."));
    ui_.beep();
    ui_.message(QString(), QStringLiteral("A discagem foi completada, pode pegar fone agora."),
                DialerUi::Icon::Information, DialerUi::Ok);
    if (state_ != State::Confirming) return;  // the window went away meanwhile
    // Because of the short-circuit, no hang-up is tried once a port error has already come in
    // during the dialog.
    if (!pendingError_.isEmpty() || !hangUp()) {
        const QString error = pendingError_.isEmpty()
                                  ? serialErrorDescription(port_.error(), port_.errorString())
                                  : pendingError_;
        pendingError_.clear();
        shutPort();
        setState(State::Idle);
        showStatus(QStringLiteral("Porta fechada."));
        // After a failure the window stays open and Idle, so the user can try again.
        showMessage(error, DialerUi::Icon::Critical);
        return;
    }
    shutPort();
    setState(State::Idle);
    // Closing runs closeEvent, which emits finished.
    close();
}

bool Form1::hangUp() {
    if (!port_.isOpen()) return false;
    // All four bytes must be accepted by the port.
    if (port_.write(kHangUpCommand) != kHangUpCommand.size()) return false;
    while (port_.bytesToWrite() > 0) {
        // The call blocks for up to one second at a time until the output has drained. An error
        // reported while waiting reaches onPortError and can set pendingError_, which the return
        // value then reflects.
        if (!port_.waitForBytesWritten(kHangUpWriteMs)) return false;
    }
    return pendingError_.isEmpty();
}

void Form1::onPortError(QSerialPort::SerialPortError error) {
    // An error while the port is not open can only come from a failed open in openChosenPort, and
    // the callers report that case themselves.
    if (error == QSerialPort::NoError || !port_.isOpen()) return;  // failed opens: see callers
    const QString text = serialErrorDescription(error, port_.errorString());
    switch (state_) {
        case State::Confirming:
            pendingError_ = text;
            return;  // reported once the user answers
        case State::HangingUp:
            return;
        case State::Idle:
        case State::Waiting:
            break;
    }
    // In Idle (a port opened with "&Abrir") or in Waiting, a port error ends the session. The
    // message is queued with its text copied, because the port's error has already been cleared by
    // then.
    shutPort();
    setState(State::Idle);
    showStatus(QStringLiteral("Porta fechada."));
    // Not from inside the port's own signal.
    QTimer::singleShot(0, this, [this, text] { showMessage(text, DialerUi::Icon::Critical); });
}

void Form1::takeLine() {
    if (state_ != State::Idle) return;
    if (!openChosenPort()) {
        showMessage(portUnavailableMessage(portNumber_), DialerUi::Icon::Warning);
        return;
    }
    // This takes the handset off the hook without dialling. The state stays Idle, so "&Vorode" can
    // then dial on the same open port.
    port_.write(kTakeLineCommand);
    // A failed write goes to onPortError, which shuts the port, so the status line is updated only
    // if the port is still open.
    if (port_.isOpen()) {
        showStatus(QStringLiteral("Porta %1 aberta, linha tomada.")
                       .arg(entries_.at(portNumber_ - 1).name));
    }
}

void Form1::closePort() {
    // The request is refused while confirming, because completeDial still needs the port for its
    // hang-up. In Waiting it closes the port without sending a hang-up.
    if (state_ == State::Confirming) return;
    const bool wasOpen = port_.isOpen();
    shutPort();
    setState(State::Idle);
    if (wasOpen) {
        showStatus(QStringLiteral("Porta fechada."));
    } else {
        showReady();
    }
}

void Form1::cancelWait() {
    if (state_ != State::Waiting) return;
    setState(State::HangingUp);
    // The state is HangingUp during this call, so any port error it causes is ignored.
    hangUp();  // best effort: the line may be what failed
    shutPort();
    setState(State::Idle);
    showStatus(QStringLiteral("Discagem cancelada."));
}

void Form1::quit() {
    // This goes through closeEvent like any other close, so finished is emitted.
    close();
}

void Form1::setState(State state) {
    state_ = state;
    const bool idle = state == State::Idle;
    // "&Fechar" and "&Sair" are never disabled here. "&Vorode" and "&Abrir" work only in Idle, and
    // "&Cancelar" only while waiting.
    Command1->setEnabled(idle);
    cmdAbrir->setEnabled(idle);
    cmdCancelar->setEnabled(state == State::Waiting);
}

void Form1::showStatus(const QString& text) {
    lblSituacao->setText(text);
}

void Form1::showMessage(const QString& text, DialerUi::Icon icon) {
    // Every message has no title and a single Ok button.
    ui_.message(QString(), text, icon, DialerUi::Ok);
}

}  // namespace zoridova
