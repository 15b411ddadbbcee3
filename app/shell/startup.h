#pragma once
// The start of the program: folders, the password, the settings, the opening picture, the main
// window, and the field catalogue built when the opening picture closes.
#include <QObject>
#include <QStringList>
#include <memory>

#include "frame.h"
#include "frm_entrada.h"
#include "settings.h"

namespace ui {
class Ui;
}
namespace theme {
class Form1;
}

namespace shell {

struct StartOptions {
    QString programFolder;   // where "use_current_folder.txt" is looked for
    QString baseDataFolder;  // the user's data folder, under which Zarn/Telmora is made
    QString tempFolder;
    QStringList arguments;  // without the program's own name
};

// Options for this machine: the program's folder, the user's data folder, the temporary folder.
StartOptions systemStartOptions(const QStringList& arguments);

class Program : public QObject {
    Q_OBJECT
  public:
    Program(ui::Ui& ui, StartOptions options);
    ~Program() override;

    // Runs the start-up. False when the program must end at once (wrong start-up password).
    // With the opening picture on, the main window appears when the picture has played
    // (started() is emitted then); without it, before this returns.
    bool start();

    FrmEntrada* mainWindow() const { return m_main.get(); }
    const frame::Folders& folders() const { return m_context.folders; }
    settings::Settings& settings() { return m_settings; }
    const QList<frame::CatalogEntry>& Catalogo_Campos() const { return m_catalog; }

  signals:
    void started();

  private:
    void loadMainWindow();
    void closeOpeningPicture();

    ui::Ui& m_ui;
    StartOptions m_options;
    settings::Settings m_settings;
    Context m_context;
    std::unique_ptr<theme::Form1> m_form1;
    std::unique_ptr<FrmEntrada> m_main;
    QList<frame::CatalogEntry> m_catalog;
};

}  // namespace shell
