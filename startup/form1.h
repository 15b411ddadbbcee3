#pragma once
// Form1, the opening picture: a frameless window that starts at a twentieth of the screen,
// centred, grows fourteen times by a fifth with a short pause between steps, stays a moment and
// hides. Every pause goes through the Ui, so tests play it instantly.
#include <QImage>
#include <QWidget>

#include "middle/theme/theme.h"
#include "middle/ui/ui.h"

namespace theme {

class Form1 : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kSteps = 14;
    static constexpr double kGrowth = 1.2;
    static constexpr int kStepPauseMs = 5;
    static constexpr int kFinalPauseMs = 1500;

    Form1(ui::Ui& ui, const Cores& cores, QWidget* parent = nullptr);

    // Sizes the window to a twentieth of the screen (integer division), centres and shows it,
    // then plays the opening once the event loop runs.
    void start();
    // The first size and place, shown.
    void showAtStart();
    // The growth, the last pause and the hiding; finished() follows. Plays once.
    void play();

    // The opening picture drawn at a size: the product name over a gradient of the colours.
    static QImage picture(const QSize& size, const Cores& cores);

  signals:
    // The window is hidden; the start-up goes on.
    void finished();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void centre();

    ui::Ui& ui_;
    Cores cores_;
    bool played_ = false;
};

}  // namespace theme
