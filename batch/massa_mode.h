#pragma once
// The modes of the batch window. The window keeps the frame every mode shares (the choice of
// mode, the counter with Parar, Efetuar and Voltar) and hands the work to one object per mode,
// which builds its panel, fills it and does its Efetuar through the frame.
#include <QList>
#include <QObject>
#include <QString>

class QComboBox;
class QLabel;
class QRadioButton;
class QWidget;

namespace batch {

class BatchObserver;
struct MassaLink;

// What a mode asks of the window around it.
class MassaFrame {
  public:
    virtual MassaLink& link() = 0;
    // Hides the counter of the last run, unless a run is going on.
    virtual void hideCounter() = 0;
    virtual void showCounter(qint64 value) = 0;
    // Shows the counter at zero before a run has started.
    virtual void resetCounter() = 0;
    // A run: the busy pointer, the counter and Parar, everything else disabled until it ends.
    virtual void beginRun() = 0;
    virtual void endRun() = 0;
    // The progress and the Parar of the run going on.
    virtual BatchObserver& observer() = 0;
    virtual bool stopRequested() const = 0;
    virtual bool running() const = 0;
    // Reports how a run ended when it did not end well; true when it did.
    virtual bool reportEnd(bool cancelled, const QString& error, qint64 counted) = 0;

  protected:
    ~MassaFrame() = default;
};

class MassaMode {
  public:
    explicit MassaMode(MassaFrame& frame) : frame_(frame) {}
    virtual ~MassaMode() = default;
    MassaMode(const MassaMode&) = delete;
    MassaMode& operator=(const MassaMode&) = delete;

    // Builds the mode's panel as a child of window (the window lays it out).
    virtual QWidget* build(QWidget* window) = 0;
    // Fills the panel from the database and the main window's lists.
    virtual void load() = 0;
    virtual void efetuar() = 0;

  protected:
    MassaLink& link() { return frame_.link(); }
    // The receiver of the panel's signals: they stop with the mode, before its widgets go.
    QObject* receiver() { return &receiver_; }
    MassaFrame& frame_;

  private:
    QObject receiver_;
};

// The pieces the panels are built of.
namespace massa {

inline const QString kTitle = QStringLiteral("TELMORA");

QRadioButton* option(QWidget* parent, const QString& name, const QString& caption);
// An option whose caption wraps beside it (theme::wrapCaption): the row is its parent.
QRadioButton* wrappedOption(QWidget* parent, const QString& name, const QString& caption);
QLabel* buddyLabel(const QString& caption, QWidget* buddy, QWidget* parent);
// The index of the checked option; -1 when none is.
int chosen(const QList<QRadioButton*>& options);
// The group number of a chooser's entry; 0 for the blank entry or none.
int groupOf(const QComboBox* c);

}  // namespace massa

}  // namespace batch
