// The extraction engine: reading fields, cutting and checking addresses, links, ordering, the
// black list and the encodings.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <thread>

#include "extractor/email_scan.h"
#include "extractor/extrator.h"
#include "extractor/field_reader.h"
#include "extractor/lista_negra.h"
#include "extractor/simd_text.h"
#include "extractor/text_codec.h"
#include "ground/text_rules/email_endings.h"

using namespace vintrop;

namespace {

// Runs the address search on raw bytes in the given encoding and collects the results through the
// engine's 1-based accessors, in the order the engine keeps them.
QStringList emailsOf(const QByteArray& text, int classificar = NaoClassificar,
                     TextEncoding enc = TextEncoding::Utf8) {
    Extrator e;
    e.string_Inicial = text;
    e.encoding = enc;
    e.Extrair_Emails(classificar);
    QStringList out;
    for (qsizetype i = 1; i <= e.Total_emails(); ++i) out << e.Resultado_emails(i);
    return out;
}

// The same for links, with no ordering step.
QStringList linksOf(const QByteArray& text, TextEncoding enc = TextEncoding::Utf8) {
    Extrator e;
    e.string_Inicial = text;
    e.encoding = enc;
    e.Extrair_Links();
    QStringList out;
    for (qsizetype i = 1; i <= e.Total_Links(); ++i) out << e.Resultado_links(i);
    return out;
}

// The ordering as it was first written: an exchange sort on the keys.
QStringList exchangeSortLiterally(QStringList list, int classificar) {
    // Keys as the reference sees them: the whole address for PorNome, otherwise the text after the
    // first "@". The key is empty when there is no "@", which sorts it before any domain.
    QStringList keys;
    for (const QString& a : list) {
        const qsizetype at = a.indexOf(u'@');
        keys << (classificar == PorNome ? a : (at < 0 ? QString() : a.mid(at + 1)));
    }
    for (qsizetype i = 0; i + 1 < list.size(); ++i)
        for (qsizetype j = i + 1; j < list.size(); ++j)
            if (QString::compare(keys[i], keys[j]) > 0) {
                keys.swapItemsAt(i, j);
                list.swapItemsAt(i, j);
            }
    return list;
}

// Each field is decoded with the reader's encoding at the moment it is returned, which can change
// during a read from a pipe.
QStringList readFields(FieldReader& reader) {
    QStringList out;
    Field f;
    while (reader.next(f)) out << decodeText(f.bytes, reader.encoding());
    return out;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write");
    return path;
}

// A named pipe that a thread fills with `bytes` (or with `blocks` blocks of `bytes`) once it is
// opened for reading.
class Pipe {
  public:
    // The FIFO is created at once, but the writer thread's open blocks until a reader opens the
    // path, so no bytes move before the test opens it.
    Pipe(const QTemporaryDir& dir, const QString& name, QByteArray bytes, qint64 blocks = 1)
        : path_(dir.filePath(name)) {
        if (::mkfifo(path_.toLocal8Bit().constData(), 0600) != 0) qFatal("mkfifo");
        // Path and bytes are moved into the thread so it owns them; blocks repeats the same
        // buffer, making a large input without holding it all.
        writer_ = std::thread([path = path_.toLocal8Bit(), bytes = std::move(bytes), blocks] {
            const int fd = ::open(path.constData(), O_WRONLY);
            if (fd < 0) return;
            for (qint64 b = 0; b < blocks; ++b) {
                qsizetype done = 0;
                while (done < bytes.size()) {
                    const ssize_t n = ::write(fd, bytes.constData() + done, bytes.size() - done);
                    // A reader that closed early makes write fail; main ignores SIGPIPE, so this
                    // is an error return rather than the end of the process.
                    if (n <= 0) {
                        ::close(fd);
                        return;  // the reader went away
                    }
                    done += n;
                }
            }
            ::close(fd);
        });
    }
    // The join waits for the writer, whose open waits for a reader, so each Pipe must be opened
    // for reading before it is destroyed.
    ~Pipe() { writer_.join(); }
    QString path() const { return path_; }

  private:
    QString path_;
    std::thread writer_;
};

// A surrogate pair is two QChars, so a character outside the BMP becomes four bytes in the chosen
// order.
QByteArray utf16Bytes(const QString& text, bool littleEndian) {
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        out.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
    }
    return out;
}

// Peak resident memory of this process since the last reset, in bytes (0 when unknown).
qint64 peakResident() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    // VmHWM is given in kB: "VmHWM:   2048 kB" leaves "2048 kB" after the label, then its first
    // word 2048, then 2097152 bytes.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ')[0].toLongLong() * 1024;
    return 0;
}
// On Linux, writing "5" to clear_refs resets the peak resident size. A failure returns false, and
// the test that needs it is skipped.
bool resetPeakResident() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

}  // namespace

// One private slot per case; each _data slot feeds rows to the slot of the same name.
class TestVintropEngine : public QObject {
    Q_OBJECT
  private slots:
    void addresses_data();
    void addresses();
    void addressesAreFoundAlikeInBothEncodings();
    void oneStepCheckMatchesCutThenCheck();
    void endingTestIsPlainContainment();
    void orderingByNameAndDomain();
    void fastOrderingMatchesExchangeSort_data();
    void fastOrderingMatchesExchangeSort();
    void links_data();
    void links();
    void fields_data();
    void fields();
    void fieldsDoNotDependOnBlockSize();
    void partsMatchFieldByFieldReading();
    void overlongFieldsAreCutAlike();
    void encodingDetection_data();
    void encodingDetection();
    void pipesReadAsFiles_data();
    void pipesReadAsFiles();
    void longPipeSettlesOnItsFirstBytes();
    void pipeIsReadInBoundedMemory();
    void utf16IsDecodedAsItIsRead();
    void utf8ValidationAtEveryWidth();
    void windows1252RoundTrip();
    void decodedLengthCountsUtf16Units();
    void blackList_data();
    void blackList();
    void blackListKeepsThousandEntries();
    void blackListFileIsCreatedWithItsComments();
};

void TestVintropEngine::addresses_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("expected");
    // Each row holds a name, the input bytes and the addresses expected, in order.
    const auto row = [](const char* name, const QByteArray& text, const QStringList& expected) {
        QTest::newRow(name) << text << expected;
    };
    row("first field, first character kept", "joao@exemplo.com.br resto ", {"joao@exemplo.com.br"});
    row("capitals become lower case", "Fale com JOAO@EXEMPLO.COM.BR hoje", {"joao@exemplo.com.br"});
    row("mailto prefix", "<a href=\"mailto:ana@loja.com\">", {"ana@loja.com"});
    row("encoded blank in front", "to=%20ana@loja.com", {"ana@loja.com"});
    row("full stop after", "Escreva para ana@loja.com. Obrigado", {"ana@loja.com"});
    row("hyphen after", "ana@loja.com- ", {"ana@loja.com"});
    row("digit after is trimmed", "ana@loja.com2 ", {"ana@loja.com"});
    row("leading marks dropped, a leading underscore kept", "x .-_-ana@loja.com",
        {"_-ana@loja.com"});
    row("leading underscore kept", "(_demo_@exemplo.org)", {"_demo_@exemplo.org"});
    row("plus in the part before the @", "ver ana.souza+clube@exemplo.com.br aqui",
        {"ana.souza+clube@exemplo.com.br"});
    row("leading plus dropped", "tel +ana@loja.com", {"ana@loja.com"});
    row("plus ends the domain", "ana@loja.com+x", {"ana@loja.com"});
    // Four characters after the "@" ("b.br") are refused, while five ("ex.br") are accepted.
    row("four after the @ refused", "ana@b.br x", {});
    row("five after the @ accepted", "ana@ex.br x", {"ana@ex.br"});
    row("ending info refused", "ana@loja.info", {});
    // An ending passes when it begins an accepted ending, so "c" and "ed" pass while "info" and
    // "xy" fail; endingTestIsPlainContainment checks the rule in full.
    row("ending of one letter c accepted", "ana@loja.c", {"ana@loja.c"});
    row("ending ed accepted (beginning of edu)", "ana@escola.ed", {"ana@escola.ed"});
    row("ending xy refused", "ana@loja.xy", {});
    row("15 characters with five digits refused", "ab12345@loja.com", {});
    row("15 characters with four digits accepted", "ab1234@loja.com", {"ab1234@loja.com"});
    row("14 characters never refused for digits", "12345@abcd.com", {"12345@abcd.com"});
    // Case is folded before duplicates are dropped, so the three spellings give one address.
    row("three times in a part written once", "a1@x.com.br b a1@x.com.br A1@X.COM.BR",
        {"a1@x.com.br"});
    row("@ followed by a dot refused", "ana@.loja.com", {});
    row("no dot refused", "ana@localhost", {});
    row("two @: the second gives the address", "ana@bia@loja.com", {"bia@loja.com"});
    row("too short", "a@b.c x", {});
    // Never the tail of a longer address: a part before the "@" longer than the window gives none.
    row("left side longer than 50 characters",
        QByteArray(10, 'b') + QByteArray(50, 'a') + "@loja.com", {});
    // The search window starts 50 characters before the "@". Here the "@" is at character 51, so
    // the window starts at the blank and holds all 50 a's. In the row above, the window begins
    // inside a 60-character left part, and the address is refused rather than cut.
    row("left side of 50 characters", " " + QByteArray(50, 'a') + "@loja.com",
        {QString(50, u'a') + "@loja.com"});
    // Here the "@" is at character 63, so the 91-character window spans 13 to 103, leaving exactly
    // 40 characters after it: 36 d and ".com", with "br" outside.
    row("right side cut at 40 characters",
        QByteArray(60, ' ') + "ana@" + QByteArray(36, 'd') + ".combr",
        {"ana@" + QString(36, u'd') + ".com"});
    // With the "@" at character 3 the window is 0 to 90, so the whole ".combr" is inside and the
    // unknown ending refuses the address.
    row("window from the start reaches further right", "ana@" + QByteArray(36, 'd') + ".combr", {});
    row("accented letter before: no tail of the address", "joão@loja.com", {});
    row("quotes and dashes outside ASCII still delimit", "«ana@loja.com» —bia@loja.com",
        {"ana@loja.com", "bia@loja.com"});
    row("order of first appearance", "z@zz.com y@yy.com z@zz.com x@xx.com",
        {"z@zz.com", "y@yy.com", "x@xx.com"});
    row("no @ at all", "nada aqui", {});
    row("empty text", "", {});
    // The window is 91 characters, not bytes: accented letters in front of an "@" near the
    // start of the text let it reach further right.
    row("window counted in characters", "çç x@" + QByteArray(80, 'b') + ".com.br",
        {"x@" + QString(80, u'b') + ".com.b"});
    // "ç" is two bytes but one character. In the row above, the "@" is at character 4 and the
    // window is 0 to 90, so 86 characters follow it: 80 b and ".com.b". Here the "@" is at
    // character 49, under 50, so the window again ends at 90, leaving 41: 38 b and ".co".
    row("window counted in characters, @ at the 50th",
        QByteArray(44, 'q') + " çç x@" + QByteArray(38, 'b') + ".com.br",
        {"x@" + QString(38, u'b') + ".co"});
}

void TestVintropEngine::addresses() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, expected);
    QCOMPARE(emailsOf(text), expected);
}

// The same text as UTF-8 and as Windows-1252 must give the same three addresses: joão and çççç are
// refused, and the encoded blank before ana is dropped.
void TestVintropEngine::addressesAreFoundAlikeInBothEncodings() {
    // Whatever the bytes of the accented letters, the cut sees the same characters.
    const QString text = QStringLiteral(
        "Ação: joão@empresa.com.br; José <jose.maria@correio.net>, «%20ana@loja.com» "
        "çççç@xx.com ok.12@ab.com.br");
    const QStringList expected = {"jose.maria@correio.net", "ana@loja.com", "ok.12@ab.com.br"};
    QCOMPARE(emailsOf(text.toUtf8(), 0, TextEncoding::Utf8), expected);
    QCOMPARE(emailsOf(encodeWindows1252(text), 0, TextEncoding::Windows1252), expected);
}

void TestVintropEngine::oneStepCheckMatchesCutThenCheck() {
    // The search's one-pass cut and check against the cut followed by the check, at every "@"
    // of random texts made of address pieces, in both encodings.
    QRandomGenerator rng(5);
    // With the fixed seed, every run builds the same 3000 texts. Pieces mix address parts,
    // endings, runs of "@", marks and accented bytes, so many "@" fall at the edges of the rules.
    const QList<QByteArray> pieces = {
        "a",  "Z",    "9",  "1234",    "-",          "_",    ".",   "@",     "@@",
        "@.", "%20",  "%2", " ",       "ção",        ".com", ".br", ".info", ".c",
        "xy", "\xE9", "\"", "mailto:", "ABCDEFGHIJ", "+",    "«",   "\xAB"};
    qsizetype kept = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray text;
        const int n = rng.bounded(80);
        for (int i = 0; i < n; ++i) text += pieces[rng.bounded(pieces.size())];
        for (bool utf8 : {true, false}) {
            for (qsizetype at = text.indexOf('@'); at >= 0; at = text.indexOf('@', at + 1)) {
                // Reference path: cut the candidate, then check it. The one-pass function must
                // give the same bytes, or nothing when the check refuses.
                const QByteArrayView cut = Verifica_email_em_string(text, at, utf8);
                const QByteArrayView expected = acceptedCandidate(cut) ? cut : QByteArrayView();
                const QByteArrayView got = acceptedAddressAt(text, at, utf8);
                QCOMPARE(got.toByteArray(), expected.toByteArray());
                QCOMPARE(got.isEmpty(), expected.isEmpty());
                kept += !got.isEmpty();
            }
        }
    }
    // Guards against texts where nearly every candidate is refused, which would leave the
    // accepting path untested.
    QVERIFY(kept > 100);
}

void TestVintropEngine::endingTestIsPlainContainment() {
    // Upper-cased so the literal check below ignores case.
    const QString list = text_rules::acceptedEmailEndings().toUpper();
    const QByteArray alphabet = "abcdefghijklmnopqrstuvwxyzAZ09-_@";
    QList<QByteArray> endings = {"", "info", "comm", "co", "c", "m", "ed", "br", "tv", "xy"};
    // All endings of one and two characters from the alphabet, and three-character ones with a
    // third letter from "aemotvz", plus a few named ones including the empty ending.
    for (char a : alphabet) {
        endings << QByteArray(1, a);
        for (char b : alphabet) {
            endings << (QByteArray(1, a) + b);
            for (char c : QByteArray("aemotvz")) endings << (QByteArray(1, a) + b + c);
        }
    }
    for (const QByteArray& e : endings) {
        // An ending is accepted exactly when "." plus the ending occurs anywhere in the list: "ed"
        // matches inside ".EDU", "co" inside ".COM", and the empty ending matches any dot.
        const bool literal = list.contains(QLatin1Char('.') + QString::fromLatin1(e).toUpper());
        if (endingAccepted(e) != literal) QFAIL(qPrintable("ending " + e));
    }
}

void TestVintropEngine::orderingByNameAndDomain() {
    const QByteArray text = "c@b.com a@c.com b@a.com d@b.com";
    QCOMPARE(emailsOf(text, PorNome), QStringList({"a@c.com", "b@a.com", "c@b.com", "d@b.com"}));
    QCOMPARE(emailsOf(text, PorDominio), QStringList({"b@a.com", "c@b.com", "d@b.com", "a@c.com"}));
    // Equal domains come out in the exchange sort's own order, not in order of appearance.
    QCOMPARE(emailsOf("x@b.com y@b.com z@a.com", PorDominio),
             QStringList({"z@a.com", "y@b.com", "x@b.com"}));
}

void TestVintropEngine::fastOrderingMatchesExchangeSort_data() {
    // Columns: the ordering, how many domains, the largest list and how many random lists.
    QTest::addColumn<int>("classificar");
    QTest::addColumn<int>("domains");
    QTest::addColumn<int>("maxSize");
    QTest::addColumn<int>("rounds");
    QTest::newRow("domain, 2 domains") << int(PorDominio) << 2 << 60 << 400;
    QTest::newRow("domain, 5 domains") << int(PorDominio) << 5 << 200 << 300;
    // The reference compares every pair, so the long lists get only four rounds.
    QTest::newRow("domain, 40 domains, long lists") << int(PorDominio) << 40 << 2500 << 4;
    QTest::newRow("name, repeated entries") << int(PorNome) << 3 << 150 << 300;
}

void TestVintropEngine::fastOrderingMatchesExchangeSort() {
    QFETCH(int, classificar);
    QFETCH(int, domains);
    QFETCH(int, maxSize);
    QFETCH(int, rounds);
    // The seed is taken from the row, so each row draws its own repeatable lists.
    QRandomGenerator rng(20240601u + classificar * 7 + domains);
    for (int r = 0; r < rounds; ++r) {
        const int n = rng.bounded(maxSize + 1);
        QStringList list;
        QList<QByteArray> bytes;
        for (int i = 0; i < n; ++i) {
            // Few local parts and few domains: many equal keys of both kinds.
            QString a = QStringLiteral("u%1").arg(rng.bounded(classificar == PorNome ? 6 : 1000));
            // PorNome draws from only six local parts, so whole addresses repeat often.
            const int d = rng.bounded(domains + 1);
            // When d equals domains the address has no "@"; its key is empty and it sorts first by
            // domain.
            if (d < domains) a += QStringLiteral("@d%1.com").arg(d);  // else: no "@" at all
            list << a;
            bytes << a.toLatin1();
        }
        const QStringList expected = exchangeSortLiterally(list, classificar);
        QStringList fast = list;
        // Both overloads, on QString and on Latin-1 bytes, must give exactly the exchange sort's
        // order, the order among equal keys included.
        orderAddresses(fast, classificar);
        QCOMPARE(fast, expected);
        orderAddresses(bytes, classificar);
        QStringList fromBytes;
        for (const QByteArray& b : bytes) fromBytes << QString::fromLatin1(b);
        QCOMPARE(fromBytes, expected);
    }
}

void TestVintropEngine::links_data() {
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QStringList>("expected");
    // Each row holds HTML bytes and the links expected.
    QTest::newRow("href") << QByteArray("<a href=\"http://a.com/x\">")
                          << QStringList{"http://a.com/x"};
    QTest::newRow("upper case, single quotes")
        << QByteArray("<A HREF='http://a.com/y'>") << QStringList{"http://a.com/y"};
    QTest::newRow("blanks around =")
        << QByteArray("<a href = \"http://a.com/z\">") << QStringList{"http://a.com/z"};
    // A link with "#" is skipped and the search goes on to the next.
    QTest::newRow("# refused, pass goes on")
        << QByteArray("<a href=\"pag.html#topo\"> <a href=\"b.html\">") << QStringList{"b.html"};
    QTest::newRow("gif refused whatever its case")
        << QByteArray("<img src=\"foto.GIF\"> <img src=\"p.html\">") << QStringList{"p.html"};
    QTest::newRow("cgi is not refused") << QByteArray("<a href=\"x.cgi\">") << QStringList{"x.cgi"};
    QTest::newRow("refresh target")
        << QByteArray("<meta http-equiv=\"refresh\" content=\"0; url=http://b.com/\">")
        << QStringList{"http://b.com/"};
    // A "src" not followed by "=" ends the src pass, so the image link after it is lost, while the
    // href pass still finds h.html.
    QTest::newRow("word src without = ends its pass")
        << QByteArray("the src of it <img src=\"a.html\"> <a href=\"h.html\">")
        << QStringList{"h.html"};
    QTest::newRow("window.location")
        << QByteArray("window.location=\"http://c.com/\";") << QStringList{"http://c.com/"};
    // All href links come before all src links, whatever their places in the text.
    QTest::newRow("one pass per key, href first")
        << QByteArray("<img src=\"s.html\"><a href=\"h.html\">") << QStringList{"h.html", "s.html"};
    // The empty href is skipped, and the two equal links both stay.
    QTest::newRow("repetitions kept, empty skipped")
        << QByteArray("<a href=\"\"><a href=\"x.html\"><a href=\"x.html\">")
        << QStringList{"x.html", "x.html"};
    QTest::newRow("no closing quote") << QByteArray("<a href=\"x.html") << QStringList{};
    QTest::newRow("accented link kept as written")
        << QString("<a href=\"http://x.com/ação\">").toUtf8() << QStringList{"http://x.com/ação"};
}

void TestVintropEngine::links() {
    QFETCH(QByteArray, html);
    QFETCH(QStringList, expected);
    // The row is decoded as UTF-8 and re-encoded, so the accented link also runs in single bytes.
    QCOMPARE(linksOf(html), expected);
    // The same text from a Windows-1252 file gives the same links.
    QCOMPARE(linksOf(encodeWindows1252(QString::fromUtf8(html)), TextEncoding::Windows1252),
             expected);
}

void TestVintropEngine::fields_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    const auto row = [](const char* name, const QByteArray& b, const QStringList& e) {
        QTest::newRow(name) << b << e;
    };
    // Each row holds the file bytes and the decoded fields in order.
    row("comma and CR LF", "a,b\r\nc", {"a", "b", "c"});
    row("LF and final line end", "a,b\nc\n", {"a", "b", "c"});
    row("lone CR", "a\rb", {"a", "b"});
    row("empty line is an empty field", "a\r\n\r\nb", {"a", "", "b"});
    // Leading blanks and tabs are skipped; trailing ones stay in the field.
    row("blanks in front skipped, behind kept", "  a  ,\t b", {"a  ", "b"});
    row("quoted field with comma", "\"x, y\",z", {"x, y", "z"});
    // The quotes go, and the text after the closing one joins the field.
    row("text after the closing quote kept", "\"Nome\" <n@x.com>,z", {"Nome <n@x.com>", "z"});
    // An unclosed quote keeps the commas inside, but the field still ends at the line end.
    row("unclosed quote ends at the line end", "\"aberta, sem fim\nb", {"aberta, sem fim", "b"});
    row("comma at the end", "a,", {"a", ""});
    row("comma before line end", "a,\r\nb", {"a", "", "b"});
    row("empty file", "", {});
    row("one empty line", "\r\n", {""});
    // A last line of blanks still gives an empty field.
    row("last line of blanks", "a\r\n   ", {"a", ""});
    row("UTF-8 byte-order mark dropped",
        "\xEF\xBB\xBF"
        "a@b.com",
        {"a@b.com"});
    // The length 12 is given because the literal holds zero bytes, which would otherwise end it.
    row("UTF-16 file",
        QByteArray("\xFF\xFE"
                   "a\0,\0\xE7\0\n\0b\0",
                   12),
        {"a", "ç", "b"});
}

void TestVintropEngine::fields() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    // Blocks of 8 bytes force refills inside most rows, and the in-memory reader must agree with
    // the file reader.
    FieldReader fromFile(8);
    QVERIFY(fromFile.open(writeFile(dir, "f.txt", bytes)));
    QCOMPARE(readFields(fromFile), expected);
    QVERIFY(!fromFile.failed());
    FieldReader inMemory;
    inMemory.openBytes(bytes);
    QCOMPARE(readFields(inMemory), expected);
}

void TestVintropEngine::fieldsDoNotDependOnBlockSize() {
    // Refills may fall anywhere: inside a CR LF, a quote, a multi-byte character.
    QTemporaryDir dir;
    QRandomGenerator rng(7);
    const QList<QByteArray> pieces = {"a", "b@c.com", ",", "\"", "\r", "\n", " ", "\t", "ção"};
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes;
        const int n = rng.bounded(60);
        for (int i = 0; i < n; ++i) bytes += pieces[rng.bounded(pieces.size())];
        const QString path = writeFile(dir, QStringLiteral("r%1.txt").arg(round), bytes);
        // The default block size reads each small file in one refill and serves as the reference.
        FieldReader big;
        QVERIFY(big.open(path));
        QStringList expected;
        QList<qsizetype> units;
        Field f;
        while (big.next(f)) {
            expected << QString::fromUtf8(f.bytes);
            units << f.units;
        }
        for (qsizetype chunk : {1, 2, 3, 5}) {
            FieldReader small(chunk);
            QVERIFY(small.open(path));
            QStringList got;
            QList<qsizetype> gotUnits;
            // The loop also stops at atEnd(), so next() is not called again once the end is
            // reached.
            while (!small.atEnd() && small.next(f)) {
                got << QString::fromUtf8(f.bytes);
                gotUnits << f.units;
            }
            QCOMPARE(got, expected);
            QCOMPARE(gotUnits, units);
        }
        // units counts UTF-16 units: "ção" is five bytes but three units.
        for (qsizetype i = 0; i < expected.size(); ++i) QCOMPARE(units[i], expected[i].size());
    }
}

void TestVintropEngine::partsMatchFieldByFieldReading() {
    // The fast part reader against the rule itself: whole fields, each followed by a blank,
    // until the part holds at least `limit` characters.
    QTemporaryDir dir;
    QRandomGenerator rng(11);
    // Includes an emoji (two units), runs of separators and a long field, so limits fall both
    // inside and between fields.
    const QList<QByteArray> pieces = {"abc",
                                      "x@y.com",
                                      ",",
                                      ",",
                                      "\"",
                                      "\r\n",
                                      "\r",
                                      "\n",
                                      "  ",
                                      "\t",
                                      "ção",
                                      "😀",
                                      "longer field text here",
                                      "é"};
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes;
        const int n = rng.bounded(120);
        for (int i = 0; i < n; ++i) bytes += pieces[rng.bounded(pieces.size())];
        // Every third text is re-encoded in Windows-1252, where each character is one byte.
        if (round % 3 == 0) bytes = encodeWindows1252(QString::fromUtf8(bytes));  // some 1252
        const QString path = writeFile(dir, QStringLiteral("p%1.txt").arg(round), bytes);
        // With limit 1 every field is its own part; 100000 puts the whole file in one part.
        for (qsizetype limit : {1, 7, 30, 100000}) {
            FieldReader byField;
            QVERIFY(byField.open(path));
            QList<QByteArray> expected;
            while (!byField.atEnd()) {
                QByteArray part;
                qsizetype units = 0;
                Field f;
                while (units < limit && byField.next(f)) {
                    part += f.bytes.toByteArray() + ' ';
                    units += f.units + 1;
                }
                expected << part;
            }
            for (qsizetype chunk : {1, 3, 16, 1 << 20}) {
                FieldReader fast(chunk);
                QVERIFY(fast.open(path));
                QList<QByteArray> got;
                // readPart returns how many bytes of the reused buffer belong to this part, so
                // only those are taken.
                QByteArray buffer;
                while (!fast.atEnd()) got << buffer.left(fast.readPart(buffer, limit, {}));
                // The input is printed percent-encoded, so the failing text can be rebuilt
                // exactly.
                if (got != expected)
                    QFAIL(qPrintable(QStringLiteral("round %1 limit %2 chunk %3: %4")
                                         .arg(round)
                                         .arg(limit)
                                         .arg(chunk)
                                         .arg(QString::fromLatin1(bytes.toPercentEncoding()))));
            }
        }
    }
}

void TestVintropEngine::overlongFieldsAreCutAlike() {
    // A field longer than the cap is cut at the same place whatever the reading blocks, and
    // nothing of it is lost.
    QTemporaryDir dir;
    // Three shapes: a field with no blank, one with a blank near the cap, and a quoted one.
    const qsizetype cap = FieldReader::kMaxField;
    QByteArray noBlank = "a," + QByteArray(cap + 1000, 'x') + ",b\n";
    QByteArray withBlank = QByteArray(cap - 100, 'y') + " tail" + QByteArray(5000, 'z') + "\n";
    QByteArray quoted = "\"" + QByteArray(cap + 10, 'q') + "\"after,c";
    for (const QByteArray& bytes : {noBlank, withBlank, quoted}) {
        const QString path = writeFile(dir, QStringLiteral("long.txt"), bytes);
        QList<QByteArray> reference;
        // Chunks of 64 KiB, 1 MiB and 8 MiB put the cap at different places against refills; the
        // first chunk's fields become the reference.
        for (qsizetype chunk : {qsizetype(1) << 16, qsizetype(1) << 20, qsizetype(1) << 23}) {
            FieldReader reader(chunk);
            QVERIFY(reader.open(path));
            QList<QByteArray> fields;
            Field f;
            while (reader.next(f)) {
                // No field may exceed the cap.
                QVERIFY(f.bytes.size() <= cap);
                fields << f.bytes.toByteArray();
            }
            if (reference.isEmpty())
                reference = fields;
            else
                QCOMPARE(fields, reference);
            FieldReader parts(chunk);
            QVERIFY(parts.open(path));
            QByteArray buffer;
            QByteArray text;
            while (!parts.atEnd()) text += buffer.left(parts.readPart(buffer, 600000, {}));
            // The parts hold the same fields, each followed by a blank.
            QCOMPARE(text, reference.join(' ') + ' ');
        }
        // The overlong field must have been split, so there is something to compare.
        QVERIFY(reference.size() >= 2);
        QByteArray content = bytes;
        // Only the opening quote goes: once the field is cut, its closing quote is plain text.
        content.replace(',', "").replace('\n', "");
        if (content.startsWith('"')) content.remove(0, 1);
        // With the delimiters removed, the concatenated fields equal the file, so nothing was
        // dropped at the cut.
        QCOMPARE(reference.join(), content);
    }
}

void TestVintropEngine::encodingDetection_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QStringList>("expected");
    // One text with a character outside Latin-1 (€) and accented letters.
    const QString text = QStringLiteral("ação,€ 5,Müller");
    QTest::newRow("UTF-8") << text.toUtf8() << int(TextEncoding::Utf8)
                           << QStringList{"ação", "€ 5", "Müller"};
    QTest::newRow("Windows-1252") << encodeWindows1252(text) << int(TextEncoding::Windows1252)
                                  << QStringList{"ação", "€ 5", "Müller"};
    // One stray byte far into an otherwise UTF-8 file makes the whole file Windows-1252.
    QTest::newRow("late stray byte")
        << (QString(200000, u'x').toUtf8() + ",ç\xE9") << int(TextEncoding::Windows1252)
        << QStringList{QString(200000, u'x'), "Ã§é"};
    // Bytes with no Windows-1252 character come back as the code points of the same numbers.
    QTest::newRow("undefined bytes survive")
        << QByteArray("\x81\x8D\x8F\x90\x9D") << int(TextEncoding::Windows1252)
        << QStringList{QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D")};
    QTest::newRow("overlong form is not UTF-8")
        << QByteArray("\xC0\xAF") << int(TextEncoding::Windows1252) << QStringList{"À¯"};
}

void TestVintropEngine::encodingDetection() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    // The 4096-byte block is far smaller than the 200000-byte row, yet the encoding checked right
    // after open already covers the whole file. The UTF-8 bytes of "ç" then read as two
    // characters, "Ã§".
    FieldReader reader(4096);
    QVERIFY(reader.open(writeFile(dir, "e.txt", bytes)));
    QCOMPARE(int(reader.encoding()), encoding);
    QCOMPARE(readFields(reader), expected);
}

void TestVintropEngine::pipesReadAsFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QString text = QStringLiteral("ação,\"€ 5, x\"\r\nMüller@ex.com.br,😀\n,b");
    QTest::newRow("UTF-8") << text.toUtf8();
    QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    // The emoji has no Windows-1252 form, so it is removed first.
    QTest::newRow("Windows-1252") << encodeWindows1252(QString(text).remove(QStringLiteral("😀")));
    QTest::newRow("late stray byte") << (QString(300000, u'x').toUtf8() + ",ç\xE9");
    QTest::newRow("UTF-16LE") << utf16Bytes(text, true);
    QTest::newRow("UTF-16BE") << utf16Bytes(text, false);
    // The empty and two-byte rows check detection on the shortest inputs.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("two bytes") << QByteArray("a,");
}

void TestVintropEngine::pipesReadAsFiles() {
    // A pipe within the sniff size reads exactly as the same bytes in a file, in fields and in
    // parts, whatever the blocks.
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    FieldReader fromFile;
    QVERIFY(fromFile.open(writeFile(dir, "f.txt", bytes)));
    const QStringList expected = readFields(fromFile);
    for (qsizetype chunk : {1, 3, 4096, 1 << 19}) {
        // Each chunk gets its own pipe, since a pipe can be read only once.
        Pipe pipe(dir, QStringLiteral("p%1").arg(chunk), bytes);
        FieldReader reader(chunk);
        QVERIFY(reader.open(pipe.path()));
        // The pipe must settle on the file's encoding.
        QCOMPARE(int(reader.encoding()), int(fromFile.encoding()));
        QCOMPARE(readFields(reader), expected);
        QVERIFY(!reader.failed());
    }
    FieldReader parts;
    // With WhileReading the encoding is judged as parts are read. For a file, the test restarts as
    // Windows-1252 when the encoding proves wrong, then rereads from the start.
    QVERIFY(parts.open(writeFile(dir, "g.txt", bytes), FieldReader::Detection::WhileReading));
    QByteArray expectedText, buffer;
    while (!parts.atEnd()) expectedText += buffer.left(parts.readPart(buffer, 7, {}));
    if (parts.encodingWrong()) {
        QVERIFY(parts.restartAsWindows1252());
        expectedText.clear();
        while (!parts.atEnd()) expectedText += buffer.left(parts.readPart(buffer, 7, {}));
    }
    // A pipe cannot be restarted, so it must never be found wrong, and its parts must equal the
    // file's final reading.
    Pipe pipe(dir, QStringLiteral("q"), bytes);
    FieldReader fromPipe(5);
    QVERIFY(fromPipe.open(pipe.path(), FieldReader::Detection::WhileReading));
    QByteArray text;
    while (!fromPipe.atEnd()) text += buffer.left(fromPipe.readPart(buffer, 7, {}));
    QVERIFY(!fromPipe.encodingWrong());
    QCOMPARE(text, expectedText);
}

void TestVintropEngine::longPipeSettlesOnItsFirstBytes() {
    // A pipe cannot be read twice: past its first bytes, what is not UTF-8 is read as
    // Windows-1252 from there on, and nothing is lost.
    QTemporaryDir dir;
    // 100 "ã" are 200 bytes in UTF-8; with the comma, the head is valid UTF-8 that fits in the
    // 256-byte sniff.
    const QByteArray head = QString(100, u'ã').toUtf8() + ",";
    const QByteArray tail = "ç\xE9,fim";
    Pipe pipe(dir, QStringLiteral("p"), head + QByteArray(5000, 'x') + "," + tail);
    FieldReader reader(64);
    // The first 256 bytes decide the pipe's encoding at open.
    reader.setPipeSniff(256);
    QVERIFY(reader.open(pipe.path()));
    QCOMPARE(int(reader.encoding()), int(TextEncoding::Utf8));
    QList<QByteArray> got;
    Field f;
    while (reader.next(f)) got << f.bytes.toByteArray();
    // Fields before the stray byte keep their bytes, and the field holding it is returned whole;
    // from there on the encoding is Windows-1252.
    QCOMPARE(got, QList<QByteArray>(
                      {QString(100, u'ã').toUtf8(), QByteArray(5000, 'x'), "ç\xE9", "fim"}));
    QCOMPARE(int(reader.encoding()), int(TextEncoding::Windows1252));
}

void TestVintropEngine::pipeIsReadInBoundedMemory() {
    // 512 MB through a pipe, one line without an end: read in blocks, never whole.
    if (!resetPeakResident() || peakResident() == 0) QSKIP("no memory accounting here");
    QTemporaryDir dir;
    // One 1 MiB block is sent 512 times. Every 97th byte is a blank or an "@", and there is no
    // line end anywhere.
    QByteArray block(1 << 20, 'x');
    for (qsizetype i = 0; i < block.size(); i += 97) block[i] = (i % 3) ? ' ' : '@';
    Pipe pipe(dir, QStringLiteral("big"), block, 512);
    // Measured after the pipe exists and before reading, so only the reader's growth counts.
    const qint64 before = peakResident();
    FieldReader reader;
    QVERIFY(reader.open(pipe.path(), FieldReader::Detection::WhileReading));
    QByteArray part;
    qint64 total = 0;
    while (!reader.atEnd()) total += reader.readPart(part, 600000, {});
    QVERIFY(!reader.failed());
    // Parts add blanks, so the total is at least the bytes sent.
    QVERIFY(total >= qint64(512) << 20);
    const qint64 grown = peakResident() - before;
    // Growth must stay under 64 MB, an eighth of the input.
    QVERIFY2(grown < (qint64(64) << 20), qPrintable(QString::number(grown >> 20) + " MB"));
}

void TestVintropEngine::utf16IsDecodedAsItIsRead() {
    // Blocks may end inside a code unit or between the halves of a surrogate pair.
    QTemporaryDir dir;
    // The fields include surrogate pairs, an empty one, a quoted comma and a Euro sign.
    const QStringList fields = {"ação", "😀x😀", "", "Müller@ex.com.br", "\u20AC 5, y", "fim"};
    const QString text = fields[0] + "," + fields[1] + "\r\n,\"" + fields[3] + "\"," + "\"" +
                         fields[4] + "\"\n" + fields[5];
    const QStringList expected = {fields[0], fields[1], "", fields[3], fields[4], fields[5]};
    for (bool le : {true, false}) {
        const QString path = writeFile(dir, le ? "le.txt" : "be.txt", utf16Bytes(text, le));
        // Odd chunks split code units, and chunks such as 2 and 5 can fall between the halves of a
        // surrogate pair.
        for (qsizetype chunk : {1, 2, 3, 5, 4096}) {
            FieldReader reader(chunk);
            QVERIFY(reader.open(path));
            QCOMPARE(readFields(reader), expected);
            FieldReader parts(chunk);
            QVERIFY(parts.open(path, FieldReader::Detection::WhileReading));
            QByteArray buffer, whole;
            while (!parts.atEnd()) whole += buffer.left(parts.readPart(buffer, 3, {}));
            QVERIFY(parts.encodingSettled() && !parts.encodingWrong());
            // Parts come out as UTF-8 bytes, so joined they must equal the fields with a blank
            // after each, whatever the limit of 3 does to their grouping.
            QCOMPARE(QString::fromUtf8(whole), expected.join(u' ') + u' ');
        }
    }
}

void TestVintropEngine::utf8ValidationAtEveryWidth() {
    // The 16- and 32-byte validators against the byte-at-a-time one, which follows the
    // definition of UTF-8 step by step.
    const int best = simd::bestUtf8Level();
    // The reference is the byte-at-a-time validator (level 0) on the whole input. Each level up to
    // the best the processor has is fed in pieces of `piece` bytes and must agree. The lambda
    // returns a description of the first disagreement, or empty text.
    const auto check = [best](const QByteArray& bytes, qsizetype piece) {
        Utf8Validator scalar(0);
        scalar.feed(bytes);
        const bool expected = scalar.finish();
        for (int level = 1; level <= best; ++level) {
            Utf8Validator v(level);
            for (qsizetype i = 0; i < bytes.size(); i += piece)
                v.feed(QByteArrayView(bytes).sliced(i, qMin(piece, bytes.size() - i)));
            if (v.finish() != expected)
                return QStringLiteral("level %1 piece %2: %3")
                    .arg(level)
                    .arg(piece)
                    .arg(QString::fromLatin1(bytes.toHex(' ')));
        }
        return QString();
    };
    // Every two-byte sequence and every three-byte sequence led by E0-F4, at every offset
    // within a 32-byte block.
    for (int a = 0x80; a < 0x100; ++a)
        for (int b = 0; b < 0x100; ++b) {
            // Every lead byte from 0x80 with every second byte, at a position that shifts with the
            // pair; piece 64 feeds the 33 bytes at once.
            QByteArray bytes(33, 'x');
            bytes[(a + b) % 31] = char(a);
            bytes[(a + b) % 31 + 1] = char(b);
            const QString e = check(bytes, 64);
            if (!e.isEmpty()) QFAIL(qPrintable(e));
        }
    // Second and third bytes run from 0x70 to 0xCF, across and past both ends of the continuation
    // range 0x80–0xBF; the fourth byte is always a continuation byte.
    for (int a = 0xE0; a <= 0xF4; ++a)
        for (int b = 0x70; b < 0xD0; ++b)
            for (int c = 0x70; c < 0xD0; c += 3) {
                QByteArray bytes(40, 'y');
                // at is at most 35, so the four bytes fit in the 40.
                const int at = (a * 7 + b + c) % 36;
                bytes[at] = char(a);
                bytes[at + 1] = char(b);
                bytes[at + 2] = char(c);
                bytes[at + 3] = char(0x80 + (b & 0x3F));
                const QString e = check(bytes, 40);
                if (!e.isEmpty()) QFAIL(qPrintable(e));
            }
    // Random text built from valid characters with the odd bad byte, fed in odd pieces.
    QRandomGenerator rng(3);
    const QList<QByteArray> pieces = {"a",
                                      "ção",
                                      "€",
                                      "😀",
                                      "\xF4\x8F\xBF\xBF",
                                      "\xED\x9F\xBF",
                                      "\xEF\xBF\xBD",
                                      " texto simples ",
                                      "\xC2\x80"};
    const QList<QByteArray> bad = {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                   "\x80",     "\xE2\x82",     "\xF0\x8F\xBF\xBF",
                                   "\xFF"};
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes;
        const int n = rng.bounded(60);
        for (int i = 0; i < n; ++i) bytes += pieces[rng.bounded(pieces.size())];
        // Odd rounds insert one bad piece at any byte position, possibly inside another character;
        // the scalar validator decides what the result is.
        if (round % 2) bytes.insert(rng.bounded(bytes.size() + 1), bad[rng.bounded(bad.size())]);
        // Pieces of 1 to 40 bytes end anywhere in a character or a block.
        const QString e = check(bytes, 1 + rng.bounded(40));
        if (!e.isEmpty()) QFAIL(qPrintable(e));
    }
}

void TestVintropEngine::windows1252RoundTrip() {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all += char(b);
    // Every byte decodes to one character, so the round trip must give back all 256.
    const QString text = decodeWindows1252(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(text[0x80], QChar(0x20AC));
    QCOMPARE(text[0x9F], QChar(0x0178));
    QCOMPARE(encodeWindows1252(text), all);
    qsizetype lost = 0;
    // Characters with no Windows-1252 byte become "?" and are counted per character. The emoji is
    // two UTF-16 units but one "?", so lost is 2, for 日 and 😀.
    QCOMPARE(encodeWindows1252(QStringLiteral("a日😀b"), &lost), QByteArray("a??b"));
    QCOMPARE(lost, 2);
}

void TestVintropEngine::decodedLengthCountsUtf16Units() {
    const QString text = QStringLiteral("aç😀€ x");
    // "aç😀€ x" is 7 units, because the emoji counts two.
    QCOMPARE(decodedLength(text.toUtf8(), TextEncoding::Utf8), text.size());
    // In Windows-1252 each byte is one unit.
    QCOMPARE(decodedLength("a\xE7", TextEncoding::Windows1252), 2);
}

void TestVintropEngine::blackList_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // Each row holds the black-list lines, the text checked and whether it passes.
    QTest::newRow("domain entry") << QStringList{"@spam.com"} << "ana@spam.com" << false;
    // A domain entry matches only the whole domain.
    QTest::newRow("domain must match whole")
        << QStringList{"@spam.com"} << "ana@spam.com.br" << true;
    QTest::newRow("entry lower-cased") << QStringList{"@SPAM.COM"} << "ana@spam.com" << false;
    // Entries are lower-cased but the text is not, so upper-case letters in the text let it pass.
    QTest::newRow("text compared unchanged") << QStringList{"@spam.com"} << "ana@SPAM.com" << true;
    // A "@@" entry rejects any text containing the word, before or after the "@".
    QTest::newRow("word entry") << QStringList{"@@promo"} << "x@promocao.com.br" << false;
    QTest::newRow("word in the local part") << QStringList{"@@promo"} << "promo.ana@x.com" << false;
    QTest::newRow("word absent") << QStringList{"@@promo"} << "ana@x.com" << true;
    QTest::newRow("@@ alone rejects all") << QStringList{"@@"} << "ana@x.com" << false;
    // A lone "@" rejects texts with an empty domain or with no "@" at all.
    QTest::newRow("@ alone: empty domain") << QStringList{"@"} << "ana@" << false;
    QTest::newRow("@ alone: no @") << QStringList{"@"} << "semarroba" << false;
    QTest::newRow("@ alone: others pass") << QStringList{"@"} << "ana@x.com" << true;
    // Comment lines, lines without a leading "@" and blank lines add nothing.
    QTest::newRow("comment and plain word do nothing")
        << QStringList{"# @x.com", "x.com", "   "} << "ana@x.com" << true;
    QTest::newRow("blanks behind an entry") << QStringList{"@spam.com  "} << "a@spam.com" << false;
    QTest::newRow("domain is after the first @") << QStringList{"@b@c.com"} << "a@b@c.com" << false;
}

void TestVintropEngine::blackList() {
    QFETCH(QStringList, entries);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    ListaNegra list;
    for (const QString& e : entries) list.addEntry(e);
    QCOMPARE(list.Nao_na_Lista_Negra(QStringView(text)), accepted);
    // The byte overload is checked only for texts whose Latin-1 and UTF-8 bytes agree, that is,
    // pure ASCII.
    if (text.toLatin1() == text.toUtf8())
        QCOMPARE(list.Nao_na_Lista_Negra(QByteArrayView(text.toLatin1())), accepted);
    // Loaded from a file, the same.
    QTemporaryDir dir;
    // The entries are loaded again from a file written in Windows-1252 with CR LF ends.
    const QString path =
        writeFile(dir, "bl.txt", encodeWindows1252(entries.join(QStringLiteral("\r\n"))));
    ListaNegra loaded;
    QVERIFY(loaded.Carrega_Lista_Negra(path));
    QCOMPARE(loaded.Nao_na_Lista_Negra(QStringView(text)), accepted);
}

void TestVintropEngine::blackListKeepsThousandEntries() {
    QTemporaryDir dir;
    QByteArray bytes = "# comentário não conta\r\n";
    // 1000 domain entries after a comment, then two more.
    for (int i = 0; i < 1000; ++i) bytes += "@d" + QByteArray::number(i) + ".com\r\n";
    bytes += "@late.com\r\n@@tarde\r\n";
    ListaNegra list;
    QVERIFY(list.Carrega_Lista_Negra(writeFile(dir, "bl.txt", bytes)));
    // Only the first 1000 entries are kept; the two after them count as ignored and have no
    // effect.
    QCOMPARE(list.entries().size(), 1000);
    QCOMPARE(list.ignored(), 2);
    QVERIFY(!list.Nao_na_Lista_Negra(QStringView(u"a@d999.com")));
    QVERIFY(list.Nao_na_Lista_Negra(QStringView(u"a@late.com")));
    QVERIFY(list.Nao_na_Lista_Negra(QStringView(u"tarde@x.com")));
    // A missing file is an empty list.
    QVERIFY(list.Carrega_Lista_Negra(dir.filePath("nenhum.txt")));
    QVERIFY(list.isEmpty());
}

void TestVintropEngine::blackListFileIsCreatedWithItsComments() {
    QTemporaryDir dir;
    const QString path = dir.filePath(kBlackListFile);
    QVERIFY(createBlackListFile(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // isUtf8 is false, showing the comments are written in single bytes.
    QVERIFY(!isUtf8(bytes));  // Windows-1252: "ç" is one byte
    const QStringList lines = decodeWindows1252(bytes).split(QStringLiteral("\r\n"));
    // Six comment lines, each ended by CR LF, so splitting leaves an empty seventh.
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[0], QStringLiteral("# Linhas começadas com # são comentários"));
    QVERIFY(lines[1].startsWith(QStringLiteral("# Coloque @")));
    QCOMPARE(lines[2], QStringLiteral("# Coloque @@palavra     para eliminar todos emails que "
                                      "contenham a \"palavra\""));
    QCOMPARE(lines[3], QStringLiteral("# Coloque uma entrada por linha e salve o arquivo."));
    QCOMPARE(lines[4], QStringLiteral("# Após salvar, clique em Recarregar Lista Negra ou "
                                      "reinicie o programa."));
    QCOMPARE(lines[5], QStringLiteral("# A lista é carregada no inicio do programa."));
    QCOMPARE(lines[6], QString());
    ListaNegra list;
    QVERIFY(list.Carrega_Lista_Negra(path));
    // A list holding only comments rejects nothing.
    QVERIFY(list.Nao_na_Lista_Negra(QStringView(u"ana@exemplo.com.br")));
    // Not writable: refused, nothing left behind.
    QVERIFY(!createBlackListFile(dir.filePath("nao/existe/") + kBlackListFile));
}

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);  // a reader that stops early must not end the test
    // A core application only: nothing here needs a display.
    QCoreApplication app(argc, argv);
    TestVintropEngine test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_vintrop_engine.moc"
