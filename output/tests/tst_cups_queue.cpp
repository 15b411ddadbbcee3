// A listing printed through a real CUPS queue that writes PDF files (cups-pdf): the job leaves
// the program through the system's print system and comes out with the listing's text. Run by
// cups_queue_test.sh, which starts a private cupsd and adds the queue; skipped when run alone.
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include "middle/print/printer.h"
#include "middle/print/tests/pdf_reader.h"
#include "output/listing.h"
#include "output/tests/fixture.h"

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
        QVERIFY2(!pdf.isEmpty(), "no PDF came out of the queue");
        QThread::msleep(500);  // let the backend finish writing
        const QString text = pdf_test::pages(pdf).join(QString());
        for (const char* piece :
             {"ANA D'ÁVILA", "JOÃO <CHEFE> & CIA", "CORAL", "Pag. 1", "---FIM---"})
            QVERIFY2(text.contains(QString::fromUtf8(piece)), piece);
        QFile::remove(pdf);
    }
};

QTEST_MAIN(TstCupsQueue)
#include "tst_cups_queue.moc"
