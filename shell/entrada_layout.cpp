/*
 * Builds the main entry window's widgets at fixed pixel places and records every one of them in a
 * single EntradaFrame. The widgets are a toolbar driven by the kToolButtons table, nine movable
 * panels with their contents, a few free labels, a frame for when no database is open, and the
 * menu bar's menus. buildEntrada sets the client's name, minimum size and font, then calls
 * buildToolbar, buildPanels and buildMenus in that order. Each helper stores what it makes as
 * typed members, in the tools or entries hashes, or in the occurrence and photo widget structs.
 * Panels take their places from defaultPanelPlace by handle index, and registerPanels puts them in
 * kPanels order and hangs a hidden drag handle on each. No signal is connected here.
 */
#include "shell/entrada_layout.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "ground/text_rules/text_rules.h"
#include "middle/theme/placed.h"
#include "people/masked_edit.h"
#include "people/screen_layout.h"

namespace shell {

// The toolbar's buttons from left to right. Any key starting with "SEP" becomes a separator, which
// is why those tooltips are empty. Six of the 24 entries are separators and eighteen are actions.
// Each key is used as the action's object name, its data and its key in f.tools. CARTOES,
// MODELOSPAPEIS, IMPRIMIRCARTOES and IMPDIRETO have neither text nor tooltip and get the fallback
// icon.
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

// Gives a panel's default top-left corner by handle index, in the kPanels order. For example,
// handle 0 (picGrupos) gets (56, 456) and handle 8 (picFotoGrande) gets (96, 98). Valid handles
// are 0 to 8, the table's size.
QPoint defaultPanelPlace(int handle) {
    static const QPoint places[9] = {{56, 456},  {4, 242}, {488, 40},  {500, 136}, {656, 40},
                                     {656, 112}, {4, 86},  {668, 356}, {96, 98}};
    return places[handle];
}

namespace {

// With frame set it makes a QGroupBox, otherwise a borderless QFrame. Callers rely on this when
// they static_cast the result to QGroupBox* or QFrame*. The panel is a child of client, so Qt's
// parent ownership deletes it. The object name it sets is the one registerPanels checks against
// kPanels.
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

// Makes a panel's drag handle: a 9 by 9 yellow box at (1, 1) inside the panel, so it moves with
// the panel. Index 3 gives the name "picBolinha_3" and an "index" property of 3. It starts hidden.
QLabel* handle(QWidget* panelWidget, int index) {
    auto* h = new QLabel(panelWidget);
    h->setObjectName(QStringLiteral("picBolinha_%1").arg(index));
    h->setProperty("index", index);
    h->setGeometry(1, 1, 9, 9);
    // Without autoFillBackground the label would not paint its palette's Window colour, and the
    // yellow would not show.
    h->setAutoFillBackground(true);
    QPalette pal = h->palette();
    pal.setColor(QPalette::Window, QColor(255, 221, 0));
    h->setPalette(pal);
    h->setFrameShape(QFrame::Box);
    h->setToolTip(QStringLiteral("Arraste para mover"));
    h->hide();
    return h;
}

// Picks a standard icon of the application's style by comparing the key with each known one. Any
// other key, such as CARTOES or IMPDIRETO, falls through to SP_FileIcon. A QApplication must
// already exist for QApplication::style().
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

// The bar sits at the client's top-left, 791 pixels wide (kClientWidth - 1) and kToolbarHeight
// (36) high, and cannot be dragged. Every table entry, separators included, goes into f.tools, so
// the hash holds 24 actions. A repeated key would replace the earlier one, because QHash::insert
// overwrites.
void buildToolbar(QWidget* client, EntradaFrame& f) {
    auto* tlb = new QToolBar(client);
    f.tlb1 = tlb;
    tlb->setObjectName(QStringLiteral("tlb1"));
    tlb->setGeometry(0, 0, kClientWidth - 1, kToolbarHeight);
    tlb->setIconSize(QSize(22, 22));
    tlb->setMovable(false);
    for (const ToolButton& b : kToolButtons) {
        const QString key = QString::fromLatin1(b.key);
        QAction* a;
        if (key.startsWith(QLatin1String("SEP"))) {
            a = tlb->addSeparator();
        } else {
            // The hint is also the action's text: the bar shows only the pictures, and screen
            // readers and desktop automation name the buttons by it.
            a = tlb->addAction(toolIcon(b.key), QString::fromUtf8(b.tooltip));
            a->setToolTip(QString::fromUtf8(b.tooltip));
        }
        // The key is stored both as the object name and as data(), so it can be read back from the
        // action alone, by findChild or by data().
        a->setObjectName(key);
        a->setData(key);
        f.tools.insert(key, a);
    }
}

// Two helpers build everything. entry adds an action, names it and records it in f.entries by that
// name. menu adds a top-level menu named name, whose own action is named name plus "_menu". The
// top-level order is Arquivo, Opções, Listagens, Cartões, Ajuda. Entries that are not kept as
// typed members, such as the import/export one or "Sobre", can be reached only through f.entries.
void buildMenus(QMenuBar* bar, EntradaFrame& f) {
    auto entry = [&f](QMenu* m, const char* name, const char* caption) {
        QAction* a = m->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        f.entries.insert(a->objectName(), a);
        return a;
    };
    auto menu = [&](const char* name, const char* caption) {
        QMenu* m = bar->addMenu(QString::fromUtf8(caption));
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("_menu"));
        return m;
    };
    QMenu* file = menu("mnu_arquivo", "&Arquivo");
    f.mnu_arquivo_Novo = entry(file, "mnu_arquivo_Novo", "Novo (Banco de Dados Vazio)");
    f.mnu_arquivo_Abrir = entry(file, "mnu_arquivo_Abrir", "Abrir (Outro)");
    f.mnu_arquivo_SalvarComo = entry(file, "mnu_arquivo_SalvarComo", "Salvar Como (backup)");
    file->addSeparator();
    f.mnu_arquivo_reparar = entry(file, "mnu_arquivo_reparar", "Reparar Banco de Dados");
    f.mnu_arquivo_Recarregar = entry(file, "mnu_arquivo_Recarregar", "Recarregar (Dados do Banco)");
    file->addSeparator();
    entry(file, "mnu_arquivo_ImpExp", "Importar/Exportar Dados");
    f.mnu_arquivo_parametros = entry(file, "mnu_arquivo_parametros", "Configurações");
    entry(file, "mnu_arquivo_impressora", "Config. Impressora");
    file->addSeparator();
    f.mnu_arquivo_sair = entry(file, "mnu_arquivo_sair", "&Sair");

    QMenu* opc = menu("mnu_opc", "&Opções");
    f.mnu_opc = opc;
    entry(opc, "mnu_opc_filtro", "&Filtrar");
    // The Marcar submenu is made directly rather than through the menu helper. Its menu action
    // gets no name and is not in f.entries, though its three entries are.
    QMenu* mark = opc->addMenu(QStringLiteral("&Marcar"));
    mark->setObjectName(QStringLiteral("mnu_opc_marcar"));
    entry(mark, "mnu_opc_marcar_individual", "Marcar &Individual");
    entry(mark, "mnu_opc_marcar_todos", "Marcar &Todos");
    entry(mark, "mnu_opc_marcar_desmarcar", "&Desmarcar Todos");
    opc->addSeparator();
    f.mnu_opc_grupos = entry(opc, "mnu_opc_grupos", "&Grupos");
    entry(opc, "mnu_opc_logradouros", "Tipos de &Logradouros");
    f.mnu_opc_tipos_ocorrencias = entry(opc, "mnu_opc_tipos_ocorrencias", "&Tipos de Ocorrências");
    // This entry exists from the start but begins hidden. The typed member is the way to show it.
    f.mnu_opc_tipos_ocorrencias->setVisible(false);
    opc->addSeparator();
    f.mnu_opc_mover = entry(opc, "mnu_opc_mover", "&Operações em Lote");
    f.mnu_opc_EtiqMala = entry(opc, "mnu_opc_EtiqMala", "Etiquetas Mala Direta");
    f.mnu_opc_EnvMails = entry(opc, "mnu_opc_EnvMails", "Enviar e-mails");
    // The batch, mail-label and e-mail entries also start hidden.
    for (QAction* a : {f.mnu_opc_mover, f.mnu_opc_EtiqMala, f.mnu_opc_EnvMails})
        a->setVisible(false);

    // A menu of its own that acts when chosen: the listings window.
    QAction* listings = bar->addAction(QStringLiteral("&Listagens"));
    listings->setObjectName(QStringLiteral("mnu_listagem"));
    f.mnu_listagem = listings;
    // This action bypasses the entry helper, so it is added to f.entries by hand so that the hash
    // still covers every clickable entry.
    f.entries.insert(listings->objectName(), listings);

    QMenu* cards = menu("mnu_etiquetas", "&Cartões");
    f.mnu_etiquetas = cards;
    f.mnu_etiq_Imprimir = entry(cards, "mnu_etiq_Imprimir", "Imprimir");
    // Unlike every other separator here, this one is kept, as f.p10, and given an object name.
    f.p10 = cards->addSeparator();
    f.p10->setObjectName(QStringLiteral("p10"));
    f.mnu_etiq_Teste_CodBarras =
        entry(cards, "mnu_etiq_Teste_CodBarras", "Teste de código de barras");

    QMenu* help = menu("mnu_help", "Aj&uda");
    f.mnu_help_help = entry(help, "mnu_help_help", "A&juda");
    f.mnu_help_Atalhos = entry(help, "mnu_help_Atalhos", "A&talhos");
    help->addSeparator();
    entry(help, "mnu_help_about", "&Sobre");
}

// 1 the occurrence panel
QGroupBox* buildOccurrencePanel(QWidget* c, EntradaFrame& f) {
    // The cast holds because panel() was called with frame set, which builds a QGroupBox. It is
    // panel 1, at (4, 242) and 470 by 150.
    auto* occ =
        static_cast<QGroupBox*>(panel(c, "fraOcorrencias", defaultPanelPlace(1), {470, 150}, true));
    f.fraOcorrencias = occ;
    occ->setTitle(QStringLiteral("Ocorrências"));
    // Coordinates from here on are inside the group box, not the client.
    f.cmbTipoOcorrencia = theme::placed<QComboBox>(occ, "cmbTipoOcorrencia", 12, 22, 170, 22);
    f.cmbTipoOcorrencia->setAccessibleName(QStringLiteral("Tipo de ocorrência"));
    f.txtDtOcorr =
        people::MaskedEdit::placed(occ, "txtDtOcorr", QString(text_rules::kDateMask), 188, 22, 76);
    f.txtDtOcorr->setAccessibleName(QStringLiteral("Data da ocorrência"));
    f.txtHoraOcorr =
        people::MaskedEdit::placed(occ, "txtHoraOcorr", QStringLiteral("##:##"), 268, 22, 44);
    f.txtHoraOcorr->setAccessibleName(QStringLiteral("Hora da ocorrência"));
    // The total label and the two arrow buttons are kept only in f.occurrences, not as typed
    // members of the frame.
    auto* tot = theme::placed<QLabel>(occ, "lblTotOcorr", 318, 24, 60, 18);
    f.occurrences.lblTotOcorr = tot;
    tot->setAlignment(Qt::AlignCenter);
    f.txtOcorr = theme::placed<QPlainTextEdit>(occ, "txtOcorr", 12, 48, 366, 92);
    f.txtOcorr->setAccessibleName(QStringLiteral("Ocorrência"));
    f.txtOcorr->setTabChangesFocus(true);  // a tab typed here would be saved with the text
    f.occurrences.cmdOcorrenciasAnt =
        theme::placedButton(occ, "cmdOcorrenciasAnt", QStringLiteral("◀"), 382, 20, 38, 24,
                            QStringLiteral("Ocorrência anterior"));
    // The button shows only an arrow symbol, so the accessible name gives it a spoken name.
    f.occurrences.cmdOcorrenciasAnt->setAccessibleName(QStringLiteral("Ocorrência anterior"));
    f.occurrences.cmdOcorrenciasProx =
        theme::placedButton(occ, "cmdOcorrenciasProx", QStringLiteral("▶"), 424, 20, 38, 24,
                            QStringLiteral("Próxima ocorrência"));
    f.occurrences.cmdOcorrenciasProx->setAccessibleName(QStringLiteral("Próxima ocorrência"));
    f.cmdOcorrenciasNova =
        theme::placedButton(occ, "cmdOcorrenciasNova", QStringLiteral("Nova"), 382, 48, 80, 22);
    f.cmdOcorrenciasSalvar =
        theme::placedButton(occ, "cmdOcorrenciasSalvar", QStringLiteral("Salvar"), 382, 72, 80, 22);
    f.occurrences.cmdFecharOcorr =
        theme::placedButton(occ, "cmdFecharOcorr", QStringLiteral("Fechar"), 382, 116, 80, 22);
    // The occurrence panel starts hidden.
    occ->hide();
    return occ;
}

// 2 photo buttons
QWidget* buildPhotoButtons(QWidget* c, EntradaFrame& f) {
    // Panel 2 sits at (488, 40), is 164 by 92 and has no border.
    QWidget* fotos = panel(c, "fraFotos", defaultPanelPlace(2), {164, 92}, false);
    struct B {
        const char* name;
        const char* caption;
        const char* tip;
        int x, y;
        // A pointer to an EntradaFrame member lets one table route each made button into its own
        // field of the frame.
        QPushButton* EntradaFrame::*member;
    };
    // The buttons form a grid of three columns, at x = 12, 62 and 112 with width 48. The columns
    // end at 60, 110 and 160, inside the panel's 164 pixels. The rows are at y = 2, 26 and 50.
    const B photoButtons[] = {
        {"cmdFotoPeq", "Incluir", "Incluir foto de um arquivo (Alt+I)", 12, 2,
         &EntradaFrame::cmdFotoPeq},
        {"cmdFotoCapturar", "Capturar", "Capturar foto da WebCam (Alt+C)", 62, 2,
         &EntradaFrame::cmdFotoCapturar},
        {"cmdFotoExcluirPeq", "Excluir", "Excluir esta foto (Alt+X)", 112, 2,
         &EntradaFrame::cmdFotoExcluirPeq},
        {"cmdFotoJanela", "WebCam", "Iniciar a WebCam (Alt+W)", 12, 26,
         &EntradaFrame::cmdFotoJanela},
        {"cmdEditarFoto", "Editar", "Editar a foto (Alt+E)", 62, 26, &EntradaFrame::cmdEditarFoto},
        {"cmdFotoTam", "Grande", "Alternar o tamanho da foto (F10)", 112, 26,
         &EntradaFrame::cmdFotoTam},
        {"cmdFotoFonte", "Fonte", "Fonte de vídeo", 12, 50, &EntradaFrame::cmdFotoFonte},
        {"cmdFotoFormat", "Formato", "Formato do vídeo", 62, 50, nullptr},
    };
    // Short captions in tight buttons: a smaller face keeps them whole.
    QFont small = c->font();
    // The client font was set to 12 pixels by buildEntrada before the panels were built, so this
    // copy drops the buttons to 10 pixels.
    small.setPixelSize(10);
    for (const B& b : photoButtons) {
        QPushButton* made = theme::placedButton(fotos, b.name, QString::fromUtf8(b.caption), b.x,
                                                b.y, 48, 22, QString::fromUtf8(b.tip));
        made->setFont(small);
        if (b.member) f.*(b.member) = made;
        if (!b.member) f.photos.cmdFotoFormat = made;
    }
    // The two arrows share the third column of the last row: 24 pixels each at x = 112 and 136,
    // ending at 160 like the buttons above.
    f.photos.cmdFotoAnt = theme::placedButton(fotos, "cmdFotoAnt", QStringLiteral("▲"), 112, 50, 24,
                                              22, QStringLiteral("Foto anterior (Ctrl+Seta Cima)"));
    f.photos.cmdFotoAnt->setAccessibleName(QStringLiteral("Foto anterior"));
    f.photos.cmdFotoProx =
        theme::placedButton(fotos, "cmdFotoProx", QStringLiteral("▼"), 136, 50, 24, 22,
                            QStringLiteral("Foto seguinte (Ctrl+Seta Baixo)"));
    f.photos.cmdFotoProx->setAccessibleName(QStringLiteral("Foto seguinte"));
    f.lblFotoNum = theme::placed<QLabel>(fotos, "lblFotoNum", 112, 74, 48, 16);
    f.lblFotoNum->setAlignment(Qt::AlignCenter);
    // The "tag" property keeps the caption with its mnemonic mark, "&Grande", while the visible
    // caption is plain "Grande".
    f.cmdFotoTam->setProperty("tag", QStringLiteral("&Grande"));
    return fotos;
}

// 3 small photo
QFrame* buildSmallPhoto(QWidget* c, EntradaFrame& f) {
    // Panel 3 sits at (500, 136) and is 137 by 161. The image label is inset by 2 on every side
    // (133 = 137 - 4, 157 = 161 - 4), so the sunken border stays visible.
    auto* foto = static_cast<QFrame*>(panel(c, "picFoto", defaultPanelPlace(3), {137, 161}, false));
    foto->setFrameShape(QFrame::Panel);
    foto->setFrameShadow(QFrame::Sunken);
    f.imgFoto = theme::placed<QLabel>(foto, "imgFoto", 2, 2, 133, 157);
    f.imgFoto->setAlignment(Qt::AlignCenter);
    return foto;
}

// 4 record counter (the person screen's) and filter indicator
void buildCounterPanel(QWidget* c, EntradaFrame& f) {
    // Panel 4 sits at (656, 40) and is 132 by 66. Only the hidden "FILTRADO" mark is placed here,
    // in the lower part at y = 38.
    f.picTotal = panel(c, "picTotal", defaultPanelPlace(4), {132, 66}, false);
    f.imgFiltrando = theme::placed<QLabel>(f.picTotal, "imgFiltrando", 12, 38, 116, 22);
    f.imgFiltrando->setText(QStringLiteral("FILTRADO"));
    f.imgFiltrando->setAlignment(Qt::AlignCenter);
    f.imgFiltrando->setToolTip(QStringLiteral("Há uma filtragem ativa"));
    f.imgFiltrando->hide();
}

// 6 the list of every occurrence
QGroupBox* buildOccurrenceList(QWidget* c, EntradaFrame& f) {
    // Panel 6 sits at (4, 86) and is 470 by 300. The close button's right edge, 378 + 80 = 458,
    // lines up with the list's, 12 + 446.
    auto* occ2 = static_cast<QGroupBox*>(
        panel(c, "fraOcorrencias2", defaultPanelPlace(6), {470, 300}, true));
    occ2->setTitle(QStringLiteral("Todas as ocorrências"));
    auto* list = theme::placed<QPlainTextEdit>(occ2, "txtOcorr2", 12, 22, 446, 240);
    f.occurrences.txtOcorr2 = list;
    list->setReadOnly(true);
    list->setAccessibleName(QStringLiteral("Todas as ocorrências"));
    f.occurrences.cmdEsconderListaOcorr = theme::placedButton(
        occ2, "cmdEsconderListaOcorr", QStringLiteral("Fechar"), 378, 268, 80, 24);
    occ2->hide();
    return occ2;
}

// 7 record buttons: the person screen's, and the two of the occurrences
void buildRecordButtons(QWidget* c, EntradaFrame& f) {
    // Panel 7 sits at (668, 356) and is 120 by 152. Only the two occurrence buttons are placed, at
    // y = 80 and 104, leaving the panel's upper part free.
    f.picRegistros = panel(c, "picRegistros", defaultPanelPlace(7), {120, 152}, false);
    f.cmdOcorrencias =
        theme::placedButton(f.picRegistros, "cmdOcorrencias", QStringLiteral("Ocorrência"), 12, 80,
                            104, 24, QStringLiteral("Quadro de ocorrência (Ctrl+F9)"));
    f.cmdOcorrencias2 =
        theme::placedButton(f.picRegistros, "cmdOcorrencias2", QStringLiteral("Lista ocorr."), 12,
                            104, 104, 24, QStringLiteral("Lista de ocorrências (Ctrl+F12)"));
}

// 8 the large photo, over the person inputs
QFrame* buildLargePhoto(QWidget* c, EntradaFrame& f) {
    // Panel 8 sits at (96, 98) and is 378 by 440, with the label inset by 2 like the small
    // photo's. It starts hidden.
    auto* big =
        static_cast<QFrame*>(panel(c, "picFotoGrande", defaultPanelPlace(8), {378, 440}, false));
    big->setFrameShape(QFrame::Panel);
    big->setFrameShadow(QFrame::Sunken);
    f.imgFotoGrande = theme::placed<QLabel>(big, "imgFotoGrande", 2, 2, 374, 436);
    f.imgFotoGrande->setAlignment(Qt::AlignCenter);
    big->hide();
    return big;
}

// Must run after all nine panels exist, because it reads four of them from the frame and takes the
// other five as arguments. f.panels is filled in kPanels order. The occurrence and photo widgets
// are also copied into f.occurrences and f.photos, so both the typed members and those structs
// point to the same widgets.
void registerPanels(EntradaFrame& f, QGroupBox* occ, QWidget* fotos, QFrame* foto, QGroupBox* occ2,
                    QFrame* big) {
    f.panels = {f.picGrupos,   occ,  fotos,          foto, f.picTotal,
                f.picProcurar, occ2, f.picRegistros, big};
    // What the panels' own code works with.
    people::OccurrenceWidgets& o = f.occurrences;
    o.fraOcorrencias = occ;
    o.fraOcorrencias2 = occ2;
    o.cmbTipoOcorrencia = f.cmbTipoOcorrencia;
    o.txtDtOcorr = f.txtDtOcorr;
    o.txtHoraOcorr = f.txtHoraOcorr;
    o.txtOcorr = f.txtOcorr;
    o.cmdOcorrenciasNova = f.cmdOcorrenciasNova;
    o.cmdOcorrenciasSalvar = f.cmdOcorrenciasSalvar;
    o.cmdOcorrencias = f.cmdOcorrencias;
    o.cmdOcorrencias2 = f.cmdOcorrencias2;
    people::PhotoWidgets& p = f.photos;
    p.fraFotos = fotos;
    p.picFoto = foto;
    p.picFotoGrande = big;
    p.imgFoto = f.imgFoto;
    p.imgFotoGrande = f.imgFotoGrande;
    p.lblFotoNum = f.lblFotoNum;
    p.cmdFotoTam = f.cmdFotoTam;
    p.cmdFotoPeq = f.cmdFotoPeq;
    p.cmdFotoCapturar = f.cmdFotoCapturar;
    p.cmdFotoFonte = f.cmdFotoFonte;
    p.cmdFotoExcluirPeq = f.cmdFotoExcluirPeq;
    p.cmdFotoJanela = f.cmdFotoJanela;
    p.cmdEditarFoto = f.cmdEditarFoto;
    for (int i = 0; i < 9; ++i) {
        // In debug builds this checks that each slot's object name matches kPanels, so a
        // misordered list fails at startup. Release builds skip the check.
        Q_ASSERT(f.panels[size_t(i)]->objectName() == QLatin1String(kPanels[i]));
        // Each handle is a child of its own panel and carries the same index as its slot.
        f.handles[size_t(i)] = handle(f.panels[size_t(i)], i);
    }
}

// The logo and the read-only notice.
void buildLogoAndNotice(QWidget* c, EntradaFrame& f) {
    // The logo and the read-only notice are children of the client itself, not of a panel, so
    // moving panels does not carry them. The notice starts hidden.
    f.picLogo = theme::placed<QLabel>(c, "picLogo", 500, 306, 137, 48);
    f.picLogo->setAlignment(Qt::AlignCenter);
    f.lblReadOnly = theme::placed<QLabel>(c, "lblReadOnly", 488, 440, 164, 20);
    f.lblReadOnly->setText(QStringLiteral("Somente Leitura"));
    f.lblReadOnly->setAlignment(Qt::AlignCenter);
    f.lblReadOnly->hide();
}

// While no database is open (a first start, a file that went away): the way on.
void buildNoDatabaseFrame(QWidget* c, EntradaFrame& f) {
    // Unlike the rest of the window, this frame's contents are laid out by a QVBoxLayout rather
    // than placed by hand.
    auto* none = new QFrame(c);
    none->setObjectName(QStringLiteral("fraSemBanco"));
    none->setGeometry(16, 72, 462, 205);  // over the first rows of inputs and buttons, to x 472
    auto* noneLayout = new QVBoxLayout(none);
    auto* noneText = new QLabel(
        QStringLiteral("Nenhum banco de dados está aberto.\n\nPara começar, crie um banco de dados "
                       "novo (vazio) ou abra um que já existe. As mesmas opções estão no menu "
                       "Arquivo."),
        none);
    noneText->setObjectName(QStringLiteral("lblSemBanco"));
    noneText->setWordWrap(true);
    QFont bigger = noneText->font();
    // A font may be sized in points or in pixels. The client's font is set in pixels, so
    // pointSizeF() is not positive and the pixel branch runs: 12 * 6 / 5 = 14 in integer
    // arithmetic.
    if (bigger.pointSizeF() > 0)
        bigger.setPointSizeF(bigger.pointSizeF() * 1.2);
    else
        bigger.setPixelSize(bigger.pixelSize() * 6 / 5);
    noneText->setFont(bigger);
    noneLayout->addWidget(noneText);
    f.cmdSemBancoNovo = new QPushButton(QStringLiteral("&Criar um banco de dados novo..."), none);
    f.cmdSemBancoNovo->setObjectName(QStringLiteral("cmdSemBancoNovo"));
    f.cmdSemBancoAbrir = new QPushButton(QStringLiteral("A&brir um banco de dados..."), none);
    f.cmdSemBancoAbrir->setObjectName(QStringLiteral("cmdSemBancoAbrir"));
    for (QPushButton* b : {f.cmdSemBancoNovo, f.cmdSemBancoAbrir}) {
        b->setAutoDefault(false);
        // Both buttons carry the people::kNotForThePerson flag as a property set to true.
        b->setProperty(people::kNotForThePerson, true);
        noneLayout->addWidget(b);
    }
    // The trailing stretch keeps the text and buttons packed at the top of the frame.
    noneLayout->addStretch(1);
    none->hide();
    f.fraSemBanco = none;
}

// The message strip.
void buildMessageStrip(QWidget* c, EntradaFrame& f) {
    // The strip is centred in the designed client area: x = (792 - 460) / 2 = 166 and y = (540 -
    // 60) / 2 = 240.
    f.picMens = theme::placed<QLabel>(c, "picMens", (kClientWidth - 460) / 2,
                                      (kClientHeight - 60) / 2, 460, 60);
    f.picMens->setAlignment(Qt::AlignCenter);
    f.picMens->hide();
}

// Builds panels 0 to 8 in index order, then the free labels. picGrupos and picProcurar are left
// empty here. Because Qt stacks later children above earlier ones, the logo, the no-database frame
// and the message strip lie above the panels.
void buildPanels(QWidget* c, EntradaFrame& f) {
    // 0 groups of the person (filled by the person screen)
    f.picGrupos = panel(c, "picGrupos", defaultPanelPlace(0), {416, 78}, false);
    QGroupBox* occ = buildOccurrencePanel(c, f);
    QWidget* fotos = buildPhotoButtons(c, f);
    QFrame* foto = buildSmallPhoto(c, f);
    buildCounterPanel(c, f);
    // 5 search and moves (the person screen's)
    f.picProcurar = panel(c, "picProcurar", defaultPanelPlace(5), {132, 238}, false);
    QGroupBox* occ2 = buildOccurrenceList(c, f);
    buildRecordButtons(c, f);
    QFrame* big = buildLargePhoto(c, f);
    // This call is placed after every panel builder because it needs all nine panels and the
    // widgets stored in f.
    registerPanels(f, occ, fotos, foto, occ2, big);

    buildLogoAndNotice(c, f);
    buildNoDatabaseFrame(c, f);
    buildMessageStrip(c, f);
}

}  // namespace

// The font is set before the panels because the photo buttons and the no-database text derive
// their sizes from it. The returned frame holds plain pointers only. The widgets belong to client
// and menuBar through Qt parenting.
EntradaFrame buildEntrada(QWidget* client, QMenuBar* menuBar) {
    client->setObjectName(QStringLiteral("frmEntrada_area"));
    // The designed size is the least; a wider window gives the toolbar its width.
    client->setMinimumSize(kClientWidth, kClientHeight);
    // Arial at 12 pixels is the designed face. If it is missing, Qt substitutes another family at
    // the same pixel size.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    client->setFont(font);
    EntradaFrame f;
    buildToolbar(client, f);
    buildPanels(client, f);
    buildMenus(menuBar, f);
    return f;
}

}  // namespace shell
