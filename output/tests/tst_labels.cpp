// Mailing labels on real PDF sheets, read back: the slots of a run, the lines of a label, the
// sheet fields that must be refused, and the printer failures that must not pass for success.
#include <QtTest>

#include "middle/print/printer.h"
#include "middle/print/tests/pdf_reader.h"
#include "output/labels.h"
#include "output/tests/fixture.h"
#include "output/tests/label_check.h"

using namespace output;

namespace {

// Counter records each progress count in order and asks to stop once the last count has reached
// stopAt; in fortyFivePeopleOnPdf it sees 45 counts ending at 45, so printLabels reports a running
// total once per label.
class Counter : public LabelObserver {
  public:
    QList<qint64> seen;
    // Negative means the counter never asks to cancel; 7 in cancelKeepsWhatWasPrinted stops the
    // run right after the seventh label.
    qint64 stopAt = -1;
    void progress(qint64 count) override { seen << count; }
    bool cancelRequested() override {
        // The emptiness check comes first because last() on an empty list is not allowed, and no
        // label has been reported before the first progress call.
        return stopAt >= 0 && !seen.isEmpty() && seen.last() >= stopAt;
    }
};

}  // namespace

class TstLabels : public QObject {
    Q_OBJECT
  private slots:
    // k is the zero-based index of a label in the run; page, row and column are one-based; x and y
    // are the label's top-left corner in millimetres.
    void labelSlots_data() {
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        // The defaults: 2 columns, 10 rows, 101,6 x 25,4 mm, margins 10 and 12, gaps 0 and 5.
        QTest::newRow("first") << 0 << 1 << 1 << 1 << 10.0 << 12.0;
        // x = left 10 + width 101,6 + column gap 5 = 116,6.
        QTest::newRow("second column") << 1 << 1 << 1 << 2 << 116.6 << 12.0;
        QTest::newRow("second row") << 2 << 1 << 2 << 1 << 10.0 << 37.4;
        // Two columns by ten rows gives 20 labels a page, so k 19 is row 10, column 2, at y = 12 +
        // 9 × 25,4 = 240,6.
        QTest::newRow("last of page") << 19 << 1 << 10 << 2 << 116.6 << 240.6;
        QTest::newRow("page 2") << 20 << 2 << 1 << 1 << 10.0 << 12.0;
        // 44 = 2 × 20 + 4, so page 3; the 4 left over gives row 4 / 2 + 1 = 3 and column 4 % 2 + 1
        // = 1, with y = 12 + 2 × 25,4 = 62,8.
        QTest::newRow("45th") << 44 << 3 << 3 << 1 << 10.0 << 62.8;
    }
    void labelSlots() {
        QFETCH(int, k);
        QFETCH(int, page);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(double, x);
        QFETCH(double, y);
        const LabelSlot s = labelSlot(LabelSheet{}, k);
        QCOMPARE(s.page, page);
        QCOMPARE(s.row, row);
        QCOMPARE(s.column, column);
        // The positions are sums of decimal millimetres, so they are compared with a tolerance
        // instead of exactly.
        QVERIFY(qAbs(s.x - x) < 1e-9);
        QVERIFY(qAbs(s.y - y) < 1e-9);
    }

    // The expected lines show the rules: the name stays untrimmed, street parts are trimmed and
    // joined by blanks, the city line is city, '-', state, ' -', district, and the last line is
    // cep and country two blanks apart.
    void lines_data() {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("brasil") << QStringLiteral(
                                       ",logradouro='AV',rua=' BOA VIAGEM ',numero_casa='10',"
                                       "complemento='AP 2',cidade='RECIFE',estado='PE',"
                                       "bairro='PINA',cep='51000-000',pais=' BRASIL '")
                                << QStringList{" Maria ", "AV BOA VIAGEM 10 AP 2",
                                               "RECIFE-PE -PINA", "cep: 51000-000  BRASIL"};
        // With Portugal as the country there is no "cep: " prefix, and empty pieces still leave
        // their blanks and dashes, so a label always has four lines.
        QTest::newRow("abroad") << QStringLiteral(",cidade='LISBOA',cep='1000-001',pais='Portugal'")
                                << QStringList{" Maria ", "   ", "LISBOA- -", "1000-001  Portugal"};
        // Even with no address at all, every separator is still written.
        QTest::newRow("nothing") << QString() << QStringList{" Maria ", "   ", "- -", "  "};
    }
    void lines() {
        QFETCH(QString, columns);
        QFETCH(QStringList, lines);
        output_test::Registry r;
        r.person(1, QStringLiteral(" Maria "), columns);
        auto sel = r.selection();
        QCOMPARE(labelLines(*sel), lines);
    }

    // Passing true moves the trimmed district to a line of its own, and the city line then ends at
    // the state, which gives five lines.
    void districtOnItsOwnLine() {
        output_test::Registry r;
        r.person(1, QStringLiteral("Maria"),
                 QStringLiteral(",cidade='RECIFE',estado='PE',bairro=' PINA ',pais='Brasil',"
                                "cep='51000-000'"));
        auto sel = r.selection();
        QCOMPARE(labelLines(*sel, true),
                 (QStringList{"Maria", "   ", "RECIFE-PE", "PINA", "cep: 51000-000  Brasil"}));
    }

    // field indexes the inputs array in fieldsRefused: 0 font name, 1 font size, 2 columns, 3
    // rows, 4 width and 7 top.
    void fieldsRefused_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        const QString size = QStringLiteral("Informe um tamanho de fonte de 1 a 72.");
        const QString cols = QStringLiteral("Informe o número de colunas de etiquetas, de 1 a 20.");
        const QString rows = QStringLiteral("Informe o número de linhas de etiquetas, de 1 a 50.");
        const QString width = QStringLiteral(
            "Informe a largura de cada cartão em milímetros, maior que zero e até 1000.");
        const QString top =
            QStringLiteral("Informe a margem superior da folha em milímetros, de 0 a 1000.");
        // A name made only of blanks counts as no name.
        QTest::newRow("no font") << 0 << QStringLiteral("  ")
                                 << QStringLiteral("Informe o nome do fonte.");
        QTest::newRow("font size empty") << 1 << QString() << size;
        // "0,4" uses the decimal comma and rounds to 0, which lies outside 1 to 72; fieldsRead
        // shows "9,5" rounding up to 10.
        QTest::newRow("font size zero") << 1 << QStringLiteral("0,4") << size;
        QTest::newRow("font size huge") << 1 << QStringLiteral("900") << size;
        QTest::newRow("no columns") << 2 << QString() << cols;
        QTest::newRow("zero columns") << 2 << QStringLiteral("0") << cols;
        // This value is beyond the range of an int as well as beyond 20, and it gets the same
        // message.
        QTest::newRow("absurd columns") << 2 << QStringLiteral("99999999999") << cols;
        QTest::newRow("zero rows") << 3 << QStringLiteral("0") << rows;
        QTest::newRow("zero width") << 4 << QStringLiteral("0") << width;
        // A comma alone does not read as a number.
        QTest::newRow("comma only") << 4 << QStringLiteral(",") << width;
        QTest::newRow("huge width") << 4 << QStringLiteral("1e308") << width;
        // An empty top is refused even though "0" is accepted in fieldsRead.
        QTest::newRow("no top") << 7 << QString() << top;
    }
    // Starts from the valid default sheet and breaks one field, so the message must come from that
    // field's own check.
    void fieldsRefused() {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        LabelFields f = fieldsOf(LabelSheet{});
        // This order must match the field numbers used in fieldsRefused_data.
        QString* inputs[] = {&f.fontName, &f.fontSize, &f.columns, &f.rows,   &f.width,
                             &f.height,   &f.left,     &f.top,     &f.rowGap, &f.columnGap};
        *inputs[field] = value;
        QString error;
        // readLabelSheet gives an empty result on refusal and puts the message for the user in
        // error.
        QVERIFY(!readLabelSheet(f, &error));
        QCOMPARE(error, message);
    }

    // fieldsOf writes millimetres with a decimal comma ("101,6") and whole values with no decimals
    // ("5").
    void fieldsRead() {
        LabelFields f = fieldsOf(LabelSheet{});
        QCOMPARE(f.width, QStringLiteral("101,6"));
        QCOMPARE(f.columnGap, QStringLiteral("5"));
        f.fontSize = QStringLiteral("9,5");  // rounded
        f.top = QStringLiteral("0");
        QString error;
        const auto s = readLabelSheet(f, &error);
        QVERIFY2(s, qPrintable(error));
        QCOMPARE(s->fontSize, 10);
        QCOMPARE(s->top, 0.0);
        QCOMPARE(s->width, 101.6);
        // The cups queue test takes entry 3 as its A4 sheet of 3 × 7 labels.
        QCOMPARE(labelModels().size(), 4);
        QCOMPARE(labelModels()[0].sheet.columns, 3);
        QCOMPARE(labelModels()[3].page, QPageSize::A4);
    }

    // The example run: 45 people on the default sheet give pages of 20, 20 and 5 labels, each
    // where the geometry puts it.
    void fortyFivePeopleOnPdf() {
        output_test::Registry r;
        // The names P01 to P45 are exactly three characters long, which lets the loop below pick
        // them out from the other words.
        for (int i = 1; i <= 45; ++i)
            r.person(i, QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')),
                     QStringLiteral(",cidade='C%1',pais='Brasil',cep='50000-0%1'")
                         .arg(i, 2, 10, QLatin1Char('0')));
        auto sel = r.selection();
        print::Printer printer;
        const QString pdf = r.dir.filePath(QStringLiteral("etiquetas.pdf"));
        printer.usePdfFile(pdf);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        Counter counter;
        // stopAt stays -1, so the run is never cancelled.
        const LabelResult result = printLabels(*sel, LabelSheet{}, printer, &counter);
        QCOMPARE(result.printed, 45);
        QCOMPARE(counter.seen.size(), 45);
        QCOMPARE(counter.seen.last(), 45);
        const auto words = pdf_test::words(pdf);
        QCOMPARE(pdf_test::pageCount(pdf), 3);
        // Indexed by the one-based page, so element 0 stays unused.
        int perPage[4] = {};
        for (const auto& w : words) {
            if (!w.text.startsWith(QLatin1Char('P')) || w.text.size() != 3) continue;
            ++perPage[w.page];
            // The name's number gives the label's zero-based index: P45 is k 44.
            const int k = w.text.mid(1).toInt() - 1;
            const LabelSlot s = labelSlot(LabelSheet{}, k);
            QCOMPARE(qint64(w.page), s.page);
            // The text begins the inner margin in from the label's corner.
            QVERIFY2(qAbs(w.xMin - s.x - kLabelInnerMargin) < 0.6,
                     qPrintable(w.text + QString::number(w.xMin)));
            QVERIFY2(qAbs(w.yMin - s.y - kLabelInnerMargin) < 1.0,
                     qPrintable(w.text + QString::number(w.yMin)));
        }
        // 45 labels at 20 a page give 20, 20 and 5.
        QCOMPARE(perPage[1], 20);
        QCOMPARE(perPage[2], 20);
        QCOMPARE(perPage[3], 5);
        // The 45th label: page 3, row 3, column 1; its lines go down from there.
        const QStringList page3 = pdf_test::pages(pdf)[2].split(QLatin1Char('\n'));
        // pages() is zero-based, so entry 2 is the third page.
        QVERIFY(pdf_test::pages(pdf)[2].contains(QStringLiteral("cep: 50000-045")));
        double y45 = -1, city45 = -1;
        for (const auto& w : words) {
            if (w.text == QLatin1String("P45")) y45 = w.yMin;
            // With no state, the city line reads "C45- -", so its first word is "C45-".
            if (w.text == QLatin1String("C45-")) city45 = w.yMin;
        }
        QVERIFY(y45 > 0);
        // The city is the third line, below the street line, which is blank here, so it must fall
        // between 5 and 12 mm below the name.
        QVERIFY2(city45 > y45 + 5 && city45 < y45 + 12, qPrintable(QString::number(city45)));
        (void)page3;
    }

    // Lines too long or too many for a small label are drawn smaller, then cut, and never cross
    // into the next label; short ones keep the sheet's font.
    void textStaysInsideEachLabel() {
        output_test::Registry r;
        const QString longName =
            QStringLiteral("MARIA DA CONCEIÇÃO APARECIDA DOS SANTOS GUIMARÃES VASCONCELO");
        r.person(1, QStringLiteral("ANA"), QStringLiteral(",cidade='RECIFE',estado='PE'"));
        r.person(2, longName,
                 QStringLiteral(",logradouro='Av.',rua='PRESIDENTE JUSCELINO KUBITSCHEK DE "
                                "OLIVEIRA',numero_casa='12345',complemento='BL B 1203',"
                                "cidade='SÃO JOSÉ DOS CAMPOS',estado='SP',bairro='JARDIM "
                                "AQUARIUS',cep='12246-000',pais='BRASIL'"));
        r.person(3, QStringLiteral("BIA"), QStringLiteral(",cidade='NATAL',estado='RN'"));
        auto sel = r.selection();
        // Three columns of 45 mm, so the run's labels 0, 1 and 2 share the first row.
        LabelSheet small;
        small.columns = 3;
        small.rows = 8;
        small.width = 45;
        small.height = 14;  // four lines of 10 points do not fit: the label's font shrinks
        small.left = 8;
        small.top = 10;
        small.columnGap = 3;
        small.rowGap = 2;
        small.fontSize = 10;
        small.districtLine = true;  // five lines
        print::Printer printer;
        const QString pdf = r.dir.filePath(QStringLiteral("pequenas.pdf"));
        printer.usePdfFile(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        QCOMPARE(printLabels(*sel, small, printer).printed, 3);
        const QList<pdf_test::Word> words = pdf_test::words(pdf);
        QVERIFY(words.size() > 10);
        // wordsOutside lists the words lying outside their label's inner area; an empty join means
        // none do.
        QCOMPARE(label_test::wordsOutside(words, small).join(QLatin1Char('\n')), QString());
        // Each text in its own label (by name: ANA, BIA, MARIA); the long name begun, then cut.
        QString second;
        for (const auto& w : words) {
            // labelAt gives the zero-based index of the label that contains the point, or some
            // other value for points between labels.
            const int k = label_test::labelAt(small, w.xMin, w.yMin);
            if (w.text == QLatin1String("ANA")) QCOMPARE(k, 0);
            if (w.text == QLatin1String("BIA")) QCOMPARE(k, 1);
            // Collects the words in the top 5 mm of label 2, which is where the name line sits on
            // this first row.
            if (k == 2 && w.yMin < small.top + 5) second += w.text + QLatin1Char(' ');
        }
        QVERIFY2(second.startsWith(QStringLiteral("MARIA DA CONCEIÇÃO")), qPrintable(second));
        QVERIFY2(!second.contains(QStringLiteral("VASCONCELO")), qPrintable(second));
        // A roomy label keeps the sheet's font and every line.
        LabelSheet roomy = small;
        roomy.width = 190;
        roomy.height = 40;
        roomy.columns = 1;
        roomy.rows = 6;
        const QString pdf2 = r.dir.filePath(QStringLiteral("grandes.pdf"));
        printer.usePdfFile(pdf2);
        QCOMPARE(printLabels(*sel, roomy, printer).printed, 3);
        const QString text = pdf_test::pages(pdf2).join(QString());
        // VASCONCELO, cut on the small label, and the district line both appear when there is
        // room.
        QVERIFY(text.contains(QStringLiteral("VASCONCELO")));
        QVERIFY(text.contains(QStringLiteral("JARDIM AQUARIUS")));
        QCOMPARE(label_test::wordsOutside(pdf_test::words(pdf2), roomy).join(QLatin1Char('\n')),
                 QString());
    }

    void onePerPageAndEmptySelection() {
        output_test::Registry r;
        auto empty = r.selection();
        print::Printer printer;
        const QString none = r.dir.filePath(QStringLiteral("nada.pdf"));
        printer.usePdfFile(none);
        // An empty selection prints nothing and creates no file at all.
        QCOMPARE(printLabels(*empty, LabelSheet{}, printer).printed, 0);
        QVERIFY(!QFile::exists(none));  // nothing printed, nothing sent

        // People added after the empty selection show up in a new selection taken afterwards.
        for (int i = 1; i <= 3; ++i) r.person(i, QStringLiteral("PESSOA%1").arg(i));
        auto sel = r.selection();
        // With one label per sheet, each person gets a page of their own, in selection order.
        LabelSheet one;
        one.columns = 1;
        one.rows = 1;
        const QString pdf = r.dir.filePath(QStringLiteral("um.pdf"));
        printer.usePdfFile(pdf);
        QCOMPARE(printLabels(*sel, one, printer).printed, 3);
        const QStringList pages = pdf_test::pages(pdf);
        QCOMPARE(pages.size(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY(pages[i].contains(QStringLiteral("PESSOA%1").arg(i + 1)));
    }

    void cancelKeepsWhatWasPrinted() {
        output_test::Registry r;
        for (int i = 1; i <= 30; ++i)
            r.person(i, QStringLiteral("N%1").arg(i, 2, 10, QLatin1Char('0')));
        auto sel = r.selection();
        print::Printer printer;
        const QString pdf = r.dir.filePath(QStringLiteral("parte.pdf"));
        printer.usePdfFile(pdf);
        Counter counter;
        counter.stopAt = 7;
        const LabelResult result = printLabels(*sel, LabelSheet{}, printer, &counter);
        QVERIFY(result.cancelled);
        // The cancel is checked after each label's progress, so the seventh label is kept and the
        // eighth is never drawn, yet the file is still written.
        QCOMPARE(result.printed, 7);
        const QString text = pdf_test::pages(pdf).join(QString());
        QVERIFY(text.contains(QStringLiteral("N07")));
        QVERIFY(!text.contains(QStringLiteral("N08")));
    }

    void printerFailure() {
        output_test::Registry r;
        r.person(1, QStringLiteral("X"));
        auto sel = r.selection();
        print::Printer printer;
        // The folder does not exist, so the PDF cannot be opened.
        printer.usePdfFile(r.dir.filePath(QStringLiteral("sem/pasta/x.pdf")));
        QVERIFY_THROWS_EXCEPTION(print::Error, printLabels(*sel, LabelSheet{}, printer));
        // Even after throwing, printLabels leaves no document open on the printer.
        QVERIFY(!printer.documentOpen());
    }
};

QTEST_MAIN(TstLabels)
#include "tst_labels.moc"
