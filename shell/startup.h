#pragma once
// The start of the program: folders, the password, the settings, the opening picture, the main
// window, and the field catalogue built when the opening picture closes.
#include <QObject>
#include <QStringList>
#include <memory>

#include "ground/settings/settings.h"
#include "middle/frame/frame.h"
#include "shell/frm_entrada.h"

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

class Program : public QObject, public CatalogueSource {
    Q_OBJECT
  public:
    Program(ui::Ui& ui, StartOptions options);
    ~Program() override;

    // Runs the start-up. False when the program must end at once (wrong start-up password).
    // With the opening picture on, the main window appears when the picture has played
    // (started() is emitted then); without it, before this returns.
    bool start();

    frmEntrada* mainWindow() const { return main_.get(); }
    const frame::Folders& folders() const { return context_.folders; }
    settings::Settings& settings() { return settings_; }
    const QList<frame::CatalogEntry>& Catalogo_Campos() const override { return catalog_; }

  signals:
    void started();

  private:
    void loadMainWindow();
    void closeOpeningPicture();

    ui::Ui& ui_;
    StartOptions options_;
    settings::Settings settings_;
    Context context_;
    std::unique_ptr<theme::Form1> form1_;
    std::unique_ptr<frmEntrada> main_;
    QList<frame::CatalogEntry> catalog_;
};

}  // namespace shell
