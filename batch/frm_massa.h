#pragma once
// frmMassa, the batch window: one operation over many people at once. Mode 1 works on the
// current selection (group moves, an occurrence for everyone, deletion), mode 2 on people and
// groups picked in lists, mode 3 on a text file (import addresses, mark the people named), mode
// 4 opens the mailing labels window over the current selection, mode 5 looks for doubtful data. The
// work is the batch engine's; the window shows its count, lets it be stopped, and tells the main
// window what to refresh.
#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

#include "db/connection.h"
#include "middle/frame/frame.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPushButton;
class QRadioButton;
class QWidget;
namespace settings {
struct Settings;
}
namespace ui {
class Ui;
}

namespace batch {

class PeopleListModel;

// What the window needs of the main window, handed in by the shell.
struct MassaLink {
    db::Connection& connection;
    ui::Ui& ui;
    settings::Settings& settings;
    frame::Folders folders;
    QList<db::ChooserItem> groups;            // the main window's group chooser, in order
    QList<frame::CatalogEntry> catalogue;     // the field catalogue
    QString imagesFolder;                     // photos of the open database
    std::function<void()> Verif_tot_reg;      // recount of the current selection
    std::function<void()> reloadShownPerson;  // show the current person again, even the same one
    std::function<void()> requerySelection;   // re-run the current selection's query
    // Filters the main window to the marked people; empty when not offered.
    std::function<void()> Filtrar_Marcados;
    // Opens the mailing labels window over the current selection (the label mode); empty when
    // not offered, and then the mode is not listed.
    std::function<void()> openLabels = {};
};

class frmMassa : public QDialog {
    Q_OBJECT
  public:
    explicit frmMassa(MassaLink link, QWidget* parent = nullptr);
    ~frmMassa() override;

    // Chooses a mode as its option does (1 to 5; 4, the labels, opens their window).
    void chooseMode(int mode);
    // Efetuar.
    void cmdefetuar();
    bool running() const { return running_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

  private:
    class Observer;
    void build();
    QWidget* buildMode1();
    QWidget* buildMode2();
    QWidget* buildMode3();
    QWidget* buildMode5();
    void load();
    void hideCounter();
    void showCounter(qint64 value);

    void efetuarMode1();
    void efetuarMode2();
    void efetuarMode3();
    void efetuarMode5();
    void fillPeople(int index);
    void updateSelectionLabels();
    void chooseImportOption(int option);
    void chooseCheck(int check);
    void cmdProcurarArquivo();
    void cmdExtrator();
    void cmdIndexarEmail();
    void cmdCorrigeDados();

    // Runs work with the busy pointer, the counter and Parar; true when it ran to its end.
    void beginRun();
    void endRun();
    // Reports how a run ended when it did not end well; true when it did.
    bool reportEnd(bool cancelled, const QString& error, qint64 counted);

    int mode() const;
    void chooseLabelMode();
    int previousMode_ = 0;  // the mode shown before the label window was opened

    MassaLink link_;
    bool running_ = false;
    bool cancel_ = false;
    std::unique_ptr<PeopleListModel> people_;

    QLabel* lblFormCaption_ = nullptr;
    QGroupBox* fraModo_ = nullptr;
    QList<QRadioButton*> optModo_;  // index 0: mode 1 ... 3: mode 5
    QList<QWidget*> picLivre_;
    QPushButton* cmdefetuar_ = nullptr;
    QPushButton* cmdVoltar_ = nullptr;
    QWidget* fraAlterados_ = nullptr;
    QLabel* lblTotal_ = nullptr;
    QPushButton* cmdParar_ = nullptr;

    // Mode 1.
    QList<QRadioButton*> opt1_;
    QComboBox* cmbGrupoAtual_ = nullptr;
    QComboBox* cmbOutroGrupo_ = nullptr;
    QGroupBox* fraOcorrencias_ = nullptr;
    QComboBox* cmbTipoOcorrencia_ = nullptr;
    QLineEdit* txtDtOcorr_ = nullptr;
    QLineEdit* txtOcorr_ = nullptr;

    // Mode 2.
    QComboBox* cmbMostrar_ = nullptr;
    QListView* lstPessoas_ = nullptr;
    QLabel* lblTot1_ = nullptr;
    QLabel* lblSel1_ = nullptr;
    QListWidget* lstGrupos_ = nullptr;
    QLabel* lblTot2_ = nullptr;
    QLabel* lblSel2_ = nullptr;
    QList<QRadioButton*> optLivre_;

    // Mode 3.
    QList<QRadioButton*> optImpExc_;
    QGroupBox* fraOperArqText_ = nullptr;
    QLabel* lblArqTexto_ = nullptr;
    QLineEdit* txtArquivo_ = nullptr;
    QLabel* lblGrupoImportar_ = nullptr;
    QComboBox* cmbGrupoImportar_ = nullptr;
    QList<QRadioButton*> optNomes_;
    QCheckBox* chkDuplicado_ = nullptr;
    QCheckBox* chkDesmarcarTodos_ = nullptr;
    QCheckBox* chkFiltrarMarcados_ = nullptr;

    // Mode 5.
    QList<QRadioButton*> optTipoConsist_;
    QComboBox* cmbcampos_ = nullptr;
    QGroupBox* fraResultado_ = nullptr;
    QList<QRadioButton*> optResultado_;
    QPushButton* cmdIndexarEmail_ = nullptr;
    QPushButton* cmdCorrigeDados_ = nullptr;
};

}  // namespace batch
