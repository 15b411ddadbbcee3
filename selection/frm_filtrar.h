#pragma once
// frmFiltrar, the filter window: criteria on screen, saved filters, and the new selection it
// builds. The window never touches the main window's selection itself: it hands the new one
// back (takeSelection) when it closes through "Voltar para tela principal", so a window closed
// any other way leaves the previous selection in place.
#include <QDialog>
#include <QList>
#include <memory>

#include "db/connection.h"
#include "db/recordset.h"
#include "middle/frame/frame.h"
#include "middle/theme/theme.h"
#include "selection/filter.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
namespace ui {
class Ui;
}

namespace selection {

// What the main window lends the filter window.
struct FilterSources {
    QList<db::ChooserItem> groups;           // the main window's group chooser, in its order
    QList<db::ChooserItem> occurrenceTypes;  // the occurrence types in use
    QList<frame::CatalogEntry> catalogue;    // the field catalogue (its first 37 entries order)
    QStringList columns;                     // the columns of the current selection
    theme::Cores cores;
};

class frmFiltrar : public QDialog {
    Q_OBJECT
  public:
    frmFiltrar(db::Database& db, ui::Ui& ui, FilterSources sources, QWidget* parent = nullptr);
    ~frmFiltrar() override;

    // The criteria on screen, and putting criteria on screen.
    FilterCriteria criteria() const;
    void showCriteria(const FilterCriteria& criteria);

    // After the window was accepted: the new selection, and whether the main window shows its
    // filter sign.
    std::unique_ptr<db::Recordset> takeSelection() { return std::move(result_); }
    bool indicator() const { return indicator_; }
    // The statement the last application opened.
    const QString& statement() const { return statement_; }

    // The window's commands.
    void cmdVoltar();
    void cmdFiltSalvar();
    void loadSavedFilter(int index);

  private:
    void build();
    QGroupBox* buildMarksFrame();
    QGroupBox* buildGroupsFrame();
    QGroupBox* buildPersonFrame();
    QGroupBox* buildOccurrencesFrame();
    QGroupBox* buildOrderFrame();
    QHBoxLayout* buildBottomRow();
    void connectSignals();
    void fill();
    void dateLeft(QLineEdit* input);
    void noGroupToggled(bool on);
    void occurrenceModeChanged();

    db::Database& db_;
    ui::Ui& ui_;
    FilterSources sources_;
    std::unique_ptr<db::Recordset> result_;
    bool indicator_ = false;
    QString statement_;
    QList<int> orderColumns_;  // catalogue index of each order chooser entry

    QLabel* lblFormCaption_ = nullptr;
    QRadioButton* option1_[3] = {};
    QListWidget* lstGrupos3_ = nullptr;
    QPushButton* cmdDesmarcar_ = nullptr;
    QCheckBox* chkSemGrupo_ = nullptr;
    QComboBox* cmbSexo_ = nullptr;
    QLineEdit* txtNascimento1_ = nullptr;
    QLineEdit* txtNascimento2_ = nullptr;
    QCheckBox* chkUsarMes_ = nullptr;
    QRadioButton* optComOcorr_[2] = {};
    QComboBox* cmbOcorr_ = nullptr;
    QLineEdit* txtDtOcorrDe_ = nullptr;
    QLineEdit* txtDtOcorrAte_ = nullptr;
    QComboBox* cmbCamposClassificacao1_ = nullptr;
    QComboBox* cmbCamposClassificacao2_ = nullptr;
    QCheckBox* optGrupo_ = nullptr;  // order choice 7, "Grupo"
    int orderOption_ = 0;            // the order choice (1..6 only come from saved filters)
    QComboBox* cmbFiltragens_ = nullptr;
    QPushButton* cmdFiltSalvar_ = nullptr;
    QPushButton* cmdVoltar_ = nullptr;
    QPushButton* cmdAjuda_ = nullptr;
};

}  // namespace selection
