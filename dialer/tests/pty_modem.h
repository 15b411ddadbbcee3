#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// The far end of a real pseudo-terminal, playing the modem: the program under test opens the
// slave side as its serial port; the test reads what was sent and writes the modem's replies.
class PtyModem : public QObject {
    Q_OBJECT
  public:
    PtyModem();
    ~PtyModem() override;

    bool isValid() const { return master_ >= 0; }
    QString slavePath() const { return slavePath_; }

    // Every byte the program has written so far.
    QByteArray received() const { return received_; }
    void clearReceived() { received_.clear(); }

    void send(const QByteArray& bytes);
    // Blocks until what was sent waits in the program's input (the program cannot take it
    // meanwhile: it runs on this thread); false when nothing arrived within ms.
    bool waitUntilQueued(int ms = 5000) const;
    // Bytes sent and not yet read by the program.
    int queuedForProgram() const;
    // Drops the line as a modem that is unplugged would: the program's next read fails.
    void unplug();

  private:
    void drain();

    int master_ = -1;
    int slaveKeeper_ = -1;
    QString slavePath_;
    QSocketNotifier* notifier_ = nullptr;
    QByteArray received_;
};
