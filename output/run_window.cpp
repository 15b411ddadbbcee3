/*
 * Keeps a RunWindow open while running_ is set, lets Cancelar only raise stop_ for the run to
 * poll, and throttles progress display against one clock shared by every window.
 */
#include "output/run_window.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QPushButton>

namespace output {

namespace {

QElapsedTimer& clock() {
    static QElapsedTimer timer;
    if (!timer.isValid()) timer.start();
    return timer;
}

}  // namespace

void RunWindow::closeEvent(QCloseEvent* event) {
    if (running_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void RunWindow::reject() {
    if (!running_) QDialog::reject();
}

void RunWindow::connectRunButtons(QPushButton* cancel, QPushButton* back) {
    connect(cancel, &QPushButton::clicked, this, [this] { stop_ = true; });
    connect(back, &QPushButton::clicked, this, [this] {
        if (!running_) accept();
    });
}

bool RunWindow::progressDue(bool force) {
    const qint64 now = clock().elapsed();
    // With lastShown_ at 0, an unforced call is refused until the shared clock has run 50 ms.
    if (!force && now - lastShown_ < 50) return false;
    lastShown_ = now;
    return true;
}

}  // namespace output
