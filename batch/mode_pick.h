#pragma once
// Mode 2 of the batch window: people picked in a list (the current selection, everybody or a
// group's people) leave or enter the groups picked in another.
#include <QList>
#include <memory>

#include "batch/massa_mode.h"

class QListView;
class QListWidget;

namespace batch {

class PeopleListModel;

class PickMode : public MassaMode {
  public:
    explicit PickMode(MassaFrame& frame);
    ~PickMode() override;
    QWidget* build(QWidget* window) override;
    void load() override;
    void efetuar() override;
    // The label the window's colours are taken from.
    QLabel* sampleLabel() const { return lblTot1_; }

  private:
    void fillPeople(int index);
    void updateSelectionLabels();

    std::unique_ptr<PeopleListModel> people_;
    QComboBox* cmbMostrar_ = nullptr;
    QListView* lstPessoas_ = nullptr;
    QLabel* lblTot1_ = nullptr;
    QLabel* lblSel1_ = nullptr;
    QListWidget* lstGrupos_ = nullptr;
    QLabel* lblTot2_ = nullptr;
    QLabel* lblSel2_ = nullptr;
    QList<QRadioButton*> optLivre_;
};

}  // namespace batch
