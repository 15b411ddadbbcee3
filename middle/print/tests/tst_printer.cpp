// The printer on real PDF files, read back with pdftotext: where text lands, pages, what is
// sent when nothing was printed, and failures that must not pass for success.
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

#include "middle/print/printer.h"
#include "middle/print/tests/pdf_reader.h"
#include "middle/testkit/scripted_ui.h"

// Each test slot builds its own print::Printer and writes its PDF under dir_, a temporary folder
// shared by all slots of one run and removed with the test object; pdftotext must be on the path
// for the read-back checks.
class TstPrinter : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString pdf(const char* name) { return dir_.filePath(QString::fromLatin1(name)); }

  private slots:
    // Setting a font alone starts nothing: endDoc with no text must leave no file behind and count
    // no page.
    void nothingPrintedSendsNothing() {
        print::Printer p;
        p.usePdfFile(pdf("empty.pdf"));
        p.setFontName(QStringLiteral("Arial"));
        p.endDoc();
        QVERIFY(!QFileInfo::exists(pdf("empty.pdf")));
        QCOMPARE(p.pagesStarted(), 0);
    }

    void columnsAndLines() {
        print::Printer p;
        p.usePdfFile(pdf("columns.pdf"));
        p.setFontName(QStringLiteral("Courier New"));
        p.setFontSize(10);
        p.printAt(QStringLiteral("um"), 1, false);
        p.printAt(QStringLiteral("dois"), 11, false);
        // Column -1 carries on where "dois" ended, so the two words touch and pdftotext reads them
        // as one word, "doistres".
        p.printAt(QStringLiteral("tres"), -1, true);
        // A column behind the position goes to the next line.
        p.printAt(QStringLiteral("quatro"), 11, false);
        // "quatro" fills columns 11 to 16, so column 5 lies behind the position and "cinco" opens
        // the third line.
        p.printAt(QStringLiteral("cinco"), 5, true);
        p.endDoc();
        const QStringList text = pdf_test::pages(pdf("columns.pdf"));
        QCOMPARE(text.size(), 1);
        const QStringList lines = text[0].split(QLatin1Char('\n'));
        QVERIFY(lines.value(0).contains(QStringLiteral("doistres")));
        QVERIFY2(lines.value(1).trimmed() == QStringLiteral("quatro"), qPrintable(text[0]));
        QCOMPARE(lines.value(2).trimmed(), QStringLiteral("cinco"));
        const auto words = pdf_test::words(pdf("columns.pdf"));
        QCOMPARE(words.size(), 4);  // "dois" and "tres" run together
        // Courier New 10 pt: 6 pt a character, so column 11 starts 60 pt in.
        QVERIFY(qAbs(words[1].xMin - 60 * 25.4 / 72) < 0.5);
        // The third word sits more than 3 mm below the first, since "quatro" was moved to a line
        // of its own.
        QVERIFY(words[2].yMin > words[0].yMin + 3);
        QVERIFY(qAbs(words[2].xMin - 60 * 25.4 / 72) < 0.5);
        // Column 5 of the third line: (5 - 1) × 6 pt = 24 pt, about 8.5 mm, the same rule that
        // puts column 11 at 60 pt.
        QVERIFY(qAbs(words[3].xMin - 24 * 25.4 / 72) < 0.5);
    }

    // In millimetres on A4 the page is 297 mm high; printLine prints at the position set, then
    // returns X to 0 and moves Y down, here by between 3 and 7 mm for a 12 pt font (12 pt is about
    // 4.2 mm).
    void millimetresPagesAndColour() {
        print::Printer p;
        p.usePdfFile(pdf("mm.pdf"));
        p.setPageSize(QPageSize(QPageSize::A4));
        p.setScale(print::Scale::Millimetres);
        p.setFontName(QStringLiteral("Arial"));
        p.setFontSize(12);
        QVERIFY(qAbs(p.pageHeight() - 297) < 0.5);
        p.setCurrentX(20);
        p.setCurrentY(30);
        p.printLine(QStringLiteral("primeira"));
        QVERIFY(qAbs(p.currentX()) < 0.01);
        QVERIFY(p.currentY() > 30 + 3 && p.currentY() < 30 + 7);
        p.newPage();
        p.setForeColor(Qt::red);
        p.setCurrentX(100.5);
        p.setCurrentY(250);
        p.print(QStringLiteral("segunda"));
        p.endDoc();
        const auto words = pdf_test::words(pdf("mm.pdf"));
        QCOMPARE(words.size(), 2);
        QCOMPARE(words[0].page, 1);
        QCOMPARE(words[1].page, 2);
        // Word boxes come back from pdftotext already in millimetres, so they compare directly
        // with the positions set; y allows a wider 1 mm.
        QVERIFY2(qAbs(words[0].xMin - 20) < 0.5, qPrintable(QString::number(words[0].xMin)));
        QVERIFY(qAbs(words[0].yMin - 30) < 1.0);
        QVERIFY(qAbs(words[1].xMin - 100.5) < 0.5);
        QVERIFY(qAbs(words[1].yMin - 250) < 1.0);
    }

    // With no scale set, positions are in twips: 1440 twips is one inch, so after switching to
    // millimetres the same position reads 25.4 mm, the position being converted rather than its
    // number kept.
    void twipsAreTheDefaultScale() {
        print::Printer p;
        p.usePdfFile(pdf("twips.pdf"));
        p.setCurrentX(1440);
        QVERIFY(qAbs(p.currentX() - 1440) < 0.5);
        p.setScale(print::Scale::Millimetres);
        QVERIFY(qAbs(p.currentX() - 25.4) < 0.05);
    }

    // The folder does not exist, so the failure shows at the first printLine as print::Error, and
    // no document may be left open afterwards.
    void aFileThatCannotBeWrittenIsAnError() {
        print::Printer p;
        p.usePdfFile(dir_.filePath(QStringLiteral("no/such/folder/x.pdf")));
        QVERIFY_THROWS_EXCEPTION(print::Error, p.printLine(QStringLiteral("x")));
        QVERIFY(!p.documentOpen());
    }

    // Runs only where no system printer exists. While the dialog offers PDF output a printer
    // counts as available even with no destination; once that is withdrawn, printing must throw
    // with the kNoPrinter text.
    void noDestinationIsAnError() {
        print::Printer p;
        if (!print::systemPrinters().isEmpty()) QSKIP("this machine has printers");
        QVERIFY(!p.hasDestination());
        QVERIFY(p.hasPrinter());  // the PDF choice of the dialog
        p.setPdfOffered(false);
        QVERIFY(!p.hasPrinter());
        // A try block rather than QVERIFY_THROWS_EXCEPTION, so that the text of the error can be
        // compared.
        try {
            p.printLine(QStringLiteral("x"));
            QFAIL("printed into nothing");
        } catch (const print::Error& e) {
            QCOMPARE(e.text(), print::kNoPrinter);
        }
    }

    // The first dialog is cancelled; the second is accepted and its set-up turns the dialog's
    // QPrinter into PDF output at file, which the printer then reports as its pdfFile and as a
    // destination.
    void theDialogChoiceIsKept() {
        ui::ScriptedUi ui;
        print::Printer p;
        ui.expectPrinter(false);
        QVERIFY(!p.choosePrinter(ui, nullptr));
        const QString file = pdf("chosen.pdf");
        ui.expectPrinter(true, [file](QPrinter& q) {
            q.setOutputFormat(QPrinter::PdfFormat);
            q.setOutputFileName(file);
        });
        QVERIFY(p.choosePrinter(ui, nullptr));
        QCOMPARE(p.pdfFile(), file);
        QVERIFY(p.hasDestination());
        p.printLine(QStringLiteral("escolhida"));
        p.endDoc();
        QCOMPARE(pdf_test::pages(file).value(0).trimmed(), QStringLiteral("escolhida"));
        // The next run goes to the same place without asking again.
        p.printLine(QStringLiteral("de novo"));
        p.endDoc();
        // The second run rewrites the file, so its first page holds only "de novo".
        QCOMPARE(pdf_test::pages(file).value(0).trimmed(), QStringLiteral("de novo"));
        // Fails if either scripted printer dialog was never shown.
        ui.verifyDone();
    }
};

// Creates the application and runs every private slot in order.
QTEST_MAIN(TstPrinter)
#include "tst_printer.moc"
