/*
 * Lets the user pick people from a list and make them leave or enter the groups picked in a second
 * list; the people come from the current selection, from everybody or from one group's people.
 * PeopleListModel owns a recordset and reads a row's name and number only when the view asks for
 * it, keeping up to 2000 rows cached. build lays out the widgets, and load fills the group list
 * and the source combo. fillPeople swaps in a new model each time a source is chosen. efetuar
 * turns the selected rows into person numbers and hands them to the batch engine between the
 * frame's beginRun and endRun.
 */
#include "batch/mode_pick.h"

#include <QAbstractListModel>
#include <QButtonGroup>
#include <QCache>
#include <QComboBox>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "batch/batch_engine.h"
#include "batch/frm_massa.h"
#include "batch/window_data.h"
#include "db/chunked.h"
#include "db/recordset.h"
#include "middle/ui/ui.h"

namespace batch {

using namespace massa;

// ---- The person list, read on demand -----------------------------------------------------------

class PeopleListModel : public QAbstractListModel {
  public:
    // Takes ownership of the rows. A null recordset gives an empty list, because count_ is then 0
    // and data() is never asked for a row.
    explicit PeopleListModel(std::unique_ptr<db::Recordset> rows)
        : rows_(std::move(rows)), count_(rows_ ? rows_->recordCount() : 0) {
        // Each Row is inserted with QCache's default cost of 1, so this caps the cache at 2000
        // rows; older rows are evicted and read again if scrolled back to.
        cache_.setMaxCost(2000);
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : count_;
    }
    // DisplayRole gives the person's name and UserRole gives their number. Both come from one
    // cached Row, so a row is read from the recordset at most once while it stays cached.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= count_) return {};
        if (role != Qt::DisplayRole && role != Qt::UserRole) return {};
        const Row* row = cache_.object(index.row());
        if (!row) {
            auto* r = new Row;
            // If moving to the row or reading it throws, the row is still cached, with an empty
            // name and number 0, and is not read again until it is evicted.
            try {
                // The list row equals the recordset's absolute position, so row 4 is read from
                // record 4 of the same ordering the recordset was opened with.
                rows_->setAbsolutePosition(index.row());
                const QVariant nome = rows_->value(QStringLiteral("nome"));
                r->nome = nome.isNull() ? QString() : nome.toString();
                r->numero = rows_->value(QStringLiteral("numero")).toLongLong();
            } catch (const std::exception&) {
            }
            cache_.insert(index.row(), r);
            row = r;
        }
        return role == Qt::DisplayRole ? QVariant(row->nome) : QVariant(row->numero);
    }
    db::Recordset* rows() const { return rows_.get(); }

  private:
    struct Row {
        QString nome;
        qint64 numero = 0;
    };
    // count_ is taken once in the constructor and is not updated if the recordset later changes
    // size.
    std::unique_ptr<db::Recordset> rows_;
    int count_ = 0;
    mutable QCache<int, Row> cache_;
};

// ---- The panel --------------------------------------------------------------------------------

PickMode::PickMode(MassaFrame& frame) : MassaMode(frame) {}

PickMode::~PickMode() {
    // The widgets outlive the mode: the list lets go of the rows before they go.
    if (lstPessoas_) lstPessoas_->setModel(nullptr);
}

QWidget* PickMode::build(QWidget* window) {
    auto* p = new QWidget(window);
    auto* g = new QGridLayout(p);
    cmbMostrar_ = new QComboBox(p);
    cmbMostrar_->setObjectName(QStringLiteral("cmbMostrar"));
    g->addWidget(buddyLabel(QStringLiteral("Mostrar pessoas:"), cmbMostrar_, p), 0, 0);
    g->addWidget(cmbMostrar_, 1, 0);
    lstPessoas_ = new QListView(p);
    lstPessoas_->setObjectName(QStringLiteral("lstPessoas"));
    lstPessoas_->setAccessibleName(QStringLiteral("Pessoas"));
    lstPessoas_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstPessoas_->setUniformItemSizes(true);
    lstPessoas_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->addWidget(lstPessoas_, 2, 0);
    // The counts under each other: side by side they would widen the window past a small screen.
    auto* counts1 = new QVBoxLayout;
    lblTot1_ = new QLabel(QStringLiteral("Total: 0"), p);
    lblTot1_->setObjectName(QStringLiteral("lblTot1"));
    lblSel1_ = new QLabel(QStringLiteral("Selecionados: 0"), p);
    lblSel1_->setObjectName(QStringLiteral("lblSel1"));
    counts1->addWidget(lblTot1_);
    counts1->addWidget(lblSel1_);
    g->addLayout(counts1, 3, 0);

    auto* ops = new QVBoxLayout;
    // wrappedOption puts each radio button inside a wrapper widget. That wrapper, not the button,
    // is what goes into the layout below.
    optLivre_ << wrappedOption(p, QStringLiteral("optLivre_0"),
                               QStringLiteral("&1-Sair dos grupos selecionados ->"))
              << wrappedOption(p, QStringLiteral("optLivre_1"),
                               QStringLiteral("&2-Entrar nos grupos selecionados ->"));
    ops->addStretch(1);
    auto* livre = new QButtonGroup(p);  // each button sits in its own row
    for (QRadioButton* o : optLivre_) {
        livre->addButton(o);
        ops->addWidget(o->parentWidget());
        // Any change of operation hides the frame's counter, so the count of an earlier run is not
        // shown beside a new choice.
        QObject::connect(o, &QRadioButton::toggled, receiver(), [this] { frame_.hideCounter(); });
    }
    ops->addStretch(1);
    g->addLayout(ops, 2, 1);
    g->setColumnMinimumWidth(1, 170);  // the options wrap in two lines, not four

    lstGrupos_ = new QListWidget(p);
    lstGrupos_->setObjectName(QStringLiteral("lstGrupos"));
    lstGrupos_->setSelectionMode(QAbstractItemView::MultiSelection);
    g->addWidget(buddyLabel(QStringLiteral("Grupos existentes"), lstGrupos_, p), 1, 2);
    g->addWidget(lstGrupos_, 2, 2);
    auto* counts2 = new QVBoxLayout;
    lblTot2_ = new QLabel(QStringLiteral("Total: 0"), p);
    lblTot2_->setObjectName(QStringLiteral("lblTot2"));
    lblSel2_ = new QLabel(QStringLiteral("Selecionados: 0"), p);
    lblSel2_->setObjectName(QStringLiteral("lblSel2"));
    counts2->addWidget(lblTot2_);
    counts2->addWidget(lblSel2_);
    g->addLayout(counts2, 3, 2);

    // activated fires only on a user choice or an explicit emit, not on the setCurrentIndex(-1) in
    // load, so no people are read until a source is chosen.
    QObject::connect(cmbMostrar_, &QComboBox::activated, receiver(),
                     [this](int i) { fillPeople(i); });
    QObject::connect(lstGrupos_, &QListWidget::itemSelectionChanged, receiver(), [this] {
        frame_.hideCounter();
        updateSelectionLabels();
    });
    return p;
}

// The combo's index encodes the source that fillPeople reads: 0 is the current filtering, 1 is
// everybody, and each index from 2 up is a group whose number is in the item's data. With groups A
// (7) and B (9), index 3 reads group 9.
void PickMode::load() {
    cmbMostrar_->addItem(QStringLiteral("Filtragem Atual"));
    cmbMostrar_->addItem(QStringLiteral("Todas as pessoas"));
    cmbMostrar_->setCurrentIndex(-1);
    for (const db::ChooserItem& g : link().groups) {
        auto* item = new QListWidgetItem(g.text, lstGrupos_);
        item->setData(Qt::UserRole, g.data);
        cmbMostrar_->addItem(g.text, g.data);
    }
    // The group total is set once here. Only the selected counts change later.
    lblTot2_->setText(QStringLiteral("Total: ") + QString::number(lstGrupos_->count()));
}

void PickMode::fillPeople(int index) {
    frame_.hideCounter();
    db::Database* d = link().connection.database();
    // The view drops the old model before people_ is reset, so it never points at a deleted model.
    lstPessoas_->setModel(nullptr);
    people_.reset();
    std::unique_ptr<db::Recordset> rows;
    try {
        if (index == 0) {
            // The main selection is cloned so that positioning this model's rows does not move the
            // selection's own current record.
            if (db::Recordset* main = link().selection.recordset()) rows = main->clone();
        } else if (index == 1 && d) {
            rows = everybodyByName(*d);
        } else if (d) {
            rows = groupByName(*d, cmbMostrar_->itemData(index).toInt());
        }
    } catch (const db::Error& e) {
        // After a read error, or with no database, rows stays null and the list is shown empty
        // with a total of 0.
        link().ui.inform(QStringLiteral("Erro ao ler as pessoas: ") + e.description());
    }
    people_ = std::make_unique<PeopleListModel>(std::move(rows));
    lstPessoas_->setModel(people_.get());
    // setModel gives the view a new selection model, so the selection signal is connected again
    // after every fill.
    QObject::connect(lstPessoas_->selectionModel(), &QItemSelectionModel::selectionChanged,
                     receiver(), [this] {
                         frame_.hideCounter();
                         updateSelectionLabels();
                     });
    lblTot1_->setText(QStringLiteral("Total: ") + QString::number(people_->rowCount()));
    lblSel1_->setText(QStringLiteral("Selecionados: 0"));
}

// Sums the heights of the selected ranges: rows 1–3 plus row 5 give 3 + 1 = 4.
void PickMode::updateSelectionLabels() {
    qint64 selected = 0;
    if (lstPessoas_->selectionModel())
        for (const QItemSelectionRange& r : lstPessoas_->selectionModel()->selection())
            selected += r.height();
    lblSel1_->setText(QStringLiteral("Selecionados: ") + QString::number(selected));
    lblSel2_->setText(QStringLiteral("Selecionados: ") +
                      QString::number(lstGrupos_->selectedItems().size()));
}

void PickMode::efetuar() {
    MassaLink& l = link();
    const QItemSelectionModel* sm = lstPessoas_->selectionModel();
    if (!people_ || !sm || !sm->hasSelection()) {
        l.ui.inform(QStringLiteral("Escolha as pessoas para a operção."));
        return;
    }
    // chosen gives the index of the checked option: 0 leaves the groups and 1 enters them.
    const int op = chosen(optLivre_);
    if (op < 0) {
        l.ui.inform(QStringLiteral("Escolha uma operação a efetuar."));
        return;
    }
    QList<int> groups;
    for (int i = 0; i < lstGrupos_->count(); ++i)
        if (lstGrupos_->item(i)->isSelected())
            groups << lstGrupos_->item(i)->data(Qt::UserRole).toInt();
    // A group is demanded only for entering. Leaving goes on with whatever groups are selected,
    // even none.
    if (op == 1 && groups.isEmpty()) {
        l.ui.inform(QStringLiteral("Escolha o(s) grupo(s) para a operção."));
        return;
    }
    db::Database* d = l.connection.database();
    if (!d || !people_->rows()) return;

    frame_.beginRun();
    RunResult r;
    try {
        // listed maps positions in the model's recordset to person numbers, and appendListed
        // copies the numbers of positions top to bottom into chosenPeople.
        db::NumberList listed(*d, *people_->rows());
        TempNumbers chosenPeople(*d);
        const QItemSelection selection = sm->selection();
        // Ranges come from the selection in the order they were made. Sorting them by top row
        // appends the people in list order: ranges 5–6 and 1–2 are taken as 1–2 and then 5–6.
        QList<QItemSelectionRange> ranges(selection.begin(), selection.end());
        std::sort(ranges.begin(), ranges.end(),
                  [](const QItemSelectionRange& a, const QItemSelectionRange& b) {
                      return a.top() < b.top();
                  });
        for (const QItemSelectionRange& range : ranges)
            appendListed(chosenPeople, listed, range.top(), range.bottom());
        const Numbers people = Numbers::of(chosenPeople);
        r = op == 0 ? leaveGroups(*d, people, groups, &frame_.observer())
                    : enterGroups(*d, people, groups, &frame_.observer());
    } catch (const db::Error& e) {
        r.error = e.description();
    }
    // The counter, the callbacks and reportEnd run after an error too, so a run that failed midway
    // still shows how many people it counted.
    frame_.showCounter(r.counted);
    if (l.Verif_tot_reg) l.Verif_tot_reg();
    if (l.reloadShownPerson) l.reloadShownPerson();
    frame_.endRun();
    frame_.reportEnd(r.cancelled, r.error, r.counted);
}

}  // namespace batch
