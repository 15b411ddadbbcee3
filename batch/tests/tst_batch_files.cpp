// Text files and consistency checks on a real registry: encodings and line ends, imports with
// their counters and duplicates, marks from names, repeated values and their deletion, invalid
// e-mails and blank fields.
#include <QDir>
#include <QFile>
#include <QTest>

#include "batch/consistency.h"
#include "batch/file_operations.h"
#include "batch/tests/registry.h"
#include "ground/codec/windows1252.h"

using batch_test::Registry;

namespace {

// Writes the bytes to a file in dir and returns its path.
QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// A fixed today keeps the dtcadastro checks stable; group 0 is the default.
batch::ImportOptions importOf(const QString& path, bool skip, bool emailAsName = false,
                              int group = 0) {
    batch::ImportOptions o;
    o.path = path;
    o.skipDuplicates = skip;
    o.emailAsName = emailAsName;
    o.group = group;
    o.today = QDate(2024, 3, 15);
    return o;
}

// Stops before the given chunk and remembers what the window's counter was told.
class StopBefore : public batch::BatchObserver {
  public:
    explicit StopBefore(int chunk) : chunk_(chunk) {}
    void counted(qint64 c) override { lastCounted = c; }
    void progress(qint64, qint64) override { ++progressCalls; }
    // Post-increment, as in the engine test's Stopper: StopBefore(2) lets two checks pass and
    // refuses the third.
    bool cancelRequested() override { return asked_++ >= chunk_; }
    qint64 lastCounted = -1;
    int progressCalls = 0;

  private:
    int chunk_;
    int asked_ = 0;
};

}  // namespace

class TestBatchFiles : public QObject {
    Q_OBJECT

  private slots:
    // Each row lists the lines expected after decoding. A final line end adds no empty line, inner
    // blank lines are kept, and a byte-order mark is dropped. A bare CR also ends a line.
    void decoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        const QString jose = QStringLiteral("José <jose@x.com>");
        QTest::newRow("utf-8 lf") << QByteArray("Jos\xC3\xA9 <jose@x.com>\nb@y.com\n")
                                  << QStringList{jose, "b@y.com"};
        QTest::newRow("utf-8 bom crlf")
            << QByteArray("\xEF\xBB\xBFJos\xC3\xA9 <jose@x.com>\r\nb@y.com")
            << QStringList{jose, "b@y.com"};
        QTest::newRow("windows-1252 crlf")
            << QByteArray("Jos\xE9 <jose@x.com>\r\nb@y.com\r\n") << QStringList{jose, "b@y.com"};
        QTest::newRow("cr only") << QByteArray("a@x.com\rb@y.com\r")
                                 << QStringList{"a@x.com", "b@y.com"};
        QTest::newRow("blank lines kept")
            << QByteArray("a@x.com\n\n\nb@y.com") << QStringList{"a@x.com", "", "", "b@y.com"};
        // The length 14 is given because the bytes contain zero bytes, where the constructor
        // without a length would stop.
        QTest::newRow("utf-16 bom") << QByteArray(
                                           "\xFF\xFE"
                                           "a\0@\0b\0\r\0\n\0c\0",
                                           14)
                                    << QStringList{"a@b", "c"};
    }
    void decoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QCOMPARE(batch::splitLines(batch::decodeText(bytes)), lines);
    }

    // Blank line, bare address, "Fulano"<address>: two people, named as the option says.
    void importThreeLines() {
        Registry r;
        r.person(7, QStringLiteral("Existente"));
        // Person 7 exists, so the new people become 8 and 9. The blank first line is not counted
        // as read. The bare address is lower-cased and also serves as the name; the quoted name
        // becomes nome.
        const QString path = write(r.dir, QStringLiteral("a.txt"),
                                   "\r\nAna@Provedor.COM.br\r\n\"Fulano\"<FULANO@x.com.br>\r\n");
        batch::FileCounts c = batch::importAddresses(*r.db, importOf(path, false), nullptr);
        QVERIFY2(c.ok(), qPrintable(c.error));
        QCOMPARE(c.read, 2);
        QCOMPARE(c.included, 2);
        QCOMPARE(c.rejected, 0);
        // The message ends with a carriage return.
        QCOMPARE(batch::importMessage(c), QStringLiteral("Lidos= 2 incluidos= 2 desprezados= 0\r"));
        QCOMPARE(r.column("select nome from CLIENTES where numero=8"),
                 QStringList{"ana@provedor.com.br"});
        QCOMPARE(r.column("select dominio from CLIENTES where numero=8"),
                 QStringList{"provedor.com.br"});
        QCOMPARE(r.column("select nome from CLIENTES where numero=9"), QStringList{"Fulano"});
        QCOMPARE(r.column("select email from CLIENTES where numero=9"),
                 QStringList{"fulano@x.com.br"});
        QCOMPARE(r.column("select sel from CLIENTES where numero=9"), QStringList{"N"});
        QCOMPARE(r.column("select dtcadastro from CLIENTES where numero=9").value(0).left(10),
                 QStringLiteral("2024-03-15"));

        // Again, skipping duplicates: nothing new.
        c = batch::importAddresses(*r.db, importOf(path, true), nullptr);
        QCOMPARE(c.included, 0);
        QCOMPARE(c.rejected, 2);
        // Again without: two more.
        c = batch::importAddresses(*r.db, importOf(path, false, true, 2), nullptr);
        QCOMPARE(c.included, 2);
        QCOMPARE(r.column("select nome from CLIENTES where numero=11"),
                 QStringList{"fulano@x.com.br"});
        QCOMPARE(r.column("select numero_cliente from CLIENTES_GRUPOS where numero_grupo=2 order "
                          "by numero_cliente"),
                 (QStringList{"10", "11"}));
    }

    // Repeated lines of one file are duplicates too; names in the database count as well; a
    // line too long for the column is read but neither included nor rejected.
    void importDuplicatesInFileAndTooLong() {
        Registry r;
        r.person(1, QStringLiteral("maria@x.com"));
        r.person(2, QStringLiteral("Pedro"), QStringLiteral("PEDRO@Y.COM"));
        const QByteArray longAddress = QByteArray(70, 'a') + "@x.com";
        const QString path = write(r.dir, QStringLiteral("b.txt"),
                                   "novo@z.com\nNOVO@z.com\nmaria@x.com\npedro@y.com\n" +
                                       longAddress + "\n\"Joana D'Arc\" <joana@z.com>\n   \n");
        // Lines: novo (new), NOVO (repeat in the file), maria (a name in the database), pedro (an
        // address in the database, other case), the 76-character address, Joana (new), and a line
        // of spaces that is not read. That gives six read, two included and three rejected.
        const batch::FileCounts c = batch::importAddresses(*r.db, importOf(path, true), nullptr);
        QVERIFY2(c.ok(), qPrintable(c.error));
        QCOMPARE(c.read, 6);
        QCOMPARE(c.included, 2);
        QCOMPARE(c.rejected, 3);
        QCOMPARE(r.column("select nome from CLIENTES where numero>2 order by numero"),
                 (QStringList{"novo@z.com", "Joana D'Arc"}));
        // Person 4 is Joana, since the two existing people hold 1 and 2.
        QCOMPARE(r.column("select nome_sem_acento from CLIENTES where numero=4"),
                 QStringList{"Joana D´Arc"});
    }

    // Lists of every size around the rows one statement carries (86 new people, 300 keys):
    // every line arrives once, in its order, whatever the quotes, signs and question marks.
    void importListsAcrossStatementBlocks_data() {
        QTest::addColumn<int>("lines");
        // Sizes on and around 86, twice 86, and just past 300.
        for (int n : {1, 85, 86, 87, 172, 301}) QTest::newRow(qPrintable(QString::number(n))) << n;
    }
    void importListsAcrossStatementBlocks() {
        QFETCH(int, lines);
        Registry r;
        r.person(1, QStringLiteral("velho@x.com"));
        QByteArray text;
        // Line i (from 0) carries the name D'Ávila ?i+1 $1 # and the address p<i>@x.com; the last
        // line repeats person 1's name and is the only rejection.
        for (int i = 0; i < lines; ++i)
            text += "\"D'Ávila ?" + QByteArray::number(i + 1) + " $1 #\" <p" +
                    QByteArray::number(i) + "@x.com>\n";
        text += "velho@x.com\n";
        const QString path = write(r.dir, QStringLiteral("n.txt"), text);
        const batch::FileCounts c = batch::importAddresses(*r.db, importOf(path, true), nullptr);
        QVERIFY2(c.ok(), qPrintable(c.error));
        QCOMPARE(c.included, lines);
        QCOMPARE(c.rejected, 1);
        const QStringList names =
            r.column("select nome from CLIENTES where numero>1 order by numero");
        QCOMPARE(names.size(), lines);
        for (int i = 0; i < lines; ++i)
            QCOMPARE(names[i], QStringLiteral("D'Ávila ?%1 $1 #").arg(i + 1));
        QCOMPARE(r.column("select email from CLIENTES where numero=" + QString::number(lines + 1)),
                 QStringList{QStringLiteral("p%1@x.com").arg(lines - 1)});
    }

    void importWindows1252Names() {
        Registry r;
        const QString path =
            write(r.dir, QStringLiteral("c.csv"),
                  codec::encodeWindows1252(u"\"João Conceição\" <joao@x.com>\r\n"));
        const batch::FileCounts c = batch::importAddresses(*r.db, importOf(path, false), nullptr);
        QCOMPARE(c.included, 1);
        QCOMPARE(r.column("select nome from CLIENTES"), QStringList{"João Conceição"});
        QCOMPARE(r.column("select nome_sem_acento from CLIENTES"), QStringList{"Joao Conceicao"});
    }

    void importMissingFile() {
        Registry r;
        const batch::FileCounts c =
            batch::importAddresses(*r.db, importOf(r.dir.filePath("nada.txt"), false), nullptr);
        // A missing file is reported through missing and adds nobody.
        QVERIFY(c.missing);
        QCOMPARE(r.count("select count(*) from CLIENTES"), 0);
    }

    // Files as other programs write them, read line by line: UTF-16 without its mark, lines of
    // UTF-8 and of Windows-1252 in one file, the old end-of-file mark.
    void importReadsEveryEncoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("names");
        QByteArray wide;
        for (const QChar c : QStringLiteral("\"Inês\" <ines@x.com>\r\n\"João\" <joao@x.com>\r\n"))
            wide += char(c.unicode() & 0xFF), wide += char(c.unicode() >> 8);
        QTest::newRow("utf-16 without a mark") << wide << QStringList{"Inês", "João"};
        // The trailing 0x1a byte must add no person, so only two names arrive.
        QTest::newRow("utf-8 and windows-1252 lines")
            << QByteArray("\"In\xC3\xAAs\" <ines@x.com>\n\"Jo\xE3o\" <joao@x.com>\n\x1a")
            << QStringList{"Inês", "João"};
    }
    void importReadsEveryEncoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, names);
        Registry r;
        const QString path = write(r.dir, QStringLiteral("e.txt"), bytes);
        const batch::FileCounts c = batch::importAddresses(*r.db, importOf(path, false), nullptr);
        QVERIFY2(c.ok(), qPrintable(c.error));
        QCOMPARE(c.included, names.size());
        QCOMPARE(r.column("select nome from CLIENTES order by numero"), names);
    }

    // A file that is no list (a picture, random bytes) changes nothing, and says why: no person
    // added, nobody unmarked.
    void binaryFileChangesNothing() {
        Registry r;
        r.person(1, QStringLiteral("ANA"), QStringLiteral("ana@x.com"));
        r.db->execute(QStringLiteral("update CLIENTES set sel='S' where numero=1"));
        QByteArray bytes = "ana@x.com\nbia@x.com\n";
        // Binary bytes after two valid address lines: the whole file is refused before any line is
        // read.
        bytes += QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01", 13);
        const QString path = write(r.dir, QStringLiteral("foto.txt"), bytes);
        batch::FileCounts c = batch::importAddresses(*r.db, importOf(path, false), nullptr);
        QVERIFY(c.error.startsWith(QStringLiteral("O arquivo não é um arquivo de texto")));
        QCOMPARE(c.read, 0);
        QCOMPARE(c.included, 0);
        QCOMPARE(r.count("select count(*) from CLIENTES"), 1);
        // With unmarking first, a refused file must still leave person 1's mark in place.
        c = batch::markFromFile(*r.db, batch::MarkOptions{path, true}, nullptr);
        QVERIFY(c.error.startsWith(QStringLiteral("O arquivo não é um arquivo de texto")));
        QCOMPARE(c.read, 0);
        QCOMPARE(r.column("select sel from CLIENTES"), QStringList{"S"});
    }

    // Unmarking everybody first for a file that names nobody would leave nobody marked: the
    // marks stay, and the message says so.
    void markingNobodyKeepsTheMarks() {
        Registry r;
        r.person(1, QStringLiteral("ANA"));
        r.person(2, QStringLiteral("BIA"));
        r.db->execute(QStringLiteral("update CLIENTES set sel='S' where numero=2"));
        // Neither line matches anybody, so with unmarking first the run marks nobody and person 2
        // keeps its mark.
        const QString path = write(r.dir, QStringLiteral("n.txt"), "ninguem\n12345\n");
        const batch::FileCounts c =
            batch::markFromFile(*r.db, batch::MarkOptions{path, true}, nullptr);
        QVERIFY2(c.ok(), qPrintable(c.error));
        QCOMPARE(batch::markMessage(c),
                 QStringLiteral("Lidos= 2 marcados= 0 desprezados= 2\rNinguém do arquivo foi "
                                "encontrado: as marcas ficaram como estavam."));
        QCOMPARE(r.column("select numero from CLIENTES where sel='S'"), QStringList{"2"});
    }

    // A file larger than a block of its reading: the lines of the later blocks are checked
    // against what the earlier ones added (a repeat is a duplicate), and their people found.
    void filesOfManyBlocks() {
        Registry r;
        r.person(1, QStringLiteral("ANA"), QStringLiteral("ana@x.com"));
        // Each of these lines is over 5000 bytes and repeats the address on the first line, so in
        // later blocks it must still be seen as a duplicate.
        const QByteArray longName = "\"" + QByteArray(5000, 'N') + "\" <novo@x.com>\r\n";
        QByteArray bytes = "novo@x.com\r\n";
        for (int i = 0; i < 4000; ++i) bytes += longName;  // 20 MB: the blocks are 4 MB
        bytes += "outro@x.com\r\nana@x.com\r\n";
        const QString path = write(r.dir, QStringLiteral("big.txt"), bytes);
        const batch::FileCounts c = batch::importAddresses(*r.db, importOf(path, true), nullptr);
        QVERIFY2(c.ok(), qPrintable(c.error));
        QCOMPARE(c.read, 4003);
        QCOMPARE(c.included, 2);
        // Rejected: the 4000 repeats of novo plus ana, who already exists.
        QCOMPARE(c.rejected, 4001);
        QCOMPARE(r.column("select email from CLIENTES order by numero"),
                 (QStringList{"ana@x.com", "novo@x.com", "outro@x.com"}));
        const batch::FileCounts m =
            batch::markFromFile(*r.db, batch::MarkOptions{path, true}, nullptr);
        QVERIFY2(m.ok(), qPrintable(m.error));
        QCOMPARE(m.read, 4003);
        // Every one of the 4003 lines finds a person, but only three people exist to be marked.
        QCOMPARE(m.included, 4003);
        QCOMPARE(r.count("select count(*) from CLIENTES where sel='S'"), 3);

        // Marks read a block of 250,000 different texts at a time: the people named in the
        // first and in the last block are both found.
        QByteArray names = "NOVO@X.COM\n";
        // The first line matches person 2's address in another case, and the last, "ana", matches
        // person 1's name ANA; the 300,000 lines between match nobody.
        for (int i = 0; i < 300000; ++i) names += "ninguem " + QByteArray::number(i) + '\n';
        names += "ana\n";
        const QString many = write(r.dir, QStringLiteral("many.txt"), names);
        // Marks are cleared by hand because this run does not unmark first.
        r.db->execute(QStringLiteral("update CLIENTES set sel='N'"));
        const batch::FileCounts n =
            batch::markFromFile(*r.db, batch::MarkOptions{many, false}, nullptr);
        QVERIFY2(n.ok(), qPrintable(n.error));
        QCOMPARE(n.read, 300002);
        QCOMPARE(n.included, 2);
        QCOMPARE(n.rejected, 300000);
        QCOMPARE(r.column("select email from CLIENTES where sel='S' order by numero"),
                 (QStringList{"ana@x.com", "novo@x.com"}));
    }

    void markFromNames() {
        Registry r;
        r.person(1, QStringLiteral("ANA SOUZA"));
        r.person(2, QStringLiteral("Ana Souza"), QStringLiteral("outra@x.com"));
        r.person(3, QStringLiteral("Bia"), QStringLiteral("BIA@X.COM"));
        r.person(4, QStringLiteral("Caio"));
        r.db->execute(QStringLiteral("update CLIENTES set sel='S' where numero=4"));
        const QString path =
            write(r.dir, QStringLiteral("m.txt"), "ana souza\nbia@x.com\nninguem\n\nBIA@x.com\n");
        batch::MarkOptions o{path, false};
        batch::FileCounts c = batch::markFromFile(*r.db, o, nullptr);
        QVERIFY2(c.ok(), qPrintable(c.error));
        QCOMPARE(c.read, 4);
        QCOMPARE(c.included, 3);
        QCOMPARE(c.rejected, 1);
        QCOMPARE(c.repeated, 1);
        QCOMPARE(batch::markMessage(c),
                 QStringLiteral("Lidos= 4 marcados= 3 desprezados= 1\rHaviam Nomes/duplicados: 1"));
        // Person 4 keeps its earlier mark because this run does not unmark first.
        QCOMPARE(r.column("select numero from CLIENTES where sel='S' order by numero"),
                 (QStringList{"1", "2", "3", "4"}));
        o.unmarkFirst = true;
        // Unmarking first drops person 4, whom the file does not name.
        c = batch::markFromFile(*r.db, o, nullptr);
        QCOMPARE(r.column("select numero from CLIENTES where sel='S' order by numero"),
                 (QStringList{"1", "2", "3"}));
        QCOMPARE(batch::markMessage(c).endsWith(QLatin1Char('\r')), false);
    }

    // Marking from a file runs a chunk at a time, unmarking first included, with progress and
    // cancel; a stop says how many people are marked, which is what the file holds.
    void markFromNamesStops_data() {
        QTest::addColumn<bool>("unmarkFirst");
        QTest::addColumn<int>("stopBefore");  // the chunk (of one person) asked to stop before
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<qint64>("reported");
        // Unmarking first: persons 6 and 7 are marked, one chunk each, then 1..4 are marked.
        QTest::newRow("while unmarking") << true << 1 << QStringList{"7"} << qint64(0);
        // Both unmarking chunks run, then the stop comes before any marking, so nobody is marked.
        QTest::newRow("between the phases") << true << 2 << QStringList{} << qint64(0);
        // Two unmarking chunks, then p1 and p2 are marked before the fifth check stops the run.
        QTest::newRow("while marking") << true << 4 << QStringList{"1", "2"} << qint64(2);
        // Without unmarking, the first three checks mark p1 to p3, and 6 and 7 keep their marks.
        QTest::newRow("not unmarking first, while marking")
            << false << 3 << QStringList{"1", "2", "3", "6", "7"} << qint64(3);
        // 100 is beyond every chunk, so nothing stops the run.
        QTest::newRow("to the end, unmarking first")
            << true << 100 << QStringList{"1", "2", "3", "4"} << qint64(4);
    }
    void markFromNamesStops() {
        QFETCH(bool, unmarkFirst);
        QFETCH(int, stopBefore);
        QFETCH(QStringList, marked);
        QFETCH(qint64, reported);
        Registry r;
        for (int i = 1; i <= 7; ++i) r.person(i, QStringLiteral("P%1").arg(i));
        r.db->execute(QStringLiteral("update CLIENTES set sel='S' where numero in (6,7)"));
        const QString path = write(r.dir, QStringLiteral("m.txt"), "p1\np2\np3\np4\n");
        StopBefore stop(stopBefore);
        const batch::FileCounts c =
            batch::markFromFile(*r.db, batch::MarkOptions{path, unmarkFirst}, &stop, 1);
        QVERIFY2(c.error.isEmpty(), qPrintable(c.error));
        // Only the row with 100 runs to the end.
        QCOMPARE(c.cancelled, stopBefore < 100);
        QCOMPARE(r.column("select numero from CLIENTES where sel='S' order by numero"), marked);
        QCOMPARE(c.included, reported);
        QVERIFY(stop.progressCalls > 0);
        // lastCounted is checked only when something was marked, since otherwise the counter may
        // never be told.
        if (reported > 0) QCOMPARE(stop.lastCounted, reported);
    }

    // Empty and blank values are never repeated; case alone makes a repeat; the lowest number
    // of each repeated value is kept.
    void repeatedEmails() {
        Registry r;
        // Null, empty and space-only addresses, two of each, must not form repeats.
        r.person(1, QStringLiteral("A"), QString());
        r.person(2, QStringLiteral("B"), QString());
        r.person(3, QStringLiteral("C"), QStringLiteral(""));
        r.person(4, QStringLiteral("D"), QStringLiteral(""));
        r.person(5, QStringLiteral("E"), QStringLiteral("  "));
        r.person(6, QStringLiteral("F"), QStringLiteral("  "));
        // Person 9 is inserted before 7, so keeping the lowest number, 7, is not the same as
        // keeping the first inserted.
        r.person(9, QStringLiteral("G"), QStringLiteral("Ana@X.com"));
        r.person(7, QStringLiteral("H"), QStringLiteral("ana@x.com"));
        r.person(8, QStringLiteral("I"), QStringLiteral("ANA@X.COM"));
        r.person(10, QStringLiteral("J"), QStringLiteral("bia@x.com"));
        r.link(8, 1);
        r.occurrence(9, 1);
        const QList<batch::RepeatedValue> v = batch::repeatedValues(*r.db, QStringLiteral("email"));
        QCOMPARE(v.size(), 1);
        QCOMPARE(v[0].count, 3);
        QCOMPARE(v[0].value.toLower(), QStringLiteral("ana@x.com"));

        const batch::RunResult res =
            batch::deleteRepeated(*r.db, QStringLiteral("email"), QString(), nullptr);
        QVERIFY2(res.ok(), qPrintable(res.error));
        QCOMPARE(res.counted, 2);
        QCOMPARE(r.column("select numero from CLIENTES order by numero"),
                 (QStringList{"1", "2", "3", "4", "5", "6", "7", "10"}));
        QCOMPARE(r.count("select count(*) from CLIENTES_GRUPOS"), 0);
        QCOMPARE(r.count("select count(*) from OCORRENCIAS"), 0);
    }

    void repeatedNamesQuoted() {
        Registry r;
        r.person(1, QStringLiteral("D'ÁVILA"));
        r.person(2, QStringLiteral("d'ávila"));
        r.person(3, QStringLiteral("DAVILA"));
        // The two spellings with the apostrophe differ only in case and form one repeat; DAVILA is
        // not part of it.
        QCOMPARE(batch::repeatedValues(*r.db, QStringLiteral("nome")).size(), 1);
        // The lowest number, 1, stays; only person 2 is deleted.
        QCOMPARE(batch::deleteRepeated(*r.db, QStringLiteral("nome"), QString(), nullptr).counted,
                 1);
        QCOMPARE(r.column("select numero from CLIENTES order by numero"), (QStringList{"1", "3"}));
    }

    void invalidEmailsInSelectionOrder() {
        Registry r;
        r.person(1, QStringLiteral("Zeca"), QStringLiteral(" zeca@x.com.br"));
        r.person(2, QStringLiteral("Ana"), QStringLiteral("ana@x.com.br"));
        r.person(3, QStringLiteral("Bia"), QString());
        r.person(4, QStringLiteral("Caio"), QStringLiteral("caio@@x"));
        // In name order: Ana, Bia, Caio, Zeca. Caio's doubled @ and Zeca's leading space make them
        // invalid; Bia's null address is not reported.
        auto sel = r.selection(QStringLiteral("select * from CLIENTES order by nome"));
        db::NumberList list(*r.db, *sel);
        const QList<batch::PersonFound> found =
            batch::invalidEmails(*r.db, batch::Numbers::of(list));
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].numero, 4);
        // The address is returned as stored, leading space included.
        QCOMPARE(found[1].email, QStringLiteral(" zeca@x.com.br"));
        // Marks exactly the given numbers, whatever the order; counted is 2.
        const auto res = batch::markOnly(*r.db, {4, 1}, nullptr);
        QCOMPARE(res.counted, 2);
        QCOMPARE(r.column("select numero from CLIENTES where sel='S' order by numero"),
                 (QStringList{"1", "4"}));
    }

    void blankFields_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("inSelection");
        QTest::addColumn<qint64>("marked");
        // People 1 and 2 are blank in the selection of 1 to 3: 1 was never set and 2 holds an
        // empty string. Across the whole table, people 1, 2 and 4 are blank, hence 3 marked.
        QTest::newRow("text") << "telefone1" << QStringList{"1", "2"} << qint64(3);
        QTest::newRow("date") << "dtnascimento" << QStringList{"1", "2"} << qint64(3);
    }
    void blankFields() {
        QFETCH(QString, column);
        QFETCH(QStringList, inSelection);
        QFETCH(qint64, marked);
        Registry r;
        for (int i = 1; i <= 5; ++i) r.person(i, QStringLiteral("P%1").arg(i));
        // An empty string must count as blank just as null does.
        r.db->execute(QStringLiteral("update CLIENTES set telefone1='' where numero=2"));
        r.db->execute(
            QStringLiteral("update CLIENTES set telefone1='1234', "
                           "dtnascimento=#1/2/1990# where numero in (3,5)"));
        auto sel = r.selection(QStringLiteral("select * from CLIENTES where numero<=3"));
        db::NumberList list(*r.db, *sel);
        QStringList got;
        for (const batch::PersonFound& p :
             batch::blankField(*r.db, batch::Numbers::of(list), column))
            got << QString::number(p.numero);
        QCOMPARE(got, inSelection);
        // markBlank works on the whole table, not the selection, so person 4 is marked too.
        QCOMPARE(batch::markBlank(*r.db, column), marked);
    }
};

QTEST_GUILESS_MAIN(TestBatchFiles)
#include "tst_batch_files.moc"
