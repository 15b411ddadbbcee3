#pragma once
// frmPainel, the panel of charts: the registry's numbers drawn as charts, each with a table of
// the same numbers beside it, exports of the picture and the numbers, and every bar a way to
// choose people. The window never touches the main window's selection itself: it asks the
// host, which replaces the selection as the filter window's does.
#include <QDialog>
#include <QList>
#include <memory>

#include "middle/theme/theme.h"
#include "panel/panel_engine.h"

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
namespace ui {
class Ui;
}

namespace panel {

// What the main window lends the panel.
class PanelHost {
  public:
    // The current selection (a record set of CLIENTES), or null when there is none.
    virtual const db::Recordset* currentSelection() = 0;
    // Makes the people of statement the current selection; false (after its message) when the
    // engine refused.
    virtual bool makeSelection(const QString& statement) = 0;

  protected:
    ~PanelHost() = default;
};

class frmPainel : public QDialog {
    Q_OBJECT
  public:
    frmPainel(db::Database& db, ui::Ui& ui, PanelHost& host, const theme::Cores& cores,
              QWidget* parent = nullptr);
    ~frmPainel() override;

    // The charts' order on the tabs.
    int chartCount() const { return int(pages_.size()); }
    // Computes (once per scope) and shows the chart of tab index.
    void showChart(int index);
    const ChartData* data(int index) const;
    // Counts the whole registry (false) or the current selection (true), and shows it again.
    void setScopeToSelection(bool selection);

    // Makes the people of a bar the selection: category and series index into the chart's data.
    bool choose(int index, int category, int series);
    // Makes the people of an entry of this month's birthdays the selection: a day's people, or
    // the one person of a name.
    bool chooseName(QTreeWidgetItem* item);
    // The exports of the chart of tab index, asking for the file's name.
    void exportPng(int index);
    void exportSvg(int index);
    void exportPdf(int index);
    void exportCsv(int index);

    // The chart of tab index drawn at size (what the PNG and PDF exports draw).
    QImage picture(int index, const QSize& size);
    static constexpr int kPngWidth = 1200;
    static constexpr int kPngHeight = 800;

  private:
    struct Page;
    void build();
    void compute(Page& page);
    void fillTable(Page& page);
    void fillNames(Page& page, const BirthdayList& list);
    bool choosePoint(const Point& point, const QString& what, const QString& title);
    void buildChart(Page& page);
    QChart* makeChart(const ChartData& data) const;
    void connectChoices(QChart* chart, int index);
    void chooseFromTable(int index);
    QString askFile(int index, const QString& ext, const QString& description);
    void scopeChanged();
    void say(const QString& text);

    db::Database& db_;
    ui::Ui& ui_;
    PanelHost& host_;
    theme::Cores cores_;
    PanelEngine engine_;
    QList<std::shared_ptr<Page>> pages_;

    QLabel* lblEscopo_ = nullptr;
    QComboBox* cmbEscopo_ = nullptr;
    QTabWidget* tabGraficos_ = nullptr;
    QLabel* lblMensagem_ = nullptr;
    QPushButton* cmdFechar_ = nullptr;
};

}  // namespace panel
