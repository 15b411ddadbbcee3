#pragma once
// frmMassa, the batch window: one operation over many people at once. Mode 1 works on the
// current selection (group moves, an occurrence for everyone, deletion), mode 2 on people and
// groups picked in lists, mode 3 on a text file (import addresses, mark the people named), mode
// 4 opens the mailing labels window over the current selection, mode 5 looks for doubtful data. The
// work is the batch engine's; the window keeps the frame the modes share (the choice of mode, the
// count, Parar, Efetuar and Voltar) and each mode's object (mode_*.h) its panel and its Efetuar.
#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

#include "batch/massa_mode.h"
#include "db/connection.h"
#include "middle/frame/frame.h"
#include "middle/selection/selection.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;
namespace settings {
struct Settings;
}
namespace ui {
class Ui;
}

namespace batch {

class SelectionMode;
class PickMode;
class FileMode;
class CheckMode;

// What the window needs of the main window, handed in by the shell.
struct MassaLink {
    db::Connection& connection;
    selection::Selection& selection;  // the main window's current selection
    ui::Ui& ui;
    settings::Settings& settings;
    frame::Folders folders;
    QList<db::ChooserItem> groups;            // the main window's group chooser, in order
    QList<frame::CatalogEntry> catalogue;     // the field catalogue
    QString imagesFolder;                     // photos of the open database
    std::function<void()> Verif_tot_reg;      // recount of the current selection
    std::function<void()> reloadShownPerson;  // show the current person again, even the same one
    // Filters the main window to the marked people; empty when not offered.
    std::function<void()> Filtrar_Marcados;
    // Opens the mailing labels window over the current selection (the label mode); empty when
    // not offered, and then the mode is not listed.
    std::function<void()> openLabels = {};
};

class frmMassa : public QDialog, private MassaFrame {
    Q_OBJECT
  public:
    explicit frmMassa(MassaLink link, QWidget* parent = nullptr);
    ~frmMassa() override;

    // Chooses a mode as its option does (1 to 5; 4, the labels, opens their window).
    void chooseMode(int mode);
    // Efetuar.
    void cmdefetuar();
    bool running() const override { return running_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

  private:
    class Observer;
    void build();
    void load();

    // The frame the modes work through.
    MassaLink& link() override { return link_; }
    void hideCounter() override;
    void showCounter(qint64 value) override;
    void resetCounter() override;
    void beginRun() override;
    void endRun() override;
    BatchObserver& observer() override;
    bool stopRequested() const override { return cancel_; }
    bool reportEnd(bool cancelled, const QString& error, qint64 counted) override;

    int mode() const;
    // The object of a mode (1, 2, 3 or 5); null for the labels.
    MassaMode* modeObject(int mode) const;
    void chooseLabelMode();
    int previousMode_ = 0;  // the mode shown before the label window was opened

    MassaLink link_;
    bool running_ = false;
    bool cancel_ = false;
    std::unique_ptr<Observer> observer_;
    // The modes 1, 2, 3 and 5, each with its panel among picLivre_ at the same index.
    std::unique_ptr<SelectionMode> selectionMode_;
    std::unique_ptr<PickMode> pickMode_;
    std::unique_ptr<FileMode> fileMode_;
    std::unique_ptr<CheckMode> checkMode_;

    QLabel* lblFormCaption_ = nullptr;
    QGroupBox* fraModo_ = nullptr;
    QList<QRadioButton*> optModo_;  // index 0: mode 1 ... 3: mode 5
    QList<QWidget*> picLivre_;
    QPushButton* cmdefetuar_ = nullptr;
    QPushButton* cmdVoltar_ = nullptr;
    QWidget* fraAlterados_ = nullptr;
    QLabel* lblTotal_ = nullptr;
    QPushButton* cmdParar_ = nullptr;
};

}  // namespace batch
