/*
 * A dialog that runs the duplicate finder one chunk per tick of a zero-interval single-shot timer,
 * so the window keeps painting and taking clicks while proposals fill a list sorted by score.
 * Picking a proposal loads both people and shows them field by field, with a per-field choice of
 * whose value the merge keeps. From there the user merges the pair or records that they are not
 * the same person. kept_ and other_ hold the shown pair, and 0 means nothing is shown. fields_ and
 * choices_ are parallel lists indexed by comparison row, and mergeShown hands them to the merge.
 */
#include "dedupe/frm_duplicados.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "middle/ui/ui.h"

namespace dedupe {
namespace {

// The list's columns.
enum { kScore, kFirst, kFirstName, kSecond, kSecondName, kReasons };
// The comparison's columns.
enum { kField, kKept, kOther, kChoice };

// The order of these texts is the order of Take: takeText indexes them by int(t), and the choice
// combo box is filled in this order, so a combo index cast to Take names the same option.
const char* const kTakeTexts[] = {"da pessoa que fica", "da outra pessoa",
                                  "os dois (o outro na observação)"};

QString takeText(Take t) {
    return QString::fromUtf8(kTakeTexts[int(t)]);
}

// A list item ordered by its score, so the strongest stays on top.
class ProposalItem : public QTreeWidgetItem {
  public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // The score and number columns compare as numbers, so 100 sorts above 99 rather than below 55
    // as text would. The name and reason columns keep Qt's text comparison. An item outside a tree
    // compares by score.
    bool operator<(const QTreeWidgetItem& other) const override {
        const int c = treeWidget() ? treeWidget()->sortColumn() : kScore;
        if (c == kScore || c == kFirst || c == kSecond)
            return text(c).toLongLong() < other.text(c).toLongLong();
        return QTreeWidgetItem::operator<(other);
    }
};

QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

// Setting the buddy lets the caption's & mnemonic move the focus to the labelled widget.
QLabel* label(const QString& name, const QString& caption, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    l->setBuddy(buddy);
    return l;
}

}  // namespace

frmDuplicados::frmDuplicados(db::Database& db, ui::Ui& ui, DedupeHost& host,
                             const theme::Cores& cores, QWidget* parent)
    : QDialog(parent), db_(db), ui_(ui), host_(host), cores_(cores) {
    setObjectName(QStringLiteral("frmDuplicados"));
    setWindowTitle(QStringLiteral("Pessoas repetidas"));
    build();
    // With interval 0 each chunk runs only once the event loop is idle, so a click on Cancelar is
    // handled between two chunks.
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, [this] { step(); });
    theme::Aplica_Cores(this, lblEscopo_, cores_);
    updateButtons();
}

frmDuplicados::~frmDuplicados() = default;

void frmDuplicados::build() {
    auto* root = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    cboEscopo_ = new QComboBox(this);
    cboEscopo_->setObjectName(QStringLiteral("cboEscopo"));
    // Index 1 is the current selection; startSearch reads currentIndex() == 1 to decide the scope.
    cboEscopo_->addItems({QStringLiteral("todo o cadastro"), QStringLiteral("a seleção atual")});
    lblEscopo_ =
        label(QStringLiteral("lblEscopo"), QStringLiteral("Procurar &em:"), cboEscopo_, this);
    spnLimiar_ = new QSpinBox(this);
    spnLimiar_->setObjectName(QStringLiteral("spnLimiar"));
    // The spin box starts at kDefaultThreshold and its value becomes Finder::Options::threshold
    // when a search starts.
    spnLimiar_->setRange(1, 100);
    spnLimiar_->setValue(kDefaultThreshold);
    auto* lblLimiar =
        label(QStringLiteral("lblLimiar"), QStringLiteral("Pontos &mínimos:"), spnLimiar_, this);
    cmdProcurar_ = button(QStringLiteral("cmdProcurar"), QStringLiteral("&Procurar"), this);
    cmdCancelar_ = button(QStringLiteral("cmdCancelar"), QStringLiteral("&Cancelar"), this);
    top->addWidget(lblEscopo_);
    top->addWidget(cboEscopo_);
    top->addSpacing(12);
    top->addWidget(lblLimiar);
    top->addWidget(spnLimiar_);
    top->addStretch();
    top->addWidget(cmdProcurar_);
    top->addWidget(cmdCancelar_);
    root->addLayout(top);

    auto* progress = new QHBoxLayout;
    prgBusca_ = new QProgressBar(this);
    prgBusca_->setObjectName(QStringLiteral("prgBusca"));
    prgBusca_->setAccessibleName(QStringLiteral("Pessoas lidas"));
    prgBusca_->setRange(0, 100);
    prgBusca_->setValue(0);
    lblSituacao_ = new QLabel(QStringLiteral("Escolha onde procurar e clique em Procurar."), this);
    lblSituacao_->setObjectName(QStringLiteral("lblSituacao"));
    progress->addWidget(prgBusca_, 1);
    progress->addWidget(lblSituacao_, 2);
    root->addLayout(progress);

    lstPropostas_ = new QTreeWidget(this);
    lstPropostas_->setObjectName(QStringLiteral("lstPropostas"));
    lstPropostas_->setRootIsDecorated(false);
    lstPropostas_->setUniformRowHeights(true);
    // The six headers follow the column enum, kScore through kReasons.
    lstPropostas_->setHeaderLabels({QStringLiteral("Pontos"), QStringLiteral("Número"),
                                    QStringLiteral("Nome"), QStringLiteral("Número"),
                                    QStringLiteral("Nome"), QStringLiteral("Motivos")});
    lstPropostas_->setSortingEnabled(true);
    // With sorting on, each added item is placed by score, so row 0 is always the strongest
    // proposal so far.
    lstPropostas_->sortByColumn(kScore, Qt::DescendingOrder);
    lstPropostas_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lstPropostas_->header()->setStretchLastSection(true);
    root->addWidget(label(QStringLiteral("lblPropostas"),
                          QStringLiteral("P&ropostas, as mais fortes primeiro:"), lstPropostas_,
                          this));
    root->addWidget(lstPropostas_, 2);

    grdComparar_ = new QTableWidget(0, 4, this);
    grdComparar_->setObjectName(QStringLiteral("grdComparar"));
    grdComparar_->setHorizontalHeaderLabels({QStringLiteral("Campo"), QStringLiteral("Fica"),
                                             QStringLiteral("Sai"), QStringLiteral("Ficar com")});
    grdComparar_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdComparar_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdComparar_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdComparar_->setTabKeyNavigation(false);
    grdComparar_->verticalHeader()->hide();
    grdComparar_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    root->addWidget(label(QStringLiteral("lblComparar"),
                          QStringLiteral("&Lado a lado, campo a campo:"), grdComparar_, this));
    root->addWidget(grdComparar_, 3);

    auto* choose = new QHBoxLayout;
    cboFicarCom_ = new QComboBox(this);
    cboFicarCom_->setObjectName(QStringLiteral("cboFicarCom"));
    // Filled from kTakeTexts in order, so a combo index equals int(Take).
    for (const char* t : kTakeTexts) cboFicarCom_->addItem(QString::fromUtf8(t));
    cmdInverter_ = button(QStringLiteral("cmdInverter"),
                          QStringLiteral("&Inverter: manter o outro número"), this);
    choose->addWidget(label(QStringLiteral("lblFicarCom"),
                            QStringLiteral("&Valor do campo escolhido:"), cboFicarCom_, this));
    choose->addWidget(cboFicarCom_);
    choose->addStretch();
    choose->addWidget(cmdInverter_);
    root->addLayout(choose);

    auto* bottom = new QHBoxLayout;
    cmdUnir_ = button(QStringLiteral("cmdUnir"), QStringLiteral("&Unir as duas pessoas"), this);
    cmdNaoSao_ =
        button(QStringLiteral("cmdNaoSao"), QStringLiteral("&Não são a mesma pessoa"), this);
    cmdFechar_ = button(QStringLiteral("cmdFechar"), QStringLiteral("&Fechar"), this);
    bottom->addWidget(cmdUnir_);
    bottom->addWidget(cmdNaoSao_);
    bottom->addStretch();
    bottom->addWidget(cmdFechar_);
    root->addLayout(bottom);

    connect(cmdProcurar_, &QPushButton::clicked, this, [this] { startSearch(); });
    connect(cmdCancelar_, &QPushButton::clicked, this, [this] { cancelSearch(); });
    connect(cmdFechar_, &QPushButton::clicked, this, [this] { reject(); });
    connect(cmdInverter_, &QPushButton::clicked, this, [this] { swapKept(); });
    connect(cmdUnir_, &QPushButton::clicked, this, [this] { mergeShown(); });
    connect(cmdNaoSao_, &QPushButton::clicked, this, [this] { rejectShown(); });
    connect(lstPropostas_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) showProposal(lstPropostas_->indexOfTopLevelItem(item));
    });
    // Moving to a row shows that row's choice in the combo. The blocker keeps this from firing
    // currentIndexChanged, which would write the same choice back through choiceChanged.
    connect(grdComparar_, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row < 0 || row >= choices_.size()) return;
        const QSignalBlocker b(cboFicarCom_);
        cboFicarCom_->setCurrentIndex(int(choices_[row]));
        updateButtons();
    });
    connect(cboFicarCom_, &QComboBox::currentIndexChanged, this,
            [this](int index) { choiceChanged(index); });
    const QList<QWidget*> order{cboEscopo_,    spnLimiar_,   cmdProcurar_, cmdCancelar_,
                                lstPropostas_, grdComparar_, cboFicarCom_, cmdInverter_,
                                cmdUnir_,      cmdNaoSao_,   cmdFechar_};
    // Chains each widget to the next, giving the tab order of the list above.
    for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
    resize(980, 680);
}

void frmDuplicados::updateButtons() {
    // kept_ is 0 whenever no proposal is loaded, so merging, rejecting and swapping need a loaded
    // pair. The choice combo also needs a current comparison row.
    const bool shown = kept_ != 0;
    cmdProcurar_->setEnabled(!searching());
    cmdCancelar_->setVisible(searching());  // only while there is a scan to stop
    cboEscopo_->setEnabled(!searching());
    spnLimiar_->setEnabled(!searching());
    cmdUnir_->setEnabled(shown);
    cmdNaoSao_->setEnabled(shown);
    cmdInverter_->setEnabled(shown);
    cboFicarCom_->setEnabled(shown && grdComparar_->currentRow() >= 0);
}

int frmDuplicados::proposalCount() const {
    return lstPropostas_->topLevelItemCount();
}

void frmDuplicados::startSearch() {
    if (searching()) return;
    Finder::Options o;
    o.threshold = spnLimiar_->value();
    // Each timer tick reads 2000 people, fewer than the finder's default 5000 per step.
    o.chunk = 2000;
    try {
        scope_.reset();
        if (cboEscopo_->currentIndex() == 1) {
            const db::Recordset* selection = host_.currentSelection();
            if (!selection) {
                ui_.message(
                    QStringLiteral("Não há uma seleção atual: escolha \"todo o cadastro\"."),
                    ui::Buttons::Ok, ui::Icon::Exclamation);
                return;
            }
            // The selection's numbers go into a NumberList table that the finder reads under the
            // "temp." prefix. scope_ must outlive finder_, and finishSearch destroys finder_
            // first.
            scope_ = std::make_unique<db::NumberList>(db_, *selection);
            o.scopeTable = QStringLiteral("temp.") + scope_->table();
        }
        // Constructing the Finder already queries the database, so it can throw here. The old list
        // is cleared only after this succeeds, so a failed start leaves earlier proposals on
        // screen.
        finder_ = std::make_unique<Finder>(db_, o);
    } catch (const db::Error& e) {
        finder_.reset();
        ui_.message(QStringLiteral("Não foi possível procurar as pessoas repetidas: %1")
                        .arg(e.description()),
                    ui::Buttons::Ok, ui::Icon::Critical);
        return;
    }
    lstPropostas_->clear();
    grdComparar_->setRowCount(0);
    kept_ = other_ = 0;
    prgBusca_->setValue(0);
    lblSituacao_->setText(QStringLiteral("Procurando..."));
    updateButtons();
    timer_.start();
}

void frmDuplicados::cancelSearch() {
    if (searching()) finishSearch(true);
}

void frmDuplicados::step() {
    if (!finder_) return;
    try {
        addProposals(finder_->step());
    } catch (const db::Error& e) {
        finishSearch(true);
        ui_.message(QStringLiteral("A procura parou: %1").arg(e.description()), ui::Buttons::Ok,
                    ui::Icon::Critical);
        return;
    }
    // The floor of 1 avoids a division by zero on an empty registry or selection. For example,
    // 3000 read of 12000 sets the bar to 25.
    const qint64 total = std::max<qint64>(1, finder_->total());
    prgBusca_->setValue(int(finder_->read() * 100 / total));
    lblSituacao_->setText(QStringLiteral("%1 de %2 pessoas lidas, %3 propostas")
                              .arg(finder_->read())
                              .arg(finder_->total())
                              .arg(proposalCount()));
    // The timer is re-armed after each chunk rather than left repeating, so a chunk never starts
    // while the previous one is still running.
    if (finder_->done())
        finishSearch(false);
    else
        timer_.start();
}

void frmDuplicados::finishSearch(bool cancelled) {
    timer_.stop();
    // Taken before finder_ is destroyed, for the cancelled message. A cancelled search leaves the
    // bar where it stopped.
    const qint64 read = finder_ ? finder_->read() : 0;
    finder_.reset();
    scope_.reset();
    if (cancelled)
        lblSituacao_->setText(
            QStringLiteral("Procura cancelada com %1 pessoas lidas: %2 propostas.")
                .arg(read)
                .arg(proposalCount()));
    else
        lblSituacao_->setText(
            proposalCount() == 0
                ? QStringLiteral("Nenhuma pessoa repetida encontrada.")
                : QStringLiteral("Procura concluída: %1 propostas.").arg(proposalCount()));
    if (!cancelled) prgBusca_->setValue(100);
    updateButtons();
}

void frmDuplicados::addProposals(const QList<Proposal>& found) {
    if (found.isEmpty()) return;
    QList<qint64> numbers;
    for (const Proposal& p : found) numbers << p.a << p.b;
    QHash<qint64, QString> names;
    try {
        // All names for the chunk are fetched in one call. If it fails, names stays empty and
        // nameOf gives empty strings, while the rows keep their numbers.
        names = personNames(db_, numbers);
    } catch (const db::Error&) {
        // The list still shows the numbers.
    }
    auto nameOf = [&](qint64 n) { return names.value(n); };
    for (const Proposal& p : found) {
        auto* item = new ProposalItem;
        item->setText(kScore, QString::number(p.score));
        item->setText(kFirst, QString::number(p.a));
        item->setText(kFirstName, nameOf(p.a));
        item->setText(kSecond, QString::number(p.b));
        item->setText(kSecondName, nameOf(p.b));
        item->setText(kReasons, p.reasons.join(QStringLiteral("; ")));
        item->setToolTip(kReasons, p.reasons.join(QLatin1Char('\n')));
        for (int c : {kScore, kFirst, kSecond}) item->setTextAlignment(c, Qt::AlignRight);
        lstPropostas_->addTopLevelItem(item);
    }
    // The first row is selected only when nothing is current, so a proposal the user is looking at
    // stays shown while later chunks arrive.
    if (!lstPropostas_->currentItem())
        lstPropostas_->setCurrentItem(lstPropostas_->topLevelItem(0));
}

// The pair is matched in either order because swapKept can make kept_ the row's second number.
QTreeWidgetItem* frmDuplicados::shownItem() const {
    for (int i = 0; i < lstPropostas_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* it = lstPropostas_->topLevelItem(i);
        const qint64 a = it->text(kFirst).toLongLong(), b = it->text(kSecond).toLongLong();
        if ((a == kept_ && b == other_) || (a == other_ && b == kept_)) return it;
    }
    return nullptr;
}

void frmDuplicados::showProposal(int row) {
    QTreeWidgetItem* item = lstPropostas_->topLevelItem(row);
    if (!item) return;
    // setCurrentItem emits currentItemChanged, whose handler calls showProposal again for the same
    // row. That second call finds the item current and loads it, so the pair is read once.
    if (lstPropostas_->currentItem() != item) {
        lstPropostas_->setCurrentItem(item);  // comes back here through the signal
        return;
    }
    // The first column holds the proposal's smaller number, so that person starts as the one kept.
    kept_ = item->text(kFirst).toLongLong();
    other_ = item->text(kSecond).toLongLong();
    try {
        keptRecord_ = readPerson(db_, kept_);
        otherRecord_ = readPerson(db_, other_);
    } catch (const db::Error& e) {
        kept_ = other_ = 0;
        grdComparar_->setRowCount(0);
        ui_.message(e.description(), ui::Buttons::Ok, ui::Icon::Exclamation);
        updateButtons();
        return;
    }
    // choices_ gets one default Take per field, in the order of fields_, so row r of the grid,
    // fields_[r] and choices_[r] describe the same field.
    fields_ = mergeFields(keptRecord_);
    choices_.clear();
    for (const QString& f : fields_)
        choices_ << defaultTake(keptRecord_.value(f), otherRecord_.value(f));
    fillComparison();
}

void frmDuplicados::fillComparison() {
    grdComparar_->setHorizontalHeaderLabels(
        {QStringLiteral("Campo"), QStringLiteral("Fica: pessoa %1").arg(kept_),
         QStringLiteral("Sai: pessoa %1").arg(other_), QStringLiteral("Ficar com")});
    grdComparar_->setRowCount(int(fields_.size()));
    for (int r = 0; r < fields_.size(); ++r) {
        const QString k = shownValue(keptRecord_.value(fields_[r]));
        const QString o = shownValue(otherRecord_.value(fields_[r]));
        // Values that differ only in case or surrounding spaces count as equal. Such rows are not
        // bold and show no choice, though choices_ still holds one for them.
        const bool differ = k.trimmed().compare(o.trimmed(), Qt::CaseInsensitive) != 0;
        const QStringList cells{fields_[r], k, o, differ ? takeText(choices_[r]) : QString()};
        for (int c = 0; c < 4; ++c) {
            auto* cell = new QTableWidgetItem(cells[c]);
            QFont f = cell->font();
            f.setBold(differ);
            cell->setFont(f);
            grdComparar_->setItem(r, c, cell);
        }
    }
    // Making cell (0, 0) current fires currentCellChanged, which sets the combo to row 0's choice.
    grdComparar_->setCurrentCell(0, 0);
    updateButtons();
}

void frmDuplicados::choiceChanged(int index) {
    const int row = grdComparar_->currentRow();
    // The combo reports -1 when it has no current item, and that is ignored.
    if (row < 0 || row >= choices_.size() || index < 0) return;
    setChoice(row, Take(index));
}

void frmDuplicados::setChoice(int row, Take take) {
    if (row < 0 || row >= choices_.size()) return;
    choices_[row] = take;
    if (QTableWidgetItem* cell = grdComparar_->item(row, kChoice)) cell->setText(takeText(take));
    if (row == grdComparar_->currentRow()) {
        // Blocked so that setting the combo does not re-enter choiceChanged and call setChoice
        // again.
        const QSignalBlocker b(cboFicarCom_);
        cboFicarCom_->setCurrentIndex(int(take));
    }
}

Take frmDuplicados::choice(int row) const {
    // Rows out of range read as Take::Kept.
    return choices_.value(row, Take::Kept);
}

void frmDuplicados::swapKept() {
    if (!kept_) return;
    std::swap(kept_, other_);
    std::swap(keptRecord_, otherRecord_);
    for (int r = 0; r < choices_.size(); ++r) {
        const QString f = fields_[r];
        // A Both choice survives the swap. Every other row is recomputed by defaultTake with the
        // roles exchanged, so Kept or Other choices made by hand are replaced.
        choices_[r] = choices_[r] == Take::Both
                          ? Take::Both
                          : defaultTake(keptRecord_.value(f), otherRecord_.value(f));
    }
    fillComparison();
}

bool frmDuplicados::mergeShown() {
    if (!kept_) return false;
    // The question defaults to No; only an explicit Yes goes on to merge.
    if (ui_.message(QStringLiteral("Unir a pessoa %1 à pessoa %2?\rA pessoa %1 será excluída e "
                                   "tudo dela (grupos, ocorrências, fotos) passa para a pessoa "
                                   "%2. A fusão pode ser desfeita no histórico (Desfazer).")
                        .arg(other_)
                        .arg(kept_),
                    ui::Buttons::YesNo, ui::Icon::Question, QString(),
                    ui::Answer::No) != ui::Answer::Yes)
        return false;
    MergeRequest r;
    r.kept = kept_;
    r.other = other_;
    // Choices are keyed by field name, pairing fields_[i] with choices_[i].
    for (int i = 0; i < fields_.size(); ++i) r.choices.insert(fields_[i], choices_[i]);
    r.imagesFolder = host_.imagesFolder();
    r.now = ui_.now();
    ui_.setBusy(true);
    MergeResult result;
    try {
        result = mergePeople(db_, r);
    } catch (const db::Error& e) {
        ui_.setBusy(false);
        ui_.message(QStringLiteral("As pessoas não foram unidas: %1").arg(e.description()),
                    ui::Buttons::Ok, ui::Icon::Exclamation);
        return false;
    }
    ui_.setBusy(false);
    // Copied before removeProposalsOf, which zeroes other_ and may load another pair. For the same
    // reason the message uses r.kept rather than kept_.
    const qint64 removed = other_;
    // The removed person no longer exists, so every proposal naming them goes, not only the one
    // shown.
    removeProposalsOf(removed);
    host_.registryChanged();
    lblSituacao_->setText(QStringLiteral("A pessoa %1 foi unida à pessoa %2 (%3 fotos copiadas).")
                              .arg(removed)
                              .arg(r.kept)
                              .arg(result.photosCopied.size()));
    return true;
}

bool frmDuplicados::rejectShown() {
    if (!kept_) return false;
    try {
        rejectPair(db_, kept_, other_);
    } catch (const db::Error& e) {
        ui_.message(QStringLiteral("Não foi possível guardar a decisão: %1").arg(e.description()),
                    ui::Buttons::Ok, ui::Icon::Exclamation);
        return false;
    }
    QTreeWidgetItem* item = shownItem();
    // The row is remembered so the proposal that moves into it is shown next. If the shown row is
    // not in the list, row 0 is used.
    const int row = item ? lstPropostas_->indexOfTopLevelItem(item) : 0;
    // The shown pair and grid are cleared before the item is deleted; the next proposal is then
    // loaded explicitly.
    kept_ = other_ = 0;
    grdComparar_->setRowCount(0);
    delete item;
    if (lstPropostas_->topLevelItemCount() > 0)
        showProposal(std::min(row, lstPropostas_->topLevelItemCount() - 1));
    updateButtons();
    return true;
}

void frmDuplicados::removeProposalsOf(qint64 numero) {
    kept_ = other_ = 0;
    grdComparar_->setRowCount(0);
    int first = -1;
    // Walking backwards keeps the indices of rows not yet visited valid as rows are deleted. It
    // also leaves first at the lowest deleted index.
    for (int i = lstPropostas_->topLevelItemCount(); i-- > 0;) {
        QTreeWidgetItem* it = lstPropostas_->topLevelItem(i);
        if (it->text(kFirst).toLongLong() == numero || it->text(kSecond).toLongLong() == numero) {
            first = i;
            delete it;
        }
    }
    if (lstPropostas_->topLevelItemCount() > 0)
        showProposal(std::clamp(first, 0, lstPropostas_->topLevelItemCount() - 1));
    updateButtons();
}

}  // namespace dedupe
