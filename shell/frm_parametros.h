#pragma once
// frmParametros, the settings window: four pages of per-user settings, the row of PARAMETROS of
// the open database, the default database ("Db.txt") and the user name ("Nome_usu.txt"). Only
// cmdVoltar saves; every value is checked before anything is written. Each page is a class of
// its own (frm_parametros_pages.h); the window keeps the tabs and the saving.
#include <QDialog>
#include <array>

class QPushButton;

namespace shell {

class frmEntrada;
class FieldsPage;
class FoldersPage;
class PhotosPage;
class GeneralPage;

class frmParametros : public QDialog {
    Q_OBJECT
  public:
    explicit frmParametros(frmEntrada& main);

    void cmdAba(int page);
    void cmdVoltar();

  private:
    void load();
    bool save();
    // What takes effect at once after a save.
    void applySaved();

    frmEntrada& main_;
    std::array<QPushButton*, 4> cmdAba_{};
    FieldsPage* fields_ = nullptr;
    FoldersPage* folders_ = nullptr;
    PhotosPage* photos_ = nullptr;
    GeneralPage* general_ = nullptr;
    std::array<QWidget*, 4> fraTab_{};
};

}  // namespace shell
