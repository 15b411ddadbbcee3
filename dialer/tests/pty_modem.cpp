/*
 * Plays a modem on the master side of a pseudo-terminal, with the constructor also keeping one
 * slave descriptor open. A QSocketNotifier on the master calls drain whenever the program writes,
 * and drain appends each readable byte to received_. send writes replies back through the master.
 * waitUntilQueued and queuedForProgram look at the slave keeper to see whether replies still wait
 * in the program's input. unplug closes both descriptors; after it, isValid is false and those two
 * report false and -1.
 */
#include "dialer/tests/pty_modem.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

PtyModem::PtyModem() {
    // O_NONBLOCK lets drain stop at EAGAIN instead of blocking the test thread. O_NOCTTY keeps the
    // terminal from becoming the test's controlling terminal.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0) return;
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
        ::close(master_);
        // With master_ back at -1, isValid reports false and no notifier is ever created.
        master_ = -1;
        return;
    }
    slavePath_ = QString::fromLocal8Bit(ptsname(master_));
    // Keep one descriptor of the slave open (never read from it) so that the master does not see
    // a hang-up each time the program closes its port.
    slaveKeeper_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY | O_NONBLOCK);
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &PtyModem::drain);
}

PtyModem::~PtyModem() {
    unplug();
}

void PtyModem::drain() {
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            received_.append(buffer, n);
            continue;
        }
        // EINTR retries the read. EAGAIN means the master is empty for now, so the notifier stays
        // enabled for the next write.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        // Nobody left on the line.
        notifier_->setEnabled(false);
        return;
    }
}

void PtyModem::send(const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + done, bytes.size() - done);
        // On EINTR or EAGAIN the same write is retried at once. Any other error gives up, leaving
        // the rest unwritten.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return;
        done += n;
    }
}

bool PtyModem::waitUntilQueued(int ms) const {
    if (slaveKeeper_ < 0) return false;
    // Polls the slave rather than the master: readable here means the bytes have reached the input
    // queue the program's port reads from.
    pollfd p{slaveKeeper_, POLLIN, 0};
    for (;;) {
        const int n = ::poll(&p, 1, ms);
        if (n < 0 && errno == EINTR) continue;
        return n > 0 && (p.revents & POLLIN);
    }
}

int PtyModem::queuedForProgram() const {
    int n = 0;
    if (slaveKeeper_ < 0 || ::ioctl(slaveKeeper_, FIONREAD, &n) != 0) return -1;
    return n;
}

void PtyModem::unplug() {
    if (notifier_) {
        notifier_->setEnabled(false);
        delete notifier_;
        notifier_ = nullptr;
    }
    if (master_ >= 0) ::close(master_);
    if (slaveKeeper_ >= 0) ::close(slaveKeeper_);
    // Both descriptors are left at -1, so the destructor's own unplug after an explicit one closes
    // nothing twice.
    master_ = slaveKeeper_ = -1;
}
