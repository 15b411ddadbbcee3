#include "extractor/vintrop_ui.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include "ground/codec/line_breaks.h"

namespace vintrop {

void QtVintropUi::message(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, kProgramTitle, codec::withLineBreaks(text),
                    QMessageBox::Ok, parent_);
    box.exec();
}

QStringList QtVintropUi::chooseFiles(const QString& caption, const QString& filter) {
    const QStringList files = QFileDialog::getOpenFileNames(parent_, caption, lastFolder_, filter);
    if (!files.isEmpty()) lastFolder_ = QFileInfo(files.first()).absolutePath();
    return files;
}

QString QtVintropUi::chooseFile(const QString& caption, const QString& filter) {
    const QString file = QFileDialog::getOpenFileName(parent_, caption, lastFolder_, filter);
    if (!file.isEmpty()) lastFolder_ = QFileInfo(file).absolutePath();
    return file;
}

bool QtVintropUi::openFile(const QString& path, const QString& workingFolder) {
    // The desktop starts the program in its own folder; there is no working folder to hand on.
    Q_UNUSED(workingFolder);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void QtVintropUi::pause(int milliseconds) {
    // The window keeps repainting while we wait; clicks and keys wait until the pause is over.
    if (milliseconds <= 0) return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(milliseconds);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void QtVintropUi::setBusy(bool busy) {
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

}  // namespace vintrop
