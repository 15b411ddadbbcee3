/*
 * Window that prints mailing labels for the current selection. build lays out the sheet-model and
 * measure fields, the printer list and the run buttons, and fills the measures with the LabelSheet
 * defaults. cmdefetuar_Click reads the fields into a sheet, points c_.printer at a system printer
 * or a PDF file, and runs printLabels with this window as its LabelObserver. printLabels calls
 * progress to update the counter and cancelRequested to check for a stop. setRunState locks the
 * inputs for as long as that run lasts.
 */
#include "output/frm_etiquetas.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ground/text_rules/text_rules.h"
#include "middle/print/printer.h"
#include "middle/ui/ui.h"

namespace output {

namespace {

// Item data of the PDF entry in cmbImpressora_. System printers store their own names as data, so
// this marker lets fillPrinters and cmdefetuar_Click tell the PDF entry apart from a printer.
const QString kPdfData = QStringLiteral("<pdf>");

}  // namespace

frmMassaEtiquetas::frmMassaEtiquetas(LabelsContext& context, QWidget* parent)
    : RunWindow(parent), c_(context) {
    setObjectName(QStringLiteral("frmMassa"));
    setWindowTitle(ui::kProgramTitle +
                   QStringLiteral(" - Impressão de Etiquetas para Mala Direta"));
    // The widgets must exist before the theme and the palettes below are applied to them.
    build();
    theme::Aplica_Cores(this, lblFormCaption_, c_.cores);
    // The banner palette is set after Aplica_Cores, so it is the last palette the banner receives.
    QPalette banner = lblFormCaption_->palette();
    banner.setColor(QPalette::WindowText, Qt::white);
    banner.setColor(QPalette::Window, theme::toQColor(c_.cores.cor_fundo));
    lblFormCaption_->setAutoFillBackground(true);
    lblFormCaption_->setPalette(banner);
    // The counter is drawn in green.
    QPalette green = lblTotal_->palette();
    green.setColor(QPalette::WindowText, QColor(0, 255, 0));
    lblTotal_->setPalette(green);
}

void frmMassaEtiquetas::build() {
    auto* root = new QVBoxLayout(this);
    lblFormCaption_ = new QLabel(
        ui::kProgramTitle + QStringLiteral(" - Impressão de Etiquetas para Mala Direta"), this);
    lblFormCaption_->setObjectName(QStringLiteral("lblFormCaption"));
    QFont bannerFont = lblFormCaption_->font();
    bannerFont.setBold(true);
    bannerFont.setPointSize(bannerFont.pointSize() + 3);
    lblFormCaption_->setFont(bannerFont);
    lblFormCaption_->setMargin(6);
    root->addWidget(lblFormCaption_);

    // The mode chooser of the batch window, hidden: this window offers the labels only.
    fraModo_ = new QGroupBox(QStringLiteral("Escolha um modo de operção"), this);
    fraModo_->setObjectName(QStringLiteral("fraModo"));
    auto* modeLayout = new QVBoxLayout(fraModo_);
    auto* optModo4 = new QRadioButton(
        QStringLiteral("&D-Impressão de etiquetas para filtragem atual"), fraModo_);
    optModo4->setObjectName(QStringLiteral("optModo_4"));
    optModo4->setChecked(true);
    modeLayout->addWidget(optModo4);
    // Only one mode button is created and it starts checked, so the hidden chooser always holds
    // the label mode.
    fraModo_->setVisible(false);
    root->addWidget(fraModo_);

    picLivre4_ = new QGroupBox(QStringLiteral("Medidas"), this);
    picLivre4_->setObjectName(QStringLiteral("picLivre_4"));
    auto* grid = new QGridLayout(picLivre4_);
    int row = 0;
    auto* modelLabel = new QLabel(QStringLiteral("&Modelo de folha:"), picLivre4_);
    cmbModelo_ = new QComboBox(picLivre4_);
    cmbModelo_->setObjectName(QStringLiteral("cmbModelo"));
    // Entry 0 stands for the measures typed below, so catalogue model i sits at combo index i + 1;
    // chooseModel and cmdefetuar_Click both subtract 1 from the index.
    cmbModelo_->addItem(QStringLiteral("(medidas informadas abaixo)"));
    for (const LabelModel& m : labelModels()) cmbModelo_->addItem(m.name);
    modelLabel->setBuddy(cmbModelo_);
    grid->addWidget(modelLabel, row, 0);
    grid->addWidget(cmbModelo_, row++, 1, 1, 2);

    // Builds one grid row: a caption whose buddy is the first input, then two narrow inputs that
    // both pass their keys through eventFilter. Each call moves row on by one.
    auto pair = [&](const char* caption, const char* a, const char* b, QLineEdit*& ea,
                    QLineEdit*& eb) {
        auto* label = new QLabel(QString::fromUtf8(caption), picLivre4_);
        ea = new QLineEdit(picLivre4_);
        ea->setObjectName(QString::fromLatin1(a));
        eb = new QLineEdit(picLivre4_);
        eb->setObjectName(QString::fromLatin1(b));
        label->setBuddy(ea);
        // The second input of a pair shares the caption: screen readers get it with its role.
        eb->setAccessibleName(QString::fromUtf8(caption) + QStringLiteral(" (segundo valor)"));
        ea->setMaximumWidth(110);
        eb->setMaximumWidth(110);
        ea->installEventFilter(this);
        eb->installEventFilter(this);
        grid->addWidget(label, row, 0);
        grid->addWidget(ea, row, 1);
        grid->addWidget(eb, row++, 2);
    };
    pair("Nome e Tamanho do fonte", "txtNomeFonte", "txtTamanhoFonte", txtNomeFonte_,
         txtTamanhoFonte_);
    // pair installed the key filter on the font name too, so it is removed here and the font name
    // takes any text.
    txtNomeFonte_->removeEventFilter(this);  // any text
    pair("Núm. de Linhas e Colunas de etiquetas", "txtLinhas", "txtColunas", txtLinhas_,
         txtColunas_);
    pair("Largura e Altura de cada cartão", "txtLargura", "txtAltura", txtLargura_, txtAltura_);
    pair("Margem Esquerda e Superior da folha", "txtEsquerda", "txtSuperior", txtEsquerda_,
         txtSuperior_);
    pair("Espaço entre linhas - entre colunas ", "txtEspLinhas", "txtEspColunas", txtEspLinhas_,
         txtEspColunas_);
    auto* mm = new QLabel(QStringLiteral("Informar os itens 2 ao 4 em milimetros"), picLivre4_);
    mm->setObjectName(QStringLiteral("lblMilimetros"));
    grid->addWidget(mm, row++, 0, 1, 3);
    auto* standard =
        new QLabel(QStringLiteral("Imprime etiquetas na impressora padrão."), picLivre4_);
    standard->setObjectName(QStringLiteral("lblImpressoraPadrao"));
    grid->addWidget(standard, row++, 0, 1, 3);
    chkBairro_ =
        new QCheckBox(QStringLiteral("Imprimir campo BAIRRO (ocupa outra linha)"), picLivre4_);
    chkBairro_->setObjectName(QStringLiteral("chkBairro"));
    grid->addWidget(chkBairro_, row++, 0, 1, 3);
    auto* printerLabel = new QLabel(QStringLiteral("&Impressora:"), picLivre4_);
    cmbImpressora_ = new QComboBox(picLivre4_);
    cmbImpressora_->setObjectName(QStringLiteral("cmbImpressora"));
    // The placeholder shows while the current index is -1, which fillPrinters leaves when no
    // printer can be chosen.
    cmbImpressora_->setPlaceholderText(QStringLiteral("(nenhuma impressora escolhida)"));
    printerLabel->setBuddy(cmbImpressora_);
    grid->addWidget(printerLabel, row, 0);
    grid->addWidget(cmbImpressora_, row++, 1, 1, 2);
    root->addWidget(picLivre4_);

    fraAlterados_ = new QGroupBox(this);
    fraAlterados_->setObjectName(QStringLiteral("fraAlterados"));
    auto* counter = new QHBoxLayout(fraAlterados_);
    auto* done = new QLabel(QStringLiteral("Efetuados:"), fraAlterados_);
    lblTotal_ = new QLabel(QStringLiteral("0"), fraAlterados_);
    lblTotal_->setObjectName(QStringLiteral("lblTotal"));
    QFont big = lblTotal_->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    lblTotal_->setFont(big);
    counter->addWidget(done);
    counter->addWidget(lblTotal_, 1);
    root->addWidget(fraAlterados_);

    auto* actions = new QHBoxLayout;
    cmdefetuar_ = new QPushButton(QStringLiteral("Efetuar"), this);
    cmdefetuar_->setObjectName(QStringLiteral("cmdefetuar"));
    cmdCancelar_ = new QPushButton(QStringLiteral("&Cancelar"), this);
    cmdCancelar_->setObjectName(QStringLiteral("cmdCancelar"));
    cmdCancelar_->setVisible(false);
    cmdVoltar_ = new QPushButton(QStringLiteral("&Voltar"), this);
    cmdVoltar_->setObjectName(QStringLiteral("cmdVoltar"));
    cmdVoltar_->setToolTip(QStringLiteral("Voltar para tela principal"));
    actions->addStretch();
    actions->addWidget(cmdefetuar_);
    actions->addWidget(cmdCancelar_);
    actions->addWidget(cmdVoltar_);
    root->addLayout(actions);

    // The defaults of the label fields.
    const LabelFields defaults = fieldsOf(LabelSheet{});
    txtNomeFonte_->setText(defaults.fontName);
    txtTamanhoFonte_->setText(defaults.fontSize);
    txtColunas_->setText(defaults.columns);
    txtLinhas_->setText(defaults.rows);
    txtLargura_->setText(defaults.width);
    txtAltura_->setText(defaults.height);
    txtEsquerda_->setText(defaults.left);
    txtSuperior_->setText(defaults.top);
    txtEspLinhas_->setText(defaults.rowGap);
    txtEspColunas_->setText(defaults.columnGap);
    // Runs after the combo box exists and before the signals are connected.
    fillPrinters();

    // activated fires only when the user picks an entry, so the setCurrentIndex calls made in code
    // do not overwrite the measures.
    connect(cmbModelo_, &QComboBox::activated, this, [this](int i) { chooseModel(i); });
    connect(cmdefetuar_, &QPushButton::clicked, this, [this] { cmdefetuar_Click(); });
    connectRunButtons(cmdCancelar_, cmdVoltar_);
}

void frmMassaEtiquetas::fillPrinters() {
    cmbImpressora_->clear();
    // Each printer's name is used both as its text and as its data, and the data is what findData
    // looks up below.
    for (const QString& name : print::systemPrinters()) cmbImpressora_->addItem(name, name);
    cmbImpressora_->addItem(print::kPdfChoice, kPdfData);
    // The printer the program last used, else the system's default; none when there is none.
    int index = -1;
    // A PDF file left in c_.printer wins over a printer name. If the remembered printer is no
    // longer listed, findData returns -1 and the system default is tried instead.
    if (!c_.printer.pdfFile().isEmpty())
        index = cmbImpressora_->findData(kPdfData);
    else if (!c_.printer.printerName().isEmpty())
        index = cmbImpressora_->findData(c_.printer.printerName());
    if (index < 0 && !print::systemDefaultPrinter().isEmpty())
        index = cmbImpressora_->findData(print::systemDefaultPrinter());
    // An index of -1 leaves nothing chosen, and cmdefetuar_Click then refuses to run with
    // kNoPrinter.
    cmbImpressora_->setCurrentIndex(index);
}

void frmMassaEtiquetas::chooseModel(int index) {
    // Index 0, the typed-measures entry, leaves the fields as they are. Picking index 3, for
    // example, loads labelModels()[2].
    if (index <= 0 || index > labelModels().size()) return;
    const LabelFields f = fieldsOf(labelModels()[index - 1].sheet);
    // Only the eight measure fields change; the font name and size keep what was typed.
    txtColunas_->setText(f.columns);
    txtLinhas_->setText(f.rows);
    txtLargura_->setText(f.width);
    txtAltura_->setText(f.height);
    txtEsquerda_->setText(f.left);
    txtSuperior_->setText(f.top);
    txtEspLinhas_->setText(f.rowGap);
    txtEspColunas_->setText(f.columnGap);
}

LabelFields frmMassaEtiquetas::fields() const {
    // The order must match the members of LabelFields, the same order build uses to fill the
    // defaults: font name, font size, columns, rows, width, height, left, top, row gap, column
    // gap.
    return {txtNomeFonte_->text(), txtTamanhoFonte_->text(), txtColunas_->text(),
            txtLinhas_->text(),    txtLargura_->text(),      txtAltura_->text(),
            txtEsquerda_->text(),  txtSuperior_->text(),     txtEspLinhas_->text(),
            txtEspColunas_->text()};
}

bool frmMassaEtiquetas::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Only a single printable character is checked. Backspace, arrows, shortcuts and other
        // keys with no text reach the input unchanged.
        if (edit && text.size() == 1 && text[0].isPrint()) {
            const bool integerOnly = edit == txtColunas_ || edit == txtLinhas_;
            // The key is judged against the text the input holds before it is inserted. A result
            // of 0 swallows the key by returning true. Rows and columns ask for integers only.
            if (text_rules::Tecla_Numerica(edit->text(), text[0].unicode(), integerOnly) == 0)
                return true;
        }
    }
    return RunWindow::eventFilter(watched, event);
}

void frmMassaEtiquetas::setRunState(bool on) {
    setRunning(on);
    cmdCancelar_->setVisible(on);
    cmdefetuar_->setEnabled(!on);
    cmdVoltar_->setEnabled(!on);
    // Disabling the measure group also freezes the model and printer choice while labels print.
    picLivre4_->setEnabled(!on);
    c_.ui.setBusy(on);
}

void frmMassaEtiquetas::progress(qint64 count) {
    // progressDue decides when a repaint is due. processEvents then lets a click on Cancelar reach
    // stopRequested, which printLabels reads through cancelRequested.
    if (!progressDue()) return;
    lblTotal_->setText(QString::number(count));
    QApplication::processEvents();
}

void frmMassaEtiquetas::cmdefetuar_Click() {
    // Guards against a second run started from inside processEvents while printing.
    if (running()) return;
    QString error;
    // The fields are checked before any printer or file is touched. A bad value shows the error
    // text filled in by readLabelSheet.
    auto sheet = readLabelSheet(fields(), &error);
    if (!sheet) {
        c_.ui.inform(error);
        return;
    }
    // The district option is not part of the text fields, so it is added to the sheet once the
    // sheet has been read.
    sheet->districtLine = chkBairro_->isChecked();
    const int choice = cmbImpressora_->currentIndex();
    if (choice < 0) {
        c_.ui.inform(print::kNoPrinter);
        return;
    }
    const QString data = cmbImpressora_->itemData(choice).toString();
    if (data == kPdfData) {
        ui::FileRequest request;
        request.title = QStringLiteral("Salvar etiquetas em PDF");
        request.fileName = QStringLiteral("etiquetas.pdf");
        request.filter = QStringLiteral("Arquivo PDF (*.pdf)|*.pdf");
        request.defaultExt = QStringLiteral("pdf");
        const QString file = c_.ui.saveFileName(request);
        // Cancelling the save dialog returns before c_.printer is changed.
        if (file.isEmpty()) return;
        c_.printer.usePdfFile(file);
    } else {
        c_.printer.useSystemPrinter(data);
    }
    const int model = cmbModelo_->currentIndex();
    // The page size is set only for a catalogue model. With typed measures, c_.printer keeps the
    // page size it already had.
    if (model > 0 && model <= labelModels().size())
        c_.printer.setPageSize(QPageSize(labelModels()[model - 1].page));

    // Clears any stop left over from a previous cancelled run before starting.
    clearStop();
    lblTotal_->setText(QStringLiteral("0"));
    fraAlterados_->setVisible(true);
    setRunState(true);
    LabelResult result;
    try {
        result = printLabels(c_.selection, *sheet, c_.printer, this);
    } catch (const print::Error& e) {
        // The run state is cleared before the message so the window is usable again once the box
        // closes.
        setRunState(false);
        c_.ui.inform(e.text(), QString(), ui::Icon::Critical);
        return;
    } catch (const db::Error& e) {
        setRunState(false);
        c_.ui.inform(QStringLiteral("Erro ao ler os dados das etiquetas: ") + e.description(),
                     QString(), ui::Icon::Critical);
        return;
    }
    // After a run the counter shows the count printLabels reports, even when progress skipped the
    // last update.
    lblTotal_->setText(QString::number(result.printed));
    setRunState(false);
}

}  // namespace output
