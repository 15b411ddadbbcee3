#pragma once
// What the listings and the labels share as windows that run long work: while a run goes on,
// closing the window (its close box, Esc, Voltar) is refused and Cancelar asks the run to stop;
// the run's progress is shown at most every 50 ms, so that showing it costs little.
#include <QDialog>

class QPushButton;

namespace output {

class RunWindow : public QDialog {
    Q_OBJECT
  public:
    explicit RunWindow(QWidget* parent = nullptr) : QDialog(parent) {}
    bool running() const { return running_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

    // Cancelar stops the run; Voltar closes the window when nothing runs.
    void connectRunButtons(QPushButton* cancel, QPushButton* back);
    // A run starts with no stop asked.
    void clearStop() { stop_ = false; }
    bool stopRequested() const { return stop_; }
    void setRunning(bool on) { running_ = on; }
    // Whether the progress should be shown now (always when forced); the caller shows it and
    // lets the window take its input (Cancelar).
    bool progressDue(bool force = false);

  private:
    bool running_ = false;
    bool stop_ = false;
    qint64 lastShown_ = 0;
};

}  // namespace output
