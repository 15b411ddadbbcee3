#pragma once
// frmEntrada, the main window: its frame (menus, toolbar, panels), the database it has open,
// its life cycle from load to close, and the commands of the File menu.
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>

#include "db/connection.h"
#include "ground/settings/settings.h"
#include "middle/frame/frame.h"
#include "middle/selection/selection.h"
#include "middle/theme/theme.h"
#include "people/screen_host.h"
#include "shell/entrada_layout.h"

class QKeyEvent;
namespace ui {
class Ui;
}
namespace people {
class PersonScreen;
}
namespace keyring {
class PasswordStore;
}
namespace startup {
class ServerLogin;
}

namespace shell {

struct Context {
    ui::Ui& ui;
    settings::Settings& settings;
    frame::Folders folders;
    QStringList arguments;  // the program's arguments (the first may name a database)
    QString userName;
};

// What the start-up hands the main window: the field catalogue, built once when the opening
// picture closes (empty until then).
class CatalogueSource {
  public:
    virtual const QList<frame::CatalogEntry>& Catalogo_Campos() const = 0;

  protected:
    ~CatalogueSource() = default;
};

class frmEntrada : public QMainWindow, public people::ScreenHost, private db::Feedback {
    Q_OBJECT
  public:
    frmEntrada(Context& context, const CatalogueSource& catalogue);
    ~frmEntrada() override;

    // The load of the window, after it is shown: opens the database of Escolhe_Banco.
    void Load();

    // True when the caller may go on: nothing unsaved, or saved, or discarded. The person is
    // saved as by its save button, the occurrence by pressing the occurrence panel's.
    bool Verifica_Alteracoes() override;

    // Opens a database and loads what depends on it; reports every failure itself.
    // An engine error is shown after errorPrefix.
    bool openDatabase(const QString& path, const QString& errorPrefix = QStringLiteral(
                                               "Erro ao tentar abrir banco de dados "));
    void Carrega_Paremetros_do_DB();
    void Desabilita_Tudo(bool enabled);
    void Modo_Leitura(bool readOnly) override;
    void Posiciao_Objetos_Tela(const QString& view);
    // The person inputs and their titles for the current caption mode (a toggle relative to
    // where they stand); captionLayout() tells where they stand now.
    void Muda_Captions();
    bool captionLayout() const { return captionLayout_; }
    void Mostra_Esconde_bolinhas_amarelas(bool show);
    // Move mode: the nine panels can be dragged and their handles are shown.
    void setMoveMode(bool on);
    bool moveMode() const { return moveMode_; }
    // Writes "Teclas_de_Atalhos.htm" in the temporary folder and opens it.
    void Teclas_de_Atalhos();
    void Mens(const QString& text) override;
    // A wait the user cannot follow otherwise (one long statement): the busy pointer and, on a
    // registry large enough for the wait to be felt, text in the message strip, painted before
    // the work starts. endWait takes both away.
    void beginWait(const QString& text);
    void endWait();
    static constexpr int kFeltWaitPeople = 100000;
    void mnu_arquivo_Novo();
    // Writes the columns of the current record set beside the field catalogue ("Campos.txt")
    // and opens the file.
    void Lista_Campos();

    // What a window folder adds to the main window, registered once by its wire function
    // (shell/wire_*.cpp): run is called when the menu entry or toolbar key of that object name
    // is chosen; a key of the key table is offered to handler before the built-in keys, and
    // handler answers true when it consumed the key.
    void onCommand(const QString& objectName, std::function<void()> run);
    void onKey(int key, Qt::KeyboardModifiers modifiers, std::function<bool()> handler);
    // A menu entry a wire function adds to the frame, which onCommand then finds by its name.
    void addEntry(QAction* entry);

    db::Connection& connection() { return *connection_; }
    // The current selection, handed to every window that reads or replaces it.
    selection::Selection& selection() { return *selection_; }
    Context& context() { return context_; }
    people::PersonScreen& screen() { return *screen_; }
    const db::DbParameters& parameters() const override { return parameters_; }
    QString imagesFolder() const override;
    QString programFolder() const override { return context_.folders.programFolder; }
    // The criterion of find-next; " nome='/@!'" (nobody) until the first search.
    QString& lastCriterion() override { return lastCriterion_; }
    // The frame's widgets.
    const EntradaFrame& frameWidgets() const { return frame_; }
    // The parts the program's colours treat apart from the rest of the window.
    theme::MainWindowParts themeParts();
    // The field catalogue built at start; before it is built, that of the open database. Read
    // as w.catalogue() (always there: the start-up hands its source in at construction).
    struct CatalogueAccess {
        const frmEntrada* w;
        explicit operator bool() const { return true; }
        QList<frame::CatalogEntry> operator()() const { return w->fieldCatalogue(); }
    };
    const CatalogueAccess catalogue{this};
    QList<frame::CatalogEntry> fieldCatalogue() const;

    // The twelve free-field labels held in memory (copied into a new database).
    QStringList& freeFieldLabels() { return freeFieldLabels_; }

  protected:
    // The window sees every key before the focused control (keyPressed decides).
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // db::Feedback: what the connection shows.
    void message(const QString& text) override;
    void busy(bool on) override;
    void progress(const QString& what, int done, int total) override;

    void connectCommands();
    // The keys of the person screen; true when the key is consumed.
    bool keyPressed(QKeyEvent* key);
    void refreshTitle();
    QAction* toolAction(const char* key) const;

    struct KeyHandler {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::function<bool()> handler;
    };
    QList<KeyHandler> keyHandlers_;

    Context& context_;
    const CatalogueSource& catalogue_;
    std::unique_ptr<db::Connection> connection_;
    std::unique_ptr<selection::Selection> selection_;
    // The password of a server database: from the desktop's keyring, or asked.
    std::unique_ptr<keyring::PasswordStore> serverPasswords_;
    std::unique_ptr<startup::ServerLogin> serverLogin_;
    EntradaFrame frame_;
    people::PersonScreen* screen_ = nullptr;
    db::DbParameters parameters_;
    QStringList freeFieldLabels_;
    QWidget* client_ = nullptr;
    QString lastCriterion_ = QStringLiteral(" nome='/@!'");
    bool moveMode_ = false;
    bool captionLayout_ = false;
    bool waitShown_ = false;
    // The panel being dragged in move mode, and where the mouse took it.
    QWidget* dragged_ = nullptr;
    QPoint dragOffset_;
    // In move mode, a left press on a panel (or its handle) drags it; true when consumed.
    bool dragPanel(QObject* watched, QEvent* event);
    // The titles beside their inputs, as Muda_Captions leaves them with caption mode off.
    void placeTitlesBeside();
    void toolbarKey(const QString& key);
};

}  // namespace shell
