#include "shell/entrada_layout.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolBar>

#include "people/masked_edit.h"
#include "ground/text_rules/text_rules.h"

namespace shell {

const ToolButton kToolButtons[24] = {
    {"FILTRAR", "TELA FILTRAR"},
    {"MARCAR", "TELA MARCAR"},
    {"SEP1", ""},
    {"FILTRAMARCADOS", "FILTRA MARCADOS"},
    {"DESFILTRAR", "DESFILTRA"},
    {"SELECIONAR", "MARCAR / DESMARCAR"},
    {"SEP2", ""},
    {"CARTOES", ""},
    {"MODELOSPAPEIS", ""},
    {"SEP3", ""},
    {"IMPRIMIRCARTOES", ""},
    {"IMPDIRETO", ""},
    {"LISTAGEM", "TELA LISTAGEM"},
    {"SEP4", ""},
    {"PROPRIEDADESIMPRESSORA", "CONFIGURACÕES DA IMPRESSORA"},
    {"PROPRIEDADES", "TELA CONFIGURACÕES"},
    {"SEP5", ""},
    {"MOVER", "MOVER LIBERADO"},
    {"MOVERN", "MOVER TRAVADO"},
    {"POSICAO", "POSICAO DEFAULT"},
    {"CAPTION", "POSIÇÃO TÍTULOS"},
    {"SEP6", ""},
    {"AJUDA", "AJUDA"},
    {"SAIR", "SAIR"},
};

QPoint defaultPanelPlace(int handle) {
    static const QPoint places[9] = {{56, 456},  {4, 242}, {488, 40},  {500, 136}, {656, 40},
                                     {656, 112}, {4, 86},  {668, 356}, {96, 98}};
    return places[handle];
}

namespace {

template <typename W>
W* make(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

QLineEdit* edit(QWidget* p, const char* name, int x, int y, int w, int maxLength) {
    auto* e = make<QLineEdit>(p, name, x, y, w, 20);
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

people::MaskedEdit* masked(QWidget* p, const char* name, const QString& mask, int x, int y, int w) {
    auto* e = new people::MaskedEdit(mask, p);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(x, y, w, 20);
    return e;
}

QPushButton* button(QWidget* p, const char* name, const QString& caption, int x, int y, int w,
                    int h, const QString& tip = QString()) {
    auto* b = make<QPushButton>(p, name, x, y, w, h);
    b->setText(caption);
    b->setFocusPolicy(Qt::StrongFocus);
    if (!tip.isEmpty()) b->setToolTip(tip);
    return b;
}

// A title that ends where its input begins, half a title height lower than the input's top.
QLabel* titleBeside(QWidget* p, const char* name, const QString& text, const QWidget* input) {
    auto* l = new QLabel(text, p);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignTop);
    l->setContentsMargins(0, 0, 8, 0);  // room for the mark beside the name input
    l->adjustSize();
    const int h = l->height();
    l->move(input->x() - l->width(), input->y() + qRound(h / 2.0));
    return l;
}
// A title that always stands above its input, one pixel between them.
QLabel* titleAbove(QWidget* p, const char* name, const QString& text, const QWidget* input) {
    auto* l = new QLabel(text, p);
    l->setObjectName(QString::fromLatin1(name));
    l->adjustSize();
    l->move(input->x(), input->y() - l->height() - 1);
    return l;
}

QWidget* panel(QWidget* client, const char* name, QPoint at, QSize size, bool frame) {
    QWidget* w;
    if (frame) {
        auto* g = new QGroupBox(client);
        w = g;
    } else {
        auto* f = new QFrame(client);
        f->setFrameShape(QFrame::NoFrame);
        w = f;
    }
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(QRect(at, size));
    return w;
}

void handle(QWidget* panelWidget, int index) {
    auto* h = new QLabel(panelWidget);
    h->setObjectName(QStringLiteral("picBolinha_%1").arg(index));
    h->setProperty("index", index);
    h->setGeometry(1, 1, 9, 9);
    h->setAutoFillBackground(true);
    QPalette pal = h->palette();
    pal.setColor(QPalette::Window, QColor(255, 221, 0));
    h->setPalette(pal);
    h->setFrameShape(QFrame::Box);
    h->setToolTip(QStringLiteral("Arraste para mover"));
    h->hide();
}

QIcon toolIcon(const char* key) {
    QStyle* s = QApplication::style();
    const QString k = QString::fromLatin1(key);
    if (k == QLatin1String("FILTRAR")) return s->standardIcon(QStyle::SP_FileDialogContentsView);
    if (k == QLatin1String("MARCAR")) return s->standardIcon(QStyle::SP_DialogApplyButton);
    if (k == QLatin1String("FILTRAMARCADOS"))
        return s->standardIcon(QStyle::SP_FileDialogDetailedView);
    if (k == QLatin1String("DESFILTRAR")) return s->standardIcon(QStyle::SP_DialogResetButton);
    if (k == QLatin1String("SELECIONAR")) return s->standardIcon(QStyle::SP_DialogYesButton);
    if (k == QLatin1String("LISTAGEM")) return s->standardIcon(QStyle::SP_FileDialogListView);
    if (k == QLatin1String("PROPRIEDADESIMPRESSORA"))
        return s->standardIcon(QStyle::SP_ComputerIcon);
    if (k == QLatin1String("PROPRIEDADES")) return s->standardIcon(QStyle::SP_FileDialogInfoView);
    if (k == QLatin1String("MOVER")) return s->standardIcon(QStyle::SP_ArrowUp);
    if (k == QLatin1String("MOVERN")) return s->standardIcon(QStyle::SP_TitleBarShadeButton);
    if (k == QLatin1String("POSICAO")) return s->standardIcon(QStyle::SP_BrowserReload);
    if (k == QLatin1String("CAPTION")) return s->standardIcon(QStyle::SP_TitleBarNormalButton);
    if (k == QLatin1String("AJUDA")) return s->standardIcon(QStyle::SP_DialogHelpButton);
    if (k == QLatin1String("SAIR")) return s->standardIcon(QStyle::SP_DialogCloseButton);
    return s->standardIcon(QStyle::SP_FileIcon);
}

void buildToolbar(QWidget* client) {
    auto* tlb = new QToolBar(client);
    tlb->setObjectName(QStringLiteral("tlb1"));
    tlb->setGeometry(0, 0, kClientWidth - 1, 36);
    tlb->setIconSize(QSize(22, 22));
    tlb->setMovable(false);
    for (const ToolButton& b : kToolButtons) {
        const QString key = QString::fromLatin1(b.key);
        QAction* a;
        if (key.startsWith(QLatin1String("SEP"))) {
            a = tlb->addSeparator();
        } else {
            a = tlb->addAction(toolIcon(b.key), QString());
            a->setToolTip(QString::fromUtf8(b.tooltip));
        }
        a->setObjectName(key);
        a->setData(key);
    }
}

void buildMenus(QMenuBar* bar) {
    auto entry = [](QMenu* m, const char* name, const char* caption) {
        QAction* a = m->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    auto menu = [&](const char* name, const char* caption) {
        QMenu* m = bar->addMenu(QString::fromUtf8(caption));
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("_menu"));
        return m;
    };
    QMenu* file = menu("mnu_arquivo", "&Arquivo");
    entry(file, "mnu_arquivo_Novo", "Novo (Banco de Dados Vazio)");
    entry(file, "mnu_arquivo_Abrir", "Abrir (Outro)");
    entry(file, "mnu_arquivo_SalvarComo", "Salvar Como (backup)");
    file->addSeparator();
    entry(file, "mnu_arquivo_reparar", "Reparar Banco de Dados");
    entry(file, "mnu_arquivo_Recarregar", "Recarregar (Dados do Banco)");
    file->addSeparator();
    entry(file, "mnu_arquivo_ImpExp", "Importar/Exportar Dados");
    entry(file, "mnu_arquivo_parametros", "Configurações");
    entry(file, "mnu_arquivo_impressora", "Config. Impressora");
    file->addSeparator();
    entry(file, "mnu_arquivo_sair", "&Sair");

    QMenu* opc = menu("mnu_opc", "&Opções");
    entry(opc, "mnu_opc_filtro", "&Filtrar");
    QMenu* mark = opc->addMenu(QStringLiteral("&Marcar"));
    mark->setObjectName(QStringLiteral("mnu_opc_marcar"));
    entry(mark, "mnu_opc_marcar_individual", "Marcar &Individual");
    entry(mark, "mnu_opc_marcar_todos", "Marcar &Todos");
    entry(mark, "mnu_opc_marcar_desmarcar", "&Desmarcar Todos");
    opc->addSeparator();
    entry(opc, "mnu_opc_grupos", "&Grupos");
    entry(opc, "mnu_opc_logradouros", "Tipos de &Logradouros");
    entry(opc, "mnu_opc_tipos_ocorrencias", "&Tipos de Ocorrências")->setVisible(false);
    opc->addSeparator();
    entry(opc, "mnu_opc_mover", "&Operações em Lote")->setVisible(false);
    entry(opc, "mnu_opc_EtiqMala", "Etiquetas Mala Direta")->setVisible(false);
    entry(opc, "mnu_opc_EnvMails", "Enviar e-mails")->setVisible(false);

    // A menu of its own that acts when chosen: the listings window.
    QAction* listings = bar->addAction(QStringLiteral("&Listagens"));
    listings->setObjectName(QStringLiteral("mnu_listagem"));

    QMenu* cards = menu("mnu_etiquetas", "&Cartões");
    entry(cards, "mnu_etiq_Imprimir", "Imprimir");
    QAction* p10 = cards->addSeparator();
    p10->setObjectName(QStringLiteral("p10"));
    entry(cards, "mnu_etiq_Teste_CodBarras", "Teste de código de barras");

    QMenu* help = menu("mnu_help", "Aj&uda");
    entry(help, "mnu_help_help", "A&juda");
    entry(help, "mnu_help_Atalhos", "A&talhos");
    help->addSeparator();
    entry(help, "mnu_help_about", "&Sobre");
}

void buildPersonInputs(QWidget* c) {
    using text_rules::kDateMask;
    const QString dateMask = QString(kDateMask);

    // Row 0: the number and the registration date (labels, not inputs).
    auto* nseq = make<QLabel>(c, "lblNseq", 96, 42, 72, 16);
    auto* dtCad = make<QLabel>(c, "lblDtCadastro", 258, 42, 80, 16);
    for (QLabel* l : {nseq, dtCad}) {
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setAlignment(Qt::AlignCenter);
    }
    auto* cad = new QLabel(QStringLiteral("Cadastro n°:"), c);
    cad->setObjectName(QStringLiteral("lblCadastro"));
    cad->adjustSize();
    cad->move(nseq->x() - cad->width() - 4, 42);
    auto* inc = new QLabel(QStringLiteral("Desde:"), c);
    inc->setObjectName(QStringLiteral("lblDtInclusao"));
    inc->adjustSize();
    inc->move(dtCad->x() - inc->width() - 4, 42);

    // Row 1
    auto* nome = edit(c, "txtNome", 96, 74, 240, 60);
    auto* nasc = masked(c, "txtNascimento", dateMask, 342, 74, 76);
    auto* sexo = make<QComboBox>(c, "cmbSexo", 424, 74, 48, 20);
    sexo->addItems({QString(), QStringLiteral("M"), QStringLiteral("F")});
    sexo->setCurrentIndex(-1);
    titleBeside(c, "lblNome", QStringLiteral("Nome:"), nome);
    titleAbove(c, "lblDtNasc", QStringLiteral("Nascimento"), nasc);
    titleAbove(c, "lblSexo", QStringLiteral("Sexo"), sexo);
    // A small mark beside the name, the one input a person cannot be saved without.
    auto* shp = make<QFrame>(c, "shpNome", nome->x() - 2 - 4, 74, 4, 20);
    shp->setAutoFillBackground(true);
    QPalette mark = shp->palette();
    mark.setColor(QPalette::Window, QColor(255, 221, 0));
    shp->setPalette(mark);

    // Row 2
    auto* desc = make<QPlainTextEdit>(c, "txtDesc", 96, 100, 376, 34);
    desc->setTabChangesFocus(true);
    titleBeside(c, "lblObs", QStringLiteral("Obs.:"), desc);

    // Row 3
    auto* logr = make<QComboBox>(c, "cmbLogr", 96, 154, 62, 20);
    auto* ender = edit(c, "txtEnder", 162, 154, 178, 60);
    auto* numCasa = edit(c, "txtNumeroCasa", 344, 154, 56, 10);
    auto* complemento = edit(c, "txtComplemento", 404, 154, 68, 10);
    titleBeside(c, "lblEnder", QStringLiteral("Endereço:"), logr);
    titleAbove(c, "lblNumRua", QStringLiteral("Número"), numCasa);
    titleAbove(c, "lblCompl", QStringLiteral("Compl."), complemento);

    // Rows 4 to 15, 23 pixels apart.
    const int y4 = 178, step = 23;
    auto rowY = [&](int r) { return y4 + (r - 4) * step; };
    auto* bairro = edit(c, "txtBairro", 96, rowY(4), 150, 50);
    auto* cidade = edit(c, "txtCidade", 306, rowY(4), 166, 60);
    titleBeside(c, "lblBairro", QStringLiteral("Bairro:"), bairro);
    titleBeside(c, "lblCidade", QStringLiteral("Cidade:"), cidade);

    auto* cep = masked(c, "txtCep", QString(text_rules::kPostalCodeMask), 96, rowY(5), 72);
    auto* uf = edit(c, "txtEstado", 200, rowY(5), 28, 2);
    auto* pais = edit(c, "txtPais", 262, rowY(5), 100, 20);
    auto* ddd = edit(c, "txtDDD", 424, rowY(5), 48, 5);
    titleBeside(c, "lblCep", QStringLiteral("CEP:"), cep);
    titleBeside(c, "lblUf", QStringLiteral("UF:"), uf);
    titleBeside(c, "lblPais", QStringLiteral("País:"), pais);
    titleBeside(c, "lblDdd", QStringLiteral("DDD:"), ddd);

    auto* tel = edit(c, "txtTel", 96, rowY(6), 118, 16);
    button(c, "cmdDiscar1", QStringLiteral("☎"), 216, rowY(6), 22, 20, QStringLiteral("Discar"));
    auto* tel2 = edit(c, "txttel2", 306, rowY(6), 118, 16);
    button(c, "cmdDiscar2", QStringLiteral("☎"), 426, rowY(6), 22, 20, QStringLiteral("Discar"));
    titleBeside(c, "lblTel1", QStringLiteral("Telefone:"), tel);
    titleBeside(c, "lblTel2", QStringLiteral("Tel. 2:"), tel2);

    auto* cel = edit(c, "txtCelular", 96, rowY(7), 118, 16);
    button(c, "cmdDiscar3", QStringLiteral("☎"), 216, rowY(7), 22, 20, QStringLiteral("Discar"));
    auto* fax = edit(c, "txtFax", 306, rowY(7), 118, 16);
    button(c, "cmdT1", QStringLiteral("1"), 426, rowY(7), 22, 20,
           QStringLiteral("Copiar o telefone 1"));
    button(c, "cmdT2", QStringLiteral("2"), 450, rowY(7), 22, 20,
           QStringLiteral("Copiar o telefone 2"));
    titleBeside(c, "lblCel", QStringLiteral("Celular:"), cel);
    titleBeside(c, "lblFax", QStringLiteral("Fax:"), fax);

    auto* email = edit(c, "txtEmail", 96, rowY(8), 328, 60);
    button(c, "cmdContatoEnvEmail", QStringLiteral("@"), 426, rowY(8), 22, 20,
           QStringLiteral("Enviar e-mail"));
    titleBeside(c, "lblEmail", QStringLiteral("E-mail:"), email);

    auto* matr = edit(c, "txtMatricula", 96, rowY(9), 110, 15);
    auto* adesao = masked(c, "txtdtAdmissao", dateMask, 306, rowY(9), 76);
    auto* sel = make<QCheckBox>(c, "chkSel", 456, rowY(9) + 2, 16, 16);
    titleBeside(c, "lblMatricula", QStringLiteral("Matrícula:"), matr);
    titleBeside(c, "lblAdesao", QStringLiteral("Adesão:"), adesao);
    auto* marcado = new QLabel(QStringLiteral("Marcado:"), c);
    marcado->setObjectName(QStringLiteral("lblMarcado"));
    marcado->adjustSize();
    marcado->move(sel->x() - marcado->width() - 2, rowY(9) + 3);

    for (int i = 1; i <= 12; ++i) {
        const int r = 10 + (i - 1) / 2;
        const int x = (i % 2) ? 96 : 322;
        const QByteArray name = "txtCampo" + QByteArray::number(i);
        auto* campo = edit(c, name.constData(), x, rowY(r), 150, 30);
        const QByteArray label = "lblCampo" + QByteArray::number(i);
        titleBeside(c, label.constData(), QStringLiteral("campo%1:").arg(i), campo);
    }
}

void buildPanels(QWidget* c) {
    // 0 groups of the person
    QWidget* grupos = panel(c, "picGrupos", defaultPanelPlace(0), {416, 78}, false);
    make<QListWidget>(grupos, "lstGrupos", 12, 4, 170, 70);
    make<QComboBox>(grupos, "cmbGrupos", 188, 4, 150, 22);
    button(grupos, "cmdGrupoEntrar", QStringLiteral("Entrar no grupo"), 188, 30, 108, 22);
    button(grupos, "cmdGrupoSair", QStringLiteral("Sair do grupo"), 188, 54, 108, 22);
    button(grupos, "cmdGrupos", QStringLiteral("Grupos..."), 342, 4, 70, 22,
           QStringLiteral("Editar os grupos"));

    // 1 the occurrence panel
    auto* occ =
        static_cast<QGroupBox*>(panel(c, "fraOcorrencias", defaultPanelPlace(1), {470, 150}, true));
    occ->setTitle(QStringLiteral("Ocorrências"));
    make<QComboBox>(occ, "cmbTipoOcorrencia", 12, 22, 170, 22);
    masked(occ, "txtDtOcorr", QString(text_rules::kDateMask), 188, 22, 76);
    masked(occ, "txtHoraOcorr", QStringLiteral("##:##"), 268, 22, 44);
    auto* tot = make<QLabel>(occ, "lblTotOcorr", 318, 24, 60, 18);
    tot->setAlignment(Qt::AlignCenter);
    make<QPlainTextEdit>(occ, "txtOcorr", 12, 48, 366, 92);
    button(occ, "cmdOcorrenciasAnt", QStringLiteral("◀"), 382, 20, 38, 24,
           QStringLiteral("Ocorrência anterior"));
    button(occ, "cmdOcorrenciasProx", QStringLiteral("▶"), 424, 20, 38, 24,
           QStringLiteral("Próxima ocorrência"));
    button(occ, "cmdOcorrenciasNova", QStringLiteral("Nova"), 382, 48, 80, 22);
    button(occ, "cmdOcorrenciasSalvar", QStringLiteral("Salvar"), 382, 72, 80, 22);
    button(occ, "cmdFecharOcorr", QStringLiteral("Fechar"), 382, 116, 80, 22);
    occ->hide();

    // 2 photo buttons
    QWidget* fotos = panel(c, "fraFotos", defaultPanelPlace(2), {164, 92}, false);
    struct B {
        const char* name;
        const char* caption;
        const char* tip;
        int x, y;
    };
    const B photoButtons[] = {
        {"cmdFotoPeq", "Incluir", "Incluir foto de um arquivo (Alt+I)", 12, 2},
        {"cmdFotoCapturar", "Capturar", "Capturar foto da WebCam (Alt+C)", 62, 2},
        {"cmdFotoExcluirPeq", "Excluir", "Excluir esta foto (Alt+X)", 112, 2},
        {"cmdFotoJanela", "WebCam", "Iniciar a WebCam (Alt+W)", 12, 26},
        {"cmdEditarFoto", "Editar", "Editar a foto (Alt+E)", 62, 26},
        {"cmdFotoTam", "Grande", "Alternar o tamanho da foto (F10)", 112, 26},
        {"cmdFotoFonte", "Fonte", "Fonte de vídeo", 12, 50},
        {"cmdFotoFormat", "Formato", "Formato do vídeo", 62, 50},
    };
    for (const B& b : photoButtons)
        button(fotos, b.name, QString::fromUtf8(b.caption), b.x, b.y, 48, 22,
               QString::fromUtf8(b.tip));
    button(fotos, "cmdFotoAnt", QStringLiteral("▲"), 112, 50, 24, 22,
           QStringLiteral("Foto anterior (Ctrl+Seta Cima)"));
    button(fotos, "cmdFotoProx", QStringLiteral("▼"), 136, 50, 24, 22,
           QStringLiteral("Foto seguinte (Ctrl+Seta Baixo)"));
    auto* fotoNum = make<QLabel>(fotos, "lblFotoNum", 112, 74, 48, 16);
    fotoNum->setAlignment(Qt::AlignCenter);
    fotos->findChild<QPushButton*>(QStringLiteral("cmdFotoTam"))
        ->setProperty("tag", QStringLiteral("&Grande"));

    // 3 small photo
    auto* foto = static_cast<QFrame*>(panel(c, "picFoto", defaultPanelPlace(3), {137, 161}, false));
    foto->setFrameShape(QFrame::Panel);
    foto->setFrameShadow(QFrame::Sunken);
    make<QLabel>(foto, "imgFoto", 2, 2, 133, 157)->setAlignment(Qt::AlignCenter);

    // 4 record counter and filter indicator
    QWidget* total = panel(c, "picTotal", defaultPanelPlace(4), {132, 66}, false);
    auto* banner = make<QLabel>(total, "pwbTotal", 12, 4, 116, 30);
    banner->setFrameShape(QFrame::Panel);
    banner->setFrameShadow(QFrame::Sunken);
    banner->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont mono(QStringLiteral("Courier New"));
    mono.setPointSize(10);
    mono.setBold(true);
    banner->setFont(mono);
    auto* filt = make<QLabel>(total, "imgFiltrando", 12, 38, 116, 22);
    filt->setText(QStringLiteral("FILTRADO"));
    filt->setAlignment(Qt::AlignCenter);
    filt->setToolTip(QStringLiteral("Há uma filtragem ativa"));
    filt->hide();

    // 5 search and moves
    QWidget* proc = panel(c, "picProcurar", defaultPanelPlace(5), {132, 238}, false);
    make<QLineEdit>(proc, "txtProcurar", 12, 6, 114, 22)->setMaxLength(60);
    button(proc, "cmdProcurar", QStringLiteral("Obs"), 8, 32, 36, 24,
           QStringLiteral("Procurar por uma observação  igual a digitada"));
    button(proc, "cmdBuscar", QStringLiteral("Busca"), 48, 32, 38, 24, QStringLiteral("Procurar"));
    button(proc, "cmdProcurarProximo", QStringLiteral("Próx."), 88, 32, 38, 24,
           QStringLiteral("Buscar o próximo (Ctrl+G)"));
    const char* optCaptions[4][2] = {{"nome", ""},
                                     {"obser.", "observação"},
                                     {"n°cad.", "número Cadastro"},
                                     {"matric.", "matrícula"}};
    for (int i = 0; i < 4; ++i) {
        auto* o = make<QRadioButton>(proc, "optProcurarCampo", 12 + (i % 2) * 60, 62 + (i / 2) * 22,
                                     60, 20);
        o->setObjectName(QStringLiteral("optProcurarCampo_%1").arg(i));
        o->setProperty("index", i);
        o->setText(QString::fromUtf8(optCaptions[i][0]));
        if (*optCaptions[i][1]) o->setToolTip(QString::fromUtf8(optCaptions[i][1]));
    }
    button(proc, "CmdNavegPri", QStringLiteral("|◀"), 12, 112, 28, 26,
           QStringLiteral("Primeira pessoa (Home)"));
    button(proc, "CmdNavegAnt", QStringLiteral("◀"), 40, 112, 28, 26,
           QStringLiteral("Pessoa anterior (Page Up)"));
    button(proc, "CmdNavegProx", QStringLiteral("▶"), 68, 112, 28, 26,
           QStringLiteral("Pessoa seguinte (Page Down)"));
    button(proc, "CmdNavegUlt", QStringLiteral("▶|"), 96, 112, 28, 26,
           QStringLiteral("Última pessoa (End)"));
    button(proc, "cmdListar", QStringLiteral("Listar nomes"), 12, 146, 114, 24,
           QStringLiteral("Listar nomes (F12)"));

    // 6 the list of every occurrence
    auto* occ2 = static_cast<QGroupBox*>(
        panel(c, "fraOcorrencias2", defaultPanelPlace(6), {470, 300}, true));
    occ2->setTitle(QStringLiteral("Todas as ocorrências"));
    auto* list = make<QPlainTextEdit>(occ2, "txtOcorr2", 12, 22, 446, 240);
    list->setReadOnly(true);
    button(occ2, "cmdEsconderListaOcorr", QStringLiteral("Fechar"), 378, 268, 80, 24);
    occ2->hide();

    // 7 record buttons
    QWidget* reg = panel(c, "picRegistros", defaultPanelPlace(7), {120, 152}, false);
    button(reg, "cmdNovo", QStringLiteral("Novo"), 12, 4, 104, 24,
           QStringLiteral("Nova pessoa (Alt+N)"));
    button(reg, "cmdGravar", QStringLiteral("Salvar"), 12, 28, 104, 24,
           QStringLiteral("Salvar alterações (Alt+S)"));
    button(reg, "cmdExcluir", QStringLiteral("Excluir"), 12, 52, 104, 24,
           QStringLiteral("Excluir esta pessoa (Del)"));
    button(reg, "cmdOcorrencias", QStringLiteral("Ocorrência"), 12, 80, 104, 24,
           QStringLiteral("Quadro de ocorrência (Ctrl+F9)"));
    button(reg, "cmdOcorrencias2", QStringLiteral("Lista ocorr."), 12, 104, 104, 24,
           QStringLiteral("Lista de ocorrências (Ctrl+F12)"));
    button(reg, "cmdAjuda", QStringLiteral("Ajuda"), 12, 128, 104, 22,
           QStringLiteral("Ajuda (F1)"));

    // 8 the large photo, over the person inputs
    auto* big =
        static_cast<QFrame*>(panel(c, "picFotoGrande", defaultPanelPlace(8), {378, 440}, false));
    big->setFrameShape(QFrame::Panel);
    big->setFrameShadow(QFrame::Sunken);
    make<QLabel>(big, "imgFotoGrande", 2, 2, 374, 436)->setAlignment(Qt::AlignCenter);
    big->hide();

    // Short captions in tight buttons: a smaller face keeps them whole.
    QFont small = c->font();
    small.setPixelSize(10);
    for (const char* n : {"cmdFotoPeq", "cmdFotoCapturar", "cmdFotoExcluirPeq", "cmdFotoJanela",
                          "cmdEditarFoto", "cmdFotoTam", "cmdFotoFonte", "cmdFotoFormat",
                          "cmdProcurar", "cmdBuscar", "cmdProcurarProximo"})
        c->findChild<QPushButton*>(QString::fromLatin1(n))->setFont(small);

    for (int i = 0; i < 9; ++i) handle(c->findChild<QWidget*>(QString::fromLatin1(kPanels[i])), i);

    // The logo, the read-only notice and the message strip.
    auto* logo = make<QLabel>(c, "picLogo", 500, 306, 137, 48);
    logo->setAlignment(Qt::AlignCenter);
    auto* ro = make<QLabel>(c, "lblReadOnly", 488, 440, 164, 20);
    ro->setText(QStringLiteral("Somente Leitura"));
    ro->setAlignment(Qt::AlignCenter);
    ro->hide();
    auto* mens =
        make<QLabel>(c, "picMens", (kClientWidth - 460) / 2, (kClientHeight - 60) / 2, 460, 60);
    mens->setAlignment(Qt::AlignCenter);
    mens->hide();
}

}  // namespace

void buildEntrada(QWidget* client, QMenuBar* menuBar) {
    client->setObjectName(QStringLiteral("frmEntrada_area"));
    client->setFixedSize(kClientWidth, kClientHeight);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    client->setFont(f);
    buildToolbar(client);
    buildPersonInputs(client);
    buildPanels(client);
    buildMenus(menuBar);
}

}  // namespace shell
