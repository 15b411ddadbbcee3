#pragma once
// frmEntrada, the main window: its frame (menus, toolbar, panels), the database it has open,
// its life cycle from load to close, and the commands of the File menu.
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>

#include "db/connection.h"
#include "middle/frame/frame.h"
#include "ground/settings/settings.h"

class QKeyEvent;
namespace ui {
class Ui;
}
namespace people {
class PersonScreen;
}

namespace shell {

struct Context {
    ui::Ui& ui;
    settings::Settings& settings;
    frame::Folders folders;
    QStringList arguments;  // the program's arguments (the first may name a database)
    QString userName;
};

class frmEntrada : public QMainWindow, private db::Feedback {
    Q_OBJECT
  public:
    explicit frmEntrada(Context& context);
    ~frmEntrada() override;

    // The load of the window, after it is shown: opens the database of Escolhe_Banco.
    void Load();

    // True when the caller may go on: nothing unsaved, or saved, or discarded.
    bool Verifica_Alteracoes();
    // Saving as the person screen's save button does; true when it went through. Set by the
    // person screen; until then nothing can be unsaved.
    std::function<void()> saveCurrentPerson;
    std::function<void()> saveCurrentOccurrence;

    // Opens a database and loads what depends on it; reports every failure itself.
    bool openDatabase(const QString& path);
    void Carrega_Paremetros_do_DB();
    void Desabilita_Tudo(bool enabled);
    void Modo_Leitura(bool readOnly);
    void Posiciao_Objetos_Tela(const QString& view);
    void Mens(const QString& text);
    void mnu_arquivo_Novo();
    // Writes the columns of the current record set beside the field catalogue ("Campos.txt")
    // and opens the file.
    void Lista_Campos();
    // The field catalogue built at start; until the start-up hands it in, the catalogue of the
    // open database.
    std::function<QList<frame::CatalogEntry>()> catalogue;

    // What a window folder adds to the main window, registered once by its wire function
    // (shell/wire_*.cpp): run is called when the menu entry or toolbar key of that object name
    // is chosen; a key of the key table is offered to handler before the built-in keys, and
    // handler answers true when it consumed the key.
    void onCommand(const QString& objectName, std::function<void()> run);
    void onKey(int key, Qt::KeyboardModifiers modifiers, std::function<bool()> handler);

    db::Connection& connection() { return *connection_; }
    Context& context() { return context_; }
    people::PersonScreen& screen() { return *screen_; }
    const db::DbParameters& parameters() const { return parameters_; }
    // The twelve free-field labels held in memory (copied into a new database).
    QStringList& freeFieldLabels() { return freeFieldLabels_; }
    QString lastCriterion = QStringLiteral(" nome='/@!'");

    template <typename T = QWidget>
    T* control(const QString& name) const {
        return findChild<T*>(name);
    }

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

    void connectCommands();
    // The keys of the person screen; true when the key is consumed.
    bool keyPressed(QKeyEvent* key);
    void refreshTitle();
    QAction* toolAction(const QString& key) const;

    struct KeyHandler {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::function<bool()> handler;
    };
    QList<KeyHandler> keyHandlers_;

    Context& context_;
    std::unique_ptr<db::Connection> connection_;
    people::PersonScreen* screen_ = nullptr;
    db::DbParameters parameters_;
    QStringList freeFieldLabels_;
    QWidget* client_ = nullptr;
};

}  // namespace shell
