/*
 * A modal dialog that shows the filter criteria as widgets, turns them back into FilterCriteria,
 * and on leaving runs the statement buildFilterStatement makes, keeping the statement, its
 * recordset and the FILTRADO sign in statement_, result_ and indicator_. The constructor calls
 * build, which creates the frames and connects the signals, and then fill, which puts in the
 * groups, types, saved names and order columns; fill blocks the saved-filter chooser's signals so
 * filling it loads nothing. criteria() and showCriteria() convert between the widgets and the
 * struct, while orderOption_ and orderColumns_ hold what no widget holds directly. Saved filters
 * go through encodeSavedFilter and decodeSavedFilter.
 */
#include "selection/frm_filtrar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ground/text_rules/text_rules.h"
#include "middle/theme/theme.h"
#include "middle/ui/ui.h"

namespace selection {

namespace {

// The date inputs show "  /  /    " when empty.
QLineEdit* dateInput(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // With the mask's blank being a space, an empty input's displayText is "  /  /    ", the
    // kEmptyDate that the filter functions test for.
    e->setInputMask(QStringLiteral("99/99/9999; "));
    e->setFixedWidth(90);
    return e;
}

QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

}  // namespace

frmFiltrar::frmFiltrar(db::Database& db, ui::Ui& ui, FilterSources sources, QWidget* parent)
    : QDialog(parent), db_(db), ui_(ui), sources_(std::move(sources)) {
    setObjectName(QStringLiteral("frmFiltrar"));
    setWindowTitle(frame::kProductName + QStringLiteral(" - FILTRAR"));
    build();
    fill();
}

frmFiltrar::~frmFiltrar() = default;

void frmFiltrar::build() {
    auto* root = new QVBoxLayout(this);
    lblFormCaption_ = theme::formCaption(this);
    root->addWidget(lblFormCaption_);

    auto* columns = new QHBoxLayout;
    root->addLayout(columns);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    left->addWidget(buildMarksFrame());
    left->addWidget(buildGroupsFrame(), 1);
    right->addWidget(buildPersonFrame());
    right->addWidget(buildOccurrencesFrame());
    right->addWidget(buildOrderFrame());
    right->addStretch();
    root->addLayout(buildBottomRow());

    connectSignals();
    // The size is set here, before fill centres the dialog with width() and height().
    resize(760, 520);
}

// Marks.
QGroupBox* frmFiltrar::buildMarksFrame() {
    auto* fraMarcados = new QGroupBox(QStringLiteral("Filtrar os marcados:"), this);
    fraMarcados->setObjectName(QStringLiteral("fraMarcados"));
    auto* lm = new QVBoxLayout(fraMarcados);
    const char* markCaptions[3] = {"Usar TODOS (ignorar a marcação)", "Usar só os MARCADOS",
                                   "Usar só os NÃO marcados"};
    auto* marks = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        // Button i stands for marks value i; criteria() reads back the index of the checked one.
        option1_[i] = new QRadioButton(QString::fromUtf8(markCaptions[i]), fraMarcados);
        option1_[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        marks->addButton(option1_[i], i);
        lm->addWidget(option1_[i]);
    }
    return fraMarcados;
}

// Groups.
QGroupBox* frmFiltrar::buildGroupsFrame() {
    auto* fraGrupos = new QGroupBox(QStringLiteral("Filtrar os GRUPOS selecionados:"), this);
    fraGrupos->setObjectName(QStringLiteral("fraGrupos"));
    auto* lg = new QVBoxLayout(fraGrupos);
    lstGrupos3_ = new QListWidget(fraGrupos);
    lstGrupos3_->setObjectName(QStringLiteral("lstGrupos3"));
    lstGrupos3_->setSelectionMode(QAbstractItemView::MultiSelection);
    lstGrupos3_->setAccessibleName(QStringLiteral("Filtrar os GRUPOS selecionados"));
    lg->addWidget(lstGrupos3_);
    auto* gb = new QHBoxLayout;
    cmdDesmarcar_ = new QPushButton(QStringLiteral("Desmarca todos"), fraGrupos);
    cmdDesmarcar_->setObjectName(QStringLiteral("cmdDesmarcar"));
    chkSemGrupo_ = new QCheckBox(QStringLiteral("Só os sem grupos"), fraGrupos);
    chkSemGrupo_->setObjectName(QStringLiteral("chkSemGrupo"));
    gb->addWidget(cmdDesmarcar_);
    gb->addWidget(chkSemGrupo_);
    lg->addLayout(gb);
    return fraGrupos;
}

// Sex and birth.
QGroupBox* frmFiltrar::buildPersonFrame() {
    auto* fraPessoa = new QGroupBox(this);
    fraPessoa->setObjectName(QStringLiteral("fraPessoa"));
    auto* lp = new QGridLayout(fraPessoa);
    cmbSexo_ = new QComboBox(fraPessoa);
    cmbSexo_->setObjectName(QStringLiteral("cmbSexo"));
    // The blank first item makes the chooser's index equal FilterCriteria::sex: 1 for M, 2 for F.
    cmbSexo_->addItems({QString(), QStringLiteral("M"), QStringLiteral("F")});
    lp->addWidget(buddyLabel(QStringLiteral("Sexo:"), cmbSexo_, fraPessoa), 0, 0);
    lp->addWidget(cmbSexo_, 0, 1);
    txtNascimento1_ = dateInput(fraPessoa, "txtNascimento1");
    txtNascimento2_ = dateInput(fraPessoa, "txtNascimento2");
    txtNascimento2_->setAccessibleName(QStringLiteral("Dt Nascimento até"));
    lp->addWidget(buddyLabel(QStringLiteral("Dt Nascimento entre:"), txtNascimento1_, fraPessoa), 1,
                  0);
    lp->addWidget(txtNascimento1_, 1, 1);
    lp->addWidget(buddyLabel(QStringLiteral("e"), txtNascimento2_, fraPessoa), 1, 2);
    lp->addWidget(txtNascimento2_, 1, 3);
    chkUsarMes_ = new QCheckBox(QStringLiteral("Usar somente o mes das datas acima"), fraPessoa);
    chkUsarMes_->setObjectName(QStringLiteral("chkUsarMes"));
    lp->addWidget(chkUsarMes_, 2, 0, 1, 4);
    return fraPessoa;
}

// Occurrences.
QGroupBox* frmFiltrar::buildOccurrencesFrame() {
    auto* fraOcorr = new QGroupBox(QStringLiteral("Ocorrências"), this);
    fraOcorr->setObjectName(QStringLiteral("fraOcorrencias"));
    auto* lo = new QGridLayout(fraOcorr);
    auto* occMode = new QButtonGroup(this);
    const char* occCaptions[2] = {"com", "sem"};
    auto* modes = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        // optComOcorr_[0] is "com" and [1] is "sem"; the rest of the code reads only the state of
        // [1].
        optComOcorr_[i] = new QRadioButton(QString::fromLatin1(occCaptions[i]), fraOcorr);
        optComOcorr_[i]->setObjectName(QStringLiteral("optComOcorr_%1").arg(i));
        occMode->addButton(optComOcorr_[i], i);
        modes->addWidget(optComOcorr_[i]);
    }
    modes->addStretch();
    lo->addLayout(modes, 0, 0, 1, 4);
    cmbOcorr_ = new QComboBox(fraOcorr);
    cmbOcorr_->setObjectName(QStringLiteral("cmbOcorr"));
    lo->addWidget(buddyLabel(QStringLiteral("Tipo de ocorrência:"), cmbOcorr_, fraOcorr), 1, 0);
    lo->addWidget(cmbOcorr_, 1, 1, 1, 3);
    txtDtOcorrDe_ = dateInput(fraOcorr, "txtDtOcorrDe");
    txtDtOcorrAte_ = dateInput(fraOcorr, "txtDtOcorrAte");
    txtDtOcorrAte_->setAccessibleName(QStringLiteral("Dt ocorrência até"));
    lo->addWidget(buddyLabel(QStringLiteral("Dt ocorrência entre:"), txtDtOcorrDe_, fraOcorr), 2,
                  0);
    lo->addWidget(txtDtOcorrDe_, 2, 1);
    lo->addWidget(buddyLabel(QStringLiteral("e"), txtDtOcorrAte_, fraOcorr), 2, 2);
    lo->addWidget(txtDtOcorrAte_, 2, 3);
    return fraOcorr;
}

// Order.
QGroupBox* frmFiltrar::buildOrderFrame() {
    auto* fraClass = new QGroupBox(this);
    fraClass->setObjectName(QStringLiteral("fraClassificacao"));
    auto* lc = new QGridLayout(fraClass);
    cmbCamposClassificacao1_ = new QComboBox(fraClass);
    cmbCamposClassificacao1_->setObjectName(QStringLiteral("cmbCamposClassificacao1"));
    cmbCamposClassificacao2_ = new QComboBox(fraClass);
    cmbCamposClassificacao2_->setObjectName(QStringLiteral("cmbCamposClassificacao2"));
    lc->addWidget(
        buddyLabel(QStringLiteral("Classificar por:"), cmbCamposClassificacao1_, fraClass), 0, 0);
    lc->addWidget(cmbCamposClassificacao1_, 0, 1);
    lc->addWidget(buddyLabel(QStringLiteral("seguido por:"), cmbCamposClassificacao2_, fraClass), 1,
                  0);
    lc->addWidget(cmbCamposClassificacao2_, 1, 1);
    optGrupo_ = new QCheckBox(QStringLiteral("Grupo"), fraClass);
    // Checking Grupo sets orderOption_ to 7 and unchecking it sets 0; any other value comes only
    // from a loaded saved filter.
    optGrupo_->setObjectName(QStringLiteral("optClassificacao_7"));
    lc->addWidget(optGrupo_, 2, 1);
    return fraClass;
}

// Saved filters and the way out.
QHBoxLayout* frmFiltrar::buildBottomRow() {
    auto* bottom = new QHBoxLayout;
    cmbFiltragens_ = new QComboBox(this);
    cmbFiltragens_->setObjectName(QStringLiteral("cmbFiltragens"));
    cmbFiltragens_->setMinimumWidth(200);
    bottom->addWidget(buddyLabel(QStringLiteral("Filtragens salvas:"), cmbFiltragens_, this));
    bottom->addWidget(cmbFiltragens_);
    cmdFiltSalvar_ = new QPushButton(QStringLiteral("Salvar"), this);
    cmdFiltSalvar_->setObjectName(QStringLiteral("cmdFiltSalvar"));
    cmdFiltSalvar_->setToolTip(
        QStringLiteral("Salva as opções dessa tela para serem reutilizados rapidamente"));
    bottom->addWidget(cmdFiltSalvar_);
    bottom->addStretch();
    cmdAjuda_ = new QPushButton(QStringLiteral("?"), this);
    cmdAjuda_->setObjectName(QStringLiteral("cmdAjuda"));
    cmdAjuda_->setToolTip(QStringLiteral("AJUDA desta tela"));
    cmdAjuda_->setAccessibleName(QStringLiteral("AJUDA desta tela"));
    cmdAjuda_->setFixedWidth(32);
    bottom->addWidget(cmdAjuda_);
    cmdVoltar_ = new QPushButton(QStringLiteral("Voltar para tela principal"), this);
    cmdVoltar_->setObjectName(QStringLiteral("cmdVoltar"));
    // Voltar is neither default nor auto-default, so pressing Enter in an input does not run the
    // filter.
    cmdVoltar_->setDefault(false);
    cmdVoltar_->setAutoDefault(false);
    bottom->addWidget(cmdVoltar_);
    return bottom;
}

void frmFiltrar::connectSignals() {
    connect(cmdVoltar_, &QPushButton::clicked, this, [this] { cmdVoltar(); });
    connect(cmdFiltSalvar_, &QPushButton::clicked, this, [this] { cmdFiltSalvar(); });
    connect(cmdDesmarcar_, &QPushButton::clicked, lstGrupos3_, &QListWidget::clearSelection);
    connect(chkSemGrupo_, &QCheckBox::toggled, this, [this](bool on) { noGroupToggled(on); });
    // Both radio buttons are connected, so a switch runs occurrenceModeChanged twice, once per
    // toggled button; each run reads the state of "sem" and gives the same result.
    connect(optComOcorr_[0], &QRadioButton::toggled, this, [this] { occurrenceModeChanged(); });
    connect(optComOcorr_[1], &QRadioButton::toggled, this, [this] { occurrenceModeChanged(); });
    connect(optGrupo_, &QCheckBox::toggled, this, [this](bool on) { orderOption_ = on ? 7 : 0; });
    connect(cmbFiltragens_, &QComboBox::currentIndexChanged, this,
            [this](int index) { loadSavedFilter(index); });
    // A date is checked when its input loses focus or Enter is pressed in it.
    for (QLineEdit* e : {txtNascimento1_, txtNascimento2_, txtDtOcorrDe_, txtDtOcorrAte_})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { dateLeft(e); });
}

void frmFiltrar::fill() {
    const QSize screen = ui_.screenSize();
    // Centred on the screen size the ui reports: a 1920×1080 screen and the 760×520 size set in
    // build give (580, 280).
    move((screen.width() - width()) / 2, (screen.height() - height()) / 2);
    option1_[0]->setChecked(true);
    // Checking "com" here already fires occurrenceModeChanged, which leaves the occurrence dates
    // enabled.
    optComOcorr_[0]->setChecked(true);
    orderOption_ = 0;
    for (const db::ChooserItem& g : sources_.groups) {
        auto* item = new QListWidgetItem(g.text, lstGrupos3_);
        item->setData(Qt::UserRole, g.data);
    }
    // Item 0 is blank with data 0, so criteria() treats index 0 as no type chosen.
    cmbOcorr_->addItem(QString(), 0);
    for (const db::ChooserItem& t : sources_.occurrenceTypes) cmbOcorr_->addItem(t.text, t.data);
    const QSignalBlocker block(cmbFiltragens_);
    cmbFiltragens_->addItem(QString());
    try {
        // A failure reading the names is shown, and the chooser keeps only its blank entry.
        cmbFiltragens_->addItems(savedFilterNames(db_));
    } catch (const db::Error& e) {
        ui_.inform(e.description());
    }
    // Still under the blocker, so no saved filter is loaded on opening.
    cmbFiltragens_->setCurrentIndex(-1);
    // The columns of CLIENTES among the catalogue's entries (not the groups, photos or
    // occurrences), in the catalogue's order.
    for (int i = 0; i < sources_.catalogue.size() && i < 37; ++i) {
        const QString column = sources_.catalogue[i].column;
        if (column == QLatin1String("GRUPOS") || column.startsWith(QLatin1String("FOTO")) ||
            column == QLatin1String("OCORR"))
            continue;
        // orderColumns_ maps each order chooser row to its catalogue index: if entry 1 is GRUPOS,
        // rows 0 and 1 stand for entries 0 and 2.
        orderColumns_ << i;
        cmbCamposClassificacao1_->addItem(sources_.catalogue[i].label);
        cmbCamposClassificacao2_->addItem(sources_.catalogue[i].label);
    }
    cmbCamposClassificacao1_->setCurrentIndex(-1);
    cmbCamposClassificacao2_->setCurrentIndex(-1);
    theme::Aplica_Cores(this, lblFormCaption_, sources_.cores, true);
    lblFormCaption_->setText(frame::kProductName + QStringLiteral(" - ") +
                             QStringLiteral("FILTRAR"));
}

FilterCriteria frmFiltrar::criteria() const {
    FilterCriteria c;
    for (int i = 0; i < 3; ++i)
        if (option1_[i]->isChecked()) c.marks = i;
    c.noGroup = chkSemGrupo_->isChecked();
    for (int i = 0; i < lstGrupos3_->count(); ++i)
        if (lstGrupos3_->item(i)->isSelected())
            c.groups << lstGrupos3_->item(i)->data(Qt::UserRole).toInt();
    // An unset chooser (-1) counts as no sex.
    c.sex = std::max(0, cmbSexo_->currentIndex());
    // displayText keeps the mask's spaces, so an empty input gives kEmptyDate rather than an empty
    // string.
    c.birth1 = txtNascimento1_->displayText();
    c.birth2 = txtNascimento2_->displayText();
    c.monthOnly = chkUsarMes_->isChecked();
    c.withOccurrence = !optComOcorr_[1]->isChecked();
    // Index 0, and -1 left by showCriteria for a type it could not find, both give 0.
    c.occurrenceType = cmbOcorr_->currentIndex() > 0 ? cmbOcorr_->currentData().toInt() : 0;
    c.occurrence1 = txtDtOcorrDe_->displayText();
    c.occurrence2 = txtDtOcorrAte_->displayText();
    c.orderOption = orderOption_;
    auto column = [this](const QComboBox* box) {
        const int i = box->currentIndex();
        // No key chosen (-1) gives an empty column, which buildFilterStatement leaves out of the
        // order clause.
        return i >= 0 && i < orderColumns_.size() ? sources_.catalogue[orderColumns_[i]].column
                                                  : QString();
    };
    c.order1 = column(cmbCamposClassificacao1_);
    c.order2 = column(cmbCamposClassificacao2_);
    return c;
}

void frmFiltrar::showCriteria(const FilterCriteria& c) {
    // Values out of range are clamped: marks 5 checks button 2.
    option1_[std::clamp(c.marks, 0, 2)]->setChecked(true);
    cmbSexo_->setCurrentIndex(std::clamp(c.sex, 0, 2));
    txtNascimento1_->setText(c.birth1);
    txtNascimento2_->setText(c.birth2);
    chkUsarMes_->setChecked(c.monthOnly);
    // Clearing first means a type number no longer in the chooser leaves it empty rather than on
    // the previous type.
    cmbOcorr_->setCurrentIndex(-1);
    if (c.occurrenceType == 0) {
        cmbOcorr_->setCurrentIndex(0);
    } else {
        for (int i = 1; i < cmbOcorr_->count(); ++i)
            if (cmbOcorr_->itemData(i).toInt() == c.occurrenceType) cmbOcorr_->setCurrentIndex(i);
    }
    // The occurrence dates only go with "com"; with "sem" they stay cleared.
    txtDtOcorrDe_->setText(optComOcorr_[1]->isChecked() ? QString() : c.occurrence1);
    txtDtOcorrAte_->setText(optComOcorr_[1]->isChecked() ? QString() : c.occurrence2);
    {
        const QSignalBlocker b(optGrupo_);
        // The blocker keeps the Grupo lambda from overwriting orderOption_, so a decoded option
        // other than 7 survives; with "Só os sem grupos" checked a stored 7 becomes 0, as
        // noGroupToggled would make it.
        orderOption_ = chkSemGrupo_->isChecked() && c.orderOption == 7 ? 0 : c.orderOption;
        optGrupo_->setChecked(orderOption_ == 7);
    }
    lstGrupos3_->clearSelection();
    // Groups are matched by number; a stored number with no list entry selects nothing.
    if (!chkSemGrupo_->isChecked())
        for (int group : c.groups)
            for (int i = 0; i < lstGrupos3_->count(); ++i)
                if (lstGrupos3_->item(i)->data(Qt::UserRole).toInt() == group)
                    lstGrupos3_->item(i)->setSelected(true);
}

void frmFiltrar::loadSavedFilter(int index) {
    // -1 comes from clearing the chooser; item 0 is the blank entry.
    if (index < 0) return;
    if (index == 0) {
        // The defaults; "com"/"sem", "Só os sem grupos" and the order keys stay.
        showCriteria(FilterCriteria{});
        return;
    }
    std::optional<QString> text;
    try {
        text = savedFilterText(db_, cmbFiltragens_->itemText(index));
    } catch (const db::Error& e) {
        ui_.inform(e.description());
        return;
    }
    if (!text) return;
    // Decoding starts from the current criteria, so the parts the text does not hold, and a marks
    // or sex digit that cannot be read, keep what the window shows.
    FilterCriteria c = criteria();
    if (!decodeSavedFilter(*text, c)) return;
    // Stored dates that would now be refused are emptied before showing, and the user is told
    // which ranges; the messages are joined with carriage returns.
    const QStringList cleared = clearRefusedDates(c);
    showCriteria(c);
    if (!cleared.isEmpty())
        ui_.inform(cleared.join(QLatin1Char('\r')) + QLatin1Char('\r') +
                       QStringLiteral("A data guardada nesta filtragem foi deixada em branco: "
                                      "informe outra e salve a filtragem de novo."),
                   QString(), ui::Icon::Exclamation);
}

void frmFiltrar::cmdFiltSalvar() {
    // Dates the filter itself would refuse are refused before a name is asked for: stored,
    // they would make the saved filter fail at every use.
    FilterCriteria c = criteria();
    const QString refused = checkDates(c);
    if (!refused.isEmpty()) {
        ui_.inform(refused);
        return;
    }
    showCriteria(c);  // four-digit years, as they will be stored
    const int chosen = cmbFiltragens_->currentIndex();
    // A chosen saved filter proposes its own name, so saving again overwrites that row; with the
    // blank entry nothing is proposed.
    const QString proposed = chosen > 0 ? cmbFiltragens_->itemText(chosen) : QString();
    // The box takes no more than the stored name holds, so a typed name is never thrown away.
    const std::optional<QString> answer =
        ui_.limitedInput(QStringLiteral("Informe um nome para esta filtragem"),
                         QStringLiteral("Filtragem e Classificação"), proposed, kSavedNameMax);
    if (!answer || answer->trimmed().isEmpty()) return;
    // A cancelled or blank answer has already returned; the name is cut to kSavedNameMax (20)
    // characters.
    const QString name = answer->left(kSavedNameMax);
    // More than kSavedGroupsMax groups only draws a warning; the save goes on with the first 11.
    if (c.groups.size() > kSavedGroupsMax)
        ui_.inform(QStringLiteral("Uma filtragem salva guarda no máximo %1 grupos: só os %1 "
                                  "primeiros grupos selecionados serão guardados.")
                       .arg(kSavedGroupsMax),
                   QString(), ui::Icon::Exclamation);
    try {
        if (saveFilter(db_, name, encodeSavedFilter(c))) {
            // Only a newly created row is added and selected, under a blocker so selecting it does
            // not reload it; an overwrite leaves the list as it is.
            const QSignalBlocker block(cmbFiltragens_);
            cmbFiltragens_->addItem(name);
            cmbFiltragens_->setCurrentIndex(cmbFiltragens_->count() - 1);
        }
    } catch (const db::Error& e) {
        ui_.inform(QStringLiteral("Não foi possível salvar a filtragem - ") + e.description(),
                   QString(), ui::Icon::Exclamation);
    }
}

void frmFiltrar::dateLeft(QLineEdit* input) {
    QString text = input->displayText();
    // An empty input passes; an invalid date shows a message but is kept, and checkDates refuses
    // it again on leaving or saving.
    if (text == kEmptyDate) return;
    if (!text_rules::Data_Valida(text)) {
        ui_.inform(QStringLiteral("Data incorreta"));
        return;
    }
    // Written back only when Data_Valida changed the text.
    if (text != input->displayText()) input->setText(text);
}

void frmFiltrar::noGroupToggled(bool on) {
    if (on) {
        lstGrupos3_->clearSelection();
        // Option 7 is reset here directly and Grupo unchecked under a blocker; the list and Grupo
        // stay disabled until the box is cleared.
        if (orderOption_ == 7) orderOption_ = 0;
        const QSignalBlocker b(optGrupo_);
        optGrupo_->setChecked(false);
    }
    lstGrupos3_->setEnabled(!on);
    optGrupo_->setEnabled(!on);
}

void frmFiltrar::occurrenceModeChanged() {
    const bool without = optComOcorr_[1]->isChecked();
    // Switching to "sem" empties the occurrence dates, which buildFilterStatement leaves out with
    // "sem" anyway.
    if (without) {
        txtDtOcorrDe_->clear();
        txtDtOcorrAte_->clear();
    }
    txtDtOcorrDe_->setEnabled(!without);
    txtDtOcorrAte_->setEnabled(!without);
}

void frmFiltrar::cmdVoltar() {
    FilterCriteria c = criteria();
    // Refused dates keep the dialog open with the message, before anything is queried.
    const QString refused = checkDates(c);
    if (!refused.isEmpty()) {
        ui_.inform(refused);
        return;
    }
    // Four-digit years as Data_Valida wrote them.
    txtNascimento1_->setText(c.birth1);
    txtNascimento2_->setText(c.birth2);
    if (!c.occurrence1.trimmed().isEmpty()) txtDtOcorrDe_->setText(c.occurrence1);
    if (!c.occurrence2.trimmed().isEmpty()) txtDtOcorrAte_->setText(c.occurrence2);

    const FilterStatement st = buildFilterStatement(c, sources_.columns);
    // Every return path below turns the busy state off again.
    ui_.setBusy(true);
    std::unique_ptr<db::Recordset> rs;
    try {
        rs = db_.openRecordset(st.sql, db::RecordsetType::Dynaset);
    } catch (const db::Error& e) {
        ui_.setBusy(false);
        ui_.inform(QStringLiteral("Erro ao filtrar - ") + e.description(), QString(),
                   ui::Icon::Exclamation);
        return;
    }
    // statement_ takes the new statement before the empty check, so an empty result kept for
    // another try is paired with the statement that made it.
    statement_ = st.sql;
    if (rs->recordCount() == 0) {
        ui_.setBusy(false);
        // A true answer keeps the dialog open for another filter; otherwise the selection becomes
        // everybody, the sign is cleared, and the dialog closes.
        if (ui_.ask(QStringLiteral("Não resultou em dados, deseja tentar outra filtragem ?"),
                    QStringLiteral("Filtragem Vazia"))) {
            result_ = std::move(rs);  // the empty result, until the next application
            return;
        }
        ui_.setBusy(true);
        try {
            statement_ = kEverybodyStatement;
            rs = db_.openRecordset(statement_, db::RecordsetType::Dynaset);
        } catch (const db::Error& e) {
            ui_.setBusy(false);
            ui_.inform(e.description(), QString(), ui::Icon::Exclamation);
            return;
        }
        indicator_ = false;
    } else {
        indicator_ = st.indicator;
    }
    result_ = std::move(rs);
    ui_.setBusy(false);
    // The dialog closes only after result_ and statement_ have been set.
    accept();
}

}  // namespace selection
