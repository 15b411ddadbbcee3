#include "shell/frm_entrada.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

#include "shell/entrada_layout.h"
#include "shell/wire.h"
#include "people/masked_edit.h"
#include "people/person_screen.h"
#include "db/schema.h"
#include "middle/ui/ui.h"

namespace shell {

frmEntrada::frmEntrada(Context& context)
    : context_(context),
      connection_(std::make_unique<db::Connection>(static_cast<db::Feedback&>(*this))) {
    setObjectName(QStringLiteral("frmEntrada"));
    client_ = new QWidget(this);
    buildEntrada(client_, menuBar());
    setCentralWidget(client_);
    screen_ = new people::PersonScreen(this, *connection_, context_.settings, context_.ui);
    screen_->modoLeitura = [this](bool on) { Modo_Leitura(on); };
    screen_->verificaAlteracoes = [this] { return Verifica_Alteracoes(); };
    screen_->mens = [this](const QString& text) { Mens(text); };
    screen_->parameters = [this] { return parameters_; };
    screen_->imagesFolder = [this] {
        return connection_->isOpen() ? frame::Pasta_Imagens(connection_->path()) : QString();
    };
    screen_->lastCriterion = &lastCriterion;
    screen_->programFolder = context_.folders.programFolder;
    // The photo panel draws photo 1 of the shown person here once it exists.
    screen_->showPhoto1 = [] {};
    saveCurrentPerson = [this] { screen_->cmdGravar(); };
    control(QStringLiteral("lblCampo1"))->installEventFilter(this);
    qApp->installEventFilter(this);
    connection_->onLoaded = [this] { Carrega_Paremetros_do_DB(); };
    for (int i = 0; i < 12; ++i) freeFieldLabels_ << QString();
    connectCommands();
    wireWindows(*this);
    setWindowTitle(frame::kProductName);
}

frmEntrada::~frmEntrada() = default;

QAction* frmEntrada::toolAction(const QString& key) const {
    auto* tlb = findChild<QToolBar*>(QStringLiteral("tlb1"));
    for (QAction* a : tlb->actions())
        if (a->objectName() == key) return a;
    return nullptr;
}

void frmEntrada::message(const QString& text) {
    context_.ui.inform(text);
}
void frmEntrada::busy(bool on) {
    context_.ui.setBusy(on);
}

void frmEntrada::connectCommands() {
    auto onMenu = [this](const char* name, auto slot) {
        if (auto* a = findChild<QAction*>(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, slot);
    };
    onMenu("mnu_arquivo_Novo", [this] { mnu_arquivo_Novo(); });
    onMenu("mnu_arquivo_sair", [this] { close(); });
    // The person screen's commands on the toolbar and in the Help menu.
    onMenu("SELECIONAR", [this] { screen_->Marcar_Desmarcar_Este(); });
    onMenu("AJUDA", [this] { screen_->cmdAjuda(); });
    onMenu("mnu_help_help", [this] { screen_->cmdAjuda(); });
    connect(findChild<QToolBar*>(QStringLiteral("tlb1")), &QToolBar::actionTriggered, this,
            [this](QAction* a) {
                const QString key = a->data().toString();
                if (key == QLatin1String("SAIR")) close();
            });
}

void frmEntrada::onCommand(const QString& objectName, std::function<void()> run) {
    const QList<QAction*> actions = findChildren<QAction*>(objectName);
    Q_ASSERT_X(!actions.isEmpty(), "onCommand", qPrintable(objectName));
    for (QAction* a : actions) connect(a, &QAction::triggered, this, run);
}

void frmEntrada::onKey(int key, Qt::KeyboardModifiers modifiers, std::function<bool()> handler) {
    keyHandlers_.append({key, modifiers, std::move(handler)});
}

void frmEntrada::refreshTitle() {
    QString title = frame::kProductName + QStringLiteral(" - ") + context_.userName;
    if (connection_->isOpen() && connection_->path() != context_.folders.dataFolder +
                                                              frame::kProductName +
                                                              QStringLiteral(".dbk"))
        title += QStringLiteral(" - ") + connection_->path();
    setWindowTitle(title);
}

void frmEntrada::Load() {
    // 1-2: what the toolbar and menus offer.
    toolAction(QStringLiteral("MOVER"))->setVisible(false);
    toolAction(QStringLiteral("POSICAO"))->setEnabled(false);
    toolAction(QStringLiteral("CAPTION"))->setEnabled(false);
    control<QAction>(QStringLiteral("mnu_etiq_Teste_CodBarras"))->setEnabled(false);
    if (context_.settings.mostra_ocorrencias2 == 1)
        control(QStringLiteral("fraOcorrencias"))->show();
    if (context_.settings.mostra_ocorrencias2 == 2)
        control(QStringLiteral("fraOcorrencias"))->hide();
    for (const char* n : {"cmdOcorrencias", "cmdOcorrencias2", "cmdDiscar1", "cmdDiscar2",
                          "cmdDiscar3", "cmdListar"})
        control(QString::fromLatin1(n))->show();
    for (const char* n :
         {"mnu_opc_tipos_ocorrencias", "mnu_opc_mover", "mnu_opc_EtiqMala", "mnu_opc_EnvMails"})
        control<QAction>(QString::fromLatin1(n))->setVisible(true);
    // Card printing is not offered.
    control<QMenu>(QStringLiteral("mnu_etiquetas"))->menuAction()->setVisible(false);
    control<QAction>(QStringLiteral("p10"))->setVisible(false);
    for (const char* k : {"CARTOES", "SEP2", "IMPRIMIRCARTOES", "IMPDIRETO", "MODELOSPAPEIS"})
        toolAction(QString::fromLatin1(k))->setVisible(false);
    control(QStringLiteral("cmdBuscar"))->move(48, control(QStringLiteral("cmdBuscar"))->y());
    control(QStringLiteral("cmdProcurarProximo"))
        ->move(88, control(QStringLiteral("cmdProcurarProximo"))->y());

    // 3-4
    refreshTitle();
    screen_->Mostra_Campos(false);

    // 5-6: the database.
    const QString path = frame::Escolhe_Banco(context_.arguments, context_.folders.dataFolder);
    if (!openDatabase(path)) Desabilita_Tudo(false);

    // 7-8
    control<QPushButton>(QStringLiteral("cmdGravar"))->setEnabled(false);
    screen_->Alterou_Nome = screen_->Alterou_Matricula = false;
    control<QPushButton>(QStringLiteral("cmdFotoTam"))
        ->setProperty("tag", context_.settings.ult_tam_foto);

    // 9-11
    refreshTitle();
    if (!context_.settings.arquivo_logo.isEmpty() &&
        QFileInfo::exists(context_.settings.arquivo_logo)) {
        auto* logo = control<QLabel>(QStringLiteral("picLogo"));
        const QPixmap pix(context_.settings.arquivo_logo);
        if (!pix.isNull())
            logo->setPixmap(
                pix.scaled(logo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    auto* mens = control(QStringLiteral("picMens"));
    mens->move((client_->width() - mens->width()) / 2, (client_->height() - mens->height()) / 2);

    // 14: the screen check.
    const QSize screen = context_.ui.screenSize();
    if (screen.width() < 800 || screen.height() < 600)
        context_.ui.inform(
            QStringLiteral("Este programa requer a configuração do monitor de no mínimo 800x600.") +
                QChar(13) +
                QStringLiteral("A configuração atual não é apropriada para o programa ser usado "
                               "corretamente.") +
                QChar(13) + QChar(13) +
                QStringLiteral("Partes importantes da tela podem não ficar visivel."),
            QString(), ui::Icon::Exclamation);

    // 15-17
    const int campo = context_.settings.campo_buscar;
    if (campo >= 0 && campo <= 3)
        control<QRadioButton>(QStringLiteral("optProcurarCampo_%1").arg(campo))->setChecked(true);
    if (context_.settings.readonly) Modo_Leitura(true);
    Posiciao_Objetos_Tela(QStringLiteral("Gravadas"));
    lastCriterion = QStringLiteral(" nome='/@!'");

    // The first person of the selection is shown, as after every replacement of the selection
    // (nothing happens for an empty one).
    screen_->Carrega_Pessoa();
}

bool frmEntrada::openDatabase(const QString& path) {
    try {
        if (path.isEmpty()) {
            message(QStringLiteral("Banco de dados não encontrado."));
            return false;
        }
        if (!connection_->Abre_Banco(path)) return false;
        refreshTitle();
        return true;
    } catch (const db::Error& e) {
        context_.ui.inform(QStringLiteral("Erro ao tentar abrir banco de dados ") +
                            e.description());
        Desabilita_Tudo(false);
        control<QPushButton>(QStringLiteral("cmdGravar"))->setEnabled(false);
        refreshTitle();
        return false;
    }
}

void frmEntrada::Carrega_Paremetros_do_DB() {
    screen_->fillChoosers();
    db::Recordset* rs = connection_->mainRecordset();
    if (rs && !rs->eof() && !rs->bof()) screen_->Novo = false;
    // The database parameters: labels, defaults and the free-field labels held in memory.
    parameters_ = db::loadParameters(*connection_->database());
    screen_->applyParameters(parameters_);
    if (parameters_.hasRow) freeFieldLabels_ = parameters_.labels;
    frame::Pasta_Imagens(connection_->database()->path());
    screen_->Verif_tot_reg();
    for (const char* k : {"IMPRIMIRCARTOES", "IMPDIRETO", "SELECIONAR"})
        toolAction(QString::fromLatin1(k))->setEnabled(false);
    control(QStringLiteral("imgFiltrando"))->hide();
    refreshTitle();
}

void frmEntrada::Desabilita_Tudo(bool enabled) {
    for (const char* m : {"mnu_etiquetas", "mnu_opc"})
        control<QMenu>(QString::fromLatin1(m))->menuAction()->setEnabled(enabled);
    for (const char* a : {"mnu_listagem", "mnu_arquivo_Recarregar", "mnu_arquivo_reparar",
                          "mnu_arquivo_SalvarComo"})
        control<QAction>(QString::fromLatin1(a))->setEnabled(enabled);
    for (const char* b : {"cmdNovo", "cmdOcorrencias"})
        control(QString::fromLatin1(b))->setEnabled(enabled);
    control(QStringLiteral("picProcurar"))->setEnabled(enabled);
    for (const char* k : {"FILTRAR", "FILTRAMARCADOS", "DESFILTRAR", "LISTAGEM", "CARTOES",
                          "MARCAR", "IMPRIMIRCARTOES", "IMPDIRETO", "SELECIONAR"})
        toolAction(QString::fromLatin1(k))->setEnabled(enabled);
}

void frmEntrada::Modo_Leitura(bool readOnly) {
    static const char* const buttons[] = {
        "cmdGravar",         "cmdNovo",       "cmdExcluir",         "cmdFotoCapturar",
        "cmdFotoExcluirPeq", "cmdFotoJanela", "cmdFotoPeq",         "cmdEditarFoto",
        "cmdGrupoEntrar",    "cmdGrupoSair",  "cmdOcorrenciasNova", "cmdOcorrenciasSalvar"};
    for (int i = 0; i < 12; ++i) {
        auto* b = control<QPushButton>(QString::fromLatin1(buttons[i]));
        QPalette pal = b->palette();
        pal.setColor(QPalette::Button, readOnly ? QColor(255, 0, 0) : QColor(0xA4, 0xA4, 0xA4));
        b->setPalette(pal);
        if (i >= 1 && i <= 10) b->setEnabled(!readOnly);
    }
    auto* label = control<QLabel>(QStringLiteral("lblReadOnly"));
    label->setText(QStringLiteral("Somente Leitura"));
    label->setVisible(readOnly);
    control(QStringLiteral("cmdGravar"))->setEnabled(false);
    control(QStringLiteral("cmdOcorrenciasSalvar"))->setEnabled(false);
}

void frmEntrada::Posiciao_Objetos_Tela(const QString& view) {
    using settings::Panel;
    // Settings order of the panels, matched to their handles.
    static const std::pair<int, Panel> handles[9] = {
        {0, Panel::Grupo},        {1, Panel::Ocorrencias}, {2, Panel::Fotos},
        {3, Panel::Foto},         {4, Panel::Total},       {5, Panel::Procurar},
        {6, Panel::Ocorrencias2}, {7, Panel::Reg},         {8, Panel::FotoG}};
    auto place = [this](int handle) { return control(QString::fromLatin1(kPanels[handle])); };
    bool useDefault = view != QLatin1String("Gravadas");
    if (!useDefault) {
        const auto& o1 = context_.settings.posicao(Panel::Ocorrencias);
        const auto& o2 = context_.settings.posicao(Panel::Ocorrencias2);
        place(1)->move(qRound(o1.x), qRound(o1.y));
        place(6)->move(qRound(o2.x), qRound(o2.y));
        // Both occurrence panels on one spot (as on a first start): the saved places are not used.
        useDefault = o1.x == o2.x && o1.y == o2.y;
    }
    if (useDefault) {
        for (int h = 0; h < 9; ++h)
            place(h)->move(h == 8 ? control(QStringLiteral("txtDesc"))->pos()
                                  : defaultPanelPlace(h));
        context_.settings.caption_sobre = false;
        return;
    }
    for (const auto& [h, p] : handles) {
        if (h == 1 || h == 6) continue;
        const auto& pos = context_.settings.posicao(p);
        place(h)->move(qRound(pos.x), qRound(pos.y));
    }
}

void frmEntrada::Mens(const QString& text) {
    auto* strip = control<QLabel>(QStringLiteral("picMens"));
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(20);
    strip->setFont(f);
    strip->setText(text);
    strip->raise();
    strip->show();
    repaint();
    context_.ui.pause(900);
    strip->hide();
}

bool frmEntrada::Verifica_Alteracoes() {
    auto* gravar = control<QPushButton>(QStringLiteral("cmdGravar"));
    auto* salvarOcorr = control<QPushButton>(QStringLiteral("cmdOcorrenciasSalvar"));
    const bool occurrenceChanged = salvarOcorr->isEnabled() && salvarOcorr->isVisibleTo(this);
    if (!gravar->isEnabled() && !occurrenceChanged) return true;
    if (!context_.ui.ask(QStringLiteral("Deseja salvar alterações dos dados ? "),
                          frame::kProductName + QStringLiteral("-DADOS ALTERADOS")))
        return true;
    if (gravar->isEnabled()) {
        if (saveCurrentPerson) saveCurrentPerson();
        if (gravar->isEnabled()) return false;  // the save was refused
    }
    if (salvarOcorr->isEnabled() && saveCurrentOccurrence) saveCurrentOccurrence();
    return true;
}

void frmEntrada::mnu_arquivo_Novo() {
    if (!Verifica_Alteracoes()) return;
    screen_->Mostra_Campos(false);
    ui::FileRequest request;
    request.defaultExt = QStringLiteral("dbk");
    request.filter = QStringLiteral("*.dbk|*.dbk");
    request.folder = context_.folders.dataFolder;
    const QString name = context_.ui.saveFileName(request).trimmed();
    if (name.isEmpty()) return;
    if (QFileInfo::exists(name)) {
        context_.ui.inform(
            QStringLiteral("Já existe Banco de Dados com este nome, tente de novo."));
        return;
    }
    const QString previous = connection_->path();
    context_.ui.setBusy(true);
    try {
        if (connection_->isOpen()) connection_->Fecha_Banco();
        bool opened = false;
        if (db::Cria_Banco(name, freeFieldLabels_, *this)) {
            opened = connection_->Abre_Banco(name);
        } else if (!previous.isEmpty()) {
            // The creation failed and said why: the database that was open comes back rather
            // than leaving the user with none.
            opened = connection_->Abre_Banco(previous);
        }
        Desabilita_Tudo(opened);
        refreshTitle();
        control(QStringLiteral("cmdGravar"))->setEnabled(false);
        context_.ui.setBusy(false);
        screen_->Carrega_Pessoa();
    } catch (const db::Error& e) {
        context_.ui.setBusy(false);
        context_.ui.inform(QStringLiteral("Não foi possivel criar o arquivo. ") + e.description());
        bool reopened = false;
        try {
            reopened = !previous.isEmpty() && connection_->Abre_Banco(previous);
        } catch (const db::Error&) {
        }
        Desabilita_Tudo(reopened);
        refreshTitle();
    }
}

void frmEntrada::closeEvent(QCloseEvent* event) {
    if (!Verifica_Alteracoes()) {
        event->ignore();
        return;
    }
    settings::Settings& s = context_.settings;
    s.campo_buscar = 0;
    for (int i = 0; i < 4; ++i)
        if (control<QRadioButton>(QStringLiteral("optProcurarCampo_%1").arg(i))->isChecked())
            s.campo_buscar = i;
    s.ult_tam_foto = control(QStringLiteral("cmdFotoTam"))->property("tag").toString();
    using settings::Panel;
    const std::pair<const char*, Panel> places[] = {{"picFoto", Panel::Foto},
                                                    {"picFotoGrande", Panel::FotoG},
                                                    {"picGrupos", Panel::Grupo},
                                                    {"picTotal", Panel::Total},
                                                    {"picProcurar", Panel::Procurar},
                                                    {"fraOcorrencias", Panel::Ocorrencias},
                                                    {"fraOcorrencias2", Panel::Ocorrencias2},
                                                    {"fraFotos", Panel::Fotos},
                                                    {"picRegistros", Panel::Reg}};
    for (const auto& [name, panel] : places) {
        const QPoint p = control(QString::fromLatin1(name))->pos();
        s.posicao(panel) = {float(p.x()), float(p.y())};
    }
    s.saveOnClose();
    connection_->Fecha_Banco();
    event->accept();
}

void frmEntrada::changeEvent(QEvent* event) {
    // Activated with no database open: its commands stay off.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() &&
        !connection_->mainRecordset())
        Desabilita_Tudo(false);
    QMainWindow::changeEvent(event);
}

void frmEntrada::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (client_->width() > 0)
        findChild<QToolBar*>(QStringLiteral("tlb1"))->setFixedWidth(client_->width() - 1);
}

// ---- Keys --------------------------------------------------------------------------------------

namespace {
// A control where typed text goes: the caret keys and Delete belong to it. Masked inputs (the
// dates, the postal code) are not such controls.
bool isTextInput(const QWidget* w) {
    if (!w) return false;
    if (qobject_cast<const people::MaskedEdit*>(w)) return false;
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           w->inherits("QTextEdit");
}
}  // namespace

bool frmEntrada::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // Once per key, when it is about to reach the focused control of this window (a key a
        // control passes on to its parents is not seen again; other windows are not ours).
        auto* w = static_cast<QWidget*>(watched);
        if (w->window() == this) {
            QWidget* focus = focusWidget();
            if ((focus ? w == focus : w == this) && keyPressed(static_cast<QKeyEvent*>(event)))
                return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick &&
        watched == control(QStringLiteral("lblCampo1"))) {
        Lista_Campos();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool frmEntrada::keyPressed(QKeyEvent* e) {
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                         Qt::AltModifier | Qt::MetaModifier);
    const bool none = mods == Qt::NoModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    const bool alt = mods == Qt::AltModifier;
    for (const KeyHandler& h : keyHandlers_)
        if (h.key == key && h.modifiers == mods && h.handler()) return true;
    QWidget* focus = focusWidget();
    auto usable = [this](const char* name) {
        QWidget* w = control(QString::fromLatin1(name));
        return w && w->isEnabled() && w->isVisibleTo(this);
    };
    auto press = [this](const char* name, bool mustBeVisible) {
        auto* b = control<QPushButton>(QString::fromLatin1(name));
        if (b && b->isEnabled() && (!mustBeVisible || b->isVisibleTo(this))) b->click();
    };
    // Moving through the persons is allowed unless the focus is in a list, a drop-down list or
    // the observation, and only while a database is open.
    auto movingAllowed = [&] {
        if (focus && (qobject_cast<QAbstractItemView*>(focus) || qobject_cast<QComboBox*>(focus) ||
                      qobject_cast<QComboBox*>(focus->parentWidget()) ||
                      qobject_cast<QPlainTextEdit*>(focus) || focus->inherits("QTextEdit")))
            return false;
        return control(QStringLiteral("picProcurar"))->isEnabled();
    };

    switch (key) {
        case Qt::Key_F3:
            if (!control(QStringLiteral("txtProcurar"))->isEnabled()) break;
            control(QStringLiteral("txtProcurar"))->setFocus(Qt::ShortcutFocusReason);
            return true;
        case Qt::Key_F1:
            screen_->cmdAjuda();
            return true;
        case Qt::Key_Escape:
            if (!context_.settings.tecla_esc) break;
            close();
            return true;
        case Qt::Key_Delete:
            if (isTextInput(focus)) break;
            press("cmdExcluir", false);
            return true;
        case Qt::Key_F4:
            if (!usable("cmbGrupos")) break;
            control(QStringLiteral("cmbGrupos"))->setFocus(Qt::ShortcutFocusReason);
            return true;
        case Qt::Key_F5:
        case Qt::Key_F6:
        case Qt::Key_F7:
        case Qt::Key_F8:
            if (!none && !ctrl) break;
            screen_->groupKey(key - Qt::Key_F5, ctrl);
            return true;
        case Qt::Key_F9:
            if (!none || !toolAction(QStringLiteral("SELECIONAR"))->isEnabled()) break;
            screen_->Marcar_Desmarcar_Este();
            return true;
        case Qt::Key_F11:
            if (!none) break;
            press("cmdContatoEnvEmail", true);
            return true;
        case Qt::Key_N:
            if (!alt) break;
            press("cmdNovo", false);
            return true;
        case Qt::Key_S:
            if (!alt) break;
            press("cmdGravar", false);
            return true;
        case Qt::Key_G:
            if (!ctrl) break;
            press("cmdProcurarProximo", true);
            return true;
        case Qt::Key_PageDown:
            if (!none || !movingAllowed()) break;
            screen_->CmdNavegProx();
            return true;
        case Qt::Key_PageUp:
            if (!none || !movingAllowed()) break;
            screen_->CmdNavegAnt();
            return true;
        case Qt::Key_Down:
            if (!none || !movingAllowed()) break;
            // Three steps; a refused save stops the rest.
            for (int i = 0; i < 3 && screen_->CmdNavegProx(); ++i) {
            }
            return true;
        case Qt::Key_Up:
            if (!none || !movingAllowed()) break;
            for (int i = 0; i < 3 && screen_->CmdNavegAnt(); ++i) {
            }
            return true;
        case Qt::Key_Home:
            if (!none || !movingAllowed() || isTextInput(focus)) break;
            screen_->CmdNavegPri();
            return true;
        case Qt::Key_End:
            if (!none || !movingAllowed() || isTextInput(focus)) break;
            screen_->CmdNavegUlt();
            return true;
        default:
            break;
    }
    return false;
}

void frmEntrada::Lista_Campos() {
    db::Recordset* rs = connection_->mainRecordset();
    if (!rs) return;
    QList<frame::CatalogEntry> entries;
    try {
        entries = catalogue ? catalogue()
                            : frame::Catalogo_Campos(
                                  connection_->isOpen() ? connection_->database() : nullptr);
    } catch (const db::Error&) {
        entries = frame::Catalogo_Campos(nullptr);
    }
    QString name = context_.folders.tempFolder + QStringLiteral("Campos.txt");
    frame::OutputFile out;
    if (!out.Abre_Arquivo_Saida(name, context_.folders.dataFolder)) {
        context_.ui.inform(QStringLiteral("Não foi possível criar o arquivo ") + name +
                                QStringLiteral(" - ") + out.errorString(),
                            QString(), ui::Icon::Exclamation);
        return;
    }
    for (int i = 0; i < rs->fieldCount(); ++i) {
        const frame::CatalogEntry entry = i < entries.size() ? entries[i] : frame::CatalogEntry{};
        out.writeLine(entry.label + QStringLiteral("  |  ") + entry.column +
                      QStringLiteral("  |  ") + rs->field(i).name);
    }
    out.Fecha_Arquivo_Saida(name, context_.folders.dataFolder, true, context_.ui);
}

}  // namespace shell
