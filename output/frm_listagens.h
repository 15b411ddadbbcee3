#pragma once
// frmListagens: the listings of the current selection (columns or full sheets) to a page, a
// text file or the printer.
#include <QList>

#include "db/connection.h"
#include "middle/frame/frame.h"
#include "middle/theme/theme.h"
#include "output/listing.h"
#include "output/run_window.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace ui {
class Ui;
}
namespace print {
class Printer;
}

namespace output {

// What the listings take from the main window.
struct ListingsContext {
    ui::Ui& ui;
    db::Database& database;
    const db::Recordset& selection;  // the current selection; walked through a clone
    print::Printer& printer;
    QList<frame::CatalogEntry> catalogue;
    QString userName;
    QString tempFolder;
    QString imagesFolder;
    QStringList freeFieldLabels;
    QList<db::ChooserItem> groups;
    QList<db::ChooserItem> occurrenceTypes;
    QString logoPath;  // empty when the main window shows no logo
    theme::Cores cores;
};

class frmListagens : public RunWindow, private ListingObserver {
    Q_OBJECT
  public:
    explicit frmListagens(ListingsContext& context, QWidget* parent = nullptr);

    void cmdImprimir_Click();
    // The fields of the list as they stand (label, field and width), for the tests.
    QList<ListField> listedFields() const { return fields_; }

  private:
    void build();
    void connectButtons();
    void chooseLayout();
    void chooseOutput();
    void moveLine(int step);
    void setRunState(bool on);
    void showFont();
    ListingOptions options() const;
    // ListingObserver
    void progress(qint64 done) override;
    bool cancelRequested() override { return stopRequested(); }

    ListingsContext& c_;
    QList<ListField> fields_;  // in list order
    PrintFont font_;

    QLabel* lblFormCaption_ = nullptr;
    QListWidget* lstCampos_ = nullptr;
    QPushButton* cmdTodos_ = nullptr;
    QPushButton* cmdNenhum_ = nullptr;
    QPushButton* cmdInvertir_ = nullptr;
    QPushButton* cmdSobe_ = nullptr;
    QPushButton* cmdDesce_ = nullptr;
    QPushButton* cmdFonte_ = nullptr;
    QPushButton* cmdCor_ = nullptr;
    QLabel* lblFonte_ = nullptr;
    QRadioButton* optImp_[3] = {};
    QRadioButton* opt1_[2] = {};
    QButtonGroup* impGroup_ = nullptr;
    QButtonGroup* layoutGroup_ = nullptr;
    QCheckBox* chkCor_ = nullptr;
    QCheckBox* chkLogo_ = nullptr;
    QPushButton* cmdImprimir_ = nullptr;
    QPushButton* cmdCancelar_ = nullptr;
    QPushButton* cmdVoltar_ = nullptr;
    QLabel* lblProgresso_ = nullptr;
};

}  // namespace output
