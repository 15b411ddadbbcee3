#pragma once

#include <QByteArray>
#include <QList>
#include <QSerialPort>
#include <QString>
#include <QWidget>

#include "dialer/dialer_rules.h"
#include "dialer/dialer_ui.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zoridova {

// The dialler's one window. It dials the number through a modem on a serial port and waits,
// without blocking, for the modem's "OK" before telling the user to pick up the handset.
class Form1 : public QWidget {
    Q_OBJECT
  public:
    // `commandLine` is the whole text the program was started with.
    Form1(DialerUi& ui, const QString& commandLine, QWidget* parent = nullptr);
    ~Form1() override;

    bool isWaitingForModem() const { return state_ == State::Waiting; }
    bool isPortOpen() const { return port_.isOpen(); }
    // What the modem has said since the last dial command went out.
    QByteArray modemReply() const { return reply_; }

  public slots:
    void dial();        // "&Vorode"
    void takeLine();    // "&Abrir"
    void closePort();   // "&Fechar"
    void cancelWait();  // "&Cancelar": give up waiting for the modem without leaving
    void quit();        // "&Sair"

  signals:
    // The program is done: after a completed dial, "&Sair" or closing the window.
    void finished();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    enum class State {
        Idle,        // port closed, or open after "&Abrir"
        Waiting,     // dial command sent, collecting the reply until "OK"
        Confirming,  // "OK" seen, the user is being told to pick up the handset
        HangingUp,   // our own hang-up going out; errors here are not worth a message
    };

    void buildWindow();
    void loadSettings();
    void onPortChosen(int index);
    void onModeChosen();
    void onOutsideLineEdited(const QString& text);
    void onReadyRead();
    void onPortError(QSerialPort::SerialPortError error);
    void completeDial();
    bool openChosenPort();
    void shutPort();
    bool hangUp();
    void setState(State state);
    void showStatus(const QString& text);
    void showReady();
    void showMessage(const QString& text, DialerUi::Icon icon);

    DialerUi& ui_;
    QList<PortEntry> entries_;
    QSerialPort port_;
    QString openDevice_;
    State state_ = State::Idle;
    QByteArray reply_;
    QString pendingError_;
    bool dialOnShow_ = false;
    bool shownOnce_ = false;

    // Dialling state: port number P (1 to 6), mode M ("T" or "P"), line prefix L.
    int portNumber_ = kDefaultPort;
    QString mode_ = QStringLiteral("T");
    QString linePrefix_;

    QLineEdit* txtNumero = nullptr;
    QRadioButton* optTom0 = nullptr;
    QRadioButton* optTom1 = nullptr;
    QButtonGroup* optTom = nullptr;
    QComboBox* cmbPorta = nullptr;
    QLineEdit* txtDigito = nullptr;
    QLabel* lblSituacao = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* cmdAbrir = nullptr;
    QPushButton* cmdFechar = nullptr;
    QPushButton* cmdCancelar = nullptr;
    QPushButton* cmdFim = nullptr;
};

}  // namespace zoridova
