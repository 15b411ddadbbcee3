// Printing through real CUPS queues that write PDF files (cups-pdf): the job leaves the program
// through the system's print system and comes out as the program drew it. A listing comes out
// with its text; labels printed on a queue whose PPD has margins come out exactly where they are
// on a PDF file, each label's text inside its label. Run by cups_queue_test.sh, which starts a
// private cupsd and adds the queues; skipped when run alone.
#include <QDir>
#include <QElapsedTimer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QThread>
#include <QtTest>

#include "middle/print/printer.h"
#include "middle/print/tests/pdf_reader.h"
#include "output/labels.h"
#include "output/listing.h"
#include "output/tests/fixture.h"
#include "output/tests/label_check.h"

namespace {

// The PDF cups-pdf wrote for the job named job, once it is whole (empty after 90 s).
QString jobPdf(const QString& out, const QString& job) {
    QString pdf;
    QElapsedTimer waited;
    waited.start();
    while (pdf.isEmpty() && waited.elapsed() < 90000) {
        const QStringList found =
            QDir(out).entryList({QStringLiteral("*") + job + QStringLiteral("*.pdf")});
        if (!found.isEmpty())
            pdf = QDir(out).filePath(found.first());
        else
            QThread::msleep(300);
    }
    if (!pdf.isEmpty()) QThread::msleep(500);  // let the backend finish writing
    return pdf;
}

}  // namespace

class TstCupsQueue : public QObject {
    Q_OBJECT
  private slots:
    void listingThroughTheQueue() {
        const QString queue = qEnvironmentVariable("TELMORA_CUPS_QUEUE");
        const QString out = qEnvironmentVariable("TELMORA_CUPS_OUT");
        if (queue.isEmpty() || out.isEmpty()) QSKIP("run by cups_queue_test.sh");
        QVERIFY2(print::systemPrinters().contains(queue),
                 qPrintable(print::systemPrinters().join(QLatin1Char(','))));
        output_test::Registry r;
        r.standard();
        auto sel = r.selection();
        print::Printer printer;
        printer.useSystemPrinter(queue);
        const QString job = QStringLiteral("telmora-%1").arg(QCoreApplication::applicationPid());
        printer.setDocumentName(job);
        output::ListingOptions o;
        o.layout = output::Layout::Columns;
        o.target = output::Target::Printer;
        o.userName = QStringLiteral("maria");
        o.today = QDate(2024, 3, 15);
        o.groups = db::groupChoices(*r.db);
        o.fields = {{"nome", "nome", 60}, {"GRUPOS", "GRUPOS", 25}};
        QCOMPARE(output::runListing(*r.db, *sel, o, &printer).people, 3);
        // cups-pdf writes the file when the job is done.
        const QString pdf = jobPdf(out, job);
        QVERIFY2(!pdf.isEmpty(), "no PDF came out of the queue");
        const QString text = pdf_test::pages(pdf).join(QString());
        for (const char* piece :
             {"ANA D'ÁVILA", "JOÃO <CHEFE> & CIA", "CORAL", "Pag. 1", "---FIM---"})
            QVERIFY2(text.contains(QString::fromUtf8(piece)), piece);
        QFile::remove(pdf);
    }

    // Labels on a queue whose printer cannot print the paper's edges: the job's words stand
    // where the same run puts them on a PDF file, every one inside its label with the inner
    // margin kept.
    void labelsOnAQueueWithMargins() {
        const QString queue = qEnvironmentVariable("TELMORA_CUPS_MARGINS_QUEUE");
        const QString out = qEnvironmentVariable("TELMORA_CUPS_OUT");
        if (queue.isEmpty() || out.isEmpty()) QSKIP("run by cups_queue_test.sh");
        // The queue really has margins, as the program sees it.
        {
            QPrinter probe(QPrinterInfo::printerInfo(queue), QPrinter::HighResolution);
            probe.setPageSize(QPageSize(QPageSize::A4));
            const QMarginsF margins = probe.pageLayout().margins(QPageLayout::Millimeter);
            QVERIFY2(margins.left() > 6 && margins.top() > 12,
                     qPrintable(QStringLiteral("%1 %2").arg(margins.left()).arg(margins.top())));
        }
        output_test::Registry r;
        for (int i = 1; i <= 23; ++i)
            r.person(i, QStringLiteral("PESSOA%1 SILVA").arg(i, 2, 10, QLatin1Char('0')),
                     QStringLiteral(",logradouro='R.',rua='DAS FLORES',numero_casa='%1',"
                                    "cidade='RECIFE',estado='PE',bairro='BOA VISTA',"
                                    "cep='50000-0%1',pais='BRASIL'")
                         .arg(i, 2, 10, QLatin1Char('0')));
        r.person(24, QStringLiteral("MARIA DA CONCEIÇÃO APARECIDA DOS SANTOS GUIMARÃES"),
                 QStringLiteral(",rua='PRESIDENTE JUSCELINO KUBITSCHEK DE OLIVEIRA',"
                                "cidade='SÃO JOSÉ DOS CAMPOS',estado='SP'"));
        auto sel = r.selection();
        // The A4 sheet of 3 x 7 labels, as the window's chooser gives it.
        const output::LabelModel& model = output::labelModels()[3];
        QCOMPARE(model.page, QPageSize::A4);

        print::Printer printer;
        const QString reference = r.dir.filePath(QStringLiteral("etiquetas.pdf"));
        printer.usePdfFile(reference);
        printer.setPageSize(QPageSize(model.page));
        QCOMPARE(output::printLabels(*sel, model.sheet, printer).printed, 24);

        printer.useSystemPrinter(queue);
        printer.setPageSize(QPageSize(model.page));
        const QString job = QStringLiteral("etiquetas-%1").arg(QCoreApplication::applicationPid());
        printer.setDocumentName(job);
        QCOMPARE(output::printLabels(*sel, model.sheet, printer).printed, 24);
        const QString printed = jobPdf(out, job);
        QVERIFY2(!printed.isEmpty(), "no PDF came out of the queue");

        const QList<pdf_test::Word> onPaper = pdf_test::words(printed);
        const QList<pdf_test::Word> onFile = pdf_test::words(reference);
        QCOMPARE(pdf_test::pageCount(printed), 2);
        QVERIFY(onPaper.size() > 24 * 8);
        QCOMPARE(label_test::wordsOutside(onPaper, model.sheet).join(QLatin1Char('\n')), QString());
        QCOMPARE(onPaper.size(), onFile.size());
        QStringList moved;
        for (qsizetype i = 0; i < onPaper.size(); ++i) {
            const pdf_test::Word& a = onPaper[i];
            const pdf_test::Word& b = onFile[i];
            if (a.text != b.text || a.page != b.page || qAbs(a.xMin - b.xMin) > 0.2 ||
                qAbs(a.yMin - b.yMin) > 0.2 || qAbs(a.xMax - b.xMax) > 0.2)
                moved << QStringLiteral("%1 %2,%3 on paper, %4 %5,%6 on file")
                             .arg(a.text)
                             .arg(a.xMin, 0, 'f', 2)
                             .arg(a.yMin, 0, 'f', 2)
                             .arg(b.text)
                             .arg(b.xMin, 0, 'f', 2)
                             .arg(b.yMin, 0, 'f', 2);
        }
        QCOMPARE(moved.mid(0, 5).join(QLatin1Char('\n')), QString());
        if (!qEnvironmentVariableIsSet("TELMORA_KEEP_PDF")) QFile::remove(printed);
    }
};

QTEST_MAIN(TstCupsQueue)
#include "tst_cups_queue.moc"
