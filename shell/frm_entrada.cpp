/*
 * Runs the main window: the constructor builds the frame and the person screen on one shared set
 * of widgets and wires the menus, the toolbar and the keys, and Load then opens a database and
 * prepares the screen. A database can be opened from Load, from openDatabase or from
 * mnu_arquivo_Novo, and each successful open reaches Carrega_Paremetros_do_DB through the
 * connection's onLoaded hook. A filter installed on the whole application sends every key to
 * keyPressed, where handlers registered with onKey are tried before the built-in keys. On close,
 * unsaved changes are settled first, then the search field and the panel places go to the settings
 * and the database is closed.
 */
#include "shell/frm_entrada.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

#include "db/address.h"
#include "db/schema.h"
#include "middle/keyring/password_store.h"
#include "middle/ui/ui.h"
#include "people/masked_edit.h"
#include "people/person_screen.h"
#include "shell/entrada_layout.h"
#include "shell/frm_dicas.h"
#include "shell/wire.h"
#include "startup/server_login.h"

namespace shell {

// connection_ is declared before selection_, so the selection is built on a connection that
// already exists. The connection reports its messages, busy state and progress through this
// window's db::Feedback overrides.
frmEntrada::frmEntrada(Context& context, const CatalogueSource& catalogue)
    : context_(context),
      catalogue_(catalogue),
      connection_(std::make_unique<db::Connection>(static_cast<db::Feedback&>(*this))),
      selection_(std::make_unique<selection::Selection>(*connection_)) {
    setObjectName(QStringLiteral("frmEntrada"));
    client_ = new QWidget(this);
    // frame_ must be filled here before any line below reads one of its widgets or actions.
    frame_ = buildEntrada(client_, menuBar());
    setCentralWidget(client_);
    // The two ways on without a database run the File menu's own entries.
    connect(frame_.cmdSemBancoNovo, &QPushButton::clicked, this,
            [this] { frame_.mnu_arquivo_Novo->trigger(); });
    connect(frame_.cmdSemBancoAbrir, &QPushButton::clicked, this,
            [this] { frame_.mnu_arquivo_Abrir->trigger(); });
    // The person screen works on the frame's own widgets, not on copies. A toolbar key missing
    // from frame_.tools puts a null action into personCommands.
    people::ScreenFrame parts;
    parts.client = client_;
    parts.picGrupos = frame_.picGrupos;
    parts.picTotal = frame_.picTotal;
    parts.picProcurar = frame_.picProcurar;
    parts.picRegistros = frame_.picRegistros;
    parts.personCommands = {frame_.tools.value(QStringLiteral("IMPRIMIRCARTOES")),
                            frame_.tools.value(QStringLiteral("IMPDIRETO")),
                            frame_.tools.value(QStringLiteral("SELECIONAR")),
                            frame_.mnu_etiq_Imprimir};
    parts.groupsEditor = frame_.mnu_opc_grupos;
    parts.occurrences = frame_.occurrences;
    parts.photos = frame_.photos;
    screen_ = new people::PersonScreen(this, parts, *this, *connection_, *selection_,
                                       context_.settings, context_.ui);
    // The panels stand over the person inputs, the message strip over everything.
    for (QWidget* panel : frame_.panels) panel->raise();
    for (QWidget* top : {frame_.picLogo, frame_.lblReadOnly, frame_.picMens}) top->raise();
    // The photo panel draws photo 1 of the shown person here once it exists.
    screen_->showPhoto1 = [] {};
    // The label filter catches the double click that opens Lista_Campos. The application-wide
    // filter makes eventFilter see every key before the focused control does.
    screen_->widgets().lblCampo[0]->installEventFilter(this);
    qApp->installEventFilter(this);
    // Runs after each database load, whichever of the open paths triggered it.
    connection_->onLoaded = [this] { Carrega_Paremetros_do_DB(); };
    // Twelve empty free-field labels, so there is a full set to copy into a new database before
    // any database has been opened.
    for (int i = 0; i < 12; ++i) freeFieldLabels_ << QString();
    connectCommands();
    wireWindows(*this);
    setWindowTitle(frame::kProductName);
}

frmEntrada::~frmEntrada() = default;

// Looks the key up in the toolbar's action map. The assert stops debug builds when a key is
// missing.
QAction* frmEntrada::toolAction(const char* key) const {
    QAction* a = frame_.tools.value(QString::fromLatin1(key));
    Q_ASSERT_X(a, "toolAction", key);
    return a;
}

theme::MainWindowParts frmEntrada::themeParts() {
    const people::ScreenWidgets& s = screen_->widgets();
    return {this,
            frame_.tlb1,
            {frame_.fraOcorrencias, frame_.occurrences.fraOcorrencias2, frame_.picMens},
            s.lblCampo[0],
            {s.lblNseq, s.lblDtCadastro}};
}

// Empty while no database is open. Otherwise the images folder comes from the open database's path
// and the data folder.
QString frmEntrada::imagesFolder() const {
    return connection_->isOpen()
               ? frame::Pasta_Imagens(connection_->path(), context_.folders.dataFolder)
               : QString();
}

void frmEntrada::message(const QString& text) {
    context_.ui.inform(text);
}
void frmEntrada::busy(bool on) {
    context_.ui.setBusy(on);
}
// Long work of an open (an older file brought up to date): the step on the message strip.
void frmEntrada::progress(const QString& what, int done, int total) {
    QLabel* strip = frame_.picMens;
    if (done >= total) {
        strip->hide();
        return;
    }
    strip->setText(QStringLiteral("%1 %2/%3").arg(what).arg(done).arg(total));
    strip->raise();
    strip->show();
    strip->repaint();
}

void frmEntrada::connectCommands() {
    // A small helper that connects any callable to an action's triggered signal.
    auto onMenu = [this](QAction* a, auto slot) { connect(a, &QAction::triggered, this, slot); };
    onMenu(frame_.mnu_arquivo_Novo, [this] { mnu_arquivo_Novo(); });
    onMenu(frame_.mnu_arquivo_sair, [this] { close(); });
    // The person screen's commands on the toolbar and in the Help menu.
    onMenu(toolAction("SELECIONAR"), [this] { screen_->Marcar_Desmarcar_Este(); });
    onMenu(toolAction("AJUDA"), [this] { screen_->cmdAjuda(); });
    onMenu(frame_.mnu_help_help, [this] { screen_->cmdAjuda(); });
    // Every toolbar action also reaches toolbarKey with its data string, in addition to any direct
    // connection made above.
    connect(frame_.tlb1, &QToolBar::actionTriggered, this,
            [this](QAction* a) { toolbarKey(a->data().toString()); });
    onMenu(frame_.mnu_help_Atalhos, [this] { Teclas_de_Atalhos(); });
}

// Looks in the menu entries first and falls back to the toolbar actions. A name found in neither
// asserts in debug builds and connects nothing.
void frmEntrada::onCommand(const QString& objectName, std::function<void()> run) {
    QAction* a = frame_.entries.value(objectName, frame_.tools.value(objectName));
    Q_ASSERT_X(a, "onCommand", qPrintable(objectName));
    if (a) connect(a, &QAction::triggered, this, run);
}

void frmEntrada::addEntry(QAction* entry) {
    frame_.entries.insert(entry->objectName(), entry);
}

// Handlers keep their order of registration. keyPressed calls them in that order, and the first
// matching one that returns true consumes the key.
void frmEntrada::onKey(int key, Qt::KeyboardModifiers modifiers, std::function<bool()> handler) {
    keyHandlers_.append({key, modifiers, std::move(handler)});
}

// For example, with the product name P and user U, the title is "P - U". The database's shown
// address is appended only when the open file is not the default one, which is the data folder
// plus "P.dbk".
void frmEntrada::refreshTitle() {
    // On a server database without a user name set, the server's login names the user.
    const QString user = context_.userName.isEmpty() && connection_->isOpen()
                             ? connection_->address().login()
                             : context_.userName;
    QString title = frame::kProductName + QStringLiteral(" - ") + user;
    if (connection_->isOpen() && connection_->path() != context_.folders.dataFolder +
                                                            frame::kProductName +
                                                            QStringLiteral(".dbk"))
        title += QStringLiteral(" - ") + connection_->address().shown();
    setWindowTitle(title);
}

// Runs its steps in a fixed order: first the frame's offers, then the database, then the screen's
// state, and last the settings that need the open database and the final widget sizes.
void frmEntrada::Load() {
    const people::ScreenWidgets& p = screen_->widgets();
    // 1-2: what the toolbar and menus offer.
    toolAction("MOVER")->setVisible(false);
    toolAction("POSICAO")->setEnabled(false);
    toolAction("CAPTION")->setEnabled(false);
    frame_.mnu_etiq_Teste_CodBarras->setEnabled(false);
    // A setting of 1 shows the second occurrence frame and 2 hides it. Any other value leaves the
    // frame as it was built.
    if (context_.settings.mostra_ocorrencias2 == 1) frame_.fraOcorrencias->show();
    if (context_.settings.mostra_ocorrencias2 == 2) frame_.fraOcorrencias->hide();
    for (QWidget* b :
         std::initializer_list<QWidget*>{frame_.cmdOcorrencias, frame_.cmdOcorrencias2,
                                         p.cmdDiscar1, p.cmdDiscar2, p.cmdDiscar3, p.cmdListar})
        b->show();
    for (QAction* a : {frame_.mnu_opc_tipos_ocorrencias, frame_.mnu_opc_mover,
                       frame_.mnu_opc_EtiqMala, frame_.mnu_opc_EnvMails})
        a->setVisible(true);
    // Card printing is not offered.
    frame_.mnu_etiquetas->menuAction()->setVisible(false);
    frame_.p10->setVisible(false);
    for (const char* k : {"CARTOES", "SEP2", "IMPRIMIRCARTOES", "IMPDIRETO", "MODELOSPAPEIS"})
        toolAction(k)->setVisible(false);
    // Shifts the search buttons along x into the room left by the hidden card commands; their y
    // stays the same.
    p.cmdBuscar->move(48, p.cmdBuscar->y());
    p.cmdProcurarProximo->move(88, p.cmdProcurarProximo->y());

    // 3-4
    refreshTitle();
    screen_->Mostra_Campos(false);

    // 5-6: the database.
    const QString path = frame::Escolhe_Banco(context_.arguments, context_.folders.dataFolder);
    if (!openDatabase(path)) Desabilita_Tudo(false);

    // 7-8
    p.cmdGravar->setEnabled(false);
    screen_->forgetNameEdits();
    frame_.cmdFotoTam->setProperty("tag", context_.settings.ult_tam_foto);

    // 9-11
    refreshTitle();
    // The logo is shown only when the file exists and loads as an image. It is scaled to the
    // label's size and keeps its aspect ratio.
    if (!context_.settings.arquivo_logo.isEmpty() &&
        QFileInfo::exists(context_.settings.arquivo_logo)) {
        QLabel* logo = frame_.picLogo;
        const QPixmap pix(context_.settings.arquivo_logo);
        if (!pix.isNull())
            logo->setPixmap(
                pix.scaled(logo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    QLabel* mens = frame_.picMens;
    // Centres the message strip in the client area, using the client's size at this point.
    mens->move((client_->width() - mens->width()) / 2, (client_->height() - mens->height()) / 2);

    // 13: the tips, while the user has not turned them off.
    if (context_.settings.dicas_iniciais) {
        // The dialog lives on the stack and runs modally, so Load carries on only after it closes.
        frmDicas tips(context_.settings, this);
        context_.ui.runModal(tips);
    }

    // 14: the screen check.
    const QSize screen = context_.ui.screenSize();
    // The warning is given when either the width is below 800 or the height is below 600.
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
    // A stored value outside 0 to 3 leaves the search options as they are.
    if (campo >= 0 && campo <= 3) p.optProcurarCampo[size_t(campo)]->setChecked(true);
    if (context_.settings.readonly) Modo_Leitura(true);
    // The window is shown and its labels have their final sizes: the titles stand beside their
    // inputs exactly as the caption mode puts them back.
    placeTitlesBeside();
    Posiciao_Objetos_Tela(QStringLiteral("Gravadas"));
    lastCriterion_ = QStringLiteral(" nome='/@!'");

    // The first person of the selection is shown, as after every replacement of the selection
    // (nothing happens for an empty one).
    screen_->Carrega_Pessoa();
    // Without a database the keyboard starts on the way on.
    if (frame_.fraSemBanco->isVisibleTo(this))
        frame_.cmdSemBancoNovo->setFocus(Qt::OtherFocusReason);
}

// Fails early on an empty path. The login objects are created on the first call and reused by
// every later call. An open that ServerLogin refuses returns false with no further action. An
// engine error is shown after errorPrefix, and the window is left in its no-database state.
bool frmEntrada::openDatabase(const QString& path, const QString& errorPrefix) {
    try {
        if (path.isEmpty()) {
            message(QStringLiteral("Banco de dados não encontrado."));
            return false;
        }
        if (!serverLogin_) {
            serverPasswords_ = std::make_unique<keyring::PasswordStore>();
            serverLogin_ = std::make_unique<startup::ServerLogin>(context_.ui, *serverPasswords_);
        }
        // ServerLogin resolves the path into an address, asking for a password when it needs one,
        // and then opens the connection there through the lambda.
        if (!serverLogin_->open(path,
                                [&](const db::Address& at) { return connection_->Abre_Banco(at); }))
            return false;
        refreshTitle();
        return true;
    } catch (const db::Error& e) {
        context_.ui.inform(errorPrefix + e.description());
        Desabilita_Tudo(false);
        screen_->widgets().cmdGravar->setEnabled(false);
        refreshTitle();
        return false;
    }
}

// The selection is told first, so the choosers and the hasCurrentRow check below read the newly
// opened database.
void frmEntrada::Carrega_Paremetros_do_DB() {
    selection_->databaseOpened();
    screen_->fillChoosers();
    // A registry with people shows one of them, never a new person.
    if (selection_->hasCurrentRow()) screen_->leaveNew();
    // The database parameters: labels, defaults and the free-field labels held in memory.
    parameters_ = db::loadParameters(*connection_->database());
    screen_->applyParameters(parameters_);
    screen_->applyColumnSizes(connection_->database()->tableDef(QStringLiteral("CLIENTES")));
    // With no parameters row, the free-field labels already in memory stay as they are.
    if (parameters_.hasRow) freeFieldLabels_ = parameters_.labels;
    frame::Pasta_Imagens(connection_->database()->path(), context_.folders.dataFolder);
    screen_->Verif_tot_reg();
    // These three toolbar commands start off after every open.
    for (const char* k : {"IMPRIMIRCARTOES", "IMPDIRETO", "SELECIONAR"})
        toolAction(k)->setEnabled(false);
    frame_.imgFiltrando->hide();
    refreshTitle();
}

// Passing true turns the database commands on and false turns them off. The no-database frame is
// visible exactly when enabled is false.
void frmEntrada::Desabilita_Tudo(bool enabled) {
    for (QMenu* m : {frame_.mnu_etiquetas, frame_.mnu_opc}) m->menuAction()->setEnabled(enabled);
    for (QAction* a : {frame_.mnu_listagem, frame_.mnu_arquivo_Recarregar,
                       frame_.mnu_arquivo_reparar, frame_.mnu_arquivo_SalvarComo})
        a->setEnabled(enabled);
    for (QPushButton* b : {screen_->widgets().cmdNovo, frame_.cmdOcorrencias})
        b->setEnabled(enabled);
    frame_.picProcurar->setEnabled(enabled);
    for (const char* k : {"FILTRAR", "FILTRAMARCADOS", "DESFILTRAR", "LISTAGEM", "CARTOES",
                          "MARCAR", "IMPRIMIRCARTOES", "IMPDIRETO", "SELECIONAR"})
        toolAction(k)->setEnabled(enabled);
    // Without a database the window says what to do first, and the keyboard is on it.
    frame_.fraSemBanco->setVisible(!enabled);
    if (!enabled) {
        frame_.fraSemBanco->raise();
        frame_.cmdSemBancoNovo->setFocus(Qt::OtherFocusReason);
    }
}

// Entries 1 to 10 of the list follow the read-only state. Entries 0 (save person) and 11 (save
// occurrence) are always left off here, so they come on only again when an edit enables them.
void frmEntrada::Modo_Leitura(bool readOnly) {
    const people::ScreenWidgets& p = screen_->widgets();
    QPushButton* const buttons[] = {p.cmdGravar,
                                    p.cmdNovo,
                                    p.cmdExcluir,
                                    frame_.cmdFotoCapturar,
                                    frame_.cmdFotoExcluirPeq,
                                    frame_.cmdFotoJanela,
                                    frame_.cmdFotoPeq,
                                    frame_.cmdEditarFoto,
                                    p.cmdGrupoEntrar,
                                    p.cmdGrupoSair,
                                    frame_.cmdOcorrenciasNova,
                                    frame_.cmdOcorrenciasSalvar};
    // Twelve is the length of the buttons array above.
    for (int i = 0; i < 12; ++i) {
        QPushButton* b = buttons[i];
        if (readOnly) {
            QPalette pal = b->palette();
            pal.setColor(QPalette::Button, QColor(255, 0, 0));
            // The red face says the button is off; its caption stays readable on it.
            pal.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::black);
            b->setPalette(pal);
        } else {
            // The face every other button has: a grey face read as a disabled button.
            b->setPalette(QPalette());
        }
        if (i >= 1 && i <= 10) b->setEnabled(!readOnly);
    }
    frame_.lblReadOnly->setText(QStringLiteral("Somente Leitura"));
    frame_.lblReadOnly->setVisible(readOnly);
    p.cmdGravar->setEnabled(false);
    frame_.cmdOcorrenciasSalvar->setEnabled(false);
}

// With view "Gravadas", the saved panel places are used. Any other view, or two occurrence panels
// stored on the same spot, puts all nine panels back at their default places.
void frmEntrada::Posiciao_Objetos_Tela(const QString& view) {
    using settings::Panel;
    // Settings order of the panels, matched to their handles.
    static const std::pair<int, Panel> handles[9] = {
        {0, Panel::Grupo},        {1, Panel::Ocorrencias}, {2, Panel::Fotos},
        {3, Panel::Foto},         {4, Panel::Total},       {5, Panel::Procurar},
        {6, Panel::Ocorrencias2}, {7, Panel::Reg},         {8, Panel::FotoG}};
    auto place = [this](int handle) { return frame_.panels[size_t(handle)]; };
    // A saved place that leaves the panel wholly outside the window (or the screen, while the
    // window is not at its size yet) gives the panel its default place.
    auto savedOr = [&](int h, const settings::PanelPosition& p) {
        // For example, a saved place (-500, -500) for a 200x100 panel, with a room of 1024x768,
        // gives a rectangle that misses the room, so the panel goes to its default place.
        const settings::PanelPosition u = settings::usablePanelPosition(p);
        const QPoint at(qRound(u.x), qRound(u.y));
        // expandedTo keeps the larger of each dimension, either the parent's or the screen's.
        const QSize room = place(h)->parentWidget()->size().expandedTo(context_.ui.screenSize());
        if (QRect(at, place(h)->size()).intersects(QRect(QPoint(0, 0), room))) return at;
        return h == 8 ? screen_->widgets().txtDesc->pos() : defaultPanelPlace(h);
    };
    bool useDefault = view != QLatin1String("Gravadas");
    if (!useDefault) {
        const auto& o1 = context_.settings.posicao(Panel::Ocorrencias);
        const auto& o2 = context_.settings.posicao(Panel::Ocorrencias2);
        place(1)->move(savedOr(1, o1));
        place(6)->move(savedOr(6, o2));
        // Both occurrence panels on one spot (as on a first start): the saved places are not used.
        useDefault = o1.x == o2.x && o1.y == o2.y;
    }
    if (useDefault) {
        // The inputs first go back beside their titles, so that the large photo takes the place
        // of the observation as the design has it.
        context_.settings.caption_sobre = false;
        if (captionLayout_) Muda_Captions();
        for (int h = 0; h < 9; ++h)
            place(h)->move(h == 8 ? screen_->widgets().txtDesc->pos() : defaultPanelPlace(h));
        return;
    }
    // The two occurrence panels were already placed above and are skipped here.
    for (const auto& [h, p] : handles) {
        if (h == 1 || h == 6) continue;
        place(h)->move(savedOr(h, context_.settings.posicao(p)));
    }
    // Puts the captions above their inputs when the settings ask for it and they are not there
    // yet.
    if (context_.settings.caption_sobre && !captionLayout_) Muda_Captions();
}

// Shows the text in 20-point type for 900 ms and then hides it. The window is repainted first so
// the strip appears before the pause.
void frmEntrada::Mens(const QString& text) {
    QLabel* strip = frame_.picMens;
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

// The busy pointer is always set. The strip is shown only for registries of at least
// kFeltWaitPeople people: 99999 gets no strip, and 100000 does. waitShown_ records this so endWait
// hides only what beginWait showed.
void frmEntrada::beginWait(const QString& text) {
    context_.ui.setBusy(true);
    if (connection_->personCount() < kFeltWaitPeople) return;
    QLabel* strip = frame_.picMens;
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(14);
    strip->setFont(f);
    strip->setText(text);
    strip->raise();
    strip->show();
    waitShown_ = true;
    context_.ui.pause(0);  // painted now: the window takes no input until the work is done
}

void frmEntrada::endWait() {
    if (waitShown_) frame_.picMens->hide();
    waitShown_ = false;
    context_.ui.setBusy(false);
}

// The occurrence counts as changed only while its save button is both enabled and visible.
bool frmEntrada::Verifica_Alteracoes() {
    QPushButton* gravar = screen_->widgets().cmdGravar;
    QPushButton* salvarOcorr = frame_.cmdOcorrenciasSalvar;
    const bool occurrenceChanged = salvarOcorr->isEnabled() && salvarOcorr->isVisibleTo(this);
    if (!gravar->isEnabled() && !occurrenceChanged) return true;
    const ui::Answer answer = context_.ui.message(
        QStringLiteral("Deseja salvar alterações dos dados ? "), ui::Buttons::YesNo,
        ui::Icon::Question, frame::kProductName + QStringLiteral("-DADOS ALTERADOS"),
        ui::Answer::Yes);
    // Esc keeps what was typed on the screen and stops the action; only No throws it away.
    if (answer == ui::Answer::Cancel) return false;
    if (answer == ui::Answer::No) return true;
    // After a Yes, the person is saved first. If the save button is still enabled afterwards, the
    // save was refused: the occurrence is then not saved and the caller is told to stop.
    bool keep = false;
    if (gravar->isEnabled()) {
        screen_->cmdGravar();
        keep = gravar->isEnabled();  // the save was refused
    }
    // The occurrence is saved as by its button, whose panel connects it.
    if (!keep && salvarOcorr->isEnabled()) salvarOcorr->click();
    return !keep;
}

// The sequence: settle unsaved changes, ask for a name, refuse a file that already exists, close
// the current database, create the new one with the free-field labels in memory, and open it.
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
    // The busy state is cleared before Carrega_Pessoa, and in the catch before the error message
    // is shown.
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
        screen_->widgets().cmdGravar->setEnabled(false);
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

// A cancelled answer in Verifica_Alteracoes keeps the window open and saves nothing.
void frmEntrada::closeEvent(QCloseEvent* event) {
    if (!Verifica_Alteracoes()) {
        event->ignore();
        return;
    }
    settings::Settings& s = context_.settings;
    s.campo_buscar = 0;
    // The stored value is the index of the checked option; it stays 0 when none of the four is
    // checked.
    for (int i = 0; i < 4; ++i)
        if (screen_->widgets().optProcurarCampo[size_t(i)]->isChecked()) s.campo_buscar = i;
    s.ult_tam_foto = frame_.cmdFotoTam->property("tag").toString();
    using settings::Panel;
    // Handles 3, 8, 0, 4, 5, 1, 6, 2, 7 (see kPanels).
    const std::pair<int, Panel> places[] = {
        {3, Panel::Foto},         {8, Panel::FotoG},    {0, Panel::Grupo},
        {4, Panel::Total},        {5, Panel::Procurar}, {1, Panel::Ocorrencias},
        {6, Panel::Ocorrencias2}, {2, Panel::Fotos},    {7, Panel::Reg}};
    for (const auto& [handle, panel] : places) {
        const QPoint p = frame_.panels[size_t(handle)]->pos();
        s.posicao(panel) = {float(p.x()), float(p.y())};
    }
    // The settings are written before the database is closed.
    s.saveOnClose();
    connection_->Fecha_Banco();
    event->accept();
}

// A selection with no record set means no database is open.
void frmEntrada::changeEvent(QEvent* event) {
    // Activated with no database open: its commands stay off.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !selection_->recordset())
        Desabilita_Tudo(false);
    QMainWindow::changeEvent(event);
}

void frmEntrada::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Keeps the toolbar one pixel narrower than the client area; a zero width is skipped.
    if (client_->width() > 0) frame_.tlb1->setFixedWidth(client_->width() - 1);
}

// ---- Keys --------------------------------------------------------------------------------------

namespace {
// A control where typed text goes: the caret keys and Delete belong to it. Masked inputs (the
// dates, the postal code) are not such controls.
bool isTextInput(const QWidget* w) {
    // The masked check comes first, so a masked input is excluded even if it is also one of the
    // text classes below.
    if (!w) return false;
    if (qobject_cast<const people::MaskedEdit*>(w)) return false;
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           w->inherits("QTextEdit");
}
}  // namespace

// Move mode takes the event first, so a drag consumes the mouse events it uses.
bool frmEntrada::eventFilter(QObject* watched, QEvent* event) {
    if (moveMode_ && dragPanel(watched, event)) return true;
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // Once per key, when it is about to reach the focused control of this window (a key a
        // control passes on to its parents is not seen again; other windows are not ours).
        auto* w = static_cast<QWidget*>(watched);
        // The application-wide filter sees a key at each widget it passes through. It is acted on
        // only at the focused widget, or at the window when nothing has focus, so each key runs at
        // most once.
        if (w->window() == this) {
            QWidget* focus = focusWidget();
            if ((focus ? w == focus : w == this) && keyPressed(static_cast<QKeyEvent*>(event)))
                return true;
        }
    }
    // A double click on the first field title lists the fields and is consumed.
    if (event->type() == QEvent::MouseButtonDblClick && watched == screen_->widgets().lblCampo[0]) {
        Lista_Campos();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Only Shift, Ctrl, Alt and Meta are compared, so a keypad arrow, which also carries the keypad
// modifier, still counts as having no modifiers. A break in the switch returns false, and the key
// goes on to the control.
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
    const people::ScreenWidgets& p = screen_->widgets();
    auto usable = [this](QWidget* w) { return w->isEnabled() && w->isVisibleTo(this); };
    auto press = [this](QPushButton* b, bool mustBeVisible) {
        if (b->isEnabled() && (!mustBeVisible || b->isVisibleTo(this))) b->click();
    };
    // Moving through the persons is allowed unless the focus is in a list, a drop-down list or
    // the observation, and only while a database is open.
    auto movingAllowed = [&] {
        if (focus && (qobject_cast<QAbstractItemView*>(focus) || qobject_cast<QComboBox*>(focus) ||
                      qobject_cast<QComboBox*>(focus->parentWidget()) ||
                      qobject_cast<QPlainTextEdit*>(focus) || focus->inherits("QTextEdit")))
            return false;
        return frame_.picProcurar->isEnabled();
    };

    switch (key) {
        case Qt::Key_F3:
            if (!p.txtProcurar->isEnabled()) break;
            p.txtProcurar->setFocus(Qt::ShortcutFocusReason);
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
            press(p.cmdExcluir, false);
            return true;
        case Qt::Key_F2:
            Teclas_de_Atalhos();
            return true;
        case Qt::Key_F4:
            if (!usable(p.cmbGrupos)) break;
            p.cmbGrupos->setFocus(Qt::ShortcutFocusReason);
            return true;
        case Qt::Key_F5:
        case Qt::Key_F6:
        case Qt::Key_F7:
        case Qt::Key_F8:
            // F5 to F8 become group indexes 0 to 3, so for example Ctrl+F7 calls groupKey(2,
            // true). Any other modifier lets the key through.
            if (!none && !ctrl) break;
            screen_->groupKey(key - Qt::Key_F5, ctrl);
            return true;
        case Qt::Key_F9:
            if (!none || !toolAction("SELECIONAR")->isEnabled()) break;
            screen_->Marcar_Desmarcar_Este();
            return true;
        case Qt::Key_F11:
            if (!none) break;
            press(p.cmdContatoEnvEmail, true);
            return true;
        case Qt::Key_N:
            if (!alt) break;
            press(p.cmdNovo, false);
            return true;
        case Qt::Key_S:
            if (!alt) break;
            press(p.cmdGravar, false);
            return true;
        case Qt::Key_G:
            if (!ctrl) break;
            press(p.cmdProcurarProximo, true);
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

// The start-up catalogue wins once it has been built. Before that, the catalogue comes from the
// open database, and from no database at all when none is open or reading it throws.
QList<frame::CatalogEntry> frmEntrada::fieldCatalogue() const {
    if (!catalogue_.Catalogo_Campos().isEmpty()) return catalogue_.Catalogo_Campos();
    try {
        return frame::Catalogo_Campos(connection_->isOpen() ? connection_->database() : nullptr);
    } catch (const db::Error&) {
        return frame::Catalogo_Campos(nullptr);
    }
}

// Writes one line per column of the current record set as "label  |  column  |  name". A column
// beyond the catalogue's end gets an empty entry. Nothing is written while no record set exists.
void frmEntrada::Lista_Campos() {
    db::Recordset* rs = selection_->recordset();
    if (!rs) return;
    const QList<frame::CatalogEntry> entries = fieldCatalogue();
    QString name = context_.folders.tempFolder + QStringLiteral("Campos.txt");
    frame::OutputFile out;
    if (!out.Abre_Arquivo_Saida(name, context_.folders.dataFolder)) {
        context_.ui.inform(QStringLiteral("Não foi possível criar o arquivo ") + name +
                               QStringLiteral(" - ") + out.errorString(),
                           QString(), ui::Icon::Exclamation);
        return;
    }
    for (int i = 0; i < rs->fieldCount(); ++i) {
        // Columns past the catalogue's length pair with a default-constructed entry, so their
        // label and column parts are empty.
        const frame::CatalogEntry entry = i < entries.size() ? entries[i] : frame::CatalogEntry{};
        out.writeLine(entry.label + QStringLiteral("  |  ") + entry.column +
                      QStringLiteral("  |  ") + rs->field(i).name);
    }
    out.Fecha_Arquivo_Saida(name, context_.folders.dataFolder, true, context_.ui);
}

}  // namespace shell
