/*
 * Window that prints listings of the current selection, either as a full sheet or in columns, to a
 * printer, a text file or Html. The constructor takes the list of fields from listFields and the
 * starting font from c_.printer, then build creates the widgets and connectButtons wires them.
 * Ticked list items and fields_ share their indices, and moveLine swaps both together to keep it
 * so. cmdImprimir_Click collects options, runs runListing with this window as the observer, and
 * opens the resulting file when one is reported.
 */
#include "output/frm_listagens.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "middle/print/printer.h"
#include "middle/ui/ui.h"

namespace output {

namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& text,
                    const QString& tip = QString()) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!tip.isEmpty()) {
        b->setToolTip(tip);
        // The tip is also used as the accessible name, so the arrow-only buttons get a readable
        // name; buttons without a tip get none.
        b->setAccessibleName(tip);
    }
    return b;
}

}  // namespace

frmListagens::frmListagens(ListingsContext& context, QWidget* parent)
    : RunWindow(parent), c_(context) {
    setObjectName(QStringLiteral("frmListagens"));
    setWindowTitle(ui::kProgramTitle + QStringLiteral(" - LISTAGENS"));
    // fields_ must be filled before build, which makes one list item per field.
    fields_ = listFields(c_.catalogue, c_.selection);
    font_.name = c_.printer.fontName();
    font_.size = c_.printer.fontSize();
    font_.bold = c_.printer.fontBold();
    font_.italic = c_.printer.fontItalic();
    // The colour always starts black; the printer's colour is not read.
    font_.color = Qt::black;
    build();
    theme::Aplica_Cores(this, lblFormCaption_, c_.cores);
    // The banner keeps its white text on the theme's background.
    QPalette banner = lblFormCaption_->palette();
    banner.setColor(QPalette::WindowText, Qt::white);
    banner.setColor(QPalette::Window, theme::toQColor(c_.cores.cor_fundo));
    lblFormCaption_->setAutoFillBackground(true);
    lblFormCaption_->setPalette(banner);
    // showFont sets the sample's palette after Aplica_Cores has run.
    showFont();
}

void frmListagens::build() {
    auto* root = new QVBoxLayout(this);
    lblFormCaption_ = new QLabel(ui::kProgramTitle + QStringLiteral(" - LISTAGENS"), this);
    lblFormCaption_->setObjectName(QStringLiteral("lblFormCaption"));
    QFont bannerFont = lblFormCaption_->font();
    bannerFont.setBold(true);
    bannerFont.setPointSize(bannerFont.pointSize() + 3);
    lblFormCaption_->setFont(bannerFont);
    lblFormCaption_->setMargin(6);
    root->addWidget(lblFormCaption_);

    auto* body = new QHBoxLayout;
    root->addLayout(body);

    // The field list and its buttons.
    auto* left = new QVBoxLayout;
    auto* fieldsLabel = new QLabel(QStringLiteral("&Campos da listagem por colunas:"), this);
    left->addWidget(fieldsLabel);
    lstCampos_ = new QListWidget(this);
    lstCampos_->setObjectName(QStringLiteral("lstCampos"));
    fieldsLabel->setBuddy(lstCampos_);
    for (const ListField& f : fields_) {
        // A field with a blank label is shown by its column name.
        auto* item = new QListWidgetItem(f.label.trimmed().isEmpty() ? f.column : f.label);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        lstCampos_->addItem(item);
    }
    lstCampos_->setMinimumSize(220, 320);
    left->addWidget(lstCampos_);
    auto* listButtons = new QHBoxLayout;
    cmdTodos_ = button(this, "cmdTodos", QStringLiteral("Marcar Todos"));
    cmdNenhum_ = button(this, "cmdNenhum", QStringLiteral("Desmarcar Todos"));
    cmdInvertir_ = button(this, "cmdInvertir", QStringLiteral("Inverter Seleção"));
    cmdSobe_ = button(this, "cmdSobe", QStringLiteral("▲"),
                      QStringLiteral("Sobe a linha selecionada uma posição (deve estar setada)"));
    cmdDesce_ = button(this, "cmdDesce", QStringLiteral("▼"),
                       QStringLiteral("Desce a linha selecionada uma posição (deve estar setada)"));
    for (QPushButton* b : {cmdTodos_, cmdNenhum_, cmdInvertir_, cmdSobe_, cmdDesce_})
        listButtons->addWidget(b);
    left->addLayout(listButtons);
    body->addLayout(left, 3);

    // Choices.
    auto* right = new QVBoxLayout;
    auto* choices = new QGroupBox(QStringLiteral("Escolha uma opção de impressão:"), this);
    choices->setObjectName(QStringLiteral("fraOpcoes"));
    auto* cl = new QVBoxLayout(choices);
    layoutGroup_ = new QButtonGroup(this);
    // Each button's group id equals its index in opt1_, and the loop adds index 1 first so the
    // column layout is listed on top. Neither button starts checked, which options reports as
    // Layout::None.
    opt1_[1] = new QRadioButton(QStringLiteral("&2-Listagem por colunas"), choices);
    opt1_[0] = new QRadioButton(QStringLiteral("&1-Ficha completa"), choices);
    for (int i : {1, 0}) {
        opt1_[i]->setObjectName(QStringLiteral("opt1_%1").arg(i));
        layoutGroup_->addButton(opt1_[i], i);
        cl->addWidget(opt1_[i]);
    }
    auto* outputs = new QHBoxLayout;
    impGroup_ = new QButtonGroup(this);
    // Index 0 is the printer, 1 the text file and 2 Html, the mapping options relies on. They are
    // added in reverse so Html comes first.
    const char* impTexts[3] = {"Impressora", "Arq.Texto", "Html"};
    for (int i : {2, 1, 0}) {
        optImp_[i] = new QRadioButton(QString::fromUtf8(impTexts[i]), choices);
        optImp_[i]->setObjectName(QStringLiteral("optImp_%1").arg(i));
        impGroup_->addButton(optImp_[i], i);
        outputs->addWidget(optImp_[i]);
    }
    cl->addLayout(outputs);
    auto* htmlOptions = new QHBoxLayout;
    chkCor_ = new QCheckBox(QStringLiteral("Cor"), choices);
    chkCor_->setObjectName(QStringLiteral("chkCor"));
    chkLogo_ = new QCheckBox(QStringLiteral("Logotipo"), choices);
    chkLogo_->setObjectName(QStringLiteral("chkLogo"));
    htmlOptions->addWidget(chkCor_);
    htmlOptions->addWidget(chkLogo_);
    htmlOptions->addStretch();
    cl->addLayout(htmlOptions);
    right->addWidget(choices);

    auto* fontBox = new QGroupBox(QStringLiteral("Fonte da impressora"), this);
    fontBox->setObjectName(QStringLiteral("fraFonte"));
    auto* fl = new QHBoxLayout(fontBox);
    cmdFonte_ = button(this, "cmdFonte", QStringLiteral("&Fonte..."),
                       QStringLiteral("Para escolher a fonte a ser usada na impressão"));
    cmdCor_ = button(this, "cmdCor", QStringLiteral("C&or..."),
                     QStringLiteral("Para escolher a cor a ser usada na impressão"));
    lblFonte_ = new QLabel(QStringLiteral("Texto Exemplo"), fontBox);
    lblFonte_->setObjectName(QStringLiteral("lblFonte"));
    lblFonte_->setToolTip(QStringLiteral("Exemplo de texto com a cor e fonte escolhidos"));
    lblFonte_->setAutoFillBackground(true);
    fl->addWidget(cmdFonte_);
    fl->addWidget(cmdCor_);
    fl->addWidget(lblFonte_, 1);
    right->addWidget(fontBox);

    lblProgresso_ = new QLabel(QString(), this);
    lblProgresso_->setObjectName(QStringLiteral("lblProgresso"));
    right->addWidget(lblProgresso_);
    right->addStretch();
    cmdImprimir_ = button(this, "cmdImprimir", QStringLiteral("&Imprimir"),
                          QStringLiteral("Começar a impressão"));
    cmdCancelar_ = button(this, "cmdCancelar", QStringLiteral("&Cancelar Impressão"));
    cmdCancelar_->setVisible(false);
    cmdVoltar_ = button(this, "cmdVoltar", QStringLiteral("&Voltar"),
                        QStringLiteral("Voltar para tela principal"));
    auto* actions = new QHBoxLayout;
    actions->addWidget(cmdImprimir_);
    actions->addWidget(cmdCancelar_);
    actions->addWidget(cmdVoltar_);
    right->addLayout(actions);
    body->addLayout(right, 2);

    // Opening state: Html chosen with colour and logo; no layout chosen.
    optImp_[2]->setChecked(true);
    chkCor_->setChecked(true);
    chkLogo_->setChecked(!c_.logoPath.isEmpty());
    chkLogo_->setEnabled(!c_.logoPath.isEmpty());
    // The field list and its buttons stay disabled until the column layout is picked in
    // chooseLayout.
    for (QWidget* wdg : std::initializer_list<QWidget*>{lstCampos_, cmdTodos_, cmdNenhum_,
                                                        cmdInvertir_, cmdSobe_, cmdDesce_})
        wdg->setEnabled(false);
    connectButtons();
}

void frmListagens::connectButtons() {
    // The group ids are ignored; both handlers read the checked states of the radio buttons
    // themselves.
    connect(layoutGroup_, &QButtonGroup::idClicked, this, [this] { chooseLayout(); });
    connect(impGroup_, &QButtonGroup::idClicked, this, [this] { chooseOutput(); });
    connect(cmdTodos_, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < lstCampos_->count(); ++i)
            lstCampos_->item(i)->setCheckState(Qt::Checked);
    });
    connect(cmdNenhum_, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < lstCampos_->count(); ++i)
            lstCampos_->item(i)->setCheckState(Qt::Unchecked);
    });
    connect(cmdInvertir_, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < lstCampos_->count(); ++i) {
            QListWidgetItem* it = lstCampos_->item(i);
            it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        }
    });
    connect(cmdSobe_, &QPushButton::clicked, this, [this] { moveLine(-1); });
    connect(cmdDesce_, &QPushButton::clicked, this, [this] { moveLine(1); });
    connect(cmdFonte_, &QPushButton::clicked, this, [this] {
        QFont initial(font_.name);
        initial.setPointSizeF(font_.size);
        initial.setBold(font_.bold);
        initial.setItalic(font_.italic);
        if (const auto f = c_.ui.chooseFont(initial)) {
            font_.name = f->family();
            // A size of 0 or less from the dialog keeps the previous size; QFont reports -1 for a
            // font set in pixels.
            font_.size = f->pointSizeF() > 0 ? f->pointSizeF() : font_.size;
            font_.bold = f->bold();
            font_.italic = f->italic();
            showFont();
        }
    });
    connect(cmdCor_, &QPushButton::clicked, this, [this] {
        if (const auto color = c_.ui.chooseColor(font_.color)) {
            font_.color = *color;
            showFont();
        }
    });
    connect(cmdImprimir_, &QPushButton::clicked, this, [this] { cmdImprimir_Click(); });
    connectRunButtons(cmdCancelar_, cmdVoltar_);
}

void frmListagens::showFont() {
    QFont f(font_.name);
    f.setPointSizeF(font_.size);
    f.setBold(font_.bold);
    f.setItalic(font_.italic);
    lblFonte_->setFont(f);
    QPalette p = lblFonte_->palette();
    p.setColor(QPalette::WindowText, font_.color);
    // The sample is drawn on white, whatever the theme.
    p.setColor(QPalette::Window, Qt::white);
    lblFonte_->setPalette(p);
}

void frmListagens::chooseLayout() {
    const bool columns = opt1_[1]->isChecked();
    // Choosing the full sheet clears every tick and the current row, so nothing is carried back
    // when the column layout is picked again.
    if (!columns) {
        for (int i = 0; i < lstCampos_->count(); ++i)
            lstCampos_->item(i)->setCheckState(Qt::Unchecked);
        lstCampos_->setCurrentRow(-1);
    }
    for (QWidget* wdg : std::initializer_list<QWidget*>{lstCampos_, cmdTodos_, cmdNenhum_,
                                                        cmdInvertir_, cmdSobe_, cmdDesce_})
        wdg->setEnabled(columns);
}

void frmListagens::chooseOutput() {
    const bool html = optImp_[2]->isChecked();
    chkCor_->setEnabled(html);
    // Choosing Html ticks colour again; any other output clears and disables it.
    chkCor_->setChecked(html);
    // The logo can be ticked only for Html and only when a logo path exists.
    const bool logo = html && !c_.logoPath.isEmpty();
    chkLogo_->setEnabled(logo);
    chkLogo_->setChecked(logo);
}

void frmListagens::moveLine(int step) {
    const int row = lstCampos_->currentRow();
    if (row < 0) return;
    QListWidgetItem* current = lstCampos_->item(row);
    // Only a ticked row moves, as the tip of the arrow buttons asks.
    if (current->checkState() != Qt::Checked) return;
    const int other = row + step;
    // At either end the move does nothing: row 0 with step -1 gives -1 and returns.
    if (other < 0 || other >= lstCampos_->count()) return;
    QListWidgetItem* neighbour = lstCampos_->item(other);
    const QString text = current->text();
    const Qt::CheckState tick = current->checkState();
    // The text and tick of the two items are swapped rather than the items themselves. fields_ is
    // swapped too, so item i still describes fields_[i].
    current->setText(neighbour->text());
    current->setCheckState(neighbour->checkState());
    neighbour->setText(text);
    neighbour->setCheckState(tick);
    fields_.swapItemsAt(row, other);
    // The selection follows the moved line, so repeated clicks keep moving the same field.
    lstCampos_->setCurrentRow(other);
}

ListingOptions frmListagens::options() const {
    ListingOptions o;
    o.layout = opt1_[1]->isChecked()   ? Layout::Columns
               : opt1_[0]->isChecked() ? Layout::FullSheet
                                       : Layout::None;
    o.target = optImp_[0]->isChecked()   ? Target::Printer
               : optImp_[1]->isChecked() ? Target::Text
                                         : Target::Html;
    for (int i = 0; i < lstCampos_->count(); ++i)
        if (lstCampos_->item(i)->checkState() == Qt::Checked) o.fields << fields_[i];
    o.color = chkCor_->isChecked();
    // The logo path is passed only when the box is both ticked and enabled.
    if (chkLogo_->isChecked() && chkLogo_->isEnabled()) o.logoPath = c_.logoPath;
    o.userName = c_.userName;
    // The date comes from ui, not from the system clock.
    o.today = c_.ui.today();
    o.tempFolder = c_.tempFolder;
    o.imagesFolder = c_.imagesFolder;
    o.freeFieldLabels = c_.freeFieldLabels;
    o.groups = c_.groups;
    o.occurrenceTypes = c_.occurrenceTypes;
    o.font = font_;
    return o;
}

void frmListagens::setRunState(bool on) {
    setRunning(on);
    cmdCancelar_->setVisible(on);
    // The field list is not in this list, so it keeps the state chooseLayout gave it during a run.
    for (QWidget* wdg :
         std::initializer_list<QWidget*>{cmdFonte_, cmdCor_, cmdVoltar_, cmdImprimir_, opt1_[0],
                                         opt1_[1], optImp_[0], optImp_[1], optImp_[2]})
        wdg->setEnabled(!on);
    c_.ui.setBusy(on);
}

void frmListagens::progress(qint64 done) {
    // Repaint at most every 50 ms: input is taken (the cancel button) and the count shown.
    if (!progressDue(done == 0)) return;
    lblProgresso_->setText(QStringLiteral("Pessoas: %1").arg(done));
    QApplication::processEvents();
}

void frmListagens::cmdImprimir_Click() {
    if (running()) return;
    ListingOptions o = options();
    // No layout chosen means nothing to print, and the user is told so.
    if (o.layout == Layout::None) {
        c_.ui.inform(QStringLiteral("Escolha uma opção de impressão."));
        return;
    }
    clearStop();
    // For the printer target, both the printer check and the printer dialog come before the run
    // starts. Cancelling the dialog returns without printing.
    if (o.target == Target::Printer) {
        if (!c_.printer.hasPrinter()) {
            c_.ui.inform(print::kNoPrinter);
            return;
        }
        if (!c_.printer.choosePrinter(c_.ui, this)) return;
    }
    setRunState(true);
    lblProgresso_->setText(QStringLiteral("Pessoas: 0"));
    ListingResult result;
    // ok stays false when any of the three errors is caught. Each handler has already cleared the
    // run state and shown its message, so the code after the try only runs after a successful
    // listing.
    bool ok = false;
    try {
        result = runListing(c_.database, c_.selection, o, &c_.printer, this);
        ok = true;
    } catch (const print::Error& e) {
        setRunState(false);
        c_.ui.inform(e.text(), QString(), ui::Icon::Critical);
    } catch (const ListingError& e) {
        setRunState(false);
        c_.ui.inform(e.text(), QString(), ui::Icon::Critical);
    } catch (const db::Error& e) {
        setRunState(false);
        c_.ui.inform(QStringLiteral("Erro ao ler os dados da listagem: ") + e.description(),
                     QString(), ui::Icon::Critical);
    }
    if (!ok) return;
    // A cancelled run still shows how many people were done, followed by " (cancelada)".
    lblProgresso_->setText(QStringLiteral("Pessoas: %1%2")
                               .arg(result.people)
                               .arg(result.cancelled ? QStringLiteral(" (cancelada)") : QString()));
    setRunState(false);
    // The file is opened with the desktop only when runListing reports one.
    if (!result.file.isEmpty()) c_.ui.openUrl(QUrl::fromLocalFile(result.file));
}

}  // namespace output
