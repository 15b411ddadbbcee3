/*
 * Builds and drives the program's single window. The constructor lays out the widgets through the
 * build helpers, wires them in connectSignals and then loads the black list from the program
 * folder. Efetuar and the Arq. 1 button start one of three operations, which run inside the click
 * handler with this window passed as their RunObserver. beginRun disables the controls. The
 * operation reports counts through addCounts and calls pulse, which repaints and processes events
 * at most once every repaintEveryMs_. endRun re-enables everything before the results in the
 * temporary folder are opened. A close asked for during a run is deferred through closeRequested_
 * and carried out by endRun.
 */
#include "extractor/frm_extracao.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "middle/theme/accessible_names.h"
#include "middle/theme/wrapped_caption.h"

namespace vintrop {

namespace {

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// Counters start at "0" and must only ever hold a plain integer, because addToCounter reads the
// number back from the text.
QLabel* makeCounter(QWidget* parent, const char* name) {
    auto* l = new QLabel(QStringLiteral("0"), parent);
    l->setObjectName(QLatin1String(name));
    l->setFrameShape(QFrame::StyledPanel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(90);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// The label's text is the running total: "120" plus a delta of 5 becomes "125". A zero delta skips
// the parse and the setText call altogether.
void addToCounter(QLabel* label, qint64 delta) {
    if (delta != 0) label->setText(QString::number(label->text().toLongLong() + delta));
}

}  // namespace

// The order matters here. buildWindow must create the widgets before the size uses
// minimumSizeHint. The black list is loaded last because a load can write to the status line,
// which buildWindow creates.
frmExtracao::frmExtracao(VintropUi& ui, const Folders& folders, QWidget* parent)
    : QWidget(parent), ui_(ui), folders_(folders) {
    setObjectName(QStringLiteral("frmExtracao"));
    theme::installAccessibleNames();
    setWindowTitle(
        QStringLiteral("Vintrop - Extração de emails de arquivos e operações com "
                       "arquivos"));
    buildWindow();
    // Room for long paths in the list, but never more than the screen shows (down to the
    // smallest size the window's rows allow).
    QSize size(1040, 620);
    // Example: on a 1024x600 work area the wished 1040x620 becomes 1024x600, then grows again in
    // any dimension the minimum size hint needs. With no screen, the wished size is kept.
    if (const QScreen* s = screen())
        size = size.boundedTo(s->availableGeometry().size()).expandedTo(minimumSizeHint());
    resize(size);
    Carrega_Lista_Negra();
}

// lblStatus is created by buildStatusLine rather than returned. connectSignals runs last because
// it needs every widget the builders create.
void frmExtracao::buildWindow() {
    QVBoxLayout* left = buildFileColumn();

    // Right column: operations and options.
    auto* right = new QVBoxLayout;
    right->addWidget(buildOperationsFrame());
    right->addWidget(buildOptionsFrame());
    right->addStretch();

    // Counters and the status line.
    QHBoxLayout* counters = buildCountersRow();
    buildStatusLine();
    QHBoxLayout* bottom = buildBottomRow();

    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addSpacing(8);
    columns->addLayout(right);

    auto* root = new QVBoxLayout(this);
    root->addLayout(columns, 1);
    root->addSpacing(6);
    root->addLayout(counters);
    root->addWidget(lblStatus);
    root->addLayout(bottom);

    connectSignals();
}

// Left column: the file list and its commands.
QVBoxLayout* frmExtracao::buildFileColumn() {
    auto* lblArquivos = new QLabel(QStringLiteral("Arquivos"), this);
    // The list's row order is the order the operations receive the files in, so the first row is
    // the first file.
    lstArquivos = new QListWidget(this);
    lstArquivos->setObjectName(QStringLiteral("lstArquivos"));
    lstArquivos->setSelectionMode(QAbstractItemView::SingleSelection);
    lstArquivos->setMinimumWidth(300);
    lblArquivos->setBuddy(lstArquivos);
    lstArquivos->setAccessibleName(QStringLiteral("Arquivos"));  // a list's label is not heard

    cmdArqMais = makeButton(this, "cmdArqMais", QStringLiteral("Adicionar arquivos"));
    cmdArqMenos = makeButton(this, "cmdArqMenos", QStringLiteral("Excluir arquivos da lista"));
    cmdArqSubir =
        makeButton(this, "cmdArqSubir", QStringLiteral("Subir o arquivo selecionado na lista"));
    cmdArqLimpar = makeButton(this, "cmdArqLimpar", QStringLiteral("Limpar lista"));
    lblListados = makeCounter(this, "lblListados");

    auto* fileButtons = new QGridLayout;
    fileButtons->addWidget(cmdArqMais, 0, 0);
    fileButtons->addWidget(cmdArqMenos, 0, 1);
    // The longest caption has a row of its own: beside another it widened the window past an
    // 800-pixel screen.
    fileButtons->addWidget(cmdArqSubir, 1, 0, 1, 2);
    fileButtons->addWidget(cmdArqLimpar, 2, 0, 1, 2);

    auto* listedRow = new QHBoxLayout;
    listedRow->addStretch();
    listedRow->addWidget(new QLabel(QStringLiteral("Listados"), this));
    listedRow->addWidget(lblListados);

    // When an extraction starts, the text of Arquivo 1 is passed to it as its starting file
    // (arquivoInicial).
    txtArq1 = new QLineEdit(this);
    txtArq1->setObjectName(QStringLiteral("txtArq1"));
    cmdProcurar = makeButton(this, "cmdProcurar", QStringLiteral("&Procurar"));
    txtArq2 = new QLineEdit(this);
    txtArq2->setObjectName(QStringLiteral("txtArq2"));
    cmdProcurar2 = makeButton(this, "cmdProcurar2", QStringLiteral("P&rocurar"));
    cmdExtrairArqIncial =
        makeButton(this, "cmdExtrairArqIncial", QStringLiteral("Extrair do Arq. 1"));
    auto* arqGrid = new QGridLayout;
    auto* lblArq1 = new QLabel(QStringLiteral("Arquivo 1"), this);
    lblArq1->setBuddy(txtArq1);
    auto* lblArq2 = new QLabel(QStringLiteral("Arquivo 2"), this);
    lblArq2->setBuddy(txtArq2);
    arqGrid->addWidget(lblArq1, 0, 0);
    arqGrid->addWidget(txtArq1, 0, 1);
    arqGrid->addWidget(cmdProcurar, 0, 2);
    arqGrid->addWidget(cmdExtrairArqIncial, 0, 3);
    arqGrid->addWidget(lblArq2, 1, 0);
    arqGrid->addWidget(txtArq2, 1, 1);
    arqGrid->addWidget(cmdProcurar2, 1, 2);
    arqGrid->setColumnStretch(1, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(lblArquivos);
    left->addWidget(lstArquivos, 1);
    left->addLayout(fileButtons);
    left->addLayout(listedRow);
    left->addSpacing(6);
    left->addLayout(arqGrid);
    return left;
}

// No operation is checked at first, so checkedId stays -1 until the user picks one, and efetuar
// asks for a choice.
QGroupBox* frmExtracao::buildOperationsFrame() {
    fraOperacoes = new QGroupBox(
        QStringLiteral("Operações (resultam em novos arquivos txt com os resultados) "), this);
    fraOperacoes->setObjectName(QStringLiteral("fraOperacoes"));
    const QString opCaptions[3] = {
        QStringLiteral("Extrair e-mails dos arquivos   (pode repetir)"),
        QStringLiteral("Somar e-mails dos arquivos   (não repeti)"),
        QStringLiteral("E-mails que estão no primeiro arquivo mas não nos demais  (não repeti)")};
    grpOperacoes = new QButtonGroup(this);
    auto* opsLayout = new QVBoxLayout(fraOperacoes);
    for (int i = 0; i < 3; ++i) {
        optOeracoes[i] = new QRadioButton(opCaptions[i], fraOperacoes);
        optOeracoes[i]->setObjectName(QStringLiteral("optOeracoes%1").arg(i));
        // The button ids 0, 1 and 2 are the operation numbers efetuar dispatches on: extraction,
        // sum, and first-file-only.
        grpOperacoes->addButton(optOeracoes[i], i);
        // The longest caption wraps beside its button: on one line it kept the window wider
        // than an 800-pixel screen.
        opsLayout->addWidget(i == 2
                                 ? theme::wrapCaption(optOeracoes[i], opCaptions[i], fraOperacoes)
                                 : optOeracoes[i]);
    }
    cmdEfetuar = makeButton(this, "cmdEfetuar", QStringLiteral("Efetuar"));
    cmdEfetuar->setMinimumWidth(140);
    auto* efetuarRow = new QHBoxLayout;
    efetuarRow->addStretch();
    efetuarRow->addWidget(cmdEfetuar);
    opsLayout->addLayout(efetuarRow);
    return fraOperacoes;
}

QGroupBox* frmExtracao::buildOptionsFrame() {
    fraOpcoes = new QGroupBox(QStringLiteral("Opções"), this);
    fraOpcoes->setObjectName(QStringLiteral("fraOpcoes"));
    const QString orderCaptions[3] = {QStringLiteral("Não classificar"),
                                      QStringLiteral("Classificar por Dominio"),
                                      QStringLiteral("Classificar por Nome")};
    auto* orderGroup = new QButtonGroup(this);
    auto* optLayout = new QGridLayout(fraOpcoes);
    for (int i = 0; i < 3; ++i) {
        optClassificar[i] = new QRadioButton(orderCaptions[i], fraOpcoes);
        optClassificar[i]->setObjectName(QStringLiteral("optClassificar%1").arg(i));
        orderGroup->addButton(optClassificar[i], i);
        optLayout->addWidget(optClassificar[i], i, 0, 1, 3);
    }
    optClassificar[0]->setChecked(true);

    chkSeparador = new QCheckBox(QStringLiteral("Na mesma linha separados por"), fraOpcoes);
    chkSeparador->setObjectName(QStringLiteral("chkSeparador"));
    txtSeparador = new QLineEdit(QStringLiteral(","), fraOpcoes);
    txtSeparador->setObjectName(QStringLiteral("txtSeparador"));
    txtSeparador->setMaximumWidth(60);
    // The separator field stays disabled until chkSeparador is ticked, because connectSignals ties
    // its enabled state to the check box. Its text is still read by runExtraction either way.
    txtSeparador->setEnabled(false);
    auto* sepRow = new QHBoxLayout;
    sepRow->addWidget(chkSeparador);
    sepRow->addWidget(txtSeparador);
    sepRow->addStretch();
    optLayout->addLayout(sepRow, 3, 0, 1, 3);

    const QString arqCaptions[3] = {QStringLiteral("Sites  ou"), QStringLiteral("E-mails"),
                                    QStringLiteral("www")};
    auto* arqRow = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        chkArq[i] = new QCheckBox(arqCaptions[i], fraOpcoes);
        chkArq[i]->setObjectName(QStringLiteral("chkArq%1").arg(i));
        arqRow->addWidget(chkArq[i]);
    }
    arqRow->addStretch();
    optLayout->addLayout(arqRow, 4, 0, 1, 3);
    Check1 = new QCheckBox(QStringLiteral("Verificar e não repetir"), fraOpcoes);
    Check1->setObjectName(QStringLiteral("Check1"));
    chkDominio = new QCheckBox(QStringLiteral("Incluir dominio a esquerda"), fraOpcoes);
    chkDominio->setObjectName(QStringLiteral("chkDominio"));
    optLayout->addWidget(Check1, 5, 0, 1, 3);
    optLayout->addWidget(chkDominio, 6, 0, 1, 3);
    return fraOpcoes;
}

QHBoxLayout* frmExtracao::buildCountersRow() {
    lblLidos = makeCounter(this, "lblLidos");
    lblOk = makeCounter(this, "lblOk");
    lblDespreazdo = makeCounter(this, "lblDespreazdo");
    auto* counters = new QHBoxLayout;
    counters->addWidget(new QLabel(QStringLiteral("Lidos"), this));
    counters->addWidget(lblLidos);
    counters->addSpacing(16);
    counters->addWidget(new QLabel(QStringLiteral("Ok"), this));
    counters->addWidget(lblOk);
    counters->addSpacing(16);
    counters->addWidget(new QLabel(QStringLiteral("Desprezados"), this));
    counters->addWidget(lblDespreazdo);
    counters->addStretch();
    return counters;
}

void frmExtracao::buildStatusLine() {
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setFrameShape(QFrame::StyledPanel);
    lblStatus->setFrameShadow(QFrame::Sunken);
    lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The minimum height is two lines of text plus 8 pixels for frame and margin; for example,
    // 2×16+8 = 40 pixels with a 16-pixel line spacing.
    lblStatus->setMinimumHeight(fontMetrics().lineSpacing() * 2 + 8);
    // Plain text keeps characters such as "<" in file names and error strings from being read as
    // rich text.
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setMargin(3);
}

QHBoxLayout* frmExtracao::buildBottomRow() {
    cmdListaNegra = makeButton(this, "cmdListaNegra", QStringLiteral("Editar &Lista Negra"));
    cmdListaNegraRecarregar =
        makeButton(this, "cmdListaNegraRecarregar", QStringLiteral("&Recarregar Lista Negra"));
    cmdAjuda = makeButton(this, "cmdAjuda", QStringLiteral("Ajuda"));
    cmdFechar = makeButton(this, "cmdFechar", QStringLiteral("&SAIR"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cmdListaNegra);
    bottom->addWidget(cmdListaNegraRecarregar);
    bottom->addWidget(cmdAjuda);
    bottom->addStretch();
    bottom->addWidget(cmdFechar);
    return bottom;
}

void frmExtracao::connectSignals() {
    connect(cmdArqMais, &QPushButton::clicked, this, &frmExtracao::addFiles);
    connect(cmdArqMenos, &QPushButton::clicked, this, &frmExtracao::removeFile);
    connect(cmdArqSubir, &QPushButton::clicked, this, &frmExtracao::moveFileUp);
    connect(cmdArqLimpar, &QPushButton::clicked, this, &frmExtracao::clearFiles);
    connect(cmdEfetuar, &QPushButton::clicked, this, &frmExtracao::efetuar);
    connect(cmdExtrairArqIncial, &QPushButton::clicked, this, &frmExtracao::extrairDoArq1);
    connect(cmdListaNegra, &QPushButton::clicked, this, &frmExtracao::editBlackList);
    connect(cmdListaNegraRecarregar, &QPushButton::clicked, this, &frmExtracao::reloadBlackList);
    connect(cmdAjuda, &QPushButton::clicked, this, &frmExtracao::showHelp);
    // close() passes through closeEvent, so pressing SAIR during a run only requests a stop.
    connect(cmdFechar, &QPushButton::clicked, this, &QWidget::close);
    // The lambdas use this as their context object, so they are disconnected when the window is
    // destroyed.
    connect(cmdProcurar, &QPushButton::clicked, this, [this] { browse(txtArq1); });
    connect(cmdProcurar2, &QPushButton::clicked, this, [this] { browse(txtArq2); });
    connect(chkSeparador, &QCheckBox::toggled, txtSeparador, &QWidget::setEnabled);
}

QStringList frmExtracao::arquivos() const {
    QStringList files;
    for (int i = 0; i < lstArquivos->count(); ++i) files << lstArquivos->item(i)->text();
    return files;
}

void frmExtracao::updateListed() {
    lblListados->setText(QString::number(lstArquivos->count()));
}

// Cancelling the dialog adds nothing. The same file can be added more than once, since addItem
// does no check.
void frmExtracao::addFiles() {
    const QStringList files =
        ui_.chooseFiles(QStringLiteral("Adicionar arquivos"), QStringLiteral("All Files (*)"));
    for (const QString& f : files) lstArquivos->addItem(f);
    updateListed();
}

void frmExtracao::removeFile() {
    const int row = lstArquivos->currentRow();
    // A current row that is also selected is required. After the reset below, both conditions fail
    // until the user clicks a file again.
    if (row < 0 || !lstArquivos->item(row)->isSelected()) return;
    delete lstArquivos->takeItem(row);
    // Nothing stays selected, so a second press does not take another file by surprise.
    lstArquivos->setCurrentRow(-1);
    lstArquivos->clearSelection();
    updateListed();
}

// Example: the selected file in row 3 is taken out, put back at row 2 and stays current there.
// Repeated presses keep moving it up until it reaches row 0, where the guard stops.
void frmExtracao::moveFileUp() {
    const int row = lstArquivos->currentRow();
    if (row <= 0 || !lstArquivos->item(row)->isSelected()) return;
    QListWidgetItem* item = lstArquivos->takeItem(row);
    lstArquivos->insertItem(row - 1, item);
    lstArquivos->setCurrentRow(row - 1);
}

void frmExtracao::clearFiles() {
    lstArquivos->clear();
    lblListados->setText(QStringLiteral("0"));
}

void frmExtracao::browse(QLineEdit* field) {
    const QString file = ui_.chooseFile(QStringLiteral("Procurar"), QStringLiteral("*.* (*)"));
    // A cancelled dialog returns an empty name and leaves the field as it was; a name that no
    // longer exists is also ignored.
    if (!file.isEmpty() && QFileInfo::exists(file)) field->setText(file);
}

void frmExtracao::Status(const QString& text) {
    lblStatus->setText(text + QLatin1Char('\n'));
}

// repaint() paints at once rather than on the next pass of the event loop, so the zeros show
// before efetuar's pause and the run.
void frmExtracao::resetCounters() {
    for (QLabel* l : {lblOk, lblLidos, lblDespreazdo}) {
        l->setText(QStringLiteral("0"));
        l->repaint();
    }
}

void frmExtracao::efetuar() {
    // A run processes events from pulse, so a click can arrive while one is active; this guard
    // drops it.
    if (running_) return;
    if (lstArquivos->count() == 0) return;
    const int op = grpOperacoes->checkedId();
    if (op < 0) {
        ui_.message(QStringLiteral("Escolha uma operação."));
        return;
    }
    // The first-file-only operation compares the first file against the rest, so it needs at least
    // two files.
    if (op == 2 && lstArquivos->count() == 1) {
        ui_.message(QStringLiteral("É preciso indicar pelo menos 2 arquivos."));
        return;
    }
    resetCounters();
    ui_.pause(500);
    if (op == 0)
        runExtraction();
    else if (op == 1)
        runSum();
    else
        runExclusive();
}

// Unlike efetuar, this starts an extraction without requiring files in the list and without
// resetting the counters, so their totals keep growing from the previous run.
void frmExtracao::extrairDoArq1() {
    if (running_) return;
    runExtraction();
}

int frmExtracao::chosenOrder() const {
    // The options read "Não classificar", "por Dominio", "por Nome".
    if (optClassificar[1]->isChecked()) return PorDominio;
    if (optClassificar[2]->isChecked()) return PorNome;
    return NaoClassificar;
}

// Pending counts are zeroed and the repaint timer is restarted, so the first pulse waits a full
// interval. cmdEfetuar is disabled through its frame fraOperacoes, and cmdFechar is left enabled
// so the user can still ask to close.
void frmExtracao::beginRun() {
    running_ = true;
    pendingLidos_ = pendingOk_ = pendingDesprezados_ = 0;
    sincePaint_.start();
    // Nothing else may start while a run lets the window process its events.
    for (QWidget* w : std::initializer_list<QWidget*>{
             lstArquivos, cmdArqMais, cmdArqMenos, cmdArqSubir, cmdArqLimpar, fraOperacoes,
             fraOpcoes, cmdListaNegra, cmdListaNegraRecarregar, cmdAjuda, cmdExtrairArqIncial,
             cmdProcurar, cmdProcurar2})
        w->setEnabled(false);
    ui_.setBusy(true);
}

bool frmExtracao::endRun(const RunResult& result) {
    // showCounts runs first so that counts added since the last pulse reach the labels before
    // anything else.
    showCounts();
    ui_.setBusy(false);
    for (QWidget* w : std::initializer_list<QWidget*>{
             lstArquivos, cmdArqMais, cmdArqMenos, cmdArqSubir, cmdArqLimpar, fraOperacoes,
             fraOpcoes, cmdListaNegra, cmdListaNegraRecarregar, cmdAjuda, cmdExtrairArqIncial,
             cmdProcurar, cmdProcurar2})
        w->setEnabled(true);
    // running_ must be false before close(); otherwise closeEvent would defer the close again and
    // the window would stay open.
    running_ = false;
    if (closeRequested_) {
        // A requested close wins over any result: nothing is opened or reported, and the caller
        // returns.
        close();
        return false;
    }
    if (!result.ok) {
        ui_.message(result.error);
        return false;
    }
    return true;
}

void frmExtracao::reportUnmappable(const RunResult& result) {
    if (result.unmappable > 0)
        ui_.message(QStringLiteral("%1 caractere(s) sem lugar na codificação dos arquivos de "
                                   "resultado (Windows-1252) foram gravados como \"?\".")
                        .arg(result.unmappable));
}

void frmExtracao::openResult(const QString& path) {
    // The temporary folder the result lives in is passed to openFile as its second argument. When
    // opening fails, the user is told the path instead.
    if (!ui_.openFile(path, folders_.temp))
        ui_.message(QStringLiteral("O resultado está em \"%1\", mas não foi possível abri-lo com "
                                   "o programa padrão do sistema.")
                        .arg(path));
}

void frmExtracao::runExtraction() {
    // Options are read from the widgets before beginRun disables them, and the result goes to
    // kResultImport in the temporary folder.
    ExtractionOptions options;
    options.classificar = chosenOrder();
    options.links = chkArq[0]->isChecked();
    options.separador = chkSeparador->isChecked();
    options.textoSeparador = txtSeparador->text();
    options.arquivoInicial = txtArq1->text();
    const QString path = folders_.temp + kResultImport;
    beginRun();
    const RunResult result = extractAddresses(arquivos(), options, listaNegra_, path, *this);
    // On a deferred close or a failed run, no result is opened.
    if (!endRun(result)) return;
    openResult(path);
    reportUnmappable(result);
    // Files that could not be read do not stop the run. The result still opens, then each skipped
    // file is listed with its reason, one per \r-separated line.
    if (!result.unreadable.isEmpty()) {
        QString text = QStringLiteral("Estes arquivos não puderam ser lidos e ficaram de fora:");
        for (const FileProblem& p : result.unreadable)
            text += QLatin1Char('\r') + p.path + QStringLiteral(" (") + p.reason + QLatin1Char(')');
        ui_.message(text);
    }
}

void frmExtracao::runSum() {
    // Sum and first-file-only both write two result files, r1 and r2, and open them in that order.
    const QString r1 = folders_.temp + kResult1;
    const QString r2 = folders_.temp + kResult2;
    beginRun();
    const RunResult result = sumLists(arquivos(), chosenOrder(), listaNegra_, r1, r2, *this);
    if (!endRun(result)) return;
    openResult(r1);
    ui_.pause(500);
    openResult(r2);
    reportUnmappable(result);
}

void frmExtracao::runExclusive() {
    const QString r1 = folders_.temp + kResult1;
    const QString r2 = folders_.temp + kResult2;
    beginRun();
    const RunResult result =
        exclusiveToFirst(arquivos(), chosenOrder(), listaNegra_, r1, r2, *this);
    if (!endRun(result)) return;
    openResult(r1);
    openResult(r2);
    reportUnmappable(result);
}

// The running operation calls this. Totals only build up here and reach the labels in showCounts,
// so counting costs no painting.
void frmExtracao::addCounts(qint64 lidos, qint64 ok, qint64 desprezados) {
    pendingLidos_ += lidos;
    pendingOk_ += ok;
    pendingDesprezados_ += desprezados;
}

// Example: with lblOk showing "100" and 30 pending, it then shows "130" and pending drops to 0, so
// the same counts are never added twice.
void frmExtracao::showCounts() {
    addToCounter(lblLidos, pendingLidos_);
    addToCounter(lblOk, pendingOk_);
    addToCounter(lblDespreazdo, pendingDesprezados_);
    pendingLidos_ = pendingOk_ = pendingDesprezados_ = 0;
}

void frmExtracao::pulse() {
    // Repainting after every item would cost more than the work itself.
    if (sincePaint_.elapsed() < repaintEveryMs_) return;
    // Counts are flushed, then pending events run. This is where repaints happen and where a click
    // on SAIR reaches closeEvent, which sets the flag that stopRequested returns.
    showCounts();
    QApplication::processEvents();
    // The timer restarts after processEvents, so time spent handling events does not count toward
    // the next interval.
    sincePaint_.start();
}

void frmExtracao::Carrega_Lista_Negra() {
    // A missing file is not a failure; the list just stays empty. A read error produces a message
    // with the path and the reason.
    if (!listaNegra_.Carrega_Lista_Negra(folders_.program + kBlackListFile)) {
        ui_.message(QStringLiteral("Não foi possível ler a lista negra \"%1\" (%2).")
                        .arg(folders_.program + kBlackListFile, listaNegra_.errorString()));
        return;
    }
    // Entries past the limit are counted by the list rather than loaded, and the status line
    // reports how many.
    if (listaNegra_.ignored() > 0)
        Status(QStringLiteral("Lista negra: só as primeiras 1000 entradas valem; %1 foram "
                              "ignoradas.")
                   .arg(listaNegra_.ignored()));
}

void frmExtracao::reloadBlackList() {
    Carrega_Lista_Negra();
}

void frmExtracao::editBlackList() {
    const QString path = folders_.program + kBlackListFile;
    // A missing list is first created with the commented template from createBlackListFile. If
    // that fails, the editor is not opened.
    if (!QFileInfo::exists(path) && !createBlackListFile(path)) {
        ui_.message(
            QStringLiteral("A lista negra deve ser gravada na mesma pasta do programa, "
                           "mas não foi possivel gravar."));
        return;
    }
    // The list is held in memory, so edits made in the opened file take effect only after
    // Carrega_Lista_Negra runs again.
    if (!ui_.openFile(path, folders_.program))
        ui_.message(QStringLiteral("A lista negra está em \"%1\", mas não foi possível abri-la "
                                   "com o programa padrão do sistema.")
                        .arg(path));
}

void frmExtracao::showHelp() {
    ui_.message(
        QStringLiteral("       Ajuda do Vintrop:\r"
                       "O programa efetua operações com arquivos textos, do tipo html, "
                       "txt,csv etc.\r"
                       "Para a operação (1), os arquivos podem conter qualquer texto, "
                       "somente os emails vão ser extraidos.\r"
                       "Para as operações (2) e (3) os arquivos devem conter apenas "
                       "emails, um por linha.\r"));
}

void frmExtracao::closeEvent(QCloseEvent* event) {
    // During a run the close is refused and only recorded. The run sees it through stopRequested,
    // and endRun calls close() again once running_ is false.
    if (running_) {
        // Stop the run first; it closes the window when it has let go of its files.
        closeRequested_ = true;
        event->ignore();
        return;
    }
    event->accept();
    emit finished();
}

}  // namespace vintrop
