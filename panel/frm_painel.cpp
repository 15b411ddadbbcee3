/*
 * Shows counts of the registry's people as charts, one tab per entry of kCharts, each tab a Page
 * with a chart view, a numbers table, a choose button and four export buttons. A page is counted
 * through engine_ only the first time its tab is shown; a change of scope marks every page stale
 * and counts the current one again. A bar or point click, Enter or a double-click on a table row,
 * or activating an entry in the birthdays tree becomes a statement from engine_.selectionStatement
 * that host_.makeSelection applies. Exports either draw a fresh chart off screen or write text
 * built from the page's data.
 */
#include "panel/frm_painel.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QKeyEvent>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>

#include "middle/ui/ui.h"
#include "panel/panel_export.h"

namespace panel {

// A tab's state: data is only meaningful while computed is true, which data() checks; the widgets
// are owned by their Qt parents, and names exists only on the AniversariosDoMes page.
struct frmPainel::Page {
    Chart chart;
    bool computed = false;
    ChartData data;
    QWidget* widget = nullptr;
    QChartView* view = nullptr;
    QTableWidget* table = nullptr;
    QPushButton* cmdEscolher = nullptr;
    QTreeWidget* names = nullptr;  // this month's birthdays by name, on that chart's page
};

namespace {

// The tab caption for each chart; a value outside the switch gets an empty title.
QString tabTitle(Chart c) {
    switch (c) {
        case Chart::Grupos:
            return QStringLiteral("Grupos");
        case Chart::Idades:
            return QStringLiteral("Idades");
        case Chart::Aniversarios:
            return QStringLiteral("Aniversários");
        case Chart::AniversariosDoMes:
            return QStringLiteral("Aniversários do mês");
        case Chart::Cadastros:
            return QStringLiteral("Cadastros");
        case Chart::Adesoes:
            return QStringLiteral("Adesões");
        case Chart::Cidades:
            return QStringLiteral("Cidades");
        case Chart::Estados:
            return QStringLiteral("Estados");
        case Chart::Ocorrencias:
            return QStringLiteral("Ocorrências");
    }
    return QString();
}

// The charts drawn with horizontal bars; these, together with Idades, take their categories in
// reverse on the axis.
bool horizontal(Chart c) {
    return c == Chart::Grupos || c == Chart::Cidades || c == Chart::Estados;
}

// The table beside a chart: Enter on a row chooses its people, as a click on the bar does.
class NumbersTable : public QTableWidget {
  public:
    using QTableWidget::QTableWidget;
    // Set by build; while it is empty, Enter keeps the table's own behaviour.
    std::function<void()> chosen;

  protected:
    // Return and Enter are swallowed only when chosen is set; every other key goes to the base
    // table.
    void keyPressEvent(QKeyEvent* e) override {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && chosen) {
            chosen();
            return;
        }
        QTableWidget::keyPressEvent(e);
    }
};

}  // namespace

frmPainel::frmPainel(db::Database& db, ui::Ui& ui, PanelHost& host, const theme::Cores& cores,
                     QWidget* parent)
    : QDialog(parent), db_(db), ui_(ui), host_(host), cores_(cores), engine_(db, ui.today()) {
    setObjectName(QStringLiteral("frmPainel"));
    setWindowTitle(QStringLiteral("Painel"));
    // One page per chart in kCharts order, so tab index and page index match throughout.
    for (Chart c : kCharts) {
        auto p = std::make_shared<Page>();
        p->chart = c;
        pages_ << p;
    }
    build();
    // Applied after build, since the labels and controls must exist to be coloured.
    theme::Aplica_Cores(this, lblEscopo_, cores_);
    // The pages in the window's own colours, so their captions read as the window's do.
    for (const auto& p : pages_) {
        QPalette pal = p->widget->palette();
        pal.setColor(QPalette::Window, theme::toQColor(cores_.cor_fundo));
        p->widget->setPalette(pal);
        p->widget->setAutoFillBackground(true);
    }
    // Roomy, but never larger than the screen.
    const QSize screen = ui_.screenSize();
    // The size is 1000 by 680, capped at 95% of the screen's width and 90% of its height: a 1280
    // by 720 screen gives 1000 by 648; with no valid screen size it is the plain 1000 by 680.
    resize(screen.isValid() ? std::min(1000, screen.width() * 95 / 100) : 1000,
           screen.isValid() ? std::min(680, screen.height() * 9 / 10) : 680);
}

frmPainel::~frmPainel() = default;

// Lays out the scope row, one tab per page and the message row; each page's callbacks capture its
// index i, which is how tables, buttons and charts find their Page. Ends by trying the indexes and
// counting the first page.
void frmPainel::build() {
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    lblEscopo_ = new QLabel(QStringLiteral("&Contar:"), this);
    lblEscopo_->setObjectName(QStringLiteral("lblEscopo"));
    cmbEscopo_ = new QComboBox(this);
    cmbEscopo_->setObjectName(QStringLiteral("cmbEscopo"));
    cmbEscopo_->addItem(QStringLiteral("Todas as pessoas do cadastro"));
    cmbEscopo_->addItem(QStringLiteral("As pessoas da seleção atual"));
    // The label's & key moves focus to the combo box.
    lblEscopo_->setBuddy(cmbEscopo_);
    cmbEscopo_->setAccessibleName(QStringLiteral("Contar"));
    row->addWidget(lblEscopo_);
    row->addWidget(cmbEscopo_, 1);
    top->addLayout(row);

    tabGraficos_ = new QTabWidget(this);
    tabGraficos_->setObjectName(QStringLiteral("tabGraficos"));
    tabGraficos_->setAccessibleName(QStringLiteral("Gráficos"));
    for (int i = 0; i < pages_.size(); ++i) {
        Page& p = *pages_[i];
        const QString key = chartKey(p.chart);
        p.widget = new QWidget;
        p.widget->setObjectName(QStringLiteral("pag_") + key);
        auto* v = new QVBoxLayout(p.widget);
        auto* split = new QSplitter(Qt::Horizontal, p.widget);
        p.view = new QChartView(split);
        p.view->setObjectName(QStringLiteral("graf_") + key);
        p.view->setRenderHint(QPainter::Antialiasing);
        p.view->setAccessibleName(QStringLiteral("Gráfico: ") + tabTitle(p.chart));
        p.view->setMinimumSize(300, 200);
        auto* side = new QWidget(split);
        auto* sv = new QVBoxLayout(side);
        sv->setContentsMargins(0, 0, 0, 0);
        auto* lbl = new QLabel(QStringLiteral("&Números:"), side);
        lbl->setObjectName(QStringLiteral("lblNumeros_") + key);
        auto* table = new NumbersTable(side);
        p.table = table;
        table->setObjectName(QStringLiteral("tbl_") + key);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->verticalHeader()->setVisible(false);
        table->setAccessibleName(QStringLiteral("Números: ") + tabTitle(p.chart));
        lbl->setBuddy(table);
        // Enter (through NumbersTable) and a double-click both choose from the current row.
        table->chosen = [this, i] { chooseFromTable(i); };
        connect(table, &QTableWidget::cellDoubleClicked, this, [this, i] { chooseFromTable(i); });
        sv->addWidget(lbl);
        sv->addWidget(table, 1);
        if (p.chart == Chart::AniversariosDoMes) {
            auto* lblNomes = new QLabel(QStringLiteral("&Aniversariantes:"), side);
            lblNomes->setObjectName(QStringLiteral("lblAniversariantes"));
            p.names = new QTreeWidget(side);
            p.names->setObjectName(QStringLiteral("lstAniversariantes"));
            p.names->setHeaderLabels({QStringLiteral("Dia"), QStringLiteral("Nome")});
            p.names->setRootIsDecorated(true);
            p.names->setAccessibleName(QStringLiteral("Aniversariantes do mês, por dia"));
            p.names->setToolTip(
                QStringLiteral("Enter (ou duplo clique) num dia escolhe as pessoas desse dia; num "
                               "nome, a pessoa"));
            lblNomes->setBuddy(p.names);
            connect(p.names, &QTreeWidget::itemActivated, this,
                    [this](QTreeWidgetItem* item) { chooseName(item); });
            sv->addWidget(lblNomes);
            sv->addWidget(p.names, 2);
        }
        split->addWidget(p.view);
        split->addWidget(side);
        // With the birthdays tree the side column gets equal stretch and starts at 550 to 450;
        // otherwise the chart stretches three times as much and starts at 700 to 300.
        split->setStretchFactor(0, p.names ? 1 : 3);
        split->setStretchFactor(1, 1);
        // The chart first: its labels need the room; the names of the month's birthdays too.
        split->setSizes(p.names ? QList<int>{550, 450} : QList<int>{700, 300});
        v->addWidget(split, 1);

        auto* buttons = new QHBoxLayout;
        // Each button's object name joins its name and the chart key, such as cmdPng_ followed by
        // the key, so every page's buttons stay apart.
        auto button = [&](const QString& name, const QString& caption, auto slot) {
            auto* b = new QPushButton(caption, p.widget);
            b->setObjectName(name + QLatin1Char('_') + key);
            connect(b, &QPushButton::clicked, this, slot);
            buttons->addWidget(b);
            return b;
        };
        p.cmdEscolher =
            button(QStringLiteral("cmdEscolher"), QStringLiteral("&Escolher estas pessoas"),
                   [this, i] { chooseFromTable(i); });
        p.cmdEscolher->setToolTip(
            QStringLiteral("Torna a seleção atual as pessoas da linha escolhida na tabela (o "
                           "mesmo que clicar na barra)"));
        buttons->addStretch(1);
        button(QStringLiteral("cmdPng"), QStringLiteral("Exportar &PNG"),
               [this, i] { exportPng(i); });
        button(QStringLiteral("cmdSvg"), QStringLiteral("Exportar &SVG"),
               [this, i] { exportSvg(i); });
        button(QStringLiteral("cmdPdf"), QStringLiteral("Exportar P&DF"),
               [this, i] { exportPdf(i); });
        button(QStringLiteral("cmdCsv"), QStringLiteral("Exportar CS&V"),
               [this, i] { exportCsv(i); });
        v->addLayout(buttons);
        tabGraficos_->addTab(p.widget, tabTitle(p.chart));
    }
    top->addWidget(tabGraficos_, 1);

    auto* bottom = new QHBoxLayout;
    lblMensagem_ = new QLabel(this);
    lblMensagem_->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem_->setWordWrap(true);
    cmdFechar_ = new QPushButton(QStringLiteral("&Fechar"), this);
    cmdFechar_->setObjectName(QStringLiteral("cmdFechar"));
    connect(cmdFechar_, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(lblMensagem_, 1);
    bottom->addWidget(cmdFechar_);
    top->addLayout(bottom);

    // Connected after every tab exists, so filling the tab widget starts no count before the
    // indexes are tried.
    connect(tabGraficos_, &QTabWidget::currentChanged, this, [this](int i) { showChart(i); });
    connect(cmbEscopo_, &QComboBox::currentIndexChanged, this, [this] { scopeChanged(); });
    // Without its indexes the panel still counts, only slower: a registry that cannot take
    // them now (another program writing) gets them another time.
    ui_.setBusy(true);
    try {
        engine_.ensureIndexes();
    } catch (const db::Error&) {
    }
    // Busy is cleared whether or not the indexes were made.
    ui_.setBusy(false);
    // Counts the first page, since the tab widget already stands at 0 and no change signal will
    // fire for it.
    showChart(0);
}

void frmPainel::say(const QString& text) {
    lblMensagem_->setText(text);
}

// Null for an index out of range or a page not yet counted, so choosing never works on stale or
// missing numbers.
const ChartData* frmPainel::data(int index) const {
    if (index < 0 || index >= pages_.size() || !pages_[index]->computed) return nullptr;
    return &pages_[index]->data;
}

// Switching the tab emits currentChanged, whose handler calls this again with the tab now
// matching; while computed stays true the page is counted only once.
void frmPainel::showChart(int index) {
    if (index < 0 || index >= pages_.size()) return;
    Page& p = *pages_[index];
    if (tabGraficos_->currentIndex() != index) tabGraficos_->setCurrentIndex(index);
    if (!p.computed) compute(p);
}

// Busy is cleared before any message so the message is not shown under it. On a db::Error the page
// gets empty data of its own chart kind and an empty table, tree and chart, and computed stays
// false, so the next showing counts again. The total in the message is in Brazilian form: 1234
// reads 1.234.
void frmPainel::compute(Page& p) {
    ui_.setBusy(true);
    BirthdayList names;
    try {
        p.data = engine_.compute(p.chart);
        // The names tree is filled only on the page that has one.
        if (p.names) names = engine_.birthdayList();
        p.computed = true;
    } catch (const db::Error& e) {
        ui_.setBusy(false);
        p.data = ChartData{};
        p.data.chart = p.chart;
        fillTable(p);
        if (p.names) p.names->clear();
        buildChart(p);
        ui_.inform(
            QStringLiteral("Não foi possível contar as pessoas do gráfico - ") + e.description(),
            QString(), ui::Icon::Exclamation);
        return;
    }
    ui_.setBusy(false);
    fillTable(p);
    if (p.names) fillNames(p, names);
    buildChart(p);
    say(QStringLiteral("%1: %2 no total. Clique numa barra (ou tecle Enter numa linha da "
                       "tabela) para fazer dessas pessoas a seleção.")
            .arg(p.data.title)
            .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(p.data.total())));
}

// Rows follow d.points one to one, which chooseFromTable relies on. A Série column appears only
// with more than one series, so two series give category, Série and value columns. With no points
// the choose button is disabled.
void frmPainel::fillTable(Page& p) {
    const ChartData& d = p.data;
    const bool several = d.series.size() > 1;
    QStringList header{d.categoryTitle};
    if (several) header << QStringLiteral("Série");
    header << d.valueTitle;
    p.table->clear();
    p.table->setColumnCount(int(header.size()));
    p.table->setHorizontalHeaderLabels(header);
    p.table->setRowCount(int(d.points.size()));
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    for (int r = 0; r < d.points.size(); ++r) {
        const Point& pt = d.points[r];
        int c = 0;
        p.table->setItem(r, c++, new QTableWidgetItem(pt.category));
        if (several) p.table->setItem(r, c++, new QTableWidgetItem(pt.series));
        auto* n = new QTableWidgetItem(br.toString(pt.count));
        n->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        p.table->setItem(r, c, n);
    }
    p.table->resizeColumnsToContents();
    p.cmdEscolher->setEnabled(!d.points.isEmpty());
}

// Builds a new chart that the caller owns. Colours come from the theme's background and middle
// colours, one per series, reused in turn if there are fewer. The value axis runs from 0 to at
// least 4, so a largest count of 2 still shows 0 to 4 before nice numbers are applied.
QChart* frmPainel::makeChart(const ChartData& d) const {
    auto* chart = new QChart;
    chart->setTitle(d.title);
    chart->setAnimationOptions(QChart::NoAnimation);
    const QList<QColor> colours = seriesColours(
        theme::toQColor(cores_.cor_fundo), theme::toQColor(cores_.cor_media), int(d.series.size()));
    qint64 maximum = 0;
    for (const Point& p : d.points) maximum = std::max(maximum, p.count);
    auto* values = new QValueAxis;
    values->setLabelFormat(QStringLiteral("%.0f"));
    values->setTickCount(5);
    values->setTitleText(d.valueTitle);
    // Horizontal bars are drawn from the bottom up: the axis takes the categories in reverse
    // so that the first one stands on top.
    QStringList axisCategories = d.categories;
    if (horizontal(d.chart) || d.chart == Chart::Idades)
        std::reverse(axisCategories.begin(), axisCategories.end());
    auto* cats = new QBarCategoryAxis;
    // With no categories the axis gets a single dash so that it still has a label.
    cats->append(axisCategories.isEmpty() ? QStringList{QStringLiteral("-")} : axisCategories);
    // More than 12 categories on a vertical chart are written upright to fit.
    if (d.categories.size() > 12 && !horizontal(d.chart)) cats->setLabelsAngle(-90);
    cats->setTruncateLabels(false);  // a city cut to "..." says nothing

    // Ocorrencias draws one line per series, each point at an x equal to its category's index,
    // which the click handler rounds back.
    if (d.chart == Chart::Ocorrencias) {
        for (int k = 0; k < d.series.size(); ++k) {
            auto* line = new QLineSeries;
            line->setName(d.series[k]);
            line->setColor(colours[k % colours.size()]);
            line->setPointsVisible(true);
            for (int c = 0; c < d.categories.size(); ++c)
                line->append(c, double(d.count(d.categories[c], d.series[k])));
            chart->addSeries(line);
        }
        chart->addAxis(cats, Qt::AlignBottom);
        chart->addAxis(values, Qt::AlignLeft);
        for (QAbstractSeries* s : chart->series()) {
            s->attachAxis(cats);
            s->attachAxis(values);
        }
        values->setRange(0, double(std::max<qint64>(4, maximum)));
        values->applyNiceNumbers();
        return chart;
    }

    // Idades stacks two horizontal series around zero; the other horizontal charts get plain
    // horizontal bars, and the rest get vertical bars.
    QAbstractBarSeries* series;
    if (d.chart == Chart::Idades)
        series = new QHorizontalStackedBarSeries;
    else if (horizontal(d.chart))
        series = new QHorizontalBarSeries;
    else
        series = new QBarSeries;
    qint64 left = 0;
    for (int k = 0; k < d.series.size(); ++k) {
        auto* set = new QBarSet(d.series[k]);
        set->setColor(colours[k % colours.size()]);
        set->setBorderColor(colours[k % colours.size()]);
        // Bars follow the axis order, so on reversed charts bar 0 is the last category;
        // connectChoices undoes this.
        for (const QString& c : axisCategories) {
            qint64 n = d.count(c, d.series[k]);
            // The pyramid: men to the left.
            if (d.chart == Chart::Idades && k == 0) {
                // left tracks the largest count of the first series, whose bars are negated: a
                // count of 3 is drawn at -3.
                left = std::max(left, n);
                n = -n;
            }
            set->append(double(n));
        }
        series->append(set);
    }
    chart->addSeries(series);
    // The legend shows only when there is more than one series to tell apart.
    chart->legend()->setVisible(d.series.size() > 1);
    if (horizontal(d.chart) || d.chart == Chart::Idades) {
        chart->addAxis(cats, Qt::AlignLeft);
        chart->addAxis(values, Qt::AlignBottom);
    } else {
        chart->addAxis(cats, Qt::AlignBottom);
        chart->addAxis(values, Qt::AlignLeft);
    }
    series->attachAxis(cats);
    series->attachAxis(values);
    if (d.chart == Chart::Idades) {
        // A symmetric range of at least 1 on each side: with a largest count of 7 the axis runs
        // from -7 to 7.
        const qint64 m = std::max<qint64>(1, std::max(left, maximum));
        values->setRange(-double(m), double(m));
        values->setLabelFormat(QStringLiteral("%.0f"));
        values->setTitleText(QStringLiteral("Pessoas (homens à esquerda)"));
    } else {
        values->setRange(0, double(std::max<qint64>(4, maximum)));
        values->applyNiceNumbers();
    }
    return chart;
}

// Wires clicks back to choose in the page's own category order. On reversed charts the bar index
// counts from the end: with 5 categories a click on bar 0 is category 4. A line point's x is
// rounded, so 2.4 gives category 2, and the line's place among the chart's series is its series
// index.
void frmPainel::connectChoices(QChart* chart, int index) {
    for (QAbstractSeries* s : chart->series()) {
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(s)) {
            const QList<QBarSet*> sets = bars->barSets();
            const Chart kind = pages_[index]->chart;
            const int n = int(pages_[index]->data.categories.size());
            const bool reversed = horizontal(kind) || kind == Chart::Idades;
            for (int k = 0; k < sets.size(); ++k)
                connect(sets[k], &QBarSet::clicked, this, [this, index, k, n, reversed](int at) {
                    choose(index, reversed ? n - 1 - at : at, k);
                });
        } else if (auto* line = qobject_cast<QLineSeries*>(s)) {
            const int k = int(chart->series().indexOf(s));
            connect(line, &QLineSeries::clicked, this, [this, index, k](const QPointF& at) {
                choose(index, int(std::lround(at.x())), k);
            });
        }
    }
}

// QChartView::setChart releases the old chart without deleting it, so it is deleted here, only
// after the new one is in place. The page's index is found by comparing Page pointers.
void frmPainel::buildChart(Page& p) {
    QChart* old = p.view->chart();
    QChart* chart = makeChart(p.data);
    p.view->setChart(chart);
    delete old;
    connectChoices(
        chart, int(pages_.indexOf(*std::find_if(pages_.begin(), pages_.end(),
                                                [&](const auto& q) { return q.get() == &p; }))));
}

// Returns whether a selection was made. Indexes outside the data are refused; otherwise the first
// point with that category and series is chosen, named cat - ser when there are several series.
bool frmPainel::choose(int index, int category, int series) {
    const ChartData* d = data(index);
    if (!d || category < 0 || category >= d->categories.size() || series < 0 ||
        series >= d->series.size())
        return false;
    const QString& cat = d->categories[category];
    const QString& ser = d->series[series];
    for (const Point& p : d->points) {
        if (p.category != cat || p.series != ser) continue;
        return choosePoint(p, d->series.size() > 1 ? cat + QStringLiteral(" - ") + ser : cat,
                           d->title);
    }
    return false;  // an empty bar: nobody to choose
}

// An error building the statement is shown and refused; the host may also refuse, and only on
// success does the message change.
bool frmPainel::choosePoint(const Point& p, const QString& what, const QString& title) {
    QString statement;
    try {
        statement = engine_.selectionStatement(p);
    } catch (const db::Error& e) {
        ui_.inform(e.description(), QString(), ui::Icon::Exclamation);
        return false;
    }
    if (!host_.makeSelection(statement)) return false;
    say(QStringLiteral("A seleção agora são as pessoas de \"%1\" (%2). Feche o painel para "
                       "vê-las na tela principal.")
            .arg(what, title));
    return true;
}

namespace {
// Each tree item keeps the condition that chooses its people and the words that name them in the
// message; day branches also keep their day number under UserRole + 2.
constexpr int kConditionRole = Qt::UserRole;
constexpr int kWhatRole = Qt::UserRole + 1;
}  // namespace

// Each day a branch of its own (its count beside it), the names under it in name order.
void frmPainel::fillNames(Page& p, const BirthdayList& list) {
    p.names->clear();
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    QTreeWidgetItem* day = nullptr;
    for (const Birthday& b : list.people) {
        // A new branch starts whenever the day differs from the previous person's, so the list is
        // taken as ordered by day; a day met again later would get a second branch.
        if (!day || day->data(0, Qt::UserRole + 2).toInt() != b.day) {
            day = new QTreeWidgetItem(p.names);
            // The day's count comes from the chart data, whose series is named after valueTitle: 1
            // reads 1 pessoa, 12 reads 12 pessoas.
            const qint64 n = p.data.count(QString::number(b.day), p.data.valueTitle);
            day->setText(0, QString::number(b.day));
            day->setText(1, n == 1 ? QStringLiteral("1 pessoa")
                                   : QStringLiteral("%1 pessoas").arg(br.toString(n)));
            day->setData(0, kConditionRole, list.dayCondition(b.day));
            day->setData(0, kWhatRole, QStringLiteral("dia %1").arg(b.day));
            day->setData(0, Qt::UserRole + 2, b.day);
            day->setExpanded(true);
        }
        auto* person = new QTreeWidgetItem(day);
        person->setText(1, b.name);
        person->setData(0, kConditionRole, b.condition);
        person->setData(0, kWhatRole, b.name);
    }
    // When fewer people are listed than counted, a closing line gives the rest: 120 counted and
    // 100 listed reads e mais 20. This line and the empty-month line carry no condition and are
    // not selectable, so activating them chooses nothing.
    if (list.total > list.people.size()) {
        auto* more = new QTreeWidgetItem(p.names);
        more->setText(1, QStringLiteral("e mais %1 pessoas neste mês: escolha um dia para "
                                        "vê-las na tela principal")
                             .arg(br.toString(list.total - list.people.size())));
        more->setFlags(Qt::ItemIsEnabled);
    }
    if (list.total == 0) {
        auto* none = new QTreeWidgetItem(p.names);
        none->setText(1, QStringLiteral("Ninguém faz aniversário neste mês"));
        none->setFlags(Qt::ItemIsEnabled);
    }
    p.names->resizeColumnToContents(0);
    if (p.names->topLevelItemCount() > 0) p.names->setCurrentItem(p.names->topLevelItem(0));
}

// Activating a day chooses that day's people, and a name chooses the one person; the page owning
// the tree supplies the title, and the point carries only the condition.
bool frmPainel::chooseName(QTreeWidgetItem* item) {
    if (!item) return false;
    const QString condition = item->data(0, kConditionRole).toString();
    if (condition.isEmpty()) return false;
    for (const auto& page : pages_)
        if (page->names == item->treeWidget())
            return choosePoint(Point{QString(), QString(), 0, condition},
                               item->data(0, kWhatRole).toString(), page->data.title);
    return false;
}

// Maps the current table row to its point and looks its category and series up by name, so choose
// then finds the same point.
void frmPainel::chooseFromTable(int index) {
    const ChartData* d = data(index);
    if (!d) return;
    const int row = pages_[index]->table->currentRow();
    if (row < 0 || row >= d->points.size()) {
        ui_.inform(QStringLiteral("Escolha uma linha da tabela."));
        return;
    }
    const Point& p = d->points[row];
    choose(index, int(d->categories.indexOf(p.category)), int(d->series.indexOf(p.series)));
}

// Only a real change is set; that emits the combo's change signal, which runs scopeChanged.
void frmPainel::setScopeToSelection(bool selection) {
    if (cmbEscopo_->currentIndex() != (selection ? 1 : 0))
        cmbEscopo_->setCurrentIndex(selection ? 1 : 0);  // scopeChanged follows
}

// Index 1 means the current selection. With no selection, or on a db::Error, the combo goes back
// to all people with its signals blocked so that this does not run again. With no selection it
// returns before touching engine_ or the pages; otherwise every page is marked stale and the
// current tab is counted again, the others when next shown.
void frmPainel::scopeChanged() {
    const bool selection = cmbEscopo_->currentIndex() == 1;
    try {
        const db::Recordset* current = selection ? host_.currentSelection() : nullptr;
        if (selection && !current) {
            ui_.inform(QStringLiteral("Não há uma seleção atual."));
            const QSignalBlocker block(cmbEscopo_);
            cmbEscopo_->setCurrentIndex(0);
            return;
        }
        ui_.setBusy(true);
        engine_.setScope(current);
        ui_.setBusy(false);
    } catch (const db::Error& e) {
        ui_.setBusy(false);
        ui_.inform(e.description(), QString(), ui::Icon::Exclamation);
        const QSignalBlocker block(cmbEscopo_);
        cmbEscopo_->setCurrentIndex(0);
        engine_.setScope(nullptr);
    }
    for (auto& p : pages_) p->computed = false;
    showChart(tabGraficos_->currentIndex());
}

// Proposes painel_ plus the chart key and extension, with a filter such as Imagem PNG
// (*.png)|*.png; an empty answer means no file, which every export takes as a cancel.
QString frmPainel::askFile(int index, const QString& ext, const QString& description) {
    ui::FileRequest r;
    r.title = QStringLiteral("Exportar ") + description;
    r.fileName =
        QStringLiteral("painel_") + chartKey(pages_[index]->chart) + QLatin1Char('.') + ext;
    r.filter = description + QStringLiteral(" (*.") + ext + QStringLiteral(")|*.") + ext;
    r.defaultExt = ext;
    return ui_.saveFileName(r);
}

// showChart makes sure the data is counted and brings its tab forward. A separate view, never
// shown on screen, draws a new chart at the requested size onto a white image, so exports do not
// depend on the window's size.
QImage frmPainel::picture(int index, const QSize& size) {
    showChart(index);
    const Page& p = *pages_[index];
    // Drawn by a view of its own at the size asked, whatever the window's size.
    QChartView view(makeChart(p.data));
    view.setRenderHint(QPainter::Antialiasing);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(size);
    view.show();
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    view.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), QRect(QPoint(0, 0), size));
    painter.end();
    view.hide();
    return image;
}

namespace {
// Only a failed write is reported; success is silent.
void saved(ui::Ui& ui, bool ok, const QString& error) {
    if (!ok) ui.inform(error, QString(), ui::Icon::Exclamation);
}
}  // namespace

// The image is encoded to PNG in memory, then written in one go by writeWhole.
void frmPainel::exportPng(int index) {
    const QString path = askFile(index, QStringLiteral("png"), QStringLiteral("Imagem PNG"));
    if (path.isEmpty()) return;
    const QImage image = picture(index, QSize(kPngWidth, kPngHeight));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QString error;
    saved(ui_, writeWhole(path, bytes, &error), error);
}

// Counts the page if needed, then writes SVG text built from the data in the same colours the
// screen chart uses.
void frmPainel::exportSvg(int index) {
    const QString path = askFile(index, QStringLiteral("svg"), QStringLiteral("Desenho SVG"));
    if (path.isEmpty()) return;
    showChart(index);
    const ChartData& d = pages_[index]->data;
    const QList<QColor> colours = seriesColours(
        theme::toQColor(cores_.cor_fundo), theme::toQColor(cores_.cor_media), int(d.series.size()));
    QString error;
    saved(ui_, writeWhole(path, svgText(d, colours), &error), error);
}

// A landscape A4 page at 150 dots per inch holds the chart picture, scaled with its aspect kept,
// from the page's top-left corner. The inner block ends the painter and the writer before the
// bytes are written, so the document is complete.
void frmPainel::exportPdf(int index) {
    const QString path = askFile(index, QStringLiteral("pdf"), QStringLiteral("Documento PDF"));
    if (path.isEmpty()) return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setResolution(150);
        pdf.setTitle(pages_[index]->data.title);
        pdf.setCreator(QStringLiteral("Telmora"));
        QPainter painter(&pdf);
        const QRect page = painter.viewport();
        const QImage image = picture(index, QSize(kPngWidth, kPngHeight));
        const QSize fitted = image.size().scaled(page.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(page.topLeft(), fitted), image);
    }
    QString error;
    saved(ui_, writeWhole(path, bytes, &error), error);
}

// The page's data as CSV text; showChart makes sure it is counted first.
void frmPainel::exportCsv(int index) {
    const QString path = askFile(index, QStringLiteral("csv"), QStringLiteral("Planilha CSV"));
    if (path.isEmpty()) return;
    showChart(index);
    QString error;
    saved(ui_, writeWhole(path, csvText(pages_[index]->data), &error), error);
}

}  // namespace panel
