#pragma once
// frmNomes, the name picker: the names of the current selection, one line per person, read on
// demand. Closing only hides the window; the list is built again only when the selection was
// replaced since (the selection's name-list-stale flag).
#include <QDialog>
#include <functional>
#include <memory>

#include "middle/selection/selection.h"
#include "middle/theme/theme.h"
#include "selection/marking.h"

class QLabel;
class QListView;
class QPushButton;
namespace ui {
class Ui;
}

namespace selection {

class frmNomes : public QDialog {
    Q_OBJECT
  public:
    frmNomes(Selection& selection, ui::Ui& ui, QWidget* parent = nullptr);
    ~frmNomes() override;

    // What the main window hands in: may the shown person be left (unsaved changes)? And show
    // the current person of the selection after the pick moved it.
    std::function<bool()> verificaAlteracoes;
    std::function<void()> showPerson;

    // Each showing: the colours, and the list built again when it is stale.
    void activate(const theme::Cores& cores);
    void cmdEscolher();
    void cmdVoltar();
    QListView* list() const { return list1_; }
    SelectionModel* model() const { return model_.get(); }
    // How many times the list was built (it is not rebuilt while up to date).
    int builds() const { return builds_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    Selection& selection_;
    ui::Ui& ui_;
    std::unique_ptr<SelectionModel> model_;
    const db::Recordset* builtFrom_ = nullptr;
    int builds_ = 0;

    QLabel* lblFormCaption_ = nullptr;
    QListView* list1_ = nullptr;
    QPushButton* cmdEscolher_ = nullptr;
    QPushButton* cmdVoltar_ = nullptr;
    QPushButton* cmdAjuda_ = nullptr;
    QLabel* label1_ = nullptr;
};

}  // namespace selection
