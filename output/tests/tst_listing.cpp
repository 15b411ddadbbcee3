// Listings written to files and to PDF, read back: the text and HTML files against small
// expected files, the sheet and column layouts on paper, escaping, cancel and page breaks.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include "middle/print/printer.h"
#include "middle/print/tests/pdf_reader.h"
#include "output/listing.h"
#include "output/tests/fixture.h"

using namespace output;

namespace {

// A file that cannot be opened gives an empty array, and the comparisons that use it then fail.
QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QByteArray expected(const char* name) {
    // EXPECTED_DIR is a string-literal macro joined with "/" when the code is compiled.
    return readAll(QStringLiteral(EXPECTED_DIR "/") + QString::fromLatin1(name));
}

// Compares a written file with its expected file; a difference leaves the file written beside
// the test's temporary folder as <name>.actual for a diff.
bool sameAsExpected(const QString& written, const char* name) {
    const QByteArray actual = readAll(written);
    if (actual == expected(name)) return true;
    QFile out(QDir::tempPath() + QLatin1Char('/') + QString::fromLatin1(name) +
              QStringLiteral(".actual"));
    // If the .actual file cannot be written, the test still warns and reports the difference.
    if (out.open(QIODevice::WriteOnly)) out.write(actual);
    qWarning("%s differs; see %s", name, qPrintable(out.fileName()));
    return false;
}

// Builds a ListField from its column name, header label and width in characters.
ListField field(const QString& column, const QString& label, int width) {
    return {column, label, width};
}

// Asks to cancel once the reported progress reaches after; with 1 the run stops after the first
// person's first reported step.
class Cancelling : public ListingObserver {
  public:
    explicit Cancelling(qint64 after) : after_(after) {}
    void progress(qint64 done) override { seen_ = done; }
    bool cancelRequested() override { return seen_ >= after_; }

  private:
    qint64 after_;
    qint64 seen_ = 0;
};

}  // namespace

class TstListing : public QObject {
    Q_OBJECT

    ListingOptions base(output_test::Registry& r, Layout layout, Target target) {
        ListingOptions o;
        o.layout = layout;
        o.target = target;
        o.userName = QStringLiteral("maria");
        // A fixed date makes the header's date part of the expected files, for example
        // data:15/03/2024.
        o.today = QDate(2024, 3, 15);
        o.tempFolder = r.temp;
        o.imagesFolder = r.images;
        // Twelve labels for the free fields, Campo1 to Campo12.
        for (int i = 1; i <= 12; ++i) o.freeFieldLabels << QStringLiteral("Campo%1").arg(i);
        o.groups = db::groupChoices(*r.db);
        o.occurrenceTypes = db::occurrenceTypeChoices(*r.db);
        return o;
    }

  private slots:
    void fieldListAndWidths() {
        output_test::Registry r;
        auto sel = r.selection();
        const auto fields = listFields(frame::Catalogo_Campos(r.db.get()), *sel);
        QCOMPARE(fields.size(), 39);  // 37 columns, groups, occurrences; no photos
        // Returns -1 for a column that is not in the list, which is how FOTO1's absence is
        // checked.
        auto width = [&](const char* column) {
            for (const ListField& f : fields)
                if (f.column == QLatin1String(column)) return f.width;
            return -1;
        };
        QCOMPARE(width("nome"), 60);
        QCOMPARE(width("sexo"), 15);
        QCOMPARE(width("numero"), 15);
        QCOMPARE(width("dtnascimento"), 15);
        QCOMPARE(width("bairro"), 50);
        QCOMPARE(width("GRUPOS"), 25);
        QCOMPARE(width("OCORR"), 25);
        QCOMPARE(width("FOTO1"), -1);
        QCOMPARE(fields.last().column, QStringLiteral("OCORR"));
    }

    void columnsToTextFile() {
        output_test::Registry r;
        r.standard();
        auto sel = r.selection();
        // The position of the moved selection is kept so the test can check afterwards that
        // runListing puts it back.
        sel->moveLast();
        const int shown = sel->absolutePosition();
        ListingOptions o = base(r, Layout::Columns, Target::Text);
        o.fields = {field("numero", "n.cadast.", 15), field("nome", "nome", 60),
                    field("dtnascimento", "dt.nascim.", 15), field("GRUPOS", "GRUPOS", 25)};
        const ListingResult result = runListing(*r.db, *sel, o, nullptr);
        // The text file is always named relatorio.txt in the temp folder; r.temp ends with a
        // slash.
        QCOMPARE(result.file, r.temp + QStringLiteral("relatorio.txt"));
        QCOMPARE(result.people, 3);
        QVERIFY(sameAsExpected(result.file, "colunas.txt"));
        QCOMPARE(sel->absolutePosition(), shown);  // the selection did not move
    }

    void columnsToHtmlFile() {
        output_test::Registry r;
        r.standard();
        auto sel = r.selection();
        ListingOptions o = base(r, Layout::Columns, Target::Html);
        o.fields = {field("nome", "nome", 60), field("GRUPOS", "GRUPOS", 25)};
        const ListingResult result = runListing(*r.db, *sel, o, nullptr);
        // HTML output goes to relatorio.htm in the same folder.
        QCOMPARE(result.file, r.temp + QStringLiteral("relatorio.htm"));
        QVERIFY(sameAsExpected(result.file, "colunas.htm"));
    }

    void fullSheetToTextFile() {
        output_test::Registry r;
        r.standard();
        // Only person 1, so ficha.txt holds a single full sheet.
        auto sel = r.selection(QStringLiteral("select * from CLIENTES where numero=1"));
        const ListingResult result =
            runListing(*r.db, *sel, base(r, Layout::FullSheet, Target::Text), nullptr);
        QVERIFY(sameAsExpected(result.file, "ficha.txt"));
    }

    // Layout and target are stored as ints and cast back in emptySelection.
    void emptySelection_data() {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("target");
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("columns text")
            << int(Layout::Columns) << int(Target::Text) << QByteArray("---FIM---\r\n");
        QTest::newRow("sheet text")
            << int(Layout::FullSheet) << int(Target::Text) << QByteArray("\r\n---FIM---\r\n");
        QTest::newRow("sheet html")
            << int(Layout::FullSheet) << int(Target::Html)
            << QByteArray("</HEAD>\r\n\r\n&nbsp;&nbsp;&nbsp;\r\n</table></html>\r\n");
    }
    // With nobody selected there is no "Data:" header; a text file holds only its closing tail,
    // and the HTML still keeps its head before the tail.
    void emptySelection() {
        QFETCH(int, layout);
        QFETCH(int, target);
        QFETCH(QByteArray, tail);
        output_test::Registry r;
        auto sel = r.selection();
        const ListingResult result =
            runListing(*r.db, *sel, base(r, Layout(layout), Target(target)), nullptr);
        const QByteArray file = readAll(result.file);
        QVERIFY2(file.endsWith(tail), file.constData());
        QVERIFY(!file.contains("Data:"));
        if (Target(target) == Target::Text) QCOMPARE(file, tail);
    }

    void htmlWithoutColourAndWithLogo() {
        output_test::Registry r;
        r.standard();
        auto sel = r.selection();
        ListingOptions o = base(r, Layout::Columns, Target::Html);
        o.color = false;
        // Markup in the user name must come out escaped, as the later check on &lt;b&gt; shows.
        o.userName = QStringLiteral("<b>eu</b>");
        o.logoPath = r.dir.filePath(QStringLiteral("minha pasta/logo d'ouro.png"));
        const QString html = QString::fromLatin1(readAll(runListing(*r.db, *sel, o, nullptr).file));
        QVERIFY(html.contains(QStringLiteral("COLOR: #0707d0; FONT-FAMILY")));
        QVERIFY(html.contains(QStringLiteral("BACKGROUND-COLOR:#FFFFFF;}")));
        QVERIFY(!html.contains(QStringLiteral("#E2F0FA")));
        QVERIFY(
            html.contains(QStringLiteral("<td><img src='file://") +
                          QString(r.dir.path()).replace(QLatin1Char(' '), QLatin1String("%20")) +
                          QStringLiteral("/minha%20pasta/logo%20d%27ouro.png' border=0 "
                                         "height='40'></td>")));
        QVERIFY(html.contains(QStringLiteral("&lt;b&gt;eu&lt;/b&gt;&nbsp;&nbsp;&nbsp;-\r\n")));
        QVERIFY(html.contains(QStringLiteral(" Dados selecionados -&nbsp;&nbsp;&nbsp;\r\n")));
        QVERIFY(html.contains(QStringLiteral("data:15/03/2024&nbsp;&nbsp;&nbsp;\r\n")));
        // Three people, no field ticked: three empty rows.
        QCOMPARE(html.count(QStringLiteral("<tr class='LinhaPar'>\r\n</tr>")), 2);
        QCOMPARE(html.count(QStringLiteral("<tr class='LinhaImpar'>\r\n</tr>")), 1);
    }

    void fullSheetHtmlPhotoAndOccurrences() {
        output_test::Registry r;
        r.standard();
        // The photo folder has a blank and an apostrophe in its name.
        r.images = r.dir.filePath(QStringLiteral("fotos d'ana/"));
        QDir().mkpath(r.images);
        QFile photo(r.images + QStringLiteral("00001P01.jpg"));
        QVERIFY(photo.open(QIODevice::WriteOnly));
        photo.write("x");
        photo.close();
        auto sel = r.selection();
        const QString html = QString::fromLatin1(readAll(
            runListing(*r.db, *sel, base(r, Layout::FullSheet, Target::Html), nullptr).file));
        // Only person 1 has a photo file, so there is exactly one image.
        QCOMPARE(html.count(QStringLiteral("<img src=")), 1);
        QVERIFY(
            html.contains(QStringLiteral("fotos%20d%27ana/00001P01.jpg'  height='100' border=0>")));
        // The file is read as Latin-1, so Ã stays a single character, while markup in the name is
        // escaped.
        QVERIFY(html.contains(QStringLiteral("NOME: JO\xC3O &lt;CHEFE&gt; &amp; CIA")));
        // Ł lies outside the page's single-byte set and is written as a numeric reference.
        QVERIFY(html.contains(QStringLiteral("NOME: &#321;UKASZ NOWAK")));
        QVERIFY(
            html.contains(QStringLiteral("Ligou &lt;urgente&gt;\r\n&nbsp;&nbsp;&nbsp;\r\n<br>")));
        // Three people give three "<br><br><br>" runs in the file.
        QCOMPARE(html.count(QStringLiteral("<br><br><br>")), 3);
        QVERIFY(html.endsWith(QStringLiteral("</table></html>\r\n")));
    }

    void occurrencesInColumns() {
        output_test::Registry r;
        r.standard();
        auto sel = r.selection(QStringLiteral("select * from CLIENTES where numero=1"));
        ListingOptions o = base(r, Layout::Columns, Target::Text);
        o.fields = {field("OCORR", "Ocorrências", 25), field("sexo", "sexo", 15)};
        const QStringList lines =
            QString::fromLatin1(readAll(runListing(*r.db, *sel, o, nullptr).file))
                .split(QStringLiteral("\r\n"));
        // Each piece of the digest ends its line; the field after it starts on the next one.
        const int first =
            int(lines.indexOf(QStringLiteral("Data: 12/03/2024 09:05  tipo: LIGA\xC7\xC3O")));
        QVERIFY2(first > 0, qPrintable(lines.join(QLatin1Char('|'))));
        QCOMPARE(lines[first + 1], QStringLiteral("Ligou <urgente>"));
        QCOMPARE(lines[first + 2], QStringLiteral("Data: 10/03/2024 14:30  tipo: VISITA"));
        QCOMPARE(lines[first + 3], QStringLiteral("Primeira visita"));
        QCOMPARE(lines[first + 4], QString());
        // OCORR is 25 wide, so sexo starts at column 25 after 24 blanks, on the line after the
        // digest.
        QCOMPARE(lines[first + 5], QString(24, u' ') + QStringLiteral("F"));  // column 25
    }

    void movedFieldsAndLongName() {
        output_test::Registry r;
        r.person(1, QString(60, u'N'), QStringLiteral(",sexo='M'"));
        auto sel = r.selection();
        ListingOptions o = base(r, Layout::Columns, Target::Text);
        o.fields = {field("nome", "nome", 60), field("sexo", "sexo", 15)};
        QStringList lines = QString::fromLatin1(readAll(runListing(*r.db, *sel, o, nullptr).file))
                                .split(QStringLiteral("\r\n"));
        QVERIFY(lines.contains(QString(60, u'N')));
        // A field starts at column width of the one before; here sexo starts at column 60, the
        // 60-character name already fills that column, so M moves to the next line there.
        QVERIFY(lines.contains(QString(59, u' ') + QStringLiteral("M")));
        o.fields = {field("sexo", "sexo", 15), field("nome", "nome", 60)};
        lines = QString::fromLatin1(readAll(runListing(*r.db, *sel, o, nullptr).file))
                    .split(QStringLiteral("\r\n"));
        // Swapped, sexo of width 15 puts the name at column 15, after M and 13 blanks.
        QVERIFY(lines.contains(QStringLiteral("M") + QString(13, u' ') + QString(60, u'N')));
    }

    // More people than one chunk of reads: every person keeps his own groups.
    void groupsAcrossChunks() {
        output_test::Registry r;
        r.group(11, QStringLiteral("PAR"));
        r.group(12, QStringLiteral("IMPAR"));
        // All 4500 people and their memberships are written in one transaction, committed before
        // the selection is opened.
        r.db->beginTrans();
        for (int i = 1; i <= 4500; ++i) {
            r.person(i, QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')));
            // Odd numbers join IMPAR (12), even numbers join PAR (11).
            r.member(i, i % 2 ? 12 : 11);
        }
        r.db->commitTrans();
        auto sel = r.selection();
        ListingOptions o = base(r, Layout::Columns, Target::Text);
        o.fields = {field("nome", "nome", 60), field("GRUPOS", "GRUPOS", 25)};
        const QStringList lines =
            QString::fromLatin1(readAll(runListing(*r.db, *sel, o, nullptr).file))
                .split(QStringLiteral("\r\n"));
        int seen = 0;
        for (const QString& line : lines) {
            if (!line.startsWith(QLatin1Char('P'))) continue;
            const int n = line.mid(1, 4).toInt();
            // The groups column starts at column 60 after the 60-wide name; each line's group must
            // match its own number.
            QCOMPARE(line.mid(59).trimmed(),
                     n % 2 ? QStringLiteral("IMPAR") : QStringLiteral("PAR"));
            ++seen;
        }
        QCOMPARE(seen, 4500);
    }

    // The page as a real browser engine reads it: every person a row, every value as typed.
    void htmlInABrowser() {
        const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (browser.isEmpty()) QSKIP("chromium is not installed (scripts/deps.sh installs it)");
        output_test::Registry r;
        r.standard();
        auto sel = r.selection();
        ListingOptions o = base(r, Layout::Columns, Target::Html);
        o.fields = {field("nome", "nome", 60), field("GRUPOS", "GRUPOS", 25)};
        const QString file = runListing(*r.db, *sel, o, nullptr).file;
        QProcess p;
        p.start(browser, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                          QStringLiteral("--disable-gpu"), QStringLiteral("--dump-dom"),
                          QUrl::fromLocalFile(file).toString()});
        // Waits up to 120 s for the headless browser to dump the DOM.
        QVERIFY(p.waitForFinished(120000));
        const QString dom = QString::fromUtf8(p.readAllStandardOutput());
        // The browser writes attributes with double quotes, unlike the raw file.
        QCOMPARE(dom.count(QStringLiteral("<tr class=\"LinhaPar\">")), 2);
        QCOMPARE(dom.count(QStringLiteral("<tr class=\"LinhaImpar\">")), 1);
        // The serializer escapes only <, > and &, so the apostrophe and Ł must come back as real
        // characters, which shows the page's encoding was read correctly.
        for (const char* text :
             {"ANA D'ÁVILA", "JOÃO &lt;CHEFE&gt; &amp; CIA", "ŁUKASZ NOWAK", "CORAL", "JOVENS"})
            QVERIFY2(dom.contains(QString::fromUtf8(text)), text);
    }

    void wrapping_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QString() << 10 << QStringList();
        QTest::newRow("short") << QStringLiteral("abc") << 10 << QStringList{"abc"};
        // "tres quatro" is 11 characters, more than 10, so the break falls after "tres " and the
        // trailing blanks stay on each line.
        QTest::newRow("words") << QStringLiteral("um dois tres quatro") << 10
                               << QStringList{"um dois ", "tres ", "quatro"};
        // A word longer than the width is cut every 5 characters.
        QTest::newRow("long word")
            << QStringLiteral("abcdefghijkl") << 5 << QStringList{"abcde", "fghij", "kl"};
        // CR LF and a lone CR each end a line; empty text gives no lines at all.
        QTest::newRow("breaks") << QStringLiteral("a\r\nb\rc") << 10 << QStringList{"a", "b", "c"};
    }
    void wrapping() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QStringList, lines);
        QCOMPARE(wrapLines(text, width), lines);
    }

    void htmlEscapes_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("plain") << QStringLiteral("José") << QStringLiteral("José");
        QTest::newRow("markup") << QStringLiteral("<a href=\"x\">&")
                                << QStringLiteral("&lt;a href=&quot;x&quot;&gt;&amp;");
        // The apostrophe becomes &#39;, while Á is left as it is.
        QTest::newRow("apostrophe") << QStringLiteral("D'Ávila") << QStringLiteral("D&#39;Ávila");
        // € is kept because it is in Windows-1252; Ł and ź are not and become numeric references.
        QTest::newRow("outside 1252")
            << QStringLiteral("Łódź €") << QStringLiteral("&#321;ód&#378; €");
        // The emoji is one reference to its code point, not two surrogate halves.
        QTest::newRow("astral") << QString::fromUtf8("a\xF0\x9F\x98\x80")
                                << QStringLiteral("a&#128512;");
    }
    void htmlEscapes() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(htmlText(in), out);
    }

    void columnsToPdfWithPageBreak() {
        output_test::Registry r;
        for (int i = 1; i <= 150; ++i)
            r.person(i, QStringLiteral("PESSOA %1").arg(i, 3, 10, QLatin1Char('0')));
        auto sel = r.selection();
        print::Printer printer;
        const QString pdf = r.dir.filePath(QStringLiteral("colunas.pdf"));
        printer.usePdfFile(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        ListingOptions o = base(r, Layout::Columns, Target::Printer);
        o.fields = {field("numero", "n.cadast.", 15), field("nome", "nome", 60)};
        o.font.name = QStringLiteral("Arial");
        const ListingResult result = runListing(*r.db, *sel, o, &printer);
        QCOMPARE(result.people, 150);
        const QStringList pages = pdf_test::pages(pdf);
        QVERIFY2(pages.size() >= 2, qPrintable(QString::number(pages.size())));
        for (int p = 0; p < pages.size(); ++p) {
            // Every page repeats the page number, the date and the column headers.
            QVERIFY2(pages[p].contains(QStringLiteral("Pag. %1").arg(p + 1)), qPrintable(pages[p]));
            QVERIFY(pages[p].contains(QStringLiteral("Data:15/03/2024")));
            QVERIFY(pages[p].contains(QStringLiteral("n.cadast.")));
        }
        QVERIFY(pages.first().contains(QStringLiteral("00001")));
        QVERIFY(pages.last().contains(QStringLiteral("PESSOA 150")));
        QVERIFY(pages.last().contains(QStringLiteral("---FIM---")));
        // Every person once, in order.
        const QString all = pages.join(QString());
        // Searching from the last match makes any person out of order fail the check.
        int from = 0;
        for (int i = 1; i <= 150; ++i) {
            const int at =
                int(all.indexOf(QStringLiteral("PESSOA %1").arg(i, 3, 10, QLatin1Char('0')), from));
            QVERIFY2(at > 0, qPrintable(QString::number(i)));
            from = at;
        }
        // Names start at column 16 of the 8-point font, the numbers at column 1.
        const auto words = pdf_test::words(pdf);
        double numberX = -1, nameX = -1;
        for (const auto& w : words) {
            if (w.text == QLatin1String("00001")) numberX = w.xMin;
            if (w.text == QLatin1String("PESSOA") && nameX < 0) nameX = w.xMin;
        }
        // The number column begins at the left edge, under 1 unit in.
        QVERIFY(numberX >= 0 && numberX < 1);
        QVERIFY(nameX > numberX + 15);
    }

    void fullSheetToPdfAndCancel() {
        output_test::Registry r;
        r.standard();
        auto sel = r.selection();
        print::Printer printer;
        const QString pdf = r.dir.filePath(QStringLiteral("ficha.pdf"));
        printer.usePdfFile(pdf);
        const ListingResult all =
            runListing(*r.db, *sel, base(r, Layout::FullSheet, Target::Printer), &printer);
        QCOMPARE(all.people, 3);
        const QString text = pdf_test::pages(pdf).join(QString());
        for (const char* piece :
             {"NOME: ANA D'ÁVILA", "núm. cadastro: 1", "Grupos: CORAL / JOVENS", "tipo: LIGAÇÃO",
              "Ligou <urgente>", "NOME: ŁUKASZ NOWAK", "pais: Polônia", "---FIM---", "Relatório"})
            QVERIFY2(text.contains(QString::fromUtf8(piece)), piece);
        // A cancel during the second sheet cuts it after its first line.
        Cancelling cancel(1);
        // Runs again into the same PDF path, so the checks below see only the cancelled run.
        const ListingResult cut =
            runListing(*r.db, *sel, base(r, Layout::FullSheet, Target::Printer), &printer, &cancel);
        QVERIFY(cut.cancelled);
        const QString part = pdf_test::pages(pdf).join(QString());
        QVERIFY(part.contains(QStringLiteral("NOME: JO\u00C3O <CHEFE> & CIA")));
        // JOÃO's sheet is cut after its name line, so his sex field and the third person never
        // appear.
        QVERIFY(!part.contains(QStringLiteral("sexo: M")));
        QVERIFY(!part.contains(QStringLiteral("UKASZ")));
        // Even a cancelled run still writes the closing ---FIM---.
        QVERIFY(part.contains(QStringLiteral("---FIM---")));
    }

    void printerFailureIsAnError() {
        output_test::Registry r;
        r.standard();
        auto sel = r.selection();
        print::Printer printer;
        // The folder does not exist, so opening the PDF fails and runListing must throw instead of
        // reporting success.
        printer.usePdfFile(r.dir.filePath(QStringLiteral("nao/existe/x.pdf")));
        QVERIFY_THROWS_EXCEPTION(
            print::Error,
            runListing(*r.db, *sel, base(r, Layout::Columns, Target::Printer), &printer));
        // After the throw, no document is left open on the printer.
        QVERIFY(!printer.documentOpen());
    }
};

QTEST_MAIN(TstListing)
#include "tst_listing.moc"
