#pragma once
// frmMarcar, the marking window: one line per person of the current selection ("*" marked),
// toggled by click, by Enter over the selected lines, or by its three buttons over the selected
// lines or the whole listing. Marks are stored at once, set-based.
#include <QDialog>
#include <memory>

#include "db/engine.h"
#include "db/recordset.h"
#include "middle/theme/theme.h"
#include "selection/marking.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
namespace ui {
class Ui;
}

namespace selection {

class frmMarcar : public QDialog {
    Q_OBJECT
  public:
    frmMarcar(db::Database& db, const db::Recordset* selection, ui::Ui& ui,
              const theme::Cores& cores, QWidget* parent = nullptr);
    ~frmMarcar() override;

    // True when a line was toggled while the window was open.
    bool toggled() const { return toggled_; }
    SelectionModel& model() { return *model_; }
    QListView* list() const { return list1_; }

    // The window's commands.
    void lineClicked(int row);
    void enterInList();
    void applyButton(Toggle toggle);  // cmdInvertir, cmdNenhum, cmdTodos
    void cmdIrLinha();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build(const theme::Cores& cores);
    // Toggles the given rows (or the whole listing when rows is null), one statement.
    void toggleRows(const QList<int>* rows, Toggle toggle);
    QList<int> selectedRows() const;
    void showSelectedCount();

    db::Database& db_;
    ui::Ui& ui_;
    std::unique_ptr<SelectionModel> model_;
    bool toggled_ = false;

    QLabel* lblFormCaption_ = nullptr;
    QListView* list1_ = nullptr;
    QCheckBox* chkTeclado_ = nullptr;
    QRadioButton* optAplicar_[2] = {};
    QPushButton* cmdInvertir_ = nullptr;
    QPushButton* cmdNenhum_ = nullptr;
    QPushButton* cmdTodos_ = nullptr;
    QLineEdit* txtIrLinha_ = nullptr;
    QPushButton* cmdIrLinha_ = nullptr;
    QLabel* lblSeta_ = nullptr;
    QLabel* lblTotal_ = nullptr;
    QLabel* lblUltimaLinha_ = nullptr;
    QLabel* lblSelecionados_ = nullptr;
    QPushButton* cmdVoltar_ = nullptr;
    QPushButton* cmdAjuda_ = nullptr;
    bool jumping_ = false;
};

}  // namespace selection
