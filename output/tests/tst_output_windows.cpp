// The listings window and the label mode as the user reaches them from the main window: menu
// entries and the toolbar key, the choices, runs to files and to PDF, and the messages.
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QListWidget>
#include <QPrinter>
#include <QTimer>
#include <QtTest>

#include "middle/print/printer.h"
#include "middle/print/tests/pdf_reader.h"
#include "output/labels.h"
#include "shell/testkit/program_fixture.h"

using person_test::Row;
using person_test::Screen;

namespace {

// Three people shared by every test, in id order; the third argument gives each row extra field
// values in the shown text form, and only ANA has a city and a country, so city output can be
// traced to her alone.
QList<Row> registry() {
    return {
        Row(1, QStringLiteral("ANA"), QStringLiteral(",sexo='F',cidade='RECIFE',pais='Brasil'")),
        Row(2, QStringLiteral("BRUNO"), QStringLiteral(",sexo='M'")),
        Row(3, QStringLiteral("CARLA"), QStringLiteral(",sexo='F'"))};
}

// Looks a control up by object name inside the dialog; qFatal stops the whole run at once, so a
// renamed control is reported by its name rather than as a crash on a null pointer later.
template <typename T>
T* in(QDialog& d, const char* name) {
    T* found = d.findChild<T*>(QString::fromLatin1(name));
    if (!found) qFatal("no control %s", name);
    return found;
}

// Ticks a field in the list and makes it the current row, which is the row the move buttons act
// on; a missing label fails the test through QVERIFY2, which returns from this helper only, and
// the caller carries on.
void tick(QDialog& d, const QString& label) {
    auto* list = in<QListWidget>(d, "lstCampos");
    const auto items = list->findItems(label, Qt::MatchExactly);
    QVERIFY2(!items.isEmpty(), qPrintable(label));
    items.first()->setCheckState(Qt::Checked);
    list->setCurrentItem(items.first());
}

// Reads a produced file as Latin-1 bytes; if it cannot be opened the result is empty, so the
// content checks that follow fail instead of the test crashing.
QString readText(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromLatin1(f.readAll());
}

}  // namespace

// Each test builds its own Screen over the same registry, so no state passes from one test to the
// next.
class TstOutputWindows : public QObject {
    Q_OBJECT
  private slots:
    void listingsWindowAtOpening() {
        Screen s(registry());
        // Set inside the handler so the test can prove the window was really reached, not just
        // that no check failed.
        bool seen = false;
        s.ui.expectModal(
            [&](QDialog& d) {
                // QCOMPARE and QVERIFY leave with a bare return on failure, which the handler
                // returning int cannot take; the inner void lambda gives them something to return
                // from, and the handler still returns 0 afterwards. The same shape recurs in every
                // test below.
                [&] {
                    seen = true;
                    QCOMPARE(in<QLabel>(d, "lblFormCaption")->text(),
                             QStringLiteral("TELMORA - LISTAGENS"));
                    // At opening: the second printing choice is set, neither layout choice is,
                    // colour is on, and the logo is off for want of a picture.
                    QVERIFY(in<QRadioButton>(d, "optImp_2")->isChecked());
                    QVERIFY(!in<QRadioButton>(d, "opt1_0")->isChecked());
                    QVERIFY(!in<QRadioButton>(d, "opt1_1")->isChecked());
                    QVERIFY(in<QCheckBox>(d, "chkCor")->isChecked());
                    QVERIFY(!in<QCheckBox>(d, "chkLogo")->isEnabled());  // no logo picture
                    auto* list = in<QListWidget>(d, "lstCampos");
                    // All 39 fields are listed, but the list stays disabled until a layout is
                    // chosen.
                    QCOMPARE(list->count(), 39);
                    QVERIFY(!list->isEnabled());
                    // isVisibleTo asks whether the button would show along with the dialog, so the
                    // check does not depend on how the dialog is displayed in the test.
                    QVERIFY(!in<QPushButton>(d, "cmdCancelar")->isVisibleTo(&d));
                    // Choosing opt1_1 is what enables the field list.
                    in<QRadioButton>(d, "opt1_1")->click();
                    QVERIFY(list->isEnabled());
                    // optImp_1 turns colour off and disables it; going back to optImp_2 must turn
                    // it on again.
                    in<QRadioButton>(d, "optImp_1")->click();
                    QVERIFY(!in<QCheckBox>(d, "chkCor")->isEnabled());
                    QVERIFY(!in<QCheckBox>(d, "chkCor")->isChecked());
                    in<QRadioButton>(d, "optImp_2")->click();
                    QVERIFY(in<QCheckBox>(d, "chkCor")->isChecked());
                    // "sexo" moved above "nome" takes its width along.
                    tick(d, QStringLiteral("sexo"));
                    in<QPushButton>(d, "cmdSobe")->click();
                    in<QPushButton>(d, "cmdSobe")->click();
                    // After two moves up sexo sits at row 1 and is still the current row, so the
                    // current row follows the moved line.
                    QCOMPARE(list->item(1)->text(), QStringLiteral("sexo"));
                    QCOMPARE(list->item(3)->text(), QStringLiteral("observação"));
                    QCOMPARE(list->currentRow(), 1);
                    // An unticked line does not move.
                    list->setCurrentRow(0);
                    in<QPushButton>(d, "cmdDesce")->click();
                    QCOMPARE(list->item(0)->text(), QStringLiteral("n.cadast."));
                    // Going back to opt1_0 disables the list and unticks the fields, sexo at row 1
                    // included.
                    in<QRadioButton>(d, "opt1_0")->click();
                    QVERIFY(!list->isEnabled());
                    QCOMPARE(list->item(1)->checkState(), Qt::Unchecked);
                }();
                return 0;
            },
            QStringLiteral("frmListagens"));
        // The modal handler runs inside trigger, so seen can only be true if the menu entry opened
        // frmListagens.
        s.w->findChild<QAction*>(QStringLiteral("mnu_listagem"))->trigger();
        QVERIFY(seen);
        s.ui.verifyDone();
    }

    void textListingFromTheToolbar() {
        Screen s(registry());
        // The last person, CARLA, is loaded on screen first so the test can check that the listing
        // leaves the shown person and the cursor where they were.
        s.rs()->moveLast();
        s.screen().Carrega_Pessoa();
        const QString file = s.w->context().folders.tempFolder + QStringLiteral("relatorio.txt");
        s.ui.expectModal(
            [&](QDialog& d) {
                [&] {
                    in<QPushButton>(d, "cmdImprimir")->click();  // no layout yet: the message
                    in<QRadioButton>(d, "opt1_1")->click();
                    in<QRadioButton>(d, "optImp_1")->click();
                    tick(d, QStringLiteral("nome"));
                    tick(d, QStringLiteral("sexo"));
                    in<QPushButton>(d, "cmdImprimir")->click();
                }();
                return 0;
            },
            QStringLiteral("frmListagens"));
        // Queued before the trigger because the handler, and so the first refused click, runs
        // inside it.
        s.ui.expectMessage(QStringLiteral("Escolha uma opção de impressão."));
        s.tool("LISTAGEM")->trigger();
        s.ui.verifyDone();
        // The finished text file is the one URL the window asked to open, as a local file.
        QCOMPARE(s.ui.openedUrls(), QList<QUrl>{QUrl::fromLocalFile(file)});
        const QString text = readText(file);
        // ANA's three letters plus 56 spaces put the sex column 59 characters after the start of
        // the name, and lines end in CR LF.
        QVERIFY(text.contains(QStringLiteral("ANA") + QString(56, u' ') + QStringLiteral("F\r\n")));
        QVERIFY(text.contains(QStringLiteral("CARLA")));
        QVERIFY(text.endsWith(QStringLiteral("---FIM---\r\n")));
        QCOMPARE(s.text("txtNome"), QStringLiteral("CARLA"));  // the shown person stayed
        // Position 2 is the third row counted from 0, CARLA's, where the cursor was before the
        // run.
        QCOMPARE(s.rs()->absolutePosition(), 2);
    }

    // During a run the window can be neither closed nor started again; its cancel button
    // stops the run, which still finishes its file.
    void runStateAndCancel() {
        Screen s(registry());
        const QString file = s.w->context().folders.tempFolder + QStringLiteral("relatorio.txt");
        bool tried = false;
        s.ui.expectModal(
            [&](QDialog& d) {
                [&] {
                    in<QRadioButton>(d, "opt1_1")->click();
                    in<QRadioButton>(d, "optImp_1")->click();
                    tick(d, QStringLiteral("nome"));
                    // Taken while the run lets input through before its first person.
                    QTimer::singleShot(0, &d, [&] {
                        tried = true;
                        QVERIFY(in<QPushButton>(d, "cmdCancelar")->isVisible());
                        QVERIFY(!in<QPushButton>(d, "cmdImprimir")->isEnabled());
                        QVERIFY(!in<QPushButton>(d, "cmdVoltar")->isEnabled());
                        // Neither reject nor close may end the dialog during a run; it must still
                        // be visible afterwards.
                        d.reject();
                        d.close();
                        QVERIFY(d.isVisible());
                        in<QPushButton>(d, "cmdCancelar")->click();
                    });
                    // The click returns only when the run is over, which is why tried is already
                    // true here.
                    in<QPushButton>(d, "cmdImprimir")->click();
                    QVERIFY(tried);
                    QVERIFY(d.isVisible());
                    QVERIFY(!in<QPushButton>(d, "cmdCancelar")->isVisible());
                    // Cancelled before its first person, the run counts 0 and says so.
                    QCOMPARE(in<QLabel>(d, "lblProgresso")->text(),
                             QStringLiteral("Pessoas: 0 (cancelada)"));
                }();
                return 0;
            },
            QStringLiteral("frmListagens"));
        s.w->findChild<QAction*>(QStringLiteral("mnu_listagem"))->trigger();
        s.ui.verifyDone();
        const QString text = readText(file);
        // The file is still closed with its end marker but holds no person.
        QVERIFY(text.endsWith(QStringLiteral("---FIM---\r\n")));
        QVERIFY(!text.contains(QStringLiteral("ANA")));
        QVERIFY(!s.ui.isBusy());
    }

    void sheetToPdfThroughThePrinterDialog() {
        Screen s(registry());
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("fichas.pdf"));
        // One handler serves both openings: it picks the sheet layout for the printer dialog, then
        // checks that the window is back to idle.
        auto run = [&](QDialog& d) {
            [&] {
                in<QRadioButton>(d, "opt1_0")->click();
                in<QRadioButton>(d, "optImp_0")->click();
                in<QPushButton>(d, "cmdImprimir")->click();
                QVERIFY(!in<QPushButton>(d, "cmdCancelar")->isVisibleTo(&d));
                QVERIFY(in<QPushButton>(d, "cmdImprimir")->isEnabled());
            }();
            return 0;
        };
        s.ui.expectModal(run, QStringLiteral("frmListagens"));
        // A refused printer dialog leaves no file; the second opening accepts the dialog and
        // points the printer at a PDF file.
        s.ui.expectPrinter(false);  // cancelled: nothing happens
        s.w->findChild<QAction*>(QStringLiteral("mnu_listagem"))->trigger();
        QVERIFY(!QFile::exists(pdf));
        s.ui.expectModal(run, QStringLiteral("frmListagens"));
        s.ui.expectPrinter(true, [pdf](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
        });
        s.w->findChild<QAction*>(QStringLiteral("mnu_listagem"))->trigger();
        s.ui.verifyDone();
        // The text of all pages is joined, so each piece may fall on any page.
        const QString text = pdf_test::pages(pdf).join(QString());
        for (const char* piece :
             {"NOME: ANA", "NOME: BRUNO", "NOME: CARLA", "cidade: RECIFE-", "Pag. 1", "---FIM---"})
            QVERIFY2(text.contains(QString::fromUtf8(piece)), piece);
        // Busy was set at some point during the run and cleared by its end.
        QVERIFY(s.ui.busyChanges().contains(true));
        QVERIFY(!s.ui.isBusy());
    }

    void labelModeToPdf() {
        Screen s(registry());
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("etiquetas.pdf"));
        s.ui.expectModal(
            [&](QDialog& d) {
                [&] {
                    QCOMPARE(in<QLabel>(d, "lblFormCaption")->text(),
                             QStringLiteral("TELMORA - Impressão de Etiquetas para Mala Direta"));
                    // Label mode hides the mode group and fixes optModo_4; the defaults read 101,6
                    // wide in 2 columns, with a decimal comma.
                    QVERIFY(!in<QGroupBox>(d, "fraModo")->isVisibleTo(&d));
                    QVERIFY(in<QRadioButton>(d, "optModo_4")->isChecked());
                    QCOMPARE(in<QLineEdit>(d, "txtLargura")->text(), QStringLiteral("101,6"));
                    QCOMPARE(in<QLineEdit>(d, "txtColunas")->text(), QStringLiteral("2"));
                    // The sheet chooser fills the geometry.
                    auto* model = in<QComboBox>(d, "cmbModelo");
                    // setCurrentIndex alone does not emit activated, which Qt sends only for user
                    // choices, so the signal is emitted by hand to run the window's handler.
                    model->setCurrentIndex(4);
                    emit model->activated(4);
                    // Sheet entry 4 gives 3 columns of 7 rows, 38,1 high.
                    QCOMPARE(in<QLineEdit>(d, "txtColunas")->text(), QStringLiteral("3"));
                    QCOMPARE(in<QLineEdit>(d, "txtLinhas")->text(), QStringLiteral("7"));
                    QCOMPARE(in<QLineEdit>(d, "txtAltura")->text(), QStringLiteral("38,1"));
                    // Typing keeps to digits (and one comma where decimals are read).
                    auto* cols = in<QLineEdit>(d, "txtColunas");
                    cols->clear();
                    // The column count takes whole numbers only: from a,3x just the 3 is kept.
                    QTest::keyClicks(cols, QStringLiteral("a,3x"));
                    QCOMPARE(cols->text(), QStringLiteral("3"));
                    auto* width = in<QLineEdit>(d, "txtLargura");
                    width->clear();
                    // Width takes decimals: the second comma of 63,,5 is refused, leaving 63,5.
                    QTest::keyClicks(width, QStringLiteral("63,,5"));
                    QCOMPARE(width->text(), QStringLiteral("63,5"));
                    auto* printers = in<QComboBox>(d, "cmbImpressora");
                    printers->setCurrentIndex(printers->findText(print::kPdfChoice));
                    // Printing to PDF asks for a file, answered below with the temporary path; the
                    // total of 3 counts the labels printed, and the button is usable again
                    // afterwards.
                    in<QPushButton>(d, "cmdefetuar")->click();
                    QCOMPARE(in<QLabel>(d, "lblTotal")->text(), QStringLiteral("3"));
                    QVERIFY(in<QPushButton>(d, "cmdefetuar")->isEnabled());
                }();
                return 0;
            },
            QStringLiteral("frmMassa"));
        s.ui.expectSaveFile(pdf);
        s.w->findChild<QAction*>(QStringLiteral("mnu_opc_EtiqMala"))->trigger();
        s.ui.verifyDone();
        const QStringList pages = pdf_test::pages(pdf);
        // All three labels fit on one sheet.
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages[0].contains(QStringLiteral("ANA")));
        QVERIFY(pages[0].contains(QStringLiteral("CARLA")));
        QVERIFY(pages[0].contains(QStringLiteral("RECIFE- -")));
        // Two labels side by side in the first row (3 columns of the A4 sheet), the third beside.
        double ana = -1, bruno = -1, carla = -1;
        // A name that is not found leaves its position at -1, which fails the checks below.
        for (const auto& w : pdf_test::words(pdf)) {
            if (w.text == QLatin1String("ANA")) ana = w.xMin;
            if (w.text == QLatin1String("BRUNO")) bruno = w.xMin;
            if (w.text == QLatin1String("CARLA")) carla = w.xMin;
        }
        // Each text the inner margin in from its label's left edge.
        const double m = output::kLabelInnerMargin;
        // With a left offset of 7.2, the width of 63.5 typed above and a gap of 2.5, each column
        // starts 66 further on: BRUNO at 7.2 + 66 and CARLA at 7.2 + 132, each plus the inner
        // margin, within 0.6.
        QVERIFY(qAbs(ana - (7.2 + m)) < 0.6);
        QVERIFY(qAbs(bruno - (7.2 + 63.5 + 2.5 + m)) < 0.6);
        QVERIFY(qAbs(carla - (7.2 + 2 * 66 + m)) < 0.6);
    }

    void labelModeRefusals() {
        Screen s(registry());
        // Read once so the check below holds on machines with and without printers.
        const bool noPrinters = print::systemPrinters().isEmpty();
        s.ui.expectModal(
            [&](QDialog& d) {
                [&] {
                    // Zero rows is refused with the first message, which asks for 1 to 50; 10 is
                    // then restored so that the next refusal comes from the printer choice.
                    in<QLineEdit>(d, "txtLinhas")->setText(QStringLiteral("0"));
                    in<QPushButton>(d, "cmdefetuar")->click();
                    in<QLineEdit>(d, "txtLinhas")->setText(QStringLiteral("10"));
                    auto* printers = in<QComboBox>(d, "cmbImpressora");
                    // With no printers installed nothing is chosen at opening; either way the
                    // choice is then cleared, which brings kNoPrinter.
                    if (noPrinters) QCOMPARE(printers->currentIndex(), -1);
                    printers->setCurrentIndex(-1);
                    in<QPushButton>(d, "cmdefetuar")->click();
                    QCOMPARE(in<QLabel>(d, "lblTotal")->text(), QStringLiteral("0"));
                    // A PDF run whose file dialog is cancelled prints nothing.
                    printers->setCurrentIndex(printers->findText(print::kPdfChoice));
                    // The empty answer queued for the save dialog acts as a cancelled file choice,
                    // so the total stays 0.
                    in<QPushButton>(d, "cmdefetuar")->click();
                    QCOMPARE(in<QLabel>(d, "lblTotal")->text(), QStringLiteral("0"));
                }();
                return 0;
            },
            QStringLiteral("frmMassa"));
        s.ui.expectMessage(QStringLiteral("Informe o número de linhas de etiquetas, de 1 a 50."));
        s.ui.expectMessage(print::kNoPrinter);
        // An empty path answers the save dialog as a cancel would, for the PDF run above.
        s.ui.expectSaveFile(QString());
        s.w->findChild<QAction*>(QStringLiteral("mnu_opc_EtiqMala"))->trigger();
        s.ui.verifyDone();
    }
};

// Builds a main that creates the application object and runs each private slot as a test.
QTEST_MAIN(TstOutputWindows)
#include "tst_output_windows.moc"
