/*
 * Imports people from a vCard or CSV file into the open database, and exports them to vCard or
 * CSV. Choosing a file runs carregaArquivo, which opens the source, shows a column-to-field
 * mapping for CSV, and builds a preview with atualizaPrevia. Changing a column's target or the
 * duplicates option rebuilds the preview, and importing runs importa and then previews again. The
 * fields fonte_ (the source and its mapping), existentes_ (the stored people, read once and reset
 * after an import or error) and previa_ (counts and first rows, which decide whether Import is
 * enabled) are shared. ocupado and the Progress observer bracket each long run, with rodando_ and
 * cancelar_ telling handlers that a run is in progress.
 */
#include "permuto/frm_permuto.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <climits>

#include "ground/settings/settings.h"
#include "middle/frame/frame.h"
#include "middle/ui/ui.h"
#include "permuto/command_line.h"

namespace permuto {

// The bar and the cancel button during a long run; the window keeps taking input between
// chunks so that the cancel button works.
class frmPermuto::Progress : public db::WorkObserver {
  public:
    // bytes: the run reports the bytes of the file read, shown as a percentage; otherwise the
    // people done of the total.
    explicit Progress(frmPermuto& w, bool bytes = false) : w_(w), bytes_(bytes) {}
    // Clamps total to at least 1 so the divisions cannot divide by zero, and done to at most
    // total. In byte mode the bar counts per mille: 250 of 1000 bytes gives value 250 and the text
    // "25%". In people mode the counts are capped at INT_MAX because the bar takes an int.
    void progress(qint64 done, qint64 total) override {
        total = std::max<qint64>(total, 1);
        done = std::min(done, total);
        if (bytes_) {
            w_.prgProgresso_->setMaximum(1000);
            w_.prgProgresso_->setValue(int(done * 1000 / total));
            w_.prgProgresso_->setFormat(
                QStringLiteral("Lendo o arquivo: %1%").arg(done * 100 / total));
        } else {
            w_.prgProgresso_->setMaximum(int(std::min<qint64>(total, INT_MAX)));
            w_.prgProgresso_->setValue(int(std::min<qint64>(done, INT_MAX)));
            w_.prgProgresso_->setFormat(QStringLiteral("%1 de %2").arg(done).arg(total));
        }
        // Lets pending clicks run mid-run, including the cancel button and option changes;
        // handlers that would start another run check rodando_ and return.
        QCoreApplication::processEvents();
    }
    // Pumps events first so that a click on cancel waiting in the queue sets cancelar_ before it
    // is read.
    bool cancelRequested() override {
        QCoreApplication::processEvents();
        return w_.cancelar_;
    }

  private:
    // A reference, so an observer must not outlive the window; each one here is a local of a
    // window method.
    frmPermuto& w_;
    bool bytes_;
};

namespace {
// A label whose mnemonic moves the focus to buddy.
QLabel* buddyLabel(const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text);
    l->setBuddy(buddy);
    return l;
}
const QString kTitulo = QStringLiteral("Permuto - Importar e exportar pessoas");
}  // namespace

// Builds both tabs and the shared progress bar and cancel button. With no database open the tabs
// are disabled, so the import and export controls, which dereference connection_.database(),
// cannot be used.
frmPermuto::frmPermuto(ui::Ui& ui, db::Connection& connection, QWidget* parent)
    : QWidget(parent), ui_(ui), connection_(connection) {
    setObjectName(QStringLiteral("frmPermuto"));
    setWindowTitle(kTitulo);
    auto* main = new QVBoxLayout(this);
    lblBanco_ = new QLabel(this);
    lblBanco_->setObjectName(QStringLiteral("lblBanco"));
    lblBanco_->setText(connection_.isOpen()
                           ? QStringLiteral("Banco de dados: ") + connection_.path()
                           : QStringLiteral("Nenhum banco de dados aberto."));
    main->addWidget(lblBanco_);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabOperacao"));
    auto* imp = new QWidget;
    auto* exp = new QWidget;
    montaImportar(imp);
    montaExportar(exp);
    tabs_->addTab(imp, QStringLiteral("&Importar"));
    tabs_->addTab(exp, QStringLiteral("&Exportar"));
    main->addWidget(tabs_, 1);
    auto* bottom = new QHBoxLayout;
    prgProgresso_ = new QProgressBar(this);
    prgProgresso_->setObjectName(QStringLiteral("prgProgresso"));
    prgProgresso_->setAccessibleName(QStringLiteral("Progresso"));
    prgProgresso_->setTextVisible(true);
    prgProgresso_->setValue(0);
    prgProgresso_->setFormat(QString());  // no text until something runs
    cmdCancelar_ = new QPushButton(QStringLiteral("&Cancelar"), this);
    cmdCancelar_->setObjectName(QStringLiteral("cmdCancelar"));
    cmdCancelar_->setEnabled(false);
    connect(cmdCancelar_, &QPushButton::clicked, this, [this] { cmdCancelar_Click(); });
    bottom->addWidget(prgProgresso_, 1);
    bottom->addWidget(cmdCancelar_);
    main->addLayout(bottom);
    // Room for the preview's columns, but never more than the screen shows (down to the smallest
    // size the window's rows allow).
    QSize size(1000, 760);
    // Bounded by the screen, then raised to the minimum size hint: a 1366x728 screen gives
    // 1000x728, or more if the rows need it.
    if (const QScreen* s = screen())
        size = size.boundedTo(s->availableGeometry().size()).expandedTo(minimumSizeHint());
    resize(size);
    if (!connection_.isOpen()) tabs_->setEnabled(false);
}

frmPermuto::~frmPermuto() = default;

// The mapping grid has three columns: the file's column name, its value in the first sample row,
// and a combo choosing its target.
void frmPermuto::montaImportar(QWidget* page) {
    auto* v = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    txtArquivo_ = new QLineEdit(page);
    txtArquivo_->setObjectName(QStringLiteral("txtArquivo"));
    txtArquivo_->setReadOnly(true);
    cmdEscolher_ = new QPushButton(QStringLiteral("E&scolher arquivo..."), page);
    cmdEscolher_->setObjectName(QStringLiteral("cmdEscolher"));
    connect(cmdEscolher_, &QPushButton::clicked, this, [this] { cmdEscolher_Click(); });
    row->addWidget(buddyLabel(QStringLiteral("&Arquivo (vCard ou CSV):"), txtArquivo_));
    row->addWidget(txtArquivo_, 1);
    row->addWidget(cmdEscolher_);
    v->addLayout(row);
    lblFormato_ = new QLabel(page);
    lblFormato_->setObjectName(QStringLiteral("lblFormato"));
    v->addWidget(lblFormato_);

    auto* middle = new QHBoxLayout;
    grdMapa_ = new QTableWidget(0, 3, page);
    grdMapa_->setObjectName(QStringLiteral("grdMapa"));
    grdMapa_->setAccessibleName(QStringLiteral("Colunas do arquivo e campos"));
    grdMapa_->setHorizontalHeaderLabels(
        {QStringLiteral("Coluna do arquivo"), QStringLiteral("Exemplo"), QStringLiteral("Campo")});
    grdMapa_->horizontalHeader()->setStretchLastSection(true);
    // Never narrower than its caption, whatever the contents.
    grdMapa_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // The caption's width plus a 24-pixel margin.
    grdMapa_->horizontalHeader()->setMinimumSectionSize(
        grdMapa_->horizontalHeader()->fontMetrics().horizontalAdvance(
            QStringLiteral("Coluna do arquivo")) +
        24);
    grdMapa_->verticalHeader()->hide();
    grdMapa_->verticalHeader()->setDefaultSectionSize(28);
    grdMapa_->setWordWrap(false);
    grdMapa_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* mapBox = new QVBoxLayout;
    mapBox->addWidget(buddyLabel(QStringLiteral("Colunas do CSV e &campos:"), grdMapa_));
    mapBox->addWidget(grdMapa_);
    middle->addLayout(mapBox, 2);

    auto* dupBox =
        new QGroupBox(QStringLiteral("Pessoas que já existem (mesmo e-mail ou nome)"), page);
    dupBox->setObjectName(QStringLiteral("fraDuplicados"));
    auto* dv = new QVBoxLayout(dupBox);
    optPular_ = new QRadioButton(QStringLiteral("&Não importar"), dupBox);
    optPular_->setObjectName(QStringLiteral("optPular"));
    optAtualizar_ = new QRadioButton(QStringLiteral("A&tualizar com os dados do arquivo"), dupBox);
    optAtualizar_->setObjectName(QStringLiteral("optAtualizar"));
    optIncluir_ = new QRadioButton(QStringLiteral("Incluir &outra pessoa"), dupBox);
    optIncluir_->setObjectName(QStringLiteral("optIncluir"));
    optPular_->setChecked(true);
    // toggled fires for the button turned off as well as the one turned on; reacting only to on
    // rebuilds the preview once per change.
    for (QRadioButton* b : {optPular_, optAtualizar_, optIncluir_}) {
        dv->addWidget(b);
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on) atualizaPrevia();
        });
    }
    dv->addStretch(1);
    middle->addWidget(dupBox, 1);
    v->addLayout(middle, 3);

    // Starts with no columns; atualizaPrevia sets them each time it fills the preview.
    grdPrevia_ = new QTableWidget(0, 0, page);
    grdPrevia_->setObjectName(QStringLiteral("grdPrevia"));
    grdPrevia_->setAccessibleName(QStringLiteral("Prévia"));
    grdPrevia_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPrevia_->verticalHeader()->hide();
    grdPrevia_->verticalHeader()->setDefaultSectionSize(24);
    grdPrevia_->setWordWrap(false);
    v->addWidget(buddyLabel(QStringLiteral("&Prévia (as primeiras linhas como serão gravadas):"),
                            grdPrevia_));
    v->addWidget(grdPrevia_, 3);
    lblContagem_ = new QLabel(page);
    lblContagem_->setObjectName(QStringLiteral("lblContagem"));
    v->addWidget(lblContagem_);
    lblSemCampo_ = new QLabel(page);
    lblSemCampo_->setObjectName(QStringLiteral("lblSemCampo"));
    lblSemCampo_->setWordWrap(true);
    lblSemCampo_->hide();
    v->addWidget(lblSemCampo_);
    lstRecusas_ = new QListWidget(page);
    lstRecusas_->setObjectName(QStringLiteral("lstRecusas"));
    lstRecusas_->setAccessibleName(QStringLiteral("Recusadas, e o que ficou de fora"));
    lstRecusas_->setMaximumHeight(72);
    v->addWidget(buddyLabel(QStringLiteral("&Recusadas, e o que ficou de fora:"), lstRecusas_));
    v->addWidget(lstRecusas_);
    cmdImportar_ = new QPushButton(QStringLiteral("I&mportar"), page);
    cmdImportar_->setObjectName(QStringLiteral("cmdImportar"));
    // Stays disabled until a preview passes podeImportar.
    cmdImportar_->setEnabled(false);
    connect(cmdImportar_, &QPushButton::clicked, this, [this] { cmdImportar_Click(); });
    auto* br = new QHBoxLayout;
    br->addStretch(1);
    br->addWidget(cmdImportar_);
    v->addLayout(br);
}

void frmPermuto::montaExportar(QWidget* page) {
    auto* form = new QFormLayout(page);
    cmbFormato_ = new QComboBox(page);
    cmbFormato_->setObjectName(QStringLiteral("cmbFormato"));
    // Each entry carries its Formato as int data, which cmdExportar_Click casts back.
    for (Formato f : {Formato::VCard30, Formato::VCard40, Formato::Csv, Formato::CsvWebmail})
        cmbFormato_->addItem(formatoNome(f), int(f));
    form->addRow(buddyLabel(QStringLiteral("&Formato:"), cmbFormato_), cmbFormato_);
    cmbGrupo_ = new QComboBox(page);
    cmbGrupo_->setObjectName(QStringLiteral("cmbGrupo"));
    // Data 0 stands for all people; the groups' own data follows, added only when a database is
    // open.
    cmbGrupo_->addItem(QStringLiteral("Todas as pessoas"), 0);
    if (connection_.isOpen())
        for (const db::ChooserItem& g : db::groupChoices(*connection_.database()))
            cmbGrupo_->addItem(g.text, g.data);
    form->addRow(buddyLabel(QStringLiteral("&Pessoas:"), cmbGrupo_), cmbGrupo_);
    chkFoto_ =
        new QCheckBox(QStringLiteral("Incluir a primeira &foto de cada pessoa (vCard)"), page);
    chkFoto_->setObjectName(QStringLiteral("chkFoto"));
    form->addRow(chkFoto_);
    cmdExportar_ = new QPushButton(QStringLiteral("E&xportar..."), page);
    cmdExportar_->setObjectName(QStringLiteral("cmdExportar"));
    connect(cmdExportar_, &QPushButton::clicked, this, [this] { cmdExportar_Click(); });
    form->addRow(cmdExportar_);
}

// Marks the start or end of a long run. cancelar_ is cleared both times so that a cancel from one
// run never stops the next. On the way out Import is enabled only if podeImportar allows it.
void frmPermuto::ocupado(bool on) {
    rodando_ = on;
    cancelar_ = false;
    cmdCancelar_->setEnabled(on);
    cmdEscolher_->setEnabled(!on);
    cmdImportar_->setEnabled(!on && podeImportar());
    cmdExportar_->setEnabled(!on);
    grdMapa_->setEnabled(!on);
    ui_.setBusy(on);
}

// Pular is the answer whenever neither other option is checked.
Duplicados frmPermuto::duplicados() const {
    if (optAtualizar_->isChecked()) return Duplicados::Atualizar;
    if (optIncluir_->isChecked()) return Duplicados::Incluir;
    return Duplicados::Pular;
}

// The folder is remembered under "pasta_importar" in the "permuto" section; an empty path means
// the dialog was dismissed and nothing changes.
void frmPermuto::cmdEscolher_Click() {
    ui::FileRequest r;
    r.title = QStringLiteral("Arquivo a importar");
    r.folder =
        settings::readText(QStringLiteral("pasta_importar"), QString(), QLatin1String("permuto"));
    r.filter =
        QStringLiteral("Contatos (vCard ou CSV)|*.vcf;*.vcard;*.csv;*.txt|Todos os arquivos|*");
    const QString path = ui_.openFileName(r);
    if (path.isEmpty()) return;
    settings::writeText(QStringLiteral("pasta_importar"), frame::Pasta_De(path),
                        QLatin1String("permuto"));
    carregaArquivo(path);
}

// A file must be loaded, neither the source nor the preview may carry an error, the preview must
// not have been cancelled, and at least one record read must not be refused: 10 read with 10
// refused gives false.
bool frmPermuto::podeImportar() const {
    return !arquivo_.isEmpty() && fonte_.erro.isEmpty() && previa_.erro.isEmpty() &&
           !previa_.cancelada && previa_.lidos > previa_.recusados;
}

// Resetting previa_ to its defaults makes podeImportar false until a new preview is built.
void frmPermuto::limpaPrevia() {
    previa_ = Previa{};
    grdPrevia_->setRowCount(0);
    lstRecusas_->clear();
    lblSemCampo_->hide();
    cmdImportar_->setEnabled(false);
}

// On an error the file name is cleared as well, so atualizaPrevia and podeImportar behave as if no
// file were chosen.
void frmPermuto::carregaArquivo(const QString& path) {
    ui_.setBusy(true);
    arquivo_ = path;
    txtArquivo_->setText(path);
    // Only the beginning is read now; the preview goes through the whole file, a block at a time.
    fonte_ = abreFonte(path, rotulos(*connection_.database()));
    existentes_.reset();  // read again for a new file: the registry may have changed meanwhile
    ui_.setBusy(false);
    if (!fonte_.erro.isEmpty()) {
        limpaPrevia();
        grdMapa_->setRowCount(0);
        lblFormato_->clear();
        lblContagem_->clear();
        arquivo_.clear();
        ui_.inform(
            QStringLiteral("Nada pode ser importado de \"%1\".").arg(path) + u'\r' + fonte_.erro,
            kProgramTitle);
        return;
    }
    lblFormato_->setText(fonte_.descricao);
    mostraMapa();
    atualizaPrevia();
}

// Fills the grid only for a CSV source with a non-empty mapping; otherwise it stays empty and
// disabled.
void frmPermuto::mostraMapa() {
    grdMapa_->setRowCount(0);
    const bool csv = fonte_.tipo == Fonte::Tipo::Csv && !fonte_.mapa.isEmpty();
    grdMapa_->setEnabled(csv);
    if (!csv) return;
    const QStringList example = fonte_.amostra.value(0);
    grdMapa_->setRowCount(int(fonte_.mapa.size()));
    for (int i = 0; i < fonte_.mapa.size(); ++i) {
        grdMapa_->setItem(i, 0, new QTableWidgetItem(fonte_.colunas.value(i)));
        grdMapa_->setItem(i, 1, new QTableWidgetItem(example.value(i)));
        auto* combo = new QComboBox;
        combo->setObjectName(QStringLiteral("cmbCampo%1").arg(i));
        combo->setAccessibleName(QStringLiteral("Campo da coluna %1").arg(i + 1));
        for (int a : alvos()) combo->addItem(alvoNome(a), a);
        // Selects the combo entry whose data is the column's current target.
        combo->setCurrentIndex(combo->findData(fonte_.mapa[i]));
        // Writes the new target into the mapping and rebuilds the preview. When the file has a
        // header, the mapping is remembered under that header's text, so the same header later
        // comes back with these choices.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, i, combo] {
            fonte_.mapa[i] = combo->currentData().toInt();
            if (fonte_.cabecalho) lembraMapa(fonte_.colunas, fonte_.mapa);
            atualizaPrevia();
        });
        grdMapa_->setCellWidget(i, 2, combo);
    }
}

void frmPermuto::atualizaPrevia() {
    // While the stored people or the file are read (the window takes input for the cancel
    // button), a change of choice waits: the preview made then reads the choice afterwards.
    if (!connection_.isOpen() || arquivo_.isEmpty() || rodando_) return;
    // setBusy is called again after each ocupado(false), since ocupado turns it off, to keep the
    // window busy until the grids are filled.
    ui_.setBusy(true);
    OpcoesImportacao o;
    try {
        // The stored people are read only when absent: on a new file, after an import, or after a
        // database error.
        if (!existentes_) {
            // Some seconds on a large registry: with progress, and a cancel leaves no preview.
            Progress progress(*this);
            ocupado(true);
            lblContagem_->setText(QStringLiteral("Lendo as pessoas já cadastradas..."));
            existentes_.emplace(*connection_.database(), &progress);
            ocupado(false);
            prgProgresso_->setFormat(QString());
            prgProgresso_->setValue(0);
            ui_.setBusy(true);
            // Counts each full read of the stored people.
            ++leiturasExistentes_;
            // A cancelled read leaves no stored people, so the next preview reads them again.
            if (existentes_->cancelado()) {
                existentes_.reset();
                limpaPrevia();
                // ocupado(false) enabled the mapping grid whatever the file, so it is set back to
                // CSV-only.
                grdMapa_->setEnabled(fonte_.tipo == Fonte::Tipo::Csv && !fonte_.mapa.isEmpty());
                lblContagem_->setText(
                    QStringLiteral("Prévia cancelada: escolha o arquivo de novo para vê-la."));
                ui_.setBusy(false);
                return;
            }
        }
        o.hoje = ui_.today();
        o.repetirMatricula = settings::readBool(QStringLiteral("repetir_matricula"), true);
        // The whole file, a block at a time: with progress on a large one. A choice changed
        // meanwhile is read again afterwards.
        Progress progress(*this, true);
        ocupado(true);
        lblContagem_->setText(QStringLiteral("Lendo o arquivo..."));
        // During the read the duplicates buttons still take clicks, but their atualizaPrevia
        // returns early because rodando_ is set. The loop therefore reruns with the new choice: a
        // change from Pular to Atualizar mid-read gives a second pass with Atualizar. The mapping
        // grid is disabled meanwhile, so only this choice can change.
        do {
            o.duplicados = duplicados();
            previa_ = previa(*existentes_, fonte_, o, &progress);
        } while (!previa_.cancelada && previa_.erro.isEmpty() && o.duplicados != duplicados());
        ocupado(false);
        prgProgresso_->setFormat(QString());
        prgProgresso_->setValue(0);
        ui_.setBusy(true);
    } catch (const db::Error& e) {
        // An error may come while a run is marked, or after it ended; the stored people are
        // dropped so that the next preview rereads them.
        if (rodando_) ocupado(false);
        existentes_.reset();
        ui_.setBusy(false);
        ui_.inform(QStringLiteral("Erro ao ler o banco de dados: ") + e.description(),
                   kProgramTitle);
        return;
    }
    grdMapa_->setEnabled(fonte_.tipo == Fonte::Tipo::Csv && !fonte_.mapa.isEmpty());
    if (previa_.cancelada || !previa_.erro.isEmpty()) {
        // Copied first because limpaPrevia resets previa_.
        const QString erro = previa_.erro;
        const bool cancelada = previa_.cancelada;
        limpaPrevia();
        ui_.setBusy(false);
        if (cancelada) {
            lblContagem_->setText(
                QStringLiteral("Prévia cancelada: escolha o arquivo de novo para vê-la."));
        } else {
            lblContagem_->setText(QStringLiteral("Nada pode ser importado deste arquivo."));
            ui_.inform(
                QStringLiteral("Nada pode ser importado de \"%1\".").arg(arquivo_) + u'\r' + erro,
                kProgramTitle);
        }
        return;
    }
    lblFormato_->setText(descricaoCom(fonte_, previa_.lidos) +
                         QStringLiteral(" — %1 pessoa(s) no arquivo").arg(previa_.lidos));
    // The observation as it will be stored, and beside it what was left out.
    constexpr int kFora = -1, kGruposCol = -2;
    const QList<int> cols = {cNome,       cEmail,  cDdd, cTelefone1,    cCelular,
                             cObservacao, kFora,   cRua, cNumeroCasa,   cBairro,
                             cCidade,     cEstado, cCep, cDtNascimento, kGruposCol};
    QStringList headers{QStringLiteral("Linha")};
    for (int c : cols)
        headers << (c == kFora        ? QStringLiteral("Deixado de fora")
                    : c == kGruposCol ? QStringLiteral("grupos")
                                      : columnName(c));
    // clear() removes the old items and header labels before the new column count is set.
    grdPrevia_->clear();
    grdPrevia_->setColumnCount(int(headers.size()));
    grdPrevia_->setHorizontalHeaderLabels(headers);
    grdPrevia_->setRowCount(int(previa_.primeiras.size()));
    for (int r = 0; r < previa_.primeiras.size(); ++r) {
        // Each entry pairs the record's line in the file with the prepared person. Groups are
        // joined with "; " here only for display.
        const auto& [linha, prep] = previa_.primeiras[r];
        grdPrevia_->setItem(r, 0, new QTableWidgetItem(QString::number(linha)));
        for (int k = 0; k < cols.size(); ++k) {
            const int c = cols[k];
            grdPrevia_->setItem(
                r, k + 1,
                new QTableWidgetItem(c == kFora        ? prep.deixado
                                     : c == kGruposCol ? prep.p.grupos.join(QStringLiteral("; "))
                                                       : prep.p[c]));
        }
    }
    grdPrevia_->resizeColumnsToContents();
    QString contagem = QStringLiteral("Novas: %1    Já existentes: %2    Recusadas: %3")
                           .arg(previa_.novos)
                           .arg(previa_.existentes)
                           .arg(previa_.recusados);
    // Photo and left-out counts are shown only when non-zero.
    if (previa_.fotos) contagem += QStringLiteral("    Com foto: %1").arg(previa_.fotos);
    if (previa_.comSobra)
        contagem += QStringLiteral("    Com algo deixado de fora: %1").arg(previa_.comSobra);
    lblContagem_->setText(contagem);
    // The columns no field takes: what of the file would not be imported at all.
    QStringList semCampo;
    // Each entry pairs a column with no target and the number of rows holding a value there:
    // ("Fax", 3) reads "Fax (3 linha(s) com valor)", and 0 reads "(sem valores)".
    for (const auto& [name, rows] : previa_.semCampo)
        semCampo << (rows > 0 ? QStringLiteral("%1 (%2 linha(s) com valor)").arg(name).arg(rows)
                              : QStringLiteral("%1 (sem valores)").arg(name));
    lblSemCampo_->setText(
        QStringLiteral("Colunas sem campo, que não serão importadas (escolha um campo acima para "
                       "usá-las): ") +
        semCampo.join(QStringLiteral(", ")) + u'.');
    // Hidden when every column has a target.
    lblSemCampo_->setVisible(!semCampo.isEmpty());
    lstRecusas_->clear();
    // Refused records first, then what was left out of accepted ones.
    for (const Recusa& r : previa_.recusas) lstRecusas_->addItem(r.texto());
    for (const Recusa& r : previa_.sobras) lstRecusas_->addItem(r.texto());
    cmdImportar_->setEnabled(podeImportar());
    ui_.setBusy(false);
}

void frmPermuto::cmdImportar_Click() {
    // rodando_ guards against a click that arrives through the events processed during another
    // run.
    if (rodando_ || !podeImportar()) return;
    OpcoesImportacao o;
    o.duplicados = duplicados();
    o.hoje = ui_.today();
    o.repetirMatricula = settings::readBool(QStringLiteral("repetir_matricula"), true);
    Progress progress(*this);
    ResultadoImportacao r;
    ocupado(true);
    QString erro;
    try {
        // r is also passed by address, so if importa throws, the message below is built from
        // whatever r holds at that moment.
        r = importa(*connection_.database(), fonte_, o, &progress, &r);
    } catch (const db::Error& e) {
        erro = e.description();
    }
    ocupado(false);
    existentes_.reset();  // the import changed them
    QString text = r.mensagem();
    // The error is put ahead of the summary, so the counts of what did happen are still shown.
    if (!erro.isEmpty())
        text = QStringLiteral("A importação parou por um erro: ") + erro + u'\r' + text;
    if (r.recusados)
        text += QStringLiteral("\rAs linhas recusadas e os motivos estão na lista da janela.");
    lstRecusas_->clear();
    for (const Recusa& x : r.recusas) lstRecusas_->addItem(x.texto());
    for (const Recusa& x : r.sobras) lstRecusas_->addItem(x.texto());
    ui_.inform(text, kProgramTitle);
    // Rebuilds the preview against the people as they now are, which rereads them from the
    // database.
    atualizaPrevia();
}

// The default file name, filter and extension follow the chosen format. The folder is remembered
// under "pasta_exportar".
void frmPermuto::cmdExportar_Click() {
    if (rodando_) return;
    const Formato f = Formato(cmbFormato_->currentData().toInt());
    const bool vcard = f == Formato::VCard30 || f == Formato::VCard40;
    ui::FileRequest r;
    r.title = QStringLiteral("Exportar para");
    r.folder =
        settings::readText(QStringLiteral("pasta_exportar"), QString(), QLatin1String("permuto"));
    r.fileName = vcard ? QStringLiteral("contatos.vcf") : QStringLiteral("contatos.csv");
    r.filter = vcard ? QStringLiteral("vCard|*.vcf") : QStringLiteral("CSV|*.csv");
    r.defaultExt = vcard ? QStringLiteral("vcf") : QStringLiteral("csv");
    const QString path = ui_.saveFileName(r);
    if (path.isEmpty()) return;
    settings::writeText(QStringLiteral("pasta_exportar"), frame::Pasta_De(path),
                        QLatin1String("permuto"));
    OpcoesExportacao o;
    o.formato = f;
    o.grupo = cmbGrupo_->currentData().toInt();
    // Photos are asked for only for a vCard format with the box checked. The lambda keeps its own
    // copy of the images folder and, given a person's numero, returns that person's first JPEG.
    if (vcard && chkFoto_->isChecked()) {
        const QString images = pastaFotos(connection_.path());
        o.foto = [images](qint64 numero) { return primeiraFotoJpeg(images, numero); };
    }
    Progress progress(*this);
    ocupado(true);
    QString text;
    try {
        const ResultadoExportacao res = exportaArquivo(*connection_.database(), o, path, &progress);
        // On cancel the message states that no file was written.
        text = res.cancelado ? QStringLiteral("Exportação cancelada; nenhum arquivo foi gravado.")
                             : QStringLiteral("%1 pessoa(s) exportada(s) para \"%2\".")
                                   .arg(res.pessoas)
                                   .arg(path);
    } catch (const db::Error& e) {
        text = QStringLiteral("Não foi possível exportar: ") + e.description();
    }
    ocupado(false);
    ui_.inform(text, kProgramTitle);
}

}  // namespace permuto
