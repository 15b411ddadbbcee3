/*
 * Implements ui::Ui with fixed replies so that windows and commands can run with nobody to answer
 * them.
 */
#pragma once
// The seam for benchmarks and picture drivers: answers every question with Yes, shows nothing,
// opens nothing, and runs no modal window.
#include <QDateTime>
#include <QFont>

#include "middle/ui/ui.h"

namespace bench {

class SilentUi : public ui::Ui {
  public:
    ui::Answer message(const QString&, ui::Buttons buttons, ui::Icon, const QString&,
                       ui::Answer) override {
        // The default answer passed in is ignored: yes/no questions always get Yes, and every
        // other button set gets Ok.
        return buttons == ui::Buttons::YesNo || buttons == ui::Buttons::YesNoCancel
                   ? ui::Answer::Yes
                   : ui::Answer::Ok;
    }
    // Input, file, font, colour and printer requests all come back empty, as if cancelled.
    std::optional<QString> input(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    QString openFileName(const ui::FileRequest&) override { return {}; }
    QString saveFileName(const ui::FileRequest&) override { return {}; }
    std::optional<QFont> chooseFont(const QFont&) override { return std::nullopt; }
    std::optional<QColor> chooseColor(const QColor&) override { return std::nullopt; }
    bool choosePrinter(QPrinter&, QWidget*) override { return false; }
    void openUrl(const QUrl&) override {}
    // Reports a started program without starting one.
    bool startProgram(const QString&, const QStringList&, const QString&) override { return true; }
    QDateTime now() override { return QDateTime::currentDateTime(); }
    void pause(int) override {}
    // A fixed size keeps layouts sized from the screen the same on every run.
    QSize screenSize() override { return {1280, 800}; }
    void beep() override {}
    void setBusy(bool) override {}
    // Returns 0, which QDialog treats as Rejected, without showing the dialog.
    int runModal(QDialog&) override { return 0; }
};

}  // namespace bench
