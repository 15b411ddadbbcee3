#pragma once
// frmDuplicados, the duplicate finder's window: the proposals of the finder listed strongest
// first as the scan finds them (progress and Cancelar), the two people of the chosen proposal
// side by side field by field, each field's value chosen, and the two decisions only the user
// takes: merge them ("Unir") or remember that they are two people ("Não são a mesma pessoa").
#include <QDialog>
#include <QHash>
#include <QTimer>
#include <memory>

#include "db/chunked.h"
#include "dedupe/finder.h"
#include "dedupe/merge.h"
#include "middle/theme/theme.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
namespace ui {
class Ui;
}

namespace dedupe {

// What the main window lends the finder's window.
class DedupeHost {
  public:
    // The current selection (a record set of CLIENTES), or null when there is none.
    virtual const db::Recordset* currentSelection() = 0;
    // The photos' folder of the open database.
    virtual QString imagesFolder() = 0;
    // After a merge: the main window shows its person again (the removed one may be on screen).
    virtual void registryChanged() = 0;

  protected:
    ~DedupeHost() = default;
};

class frmDuplicados : public QDialog {
    Q_OBJECT
  public:
    frmDuplicados(db::Database& db, ui::Ui& ui, DedupeHost& host, const theme::Cores& cores,
                  QWidget* parent = nullptr);
    ~frmDuplicados() override;

    // Starts a scan (of the selection when cboEscopo says so); the proposals come in as chunks
    // are read, from the event loop.
    void startSearch();
    void cancelSearch();
    bool searching() const { return finder_ != nullptr; }
    int proposalCount() const;
    // Shows the proposal of a row of the list side by side.
    void showProposal(int row);
    // The choice of the comparison's row: Take as the combo offers it.
    void setChoice(int row, Take take);
    Take choice(int row) const;
    // Swaps which of the two people keeps the number.
    void swapKept();
    qint64 keptNumber() const { return kept_; }
    qint64 otherNumber() const { return other_; }
    // The two decisions on the shown pair; false when nothing was done.
    bool mergeShown();
    bool rejectShown();

  private:
    void build();
    void step();
    void finishSearch(bool cancelled);
    void addProposals(const QList<Proposal>& found);
    void fillComparison();
    void choiceChanged(int index);
    void removeProposalsOf(qint64 numero);
    void updateButtons();
    QTreeWidgetItem* shownItem() const;

    db::Database& db_;
    ui::Ui& ui_;
    DedupeHost& host_;
    theme::Cores cores_;

    QLabel* lblEscopo_ = nullptr;
    QComboBox* cboEscopo_ = nullptr;
    QSpinBox* spnLimiar_ = nullptr;
    QPushButton* cmdProcurar_ = nullptr;
    QPushButton* cmdCancelar_ = nullptr;
    QProgressBar* prgBusca_ = nullptr;
    QLabel* lblSituacao_ = nullptr;
    QTreeWidget* lstPropostas_ = nullptr;
    QTableWidget* grdComparar_ = nullptr;
    QComboBox* cboFicarCom_ = nullptr;
    QPushButton* cmdInverter_ = nullptr;
    QPushButton* cmdUnir_ = nullptr;
    QPushButton* cmdNaoSao_ = nullptr;
    QPushButton* cmdFechar_ = nullptr;

    std::unique_ptr<db::NumberList> scope_;
    std::unique_ptr<Finder> finder_;
    QTimer timer_;
    qint64 kept_ = 0, other_ = 0;
    PersonRecord keptRecord_, otherRecord_;
    QStringList fields_;
    QList<Take> choices_;
};

}  // namespace dedupe
