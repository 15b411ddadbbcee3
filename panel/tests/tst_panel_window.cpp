// The panel in the running program: opened from the Options menu and with Ctrl+P; a bar chosen
// with the mouse or a table row with Enter becomes the main window's selection; the scope of the
// current selection; the exports open as what they claim to be; every control is named.
#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChartView>
#include <QComboBox>
#include <QImageReader>
#include <QLineSeries>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include "ground/codec/windows1252.h"
#include "middle/testkit/accessibility_check.h"
#include "middle/theme/focus_style.h"
#include "panel/frm_painel.h"
#include "shell/testkit/program_fixture.h"

using person_test::Row;
using person_test::Screen;

namespace {

// Eight people in four cities, three groups, two sexes; two occurrences this month.
QList<Row> rows() {
    return {Row(1, QStringLiteral("ANA"),
                QStringLiteral(",cidade='RECIFE',sexo='F',dtnascimento=#3/2/1990#")),
            Row(2, QStringLiteral("BIA"),
                QStringLiteral(",cidade='RECIFE',sexo='F',dtnascimento=#5/2/1985#")),
            Row(3, QStringLiteral("CAIO"),
                QStringLiteral(",cidade='recife',sexo='M',dtnascimento=#3/20/2001#")),
            Row(4, QStringLiteral("DIANA"),
                QStringLiteral(",cidade='NATAL',sexo='F',dtnascimento=#1/9/1950#")),
            Row(5, QStringLiteral("EDU"), QStringLiteral(",cidade='NATAL',sexo='M'")),
            Row(6, QStringLiteral("FABIO"), QStringLiteral(",cidade='D''ÁVILA',sexo='M'")),
            Row(7, QStringLiteral("GIL"), QStringLiteral(",cidade='BELÉM',sexo='M'")),
            Row(8, QStringLiteral("HANA"), QStringLiteral(",cidade='RECIFE',sexo='F'"))};
}
QStringList setup() {
    return {QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente,numero_grupo) values "
                           "(1,1),(2,1),(3,2),(4,3),(8,1)"),
            QStringLiteral("insert into OCORRENCIAS "
                           "(numero_cliente,numero_ocorrencia,tipo_ocorrencia,obs_ocorrencia,data_"
                           "ocorrencia) values (1,1,1,'visita',#3/1/2024#)"),
            QStringLiteral("insert into OCORRENCIAS "
                           "(numero_cliente,numero_ocorrencia,tipo_ocorrencia,obs_ocorrencia,data_"
                           "ocorrencia) values (6,1,1,'visita',#3/5/2024#)")};
}

QStringList namesOf(db::Recordset* rs) {
    QStringList out;
    if (!rs) return out;
    auto copy = rs->clone();
    for (copy->moveFirst(); !copy->eof(); copy->moveNext())
        out << copy->value(QStringLiteral("nome")).toString();
    return out;
}

int tabOf(QDialog& d, const char* key) {
    auto* tabs = d.findChild<QTabWidget*>(QStringLiteral("tabGraficos"));
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->objectName() == QStringLiteral("pag_") + QLatin1String(key)) return i;
    return -1;
}

QBarSet* barSet(QDialog& d, const char* key, int series) {
    auto* view = d.findChild<QChartView*>(QStringLiteral("graf_") + QLatin1String(key));
    auto* bars = qobject_cast<QAbstractBarSeries*>(view->chart()->series().first());
    return bars ? bars->barSets().value(series) : nullptr;
}

}  // namespace

class TestPanelWindow : public QObject {
    Q_OBJECT

    // Opens the panel from the menu and runs fill on it.
    static void fromMenu(Screen& s, const std::function<void(panel::frmPainel&)>& fill) {
        s.ui.expectModal(
            [&](QDialog& d) {
                fill(static_cast<panel::frmPainel&>(d));
                return int(QDialog::Accepted);
            },
            QStringLiteral("frmPainel"));
        s.w->findChild<QAction*>(QStringLiteral("mnu_opc_painel"))->trigger();
        s.ui.verifyDone();
    }

  private slots:
    void initTestCase() { theme::useFocusStyle(); }

    // A click on a city's bar: exactly its people (case aside) are the selection, in name order,
    // with the filter sign, and the panel says so.
    void barClickedBecomesTheSelection() {
        Screen s(rows(), setup());
        fromMenu(s, [&](panel::frmPainel& d) {
            const int tab = tabOf(d, "cidades");
            d.showChart(tab);
            const panel::ChartData* data = d.data(tab);
            QVERIFY(data);
            QCOMPARE(data->categories.first().toUpper(), QStringLiteral("RECIFE"));
            // The bar drawn beside the axis' label RECIFE (the axis lists them bottom up).
            auto* view = d.findChild<QChartView*>(QStringLiteral("graf_cidades"));
            auto* axis = qobject_cast<QBarCategoryAxis*>(view->chart()->axes(Qt::Vertical).first());
            QVERIFY(axis);
            const int at = int(axis->categories().indexOf(data->categories.first()));
            QCOMPARE(at, axis->count() - 1);  // the first city on top
            emit barSet(d, "cidades", 0)->clicked(at);
            QVERIFY(d.findChild<QLabel*>(QStringLiteral("lblMensagem"))
                        ->text()
                        .contains(QStringLiteral("RECIFE"), Qt::CaseInsensitive));
        });
        QCOMPARE(namesOf(s.rs()), (QStringList{QStringLiteral("ANA"), QStringLiteral("BIA"),
                                               QStringLiteral("CAIO"), QStringLiteral("HANA")}));
        QVERIFY(s.c("imgFiltrando")->isVisibleTo(s.w));
        QCOMPARE(s.text("txtNome"), QStringLiteral("ANA"));
    }

    // The keyboard's way: Ctrl+P opens the panel, a row of the table and Enter choose. The
    // pyramid's women of 30 to 39 (born 1985 and 1990, on 15 March 2024).
    void tableRowAndEnterChoose() {
        Screen s(rows(), setup());
        auto work = [&](panel::frmPainel& d) {
            const int tab = tabOf(d, "idades");
            d.showChart(tab);
            auto* table = d.findChild<QTableWidget*>(QStringLiteral("tbl_idades"));
            int row = -1;
            for (int r = 0; r < table->rowCount(); ++r)
                if (table->item(r, 0)->text() == QLatin1String("30 a 39") &&
                    table->item(r, 1)->text() == QLatin1String("Feminino"))
                    row = r;
            QVERIFY(row >= 0);
            QCOMPARE(table->item(row, 2)->text(), QStringLiteral("2"));
            table->setCurrentCell(row, 0);
            QTest::keyClick(table, Qt::Key_Return);
        };
        s.ui.expectModal(
            [&](QDialog& dlg) {
                work(static_cast<panel::frmPainel&>(dlg));
                return int(QDialog::Accepted);
            },
            QStringLiteral("frmPainel"));
        s.key(Qt::Key_P, Qt::ControlModifier);
        s.ui.verifyDone();
        QCOMPARE(namesOf(s.rs()), (QStringList{QStringLiteral("ANA"), QStringLiteral("BIA")}));
    }

    // Counting the current selection: after the women were made the selection, the groups count
    // only them; a bar chosen then is taken from among them.
    void selectionScope() {
        Screen s(rows(), setup());
        // The women marked, and the marked ones made the selection (Ctrl+Q).
        s.db()->execute(QStringLiteral("update CLIENTES set sel='S' where sexo='F'"));
        s.key(Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(s.rs()->recordCount(), 4);
        fromMenu(s, [&](panel::frmPainel& d) {
            d.setScopeToSelection(true);
            const int tab = tabOf(d, "grupos");
            d.showChart(tab);
            const panel::ChartData* data = d.data(tab);
            QCOMPARE(data->count(QStringLiteral("CLIENTES"), QStringLiteral("Pessoas")), 3);
            QCOMPARE(data->count(QStringLiteral("ALUNOS"), QStringLiteral("Pessoas")), 0);
            QCOMPARE(data->count(QStringLiteral("FUNCIONÁRIOS"), QStringLiteral("Pessoas")), 1);
            const int cities = tabOf(d, "cidades");
            d.showChart(cities);
            QCOMPARE(d.data(cities)->total(), 4);
            QVERIFY(d.choose(cities, 0, 0));  // RECIFE: the women only
        });
        QCOMPARE(namesOf(s.rs()), (QStringList{QStringLiteral("ANA"), QStringLiteral("BIA"),
                                               QStringLiteral("HANA")}));
    }

    // A point of the occurrences' lines chooses the people with such an occurrence that month.
    void occurrencePointChooses() {
        Screen s(rows(), setup());
        fromMenu(s, [&](panel::frmPainel& d) {
            const int tab = tabOf(d, "ocorrencias");
            d.showChart(tab);
            auto* view = d.findChild<QChartView*>(QStringLiteral("graf_ocorrencias"));
            auto* line = qobject_cast<QLineSeries*>(view->chart()->series().first());
            QVERIFY(line);
            QCOMPARE(line->count(), 24);
            QCOMPARE(line->at(23).y(), 2.0);
            emit line->clicked(QPointF(22.8, 1.9));  // near the last point
        });
        QCOMPARE(namesOf(s.rs()), (QStringList{QStringLiteral("ANA"), QStringLiteral("FABIO")}));
    }

    // This month's birthdays by name beside their chart (15 March 2024: ANA on the 2nd, CAIO on
    // the 20th): Enter on a day chooses that day's people, Enter on a name that person.
    void birthdaysOfTheMonthByName() {
        Screen s(rows(), setup());
        fromMenu(s, [&](panel::frmPainel& d) {
            d.showChart(tabOf(d, "aniversarios_do_mes"));
            auto* names = d.findChild<QTreeWidget*>(QStringLiteral("lstAniversariantes"));
            QVERIFY(names);
            QCOMPARE(names->topLevelItemCount(), 2);
            QTreeWidgetItem* second = names->topLevelItem(0);
            QTreeWidgetItem* twentieth = names->topLevelItem(1);
            QCOMPARE(second->text(0), QStringLiteral("2"));
            QCOMPARE(second->text(1), QStringLiteral("1 pessoa"));
            QCOMPARE(second->childCount(), 1);
            QCOMPARE(second->child(0)->text(1), QStringLiteral("ANA"));
            QCOMPARE(twentieth->text(0), QStringLiteral("20"));
            QCOMPARE(twentieth->child(0)->text(1), QStringLiteral("CAIO"));

            names->setFocus();
            names->setCurrentItem(twentieth);
            QTest::keyClick(names, Qt::Key_Return);
            QCOMPARE(namesOf(s.rs()), QStringList{QStringLiteral("CAIO")});
            QVERIFY(d.findChild<QLabel*>(QStringLiteral("lblMensagem"))
                        ->text()
                        .contains(QStringLiteral("dia 20")));
            names->setCurrentItem(second->child(0));
            QTest::keyClick(names, Qt::Key_Return);
        });
        QCOMPARE(namesOf(s.rs()), QStringList{QStringLiteral("ANA")});
        QCOMPARE(s.text("txtNome"), QStringLiteral("ANA"));
    }

    void exportsOpen() {
        Screen s(rows(), setup());
        const QString png = QDir(s.box.tempFolder).filePath(QStringLiteral("cidades.png"));
        const QString pdf = QDir(s.box.tempFolder).filePath(QStringLiteral("cidades.pdf"));
        const QString csv = QDir(s.box.tempFolder).filePath(QStringLiteral("cidades.csv"));
        const QString svg = QDir(s.box.tempFolder).filePath(QStringLiteral("cidades.svg"));
        fromMenu(s, [&](panel::frmPainel& d) {
            for (const QString& f : {png, pdf, csv, svg}) s.ui.expectSaveFile(f);
            d.showChart(tabOf(d, "cidades"));
            for (const char* b :
                 {"cmdPng_cidades", "cmdPdf_cidades", "cmdCsv_cidades", "cmdSvg_cidades"})
                d.findChild<QPushButton*>(QString::fromLatin1(b))->click();
        });
        QImageReader reader(png);
        QCOMPARE(reader.format(), QByteArray("png"));
        QCOMPARE(reader.size(), QSize(panel::frmPainel::kPngWidth, panel::frmPainel::kPngHeight));
        const QImage image = reader.read();
        // Drawn, not blank: the bars bring the theme's colour.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
        QVERIFY(colours.size() > 10);
        QVERIFY(colours.contains(theme::toQColor(theme::kDefaultBackground).rgb()));

        QFile p(pdf);
        QVERIFY(p.open(QIODevice::ReadOnly));
        const QByteArray bytes = p.readAll();
        QVERIFY(bytes.startsWith("%PDF-"));
        QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") +
                     bytes.count("/Type /Page/") + bytes.count("/Type /Page>"),
                 1);
        // The PDF reader of the set-up (poppler-utils) reads it as one page.
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY(info.waitForFinished(10000));
        QCOMPARE(info.exitCode(), 0);
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+1\n"))));

        QFile c(csv);
        QVERIFY(c.open(QIODevice::ReadOnly));
        QCOMPARE(
            codec::decodeWindows1252(c.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
            (QStringList{QStringLiteral("Cidade;Pessoas"), QStringLiteral("RECIFE;4"),
                         QStringLiteral("NATAL;2"), QStringLiteral("BELÉM;1"),
                         QStringLiteral("D'ÁVILA;1")}));
        QFile v(svg);
        QVERIFY(v.open(QIODevice::ReadOnly));
        QVERIFY(v.readAll().contains("<svg"));
    }

    // Every chart's page: each control has a name a screen reader says and text that stands out
    // from what is behind it (as drawn); the table holds the chart's numbers.
    void everyPageIsNamed() {
        Screen s(rows(), setup());
        QStringList problems;
        fromMenu(s, [&](panel::frmPainel& d) {
            for (int i = 0; i < d.chartCount(); ++i) {
                d.showChart(i);
                problems << a11y::problems(&d);
                const panel::ChartData* data = d.data(i);
                QVERIFY(data);
                auto* table = d.findChild<QTabWidget*>(QStringLiteral("tabGraficos"))
                                  ->widget(i)
                                  ->findChild<QTableWidget*>();
                QCOMPARE(table->rowCount(), data->points.size());
            }
        });
        QCOMPARE(problems.join(QLatin1Char('\n')), QString());
    }
};

QTEST_MAIN(TestPanelWindow)
#include "tst_panel_window.moc"
