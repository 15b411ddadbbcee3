#include "batch/frm_massa.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QButtonGroup>
#include <QCache>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "batch/batch_engine.h"
#include "batch/consistency.h"
#include "batch/file_operations.h"
#include "db/chunked.h"
#include "db/recordset.h"
#include "ground/settings/settings.h"
#include "ground/text_rules/text_rules.h"
#include "middle/theme/theme.h"
#include "middle/theme/wrapped_caption.h"
#include "middle/ui/ui.h"

namespace batch {

// ---- The person list, read on demand -----------------------------------------------------------

class PeopleListModel : public QAbstractListModel {
  public:
    explicit PeopleListModel(std::unique_ptr<db::Recordset> rows)
        : rows_(std::move(rows)), count_(rows_ ? rows_->recordCount() : 0) {
        cache_.setMaxCost(2000);
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : count_;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= count_) return {};
        if (role != Qt::DisplayRole && role != Qt::UserRole) return {};
        const Row* row = cache_.object(index.row());
        if (!row) {
            auto* r = new Row;
            try {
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
    std::unique_ptr<db::Recordset> rows_;
    int count_ = 0;
    mutable QCache<int, Row> cache_;
};

// ---- Progress and stop ------------------------------------------------------------------------

class frmMassa::Observer : public BatchObserver {
  public:
    explicit Observer(frmMassa& w) : w_(w) {}
    void counted(qint64 count) override { w_.showCounter(count); }
    void progress(qint64, qint64) override { QApplication::processEvents(); }
    bool cancelRequested() override {
        QApplication::processEvents();
        return w_.cancel_;
    }

  private:
    frmMassa& w_;
};

namespace {

const QString kTitle = QStringLiteral("TELMORA");

QRadioButton* option(QWidget* parent, const QString& name, const QString& caption) {
    auto* o = new QRadioButton(caption, parent);
    o->setObjectName(name);
    return o;
}

// An option whose caption wraps beside it (theme::wrapCaption): the row is its parent.
QRadioButton* wrappedOption(QWidget* parent, const QString& name, const QString& caption) {
    auto* o = new QRadioButton(parent);
    o->setObjectName(name);
    theme::wrapCaption(o, caption, parent);
    return o;
}

QLabel* buddyLabel(const QString& caption, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(caption, parent);
    l->setBuddy(buddy);
    return l;
}

int chosen(const QList<QRadioButton*>& options) {
    for (int i = 0; i < options.size(); ++i)
        if (options[i]->isChecked()) return i;
    return -1;
}

// The group number of a chooser's entry; 0 for the blank entry or none.
int groupOf(const QComboBox* c) {
    if (!c || c->currentIndex() <= 0) return 0;
    return c->currentData().toInt();
}

QString cr() {
    return QStringLiteral("\r");
}

}  // namespace

// ---- Building ---------------------------------------------------------------------------------

frmMassa::frmMassa(MassaLink link, QWidget* parent) : QDialog(parent), link_(std::move(link)) {
    setObjectName(QStringLiteral("frmMassa"));
    setWindowTitle(kTitle);
    build();
    load();
}

frmMassa::~frmMassa() {
    if (lstPessoas_) lstPessoas_->setModel(nullptr);
}

void frmMassa::build() {
    auto* outer = new QVBoxLayout(this);
    lblFormCaption_ = new QLabel(this);
    lblFormCaption_->setObjectName(QStringLiteral("lblFormCaption"));
    lblFormCaption_->setStyleSheet(
        QStringLiteral("color: white; background: #20009F; font-size: 14pt; padding: 4px;"));
    outer->addWidget(lblFormCaption_);

    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);

    auto* left = new QVBoxLayout;
    fraModo_ = new QGroupBox(QStringLiteral("Escolha um modo de operção"), this);
    fraModo_->setObjectName(QStringLiteral("fraModo"));
    auto* modes = new QVBoxLayout(fraModo_);
    const struct {
        int index;
        const char* caption;
    } modeCaptions[] = {{1, "&A-Operações com a filtragem atual"},
                        {2, "&B-Escolha as pessoas para as Operações"},
                        {3, "&C-Operações a partir de arquivo texto ou csv"},
                        {4, "&D-Impressão de etiquetas para filtragem atual"},
                        {5, "&D-Consistência de dados"}};
    for (const auto& m : modeCaptions) {
        // The label mode is the label window's, opened from here when the main window offers it.
        if (m.index == 4 && !link_.openLabels) continue;
        QRadioButton* o = option(fraModo_, QStringLiteral("optModo_%1").arg(m.index),
                                 QString::fromUtf8(m.caption));
        o->setProperty("mode", m.index);
        optModo_ << o;
        modes->addWidget(o);
        const int index = m.index;
        connect(o, &QRadioButton::toggled, this, [this, index](bool on) {
            if (on) {
                chooseMode(index);
                if (index != 4) previousMode_ = index;
            }
        });
    }
    left->addWidget(fraModo_);
    left->addStretch(1);

    fraAlterados_ = new QWidget(this);
    fraAlterados_->setObjectName(QStringLiteral("fraAlterados"));
    auto* counter = new QHBoxLayout(fraAlterados_);
    auto* efetuados = new QLabel(QStringLiteral("Efetuados:"), fraAlterados_);
    efetuados->setObjectName(QStringLiteral("lblEfetuados"));
    lblTotal_ = new QLabel(QStringLiteral("0"), fraAlterados_);
    lblTotal_->setObjectName(QStringLiteral("lblTotal"));
    lblTotal_->setStyleSheet(QStringLiteral("color: #00FF00; font-weight: bold;"));
    efetuados->setBuddy(lblTotal_);
    cmdParar_ = new QPushButton(QStringLiteral("Parar"), fraAlterados_);
    cmdParar_->setObjectName(QStringLiteral("cmdParar"));
    cmdParar_->setToolTip(QStringLiteral("Parar a operação (o que já foi feito fica)"));
    cmdParar_->setEnabled(false);
    connect(cmdParar_, &QPushButton::clicked, this, [this] { cancel_ = true; });
    counter->addWidget(efetuados);
    counter->addWidget(lblTotal_, 1);
    counter->addWidget(cmdParar_);
    left->addWidget(fraAlterados_);

    auto* buttons = new QHBoxLayout;
    cmdefetuar_ = new QPushButton(QStringLiteral("Efetuar"), this);
    cmdefetuar_->setObjectName(QStringLiteral("cmdefetuar"));
    cmdVoltar_ = new QPushButton(QStringLiteral("Voltar"), this);
    cmdVoltar_->setObjectName(QStringLiteral("cmdVoltar"));
    cmdVoltar_->setToolTip(QStringLiteral("Voltar para tela principal"));
    connect(cmdefetuar_, &QPushButton::clicked, this, [this] { cmdefetuar(); });
    connect(cmdVoltar_, &QPushButton::clicked, this, [this] {
        if (!running_) accept();
    });
    buttons->addWidget(cmdefetuar_);
    buttons->addWidget(cmdVoltar_);
    left->addLayout(buttons);
    body->addLayout(left);

    auto* panels = new QVBoxLayout;
    picLivre_ << buildMode1() << buildMode2() << buildMode3() << buildMode5();
    const int indexes[] = {1, 2, 3, 5};
    for (int i = 0; i < picLivre_.size(); ++i) {
        picLivre_[i]->setObjectName(QStringLiteral("picLivre_%1").arg(indexes[i]));
        picLivre_[i]->hide();
        panels->addWidget(picLivre_[i]);
    }
    panels->addStretch(1);
    body->addLayout(panels, 1);
    // The smallest screen the program runs on is 800 x 600: every mode fits in 800 pixels.
    resize(800, 560);
}

QWidget* frmMassa::buildMode1() {
    auto* p = new QGroupBox(
        QStringLiteral("Escolha uma Operação a ser efetuada sobre a filtragem atual:"), this);
    auto* v = new QVBoxLayout(p);
    const char* captions[] = {
        "&1-Sair do Grupo Atual.", "&2-Sair do Grupo Atual e entrar no Outro Grupo.",
        "&3-Entrar no Outro Grupo", "&4-Excluir todas as pessoas da filtragem atual.",
        "&5-Incluir ocorrência para todas as pessoas da filtragem atual."};
    for (int i = 0; i < 5; ++i) {
        QRadioButton* o =
            option(p, QStringLiteral("opt1_%1").arg(i), QString::fromUtf8(captions[i]));
        opt1_ << o;
        v->addWidget(o);
        connect(o, &QRadioButton::toggled, this, [this] {
            hideCounter();
            fraOcorrencias_->setVisible(opt1_[4]->isChecked());
        });
    }
    auto* grid = new QGridLayout;
    cmbGrupoAtual_ = new QComboBox(p);
    cmbGrupoAtual_->setObjectName(QStringLiteral("cmbGrupoAtual"));
    cmbOutroGrupo_ = new QComboBox(p);
    cmbOutroGrupo_->setObjectName(QStringLiteral("cmbOutroGrupo"));
    grid->addWidget(buddyLabel(QStringLiteral("Grupo Atual"), cmbGrupoAtual_, p), 0, 0);
    grid->addWidget(cmbGrupoAtual_, 0, 1);
    grid->addWidget(buddyLabel(QStringLiteral("Outro Grupo"), cmbOutroGrupo_, p), 1, 0);
    grid->addWidget(cmbOutroGrupo_, 1, 1);
    v->addLayout(grid);
    for (QComboBox* c : {cmbGrupoAtual_, cmbOutroGrupo_})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { hideCounter(); });

    fraOcorrencias_ = new QGroupBox(QStringLiteral("Ocorrências"), p);
    fraOcorrencias_->setObjectName(QStringLiteral("fraOcorrencias"));
    auto* og = new QGridLayout(fraOcorrencias_);
    cmbTipoOcorrencia_ = new QComboBox(fraOcorrencias_);
    cmbTipoOcorrencia_->setObjectName(QStringLiteral("cmbTipoOcorrencia"));
    txtDtOcorr_ = new QLineEdit(fraOcorrencias_);
    txtDtOcorr_->setObjectName(QStringLiteral("txtDtOcorr"));
    txtDtOcorr_->setInputMask(QStringLiteral("99/99/9999; "));
    txtOcorr_ = new QLineEdit(fraOcorrencias_);
    txtOcorr_->setObjectName(QStringLiteral("txtOcorr"));
    txtOcorr_->setMaxLength(255);
    og->addWidget(buddyLabel(QStringLiteral("Tipo:"), cmbTipoOcorrencia_, fraOcorrencias_), 0, 0);
    og->addWidget(cmbTipoOcorrencia_, 0, 1);
    og->addWidget(buddyLabel(QStringLiteral("Data:"), txtDtOcorr_, fraOcorrencias_), 1, 0);
    og->addWidget(txtDtOcorr_, 1, 1);
    og->addWidget(buddyLabel(QStringLiteral("Descrição:"), txtOcorr_, fraOcorrencias_), 2, 0);
    og->addWidget(txtOcorr_, 2, 1);
    fraOcorrencias_->hide();
    v->addWidget(fraOcorrencias_);
    v->addStretch(1);
    return p;
}

QWidget* frmMassa::buildMode2() {
    auto* p = new QWidget(this);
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
    optLivre_ << wrappedOption(p, QStringLiteral("optLivre_0"),
                               QStringLiteral("&1-Sair dos grupos selecionados ->"))
              << wrappedOption(p, QStringLiteral("optLivre_1"),
                               QStringLiteral("&2-Entrar nos grupos selecionados ->"));
    ops->addStretch(1);
    auto* livre = new QButtonGroup(this);  // each button sits in its own row
    for (QRadioButton* o : optLivre_) {
        livre->addButton(o);
        ops->addWidget(o->parentWidget());
        connect(o, &QRadioButton::toggled, this, [this] { hideCounter(); });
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

    connect(cmbMostrar_, &QComboBox::activated, this, [this](int i) { fillPeople(i); });
    connect(lstGrupos_, &QListWidget::itemSelectionChanged, this, [this] {
        hideCounter();
        updateSelectionLabels();
    });
    return p;
}

QWidget* frmMassa::buildMode3() {
    auto* p = new QWidget(this);
    auto* v = new QVBoxLayout(p);
    auto* choice = new QHBoxLayout;
    optImpExc_ << option(p, QStringLiteral("optImpExc_0"), QStringLiteral("Importar"))
               << option(p, QStringLiteral("optImpExc_1"), QStringLiteral("Marcar"));
    for (int i = 0; i < 2; ++i) {
        choice->addWidget(optImpExc_[i]);
        connect(optImpExc_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) chooseImportOption(i);
        });
    }
    choice->addStretch(1);
    v->addLayout(choice);

    fraOperArqText_ = new QGroupBox(p);
    fraOperArqText_->setObjectName(QStringLiteral("fraOperArqText"));
    auto* f = new QVBoxLayout(fraOperArqText_);
    lblArqTexto_ = new QLabel(fraOperArqText_);
    lblArqTexto_->setObjectName(QStringLiteral("lblArqTexto"));
    lblArqTexto_->setWordWrap(true);
    f->addWidget(lblArqTexto_);
    auto* fileRow = new QHBoxLayout;
    txtArquivo_ = new QLineEdit(fraOperArqText_);
    txtArquivo_->setObjectName(QStringLiteral("txtArquivo"));
    auto* procurar = new QPushButton(QStringLiteral("Procurar arquivo"), fraOperArqText_);
    procurar->setObjectName(QStringLiteral("cmdProcurarArquivo"));
    connect(procurar, &QPushButton::clicked, this, [this] { cmdProcurarArquivo(); });
    fileRow->addWidget(buddyLabel(QStringLiteral("Arquivo:"), txtArquivo_, fraOperArqText_));
    fileRow->addWidget(txtArquivo_, 1);
    fileRow->addWidget(procurar);
    f->addLayout(fileRow);

    auto* groupRow = new QHBoxLayout;
    cmbGrupoImportar_ = new QComboBox(fraOperArqText_);
    cmbGrupoImportar_->setObjectName(QStringLiteral("cmbGrupoImportar"));
    lblGrupoImportar_ =
        buddyLabel(QStringLiteral("Importar para o Grupo:"), cmbGrupoImportar_, fraOperArqText_);
    lblGrupoImportar_->setObjectName(QStringLiteral("lblGrupoImportar"));
    groupRow->addWidget(lblGrupoImportar_);
    groupRow->addWidget(cmbGrupoImportar_, 1);
    f->addLayout(groupRow);
    optNomes_ << wrappedOption(
                     fraOperArqText_, QStringLiteral("optNomes_0"),
                     QStringLiteral("Usar o nome quando informado junto com o email (o nome ou "
                                    "email será salvo no campo nome e o email no cmpo e-mail)"))
              << wrappedOption(fraOperArqText_, QStringLiteral("optNomes_1"),
                               QStringLiteral("Usar sempre o email como nome (o email será salvo "
                                              "nos campos nome e e-mail)"));
    auto* nomes = new QButtonGroup(this);
    for (QRadioButton* o : optNomes_) {
        nomes->addButton(o);
        f->addWidget(o->parentWidget());
    }
    chkDuplicado_ = new QCheckBox(QStringLiteral("Não incluir e-mail  duplicado"), fraOperArqText_);
    chkDuplicado_->setObjectName(QStringLiteral("chkDuplicado"));
    chkDesmarcarTodos_ = new QCheckBox(
        QStringLiteral("Desmarcar Todos antes de marcar os encontrados"), fraOperArqText_);
    chkDesmarcarTodos_->setObjectName(QStringLiteral("chkDesmarcarTodos"));
    chkFiltrarMarcados_ =
        new QCheckBox(QStringLiteral("Filtrar Marcados após terminar"), fraOperArqText_);
    chkFiltrarMarcados_->setObjectName(QStringLiteral("chkFiltrarMarcados"));
    f->addWidget(chkDuplicado_);
    f->addWidget(chkDesmarcarTodos_);
    f->addWidget(chkFiltrarMarcados_);
    v->addWidget(fraOperArqText_);

    auto* extractor = new QHBoxLayout;
    auto* lbl =
        new QLabel(QStringLiteral("Para extrair e-mails de um arquivo use o programa Vintrop:"), p);
    lbl->setObjectName(QStringLiteral("lblExtrator"));
    lbl->setWordWrap(true);
    auto* open = new QPushButton(QStringLiteral("Abrir o programa"), p);
    open->setObjectName(QStringLiteral("cmdExtrator"));
    lbl->setBuddy(open);
    connect(open, &QPushButton::clicked, this, [this] { cmdExtrator(); });
    extractor->addWidget(lbl, 1);
    extractor->addWidget(open);
    v->addLayout(extractor);
    v->addStretch(1);
    return p;
}

QWidget* frmMassa::buildMode5() {
    auto* p = new QGroupBox(QStringLiteral("Consistir dados"), this);
    auto* v = new QVBoxLayout(p);
    const char* checks[] = {"Checar e-mails repetidos", "Checar nomes repetidos",
                            "Checar e-mails incorretos", "Checar campo em branco"};
    auto* checkGroup = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        QRadioButton* o =
            option(p, QStringLiteral("optTipoConsist_%1").arg(i + 1), QString::fromUtf8(checks[i]));
        optTipoConsist_ << o;
        checkGroup->addButton(o);
        v->addWidget(o);
        connect(o, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) chooseCheck(i + 1);
        });
    }
    cmbcampos_ = new QComboBox(p);
    cmbcampos_->setObjectName(QStringLiteral("cmbcampos"));
    cmbcampos_->setAccessibleName(QStringLiteral("Campo"));
    cmbcampos_->hide();
    v->addWidget(cmbcampos_);

    fraResultado_ = new QGroupBox(p);
    fraResultado_->setObjectName(QStringLiteral("fraResultado"));
    fraResultado_->setAccessibleName(QStringLiteral("Resultado"));
    auto* r = new QVBoxLayout(fraResultado_);
    const char* results[] = {
        "Gerar listagem com o resultado",
        "Marcar o resultado (desmarca todos primeiro), para poder filtrar em seguida",
        "Excluir automaticamente"};
    auto* resultados = new QButtonGroup(this);  // one of them sits in a row of its own
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("optResultado_%1").arg(i + 1);
        const QString caption = QString::fromUtf8(results[i]);
        // The long one wraps, so that the window fits a small screen.
        QRadioButton* o = i == 1 ? wrappedOption(fraResultado_, name, caption)
                                 : option(fraResultado_, name, caption);
        optResultado_ << o;
        resultados->addButton(o);
        r->addWidget(i == 1 ? o->parentWidget() : o);
    }
    fraResultado_->installEventFilter(this);
    v->addWidget(fraResultado_);

    auto* tools = new QHBoxLayout;
    cmdIndexarEmail_ = new QPushButton(QStringLiteral("Indexar E-mails"), p);
    cmdIndexarEmail_->setObjectName(QStringLiteral("cmdIndexarEmail"));
    cmdIndexarEmail_->setToolTip(
        QStringLiteral("Indexa pelo campo e-mail para ficar mais rápido lidar com esse campo"));
    cmdCorrigeDados_ = new QPushButton(QStringLiteral("Corrige Dados"), p);
    cmdCorrigeDados_->setObjectName(QStringLiteral("cmdCorrigeDados"));
    cmdCorrigeDados_->hide();
    connect(cmdIndexarEmail_, &QPushButton::clicked, this, [this] { cmdIndexarEmail(); });
    connect(cmdCorrigeDados_, &QPushButton::clicked, this, [this] { cmdCorrigeDados(); });
    tools->addWidget(cmdIndexarEmail_);
    tools->addWidget(cmdCorrigeDados_);
    tools->addStretch(1);
    v->addLayout(tools);
    v->addStretch(1);
    return p;
}

void frmMassa::load() {
    // Centred on the screen.
    const QSize screen = link_.ui.screenSize();
    if (screen.isValid())
        move((screen.width() - width()) / 2, qMax(0, (screen.height() - height()) / 2));

    db::Database* d = link_.connection.database();
    if (d) {
        try {
            auto rs = d->openRecordset(
                QStringLiteral("select * from TIPO_OCORRENCIA where situacao <> 'd'"),
                db::RecordsetType::Snapshot);
            for (; !rs->eof(); rs->moveNext()) {
                const QVariant text = rs->value(QStringLiteral("descricao_tipo"));
                if (text.isNull()) continue;
                cmbTipoOcorrencia_->addItem(text.toString(),
                                            rs->value(QStringLiteral("numero_tipo")).toInt());
            }
        } catch (const db::Error& e) {
            link_.ui.inform(QStringLiteral("Erro ao ler os tipos de ocorrência: ") +
                            e.description());
        }
    }
    cmbTipoOcorrencia_->setCurrentIndex(-1);

    cmbMostrar_->addItem(QStringLiteral("Filtragem Atual"));
    cmbMostrar_->addItem(QStringLiteral("Todas as pessoas"));
    cmbMostrar_->setCurrentIndex(-1);
    for (QComboBox* c : {cmbGrupoAtual_, cmbOutroGrupo_, cmbGrupoImportar_}) c->addItem(QString());
    for (const db::ChooserItem& g : link_.groups) {
        cmbGrupoAtual_->addItem(g.text, g.data);
        cmbOutroGrupo_->addItem(g.text, g.data);
        auto* item = new QListWidgetItem(g.text, lstGrupos_);
        item->setData(Qt::UserRole, g.data);
        cmbMostrar_->addItem(g.text, g.data);
        cmbGrupoImportar_->addItem(g.text, g.data);
    }
    cmbGrupoAtual_->addItem(QStringLiteral("TODOS em que estiver"), kAllGroups);
    for (QComboBox* c : {cmbGrupoAtual_, cmbOutroGrupo_, cmbGrupoImportar_}) c->setCurrentIndex(-1);
    lblTot2_->setText(QStringLiteral("Total: ") + QString::number(lstGrupos_->count()));

    // The field chooser: person number to the twelfth free field.
    for (int i = 0; i < link_.catalogue.size() && i <= 36; ++i) {
        const frame::CatalogEntry& e = link_.catalogue[i];
        const QString label = e.label.trimmed();
        cmbcampos_->addItem(label.isEmpty() ? e.column : label, e.column);
    }
    cmbcampos_->setCurrentIndex(-1);
    txtDtOcorr_->setText(link_.ui.today().toString(QStringLiteral("dd/MM/yyyy")));

    lblFormCaption_->setText(QStringLiteral("TELMORA - Operações em lote"));
    lblTotal_->setText(QStringLiteral("0"));
    fraAlterados_->hide();
    for (QWidget* w :
         {static_cast<QWidget*>(fraOperArqText_), static_cast<QWidget*>(lblArqTexto_),
          static_cast<QWidget*>(lblGrupoImportar_), static_cast<QWidget*>(cmbGrupoImportar_),
          static_cast<QWidget*>(chkDuplicado_), static_cast<QWidget*>(chkDesmarcarTodos_),
          static_cast<QWidget*>(chkFiltrarMarcados_)})
        w->hide();
    for (QRadioButton* o : optNomes_) o->parentWidget()->hide();
    // The frame that holds the file name is always there; only its caption and the options of
    // one operation wait for the choice.
    fraOperArqText_->show();
    fraOperArqText_->setTitle(QString());
    lblArqTexto_->clear();

    if (link_.settings.readonly) {
        optModo_[0]->setEnabled(false);
        optModo_[1]->setEnabled(false);
    }
    const theme::Cores cores =
        theme::Cores::of(link_.settings.cor_fundo, link_.settings.cor_frente);
    theme::Aplica_Cores(this, lblTot1_, cores);
    // The panels' captions are read on the window's background too, hidden panels included.
    for (QGroupBox* g : findChildren<QGroupBox*>()) {
        QPalette p = g->palette();
        p.setColor(QPalette::WindowText, theme::toQColor(cores.cor_frente));
        g->setPalette(p);
    }
}

// ---- Choices ----------------------------------------------------------------------------------

int frmMassa::mode() const {
    for (QRadioButton* o : optModo_)
        if (o->isChecked()) return o->property("mode").toInt();
    return 0;
}

void frmMassa::chooseMode(int m) {
    if (m == 4) {
        chooseLabelMode();
        return;
    }
    const int indexes[] = {1, 2, 3, 5};
    for (int i = 0; i < picLivre_.size(); ++i) picLivre_[i]->setVisible(indexes[i] == m);
    for (QRadioButton* o : optModo_)
        if (o->property("mode").toInt() == m && !o->isChecked() && o->isEnabled())
            o->setChecked(true);
    lblTotal_->setText(QStringLiteral("0"));
}

void frmMassa::chooseLabelMode() {
    if (!link_.openLabels) return;
    QRadioButton* labels = nullptr;
    for (QRadioButton* o : optModo_)
        if (o->property("mode").toInt() == 4) labels = o;
    if (!labels) return;
    const int before = previousMode_;
    link_.openLabels();
    // The labels were this mode's whole work: the window comes back as it was, so that the
    // option can be chosen again.
    labels->setAutoExclusive(false);
    labels->setChecked(false);
    labels->setAutoExclusive(true);
    if (before != 0) {
        chooseMode(before);
    } else {
        for (QWidget* p : picLivre_) p->hide();
    }
}

void frmMassa::hideCounter() {
    if (!running_) fraAlterados_->hide();
}

void frmMassa::showCounter(qint64 value) {
    lblTotal_->setText(QString::number(value));
    lblTotal_->repaint();
}

void frmMassa::fillPeople(int index) {
    hideCounter();
    db::Database* d = link_.connection.database();
    lstPessoas_->setModel(nullptr);
    people_.reset();
    std::unique_ptr<db::Recordset> rows;
    try {
        if (index == 0) {
            if (db::Recordset* main = link_.connection.mainRecordset()) rows = main->clone();
        } else if (index == 1 && d) {
            rows =
                d->openRecordset(QStringLiteral("select nome,numero from CLIENTES order by nome"),
                                 db::RecordsetType::Dynaset);
        } else if (d) {
            rows = d->openRecordset(
                QStringLiteral(
                    "select DISTINCTROW nome,numero from CLIENTES inner join "
                    "CLIENTES_GRUPOS on CLIENTES.numero = CLIENTES_GRUPOS.numero_cliente "
                    "where numero_grupo=") +
                    QString::number(cmbMostrar_->itemData(index).toInt()) +
                    QStringLiteral("  order by nome"),
                db::RecordsetType::Dynaset);
        }
    } catch (const db::Error& e) {
        link_.ui.inform(QStringLiteral("Erro ao ler as pessoas: ") + e.description());
    }
    people_ = std::make_unique<PeopleListModel>(std::move(rows));
    lstPessoas_->setModel(people_.get());
    connect(lstPessoas_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        hideCounter();
        updateSelectionLabels();
    });
    lblTot1_->setText(QStringLiteral("Total: ") + QString::number(people_->rowCount()));
    lblSel1_->setText(QStringLiteral("Selecionados: 0"));
}

void frmMassa::updateSelectionLabels() {
    qint64 selected = 0;
    if (lstPessoas_->selectionModel())
        for (const QItemSelectionRange& r : lstPessoas_->selectionModel()->selection())
            selected += r.height();
    lblSel1_->setText(QStringLiteral("Selecionados: ") + QString::number(selected));
    lblSel2_->setText(QStringLiteral("Selecionados: ") +
                      QString::number(lstGrupos_->selectedItems().size()));
}

void frmMassa::chooseImportOption(int i) {
    const bool import = i == 0;
    for (QWidget* w :
         {static_cast<QWidget*>(lblGrupoImportar_), static_cast<QWidget*>(cmbGrupoImportar_),
          static_cast<QWidget*>(chkDuplicado_)})
        w->setVisible(import);
    for (QRadioButton* o : optNomes_) o->parentWidget()->setVisible(import);
    chkDesmarcarTodos_->setVisible(!import);
    chkFiltrarMarcados_->setVisible(!import);
    fraOperArqText_->setTitle(
        import ? QStringLiteral("Importar emails a partir de arquivo texto")
               : QStringLiteral("Excluir pessoas a partir de nomes no arquivo texto"));
    lblArqTexto_->setText(
        import
            ? QStringLiteral("Para importar e-mails, informe o nome do arquivo (de extensão .txt "
                             "ou .csv) que contenha os e-mails. Este arquivo deve conter um "
                             "email por linha, sendo em uma das formas:") +
                  QLatin1Char(0x0A) + QStringLiteral("fulano@provedor.com.br") +
                  QStringLiteral("   ou  ") + QStringLiteral("\"Fulano\"<fulano@provedor.com.br>")
            : QStringLiteral("Marcar as pessoas a partir de nomes ou emails de arquivo texto. "
                             "Informe o nome do arquivo (de extensão .txt ou .csv) que contenha "
                             "os e-mails ou nomes. Este arquivo deve conter uma entrada por "
                             "linha. Após processar o arquivo, mande filtrar Os Marcados para "
                             "utilização (excluir, mudar de grupo etc)"));
    lblArqTexto_->show();
    fraOperArqText_->show();
    hideCounter();
}

void frmMassa::chooseCheck(int check) {
    const bool repeated = check == 1 || check == 2;
    optResultado_[2]->setEnabled(repeated);
    optResultado_[1]->setEnabled(!repeated);
    // A result that no longer fits the check falls back to the report.
    for (QRadioButton* o : {optResultado_[1], optResultado_[2]})
        if (o->isChecked() && !o->isEnabled()) optResultado_[0]->setChecked(true);
    cmbcampos_->setVisible(check == 4);
    hideCounter();
}

bool frmMassa::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fraResultado_ && event->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() == Qt::RightButton && (m->modifiers() & Qt::ShiftModifier))
            cmdCorrigeDados_->show();
    }
    return QDialog::eventFilter(watched, event);
}

void frmMassa::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && running_) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmMassa::reject() {
    if (running_) return;  // the run ends first (Parar stops it)
    QDialog::reject();
}

// ---- Running ----------------------------------------------------------------------------------

void frmMassa::beginRun() {
    running_ = true;
    cancel_ = false;
    lblTotal_->setText(QStringLiteral("0"));
    fraAlterados_->show();
    cmdParar_->setEnabled(true);
    cmdefetuar_->setEnabled(false);
    cmdVoltar_->setEnabled(false);
    fraModo_->setEnabled(false);
    for (QWidget* p : picLivre_) p->setEnabled(false);
    link_.ui.setBusy(true);
    lblTotal_->repaint();
}

void frmMassa::endRun() {
    running_ = false;
    cmdParar_->setEnabled(false);
    cmdefetuar_->setEnabled(true);
    cmdVoltar_->setEnabled(true);
    fraModo_->setEnabled(true);
    for (QWidget* p : picLivre_) p->setEnabled(true);
    link_.ui.setBusy(false);
}

bool frmMassa::reportEnd(bool cancelled, const QString& error, qint64 counted) {
    if (!error.isEmpty()) {
        link_.ui.inform(
            QStringLiteral("Erro durante a operação: ") + error + cr() +
                QStringLiteral("O que foi feito antes do erro foi gravado. Efetuados: ") +
                QString::number(counted),
            QString(), ui::Icon::Exclamation);
        return false;
    }
    if (cancelled) {
        link_.ui.inform(QStringLiteral("Operação interrompida. Efetuados: ") +
                        QString::number(counted));
        return false;
    }
    return true;
}

void frmMassa::cmdefetuar() {
    if (running_) return;
    switch (mode()) {
        case 1:
            efetuarMode1();
            break;
        case 2:
            efetuarMode2();
            break;
        case 3:
            efetuarMode3();
            break;
        case 5:
            efetuarMode5();
            break;
        default:
            break;
    }
}

void frmMassa::efetuarMode1() {
    const int op = chosen(opt1_);
    if (op < 0) {
        link_.ui.inform(QStringLiteral("Escolha uma operação a efetuar."));
        return;
    }
    if ((op == 0 || op == 1) && cmbGrupoAtual_->currentIndex() <= 0) {
        link_.ui.inform(QStringLiteral("Informe o grupo Atual."));
        return;
    }
    if ((op == 1 || op == 2) && cmbOutroGrupo_->currentIndex() <= 0) {
        link_.ui.inform(QStringLiteral("Informe o Outro Grupo para efetuar a operção escolhida."));
        return;
    }
    NewOccurrence occurrence;
    if (op == 4) {
        QString date = txtDtOcorr_->displayText();
        if (cmbTipoOcorrencia_->currentIndex() < 0 ||
            date == QLatin1String(text_rules::kEmptyDate)) {
            link_.ui.inform(QStringLiteral("Informar o tipo de ocorrência e a data."));
            return;
        }
        if (!text_rules::Data_Valida(date)) {
            link_.ui.inform(QStringLiteral("Data ocorrência inválida"));
            return;
        }
        txtDtOcorr_->setText(date);
        occurrence.type = cmbTipoOcorrencia_->currentData().toInt();
        occurrence.date = text_rules::dateFromText(date);
        occurrence.text = txtOcorr_->text();
    }
    db::Database* d = link_.connection.database();
    db::Recordset* selection = link_.connection.mainRecordset();
    if (!d) return;
    if (op == 3) {
        const int count = selection ? selection->recordCount() : 0;
        if (!link_.ui.ask(QStringLiteral("Tem certeza que quer excluir ") + QString::number(count) +
                              QStringLiteral(" pessoas ?"),
                          QStringLiteral("    ") + kTitle, ui::Answer::No))
            return;
        if (count == 0) return;
    }

    beginRun();
    Observer observer(*this);
    RunResult r;
    bool photos = false;
    try {
        if (selection && selection->recordCount() > 0) {
            db::NumberList list(*d, *selection);
            const Numbers people = Numbers::of(list);
            const int current = groupOf(cmbGrupoAtual_), other = groupOf(cmbOutroGrupo_);
            switch (op) {
                case 0:
                    r = leaveGroup(*d, people, current, &observer);
                    break;
                case 1:
                    r = leaveAndEnter(*d, people, current, other, &observer);
                    break;
                case 2:
                    r = enterGroup(*d, people, other, &observer);
                    break;
                case 3:
                    r = deletePeople(*d, people, link_.imagesFolder, &observer, kPeopleChunk,
                                     &photos);
                    break;
                default:
                    r = addOccurrence(*d, people, occurrence, &observer);
                    break;
            }
        }
    } catch (const db::Error& e) {
        r.error = e.description();
    }
    showCounter(r.counted);
    if (op == 3 && link_.requerySelection) link_.requerySelection();
    if (link_.Verif_tot_reg) link_.Verif_tot_reg();
    if (link_.reloadShownPerson) link_.reloadShownPerson();
    endRun();
    reportEnd(r.cancelled, r.error, r.counted);
}

void frmMassa::efetuarMode2() {
    const QItemSelectionModel* sm = lstPessoas_->selectionModel();
    if (!people_ || !sm || !sm->hasSelection()) {
        link_.ui.inform(QStringLiteral("Escolha as pessoas para a operção."));
        return;
    }
    const int op = chosen(optLivre_);
    if (op < 0) {
        link_.ui.inform(QStringLiteral("Escolha uma operação a efetuar."));
        return;
    }
    QList<int> groups;
    for (int i = 0; i < lstGrupos_->count(); ++i)
        if (lstGrupos_->item(i)->isSelected())
            groups << lstGrupos_->item(i)->data(Qt::UserRole).toInt();
    if (op == 1 && groups.isEmpty()) {
        link_.ui.inform(QStringLiteral("Escolha o(s) grupo(s) para a operção."));
        return;
    }
    db::Database* d = link_.connection.database();
    if (!d || !people_->rows()) return;

    beginRun();
    Observer observer(*this);
    RunResult r;
    try {
        db::NumberList listed(*d, *people_->rows());
        TempNumbers chosenPeople(*d);
        const QItemSelection selection = sm->selection();
        QList<QItemSelectionRange> ranges(selection.begin(), selection.end());
        std::sort(ranges.begin(), ranges.end(),
                  [](const QItemSelectionRange& a, const QItemSelectionRange& b) {
                      return a.top() < b.top();
                  });
        for (const QItemSelectionRange& range : ranges)
            chosenPeople.appendSelect(
                QStringLiteral("select numero from temp.%1 where ordem >= %2 and ordem <= %3 "
                               "order by ordem")
                    .arg(listed.table())
                    .arg(range.top())
                    .arg(range.bottom()));
        const Numbers people = Numbers::of(chosenPeople);
        r = op == 0 ? leaveGroups(*d, people, groups, &observer)
                    : enterGroups(*d, people, groups, &observer);
    } catch (const db::Error& e) {
        r.error = e.description();
    }
    showCounter(r.counted);
    if (link_.Verif_tot_reg) link_.Verif_tot_reg();
    if (link_.reloadShownPerson) link_.reloadShownPerson();
    endRun();
    reportEnd(r.cancelled, r.error, r.counted);
}

void frmMassa::cmdProcurarArquivo() {
    ui::FileRequest request;
    request.folder = link_.settings.ultima_pasta_csv;
    request.filter = QStringLiteral(
        "Arquivos texto (*.csv ou *.txt)|*.csv;*.txt|Só Arquivos texto (*.txt)|*.txt|Só Arquivos "
        "CSV (*.csv)|*.csv");
    request.defaultExt = QStringLiteral("csv");
    const QString name = link_.ui.openFileName(request);
    if (name.isEmpty()) return;
    txtArquivo_->setText(name);
    link_.settings.write_ultima_pasta_csv(frame::Pasta_De(name));
}

void frmMassa::cmdExtrator() {
    // Nobody waits for it, and a missing program says nothing.
    link_.ui.startProgram(link_.folders.programFolder + QStringLiteral("vintrop"), {},
                          link_.folders.programFolder);
}

void frmMassa::efetuarMode3() {
    const int op = chosen(optImpExc_);
    if (op < 0) {
        link_.ui.inform(QStringLiteral("Escolha a opção Importar ou Marcar."));
        return;
    }
    const bool import = op == 0;
    const QString path = txtArquivo_->text().trimmed();
    if (path.isEmpty()) {
        link_.ui.inform(import ? QStringLiteral("Informe o arquivo com os emails a importar.")
                               : QStringLiteral("Informe o arquivo com os dados."));
        return;
    }
    if (import && chosen(optNomes_) < 0) {
        link_.ui.inform(QStringLiteral("Marque uma opção para nomes."));
        return;
    }
    lblTotal_->setText(QStringLiteral("0"));
    fraAlterados_->show();
    lblTotal_->repaint();
    if (!QFileInfo::exists(path)) {
        link_.ui.inform(QStringLiteral("Arquivo não encontrado."));
        return;
    }
    db::Database* d = link_.connection.database();
    if (!d) return;

    beginRun();
    Observer observer(*this);
    FileCounts counts;
    if (import) {
        ImportOptions o;
        o.path = path;
        o.group = groupOf(cmbGrupoImportar_);
        o.emailAsName = optNomes_[1]->isChecked();
        o.skipDuplicates = chkDuplicado_->isChecked();
        o.today = link_.ui.today();
        counts = importAddresses(*d, o, &observer);
    } else {
        MarkOptions o;
        o.path = path;
        o.unmarkFirst = chkDesmarcarTodos_->isChecked();
        counts = markFromFile(*d, o, &observer);
    }
    showCounter(counts.included);
    if (link_.requerySelection) link_.requerySelection();
    if (!import && chkFiltrarMarcados_->isChecked() && link_.Filtrar_Marcados)
        link_.Filtrar_Marcados();
    else if (link_.Verif_tot_reg)
        link_.Verif_tot_reg();
    endRun();
    if (counts.missing) {
        link_.ui.inform(QStringLiteral("Arquivo não encontrado."));
    } else if (!counts.error.isEmpty() && counts.read == 0 && counts.included == 0) {
        link_.ui.inform(
            QStringLiteral("Não foi possível ler o arquivo ") + path + cr() + counts.error,
            QString(), ui::Icon::Exclamation);
    } else {
        if (!counts.error.isEmpty())
            link_.ui.inform(QStringLiteral("Erro durante a operação: ") + counts.error, QString(),
                            ui::Icon::Exclamation);
        else if (counts.cancelled)
            link_.ui.inform(QStringLiteral("Operação interrompida."));
        link_.ui.inform(import ? importMessage(counts) : markMessage(counts));
    }
    if (link_.Verif_tot_reg) link_.Verif_tot_reg();
    if (link_.reloadShownPerson) link_.reloadShownPerson();
}

void frmMassa::efetuarMode5() {
    if (chosen(optResultado_) < 0) optResultado_[0]->setChecked(true);
    const int check = chosen(optTipoConsist_) + 1;
    if (check == 0) {
        link_.ui.inform(QStringLiteral("Escolha uma opção de verificação."));
        return;
    }
    if (check == 4 && cmbcampos_->currentIndex() < 0) {
        link_.ui.inform(QStringLiteral("Escolha um campo para a verificação."));
        return;
    }
    const int result = chosen(optResultado_) + 1;  // 1 report, 2 marks, 3 deletion
    db::Database* d = link_.connection.database();
    if (!d) return;
    const QString column = check == 4 ? cmbcampos_->currentData().toString() : QString();
    const QString caption = check == 4 ? cmbcampos_->currentText() : QString();

    beginRun();
    Observer observer(*this);
    qint64 c = 0;
    QString error;
    bool cancelled = false;
    bool deleted = false;
    frame::OutputFile report;
    QString reportName =
        link_.folders.tempFolder + QStringLiteral("Reultado_consistencia_dados.txt");
    bool reportOpen = false;
    try {
        if (result == 1) {
            if (!report.Abre_Arquivo_Saida(reportName, link_.folders.dataFolder)) {
                endRun();
                link_.ui.inform(QStringLiteral("Não foi possível criar o arquivo ") + reportName +
                                    cr() + report.errorString(),
                                QString(), ui::Icon::Exclamation);
                return;
            }
            reportOpen = true;
            report.writeLine(QStringLiteral("Reultado consistência dados - ") +
                             link_.ui.today().toString(QStringLiteral("dd/MM/yyyy")));
            const QString titles[] = {QStringLiteral("Relação de e-mails repetidos:"),
                                      QStringLiteral("Relação de nomes repetidos:"),
                                      QStringLiteral("Relação de e-mails inválidos:"),
                                      QStringLiteral("Relação de campo '") + caption +
                                          QStringLiteral("' não preenchido:")};
            report.writeLine(titles[check - 1]);
            report.writeLine(QString());
        }
        if (check == 1 || check == 2) {
            const QString k = check == 1 ? QStringLiteral("email") : QStringLiteral("nome");
            if (result == 1) {
                report.writeLine(check == 1 ? QStringLiteral("qtd. - emails duplicados")
                                            : QStringLiteral("qtd. - nomes duplicados"));
                for (const RepeatedValue& v : repeatedValues(*d, k)) {
                    ++c;
                    report.writeLine(QString::number(v.count) + QStringLiteral(" | ") + v.value);
                }
                showCounter(c);
            } else {
                const RunResult r = deleteRepeated(*d, k, link_.imagesFolder, &observer);
                c = r.counted;
                error = r.error;
                cancelled = r.cancelled;
                deleted = true;
            }
        } else if (db::Recordset* selection = link_.connection.mainRecordset()) {
            const bool empty = selection->recordCount() == 0;
            if (check == 4 && result == 2) {
                if (!empty) {
                    c = markBlank(*d, column);
                } else {
                    db::Transaction tx(*d);
                    d->execute(QStringLiteral("update CLIENTES set sel = 'N'"));
                    tx.commit();
                }
                showCounter(c);
            } else if (!empty) {
                db::NumberList list(*d, *selection);
                const QList<PersonFound> found =
                    check == 3 ? invalidEmails(*d, Numbers::of(list), &observer)
                               : blankField(*d, Numbers::of(list), column, &observer);
                cancelled = cancel_;
                c = found.size();
                if (result == 1) {
                    if (check == 3) report.writeLine(QStringLiteral("número   nome     e-mail"));
                    for (const PersonFound& p : found)
                        report.writeLine(check == 3
                                             ? QString::number(p.numero) + QStringLiteral(" | ") +
                                                   p.nome + QStringLiteral(" | ") + p.email
                                             : p.nome + QStringLiteral(" | ") +
                                                   QString::number(p.numero));
                    showCounter(c);
                } else if (!cancelled) {
                    QList<qint64> numbers;
                    numbers.reserve(found.size());
                    for (const PersonFound& p : found) numbers << p.numero;
                    const RunResult r = markOnly(*d, numbers, &observer);
                    error = r.error;
                    cancelled = r.cancelled;
                }
            } else if (check == 3 && result == 2) {
                db::Transaction tx(*d);
                d->execute(QStringLiteral("update CLIENTES set sel = 'N'"));
                tx.commit();
            }
        }
    } catch (const db::Error& e) {
        error = e.description();
    }

    if (deleted && link_.requerySelection) link_.requerySelection();
    if (result == 2 && link_.requerySelection) link_.requerySelection();
    endRun();
    if (!reportEnd(cancelled, error, c)) {
        if (reportOpen)
            report.Fecha_Arquivo_Saida(reportName, link_.folders.dataFolder, false, link_.ui);
    } else if (result == 1) {
        if (c == 0) {
            report.Fecha_Arquivo_Saida(reportName, link_.folders.dataFolder, false, link_.ui);
            const QString none[] = {
                QStringLiteral("Não foram encontrados e-mails repetidos na filtragem atual."),
                QStringLiteral("Não foram encontrados nomes repetidos na filtragem atual."),
                QStringLiteral("Não foram encontrados e-mails inválidos na filtragem atual."),
                QStringLiteral("Não foram encontrados campo ") + column +
                    QStringLiteral(" não preenchido na filtragem atual.")};
            link_.ui.inform(none[check - 1]);
        } else {
            report.Fecha_Arquivo_Saida(reportName, link_.folders.dataFolder, true, link_.ui);
        }
    } else if (result == 2) {
        if (link_.Filtrar_Marcados) link_.Filtrar_Marcados();
        link_.ui.inform(QStringLiteral("Terminado. Filtrando para o resultado"));
    } else {
        link_.ui.inform(QStringLiteral("Terminado."));
    }
    if (link_.Verif_tot_reg) link_.Verif_tot_reg();
    if (link_.reloadShownPerson) link_.reloadShownPerson();
}

void frmMassa::cmdIndexarEmail() {
    db::Database* d = link_.connection.database();
    if (!d || running_) return;
    link_.ui.setBusy(true);
    try {
        createEmailIndex(*d);
    } catch (const db::Error& e) {
        link_.ui.setBusy(false);
        link_.ui.inform(
            QStringLiteral("Não foi possível criar o índice dos e-mails: ") + e.description(),
            QString(), ui::Icon::Exclamation);
        return;
    }
    link_.ui.setBusy(false);
}

void frmMassa::cmdCorrigeDados() {
    if (running_ || !link_.connection.isOpen()) return;
    try {
        link_.connection.Corrige_Dados();
    } catch (const db::Error& e) {
        link_.ui.inform(QStringLiteral("Erro ao corrigir os dados: ") + e.description(), QString(),
                        ui::Icon::Exclamation);
    }
}

}  // namespace batch
