// The three operations over real files: parts, counters, result files, limits and failures.
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include "extractor/field_reader.h"
#include "extractor/lista_negra.h"
#include "extractor/operations.h"
#include "extractor/text_codec.h"
#include "ground/text_rules/email_endings.h"

using namespace vintrop;

namespace {

// Observer that keeps every status text in order and adds up the three counts from each addCounts
// call. Tests therefore compare totals however the engine splits its reports. A Recorder reused
// across runs keeps accumulating.
struct Recorder : RunObserver {
    QStringList statuses;
    qint64 lidos = 0, ok = 0, desprezados = 0;
    void Status(const QString& text) override { statuses << text; }
    void addCounts(qint64 l, qint64 o, qint64 d) override {
        lidos += l;
        ok += o;
        desprezados += d;
    }
};

// Opening failure returns the literal "<missing>" instead of empty bytes, so a comparison against
// an expected result fails with a visible value rather than matching an empty expectation.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return f.readAll();
}

// Lines of a result file; every line must end in CR LF.
QStringList resultLines(const QString& path) {
    const QByteArray bytes = readBytes(path);
    // An empty file gives an empty list, which is what the "nothing kept" rows expect for result1.
    if (bytes.isEmpty()) return {};
    // A file without a final CR LF yields a marker string, so QCOMPARE shows a readable reason
    // instead of a shifted list.
    if (!bytes.endsWith("\r\n")) return {QStringLiteral("<no CR LF at the end>")};
    // The last CR LF is dropped before splitting so no trailing empty element appears. Decoding as
    // Windows-1252 lets tests write expected lines as text, e.g. a written byte for "ã" compares
    // equal to "joão".
    QStringList lines = decodeWindows1252(bytes.chopped(2)).split(QStringLiteral("\r\n"));
    // After splitting on CR LF, any CR or LF still inside a line means that line ended some other
    // way, which fails the whole comparison.
    for (const QString& l : lines)
        if (l.contains(u'\n') || l.contains(u'\r')) return {QStringLiteral("<bare line end>")};
    return lines;
}

// Adds each string through addEntry in the given order; an empty list gives a ListaNegra with no
// entries.
ListaNegra blackListOf(const QStringList& entries) {
    ListaNegra list;
    for (const QString& e : entries) list.addEntry(e);
    return list;
}

// An independent model of the extraction, written straight from the rules on decoded text,
// one character at a time, with positions from 1 as the rules count them.
namespace model {

// A file with the UTF-8 mark is decoded after the mark when the rest is valid UTF-8. Otherwise the
// whole file is tried as UTF-8, and any decoding error sends every byte, mark included, through
// Windows-1252.
QString decodeFile(const QByteArray& bytes) {
    QByteArrayView b(bytes);
    if (b.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder d(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString t = d(b.sliced(3));
        // An invalid body after the mark falls through; the full decode below then fails on the
        // same bytes and picks Windows-1252.
        if (!d.hasError()) return t;
    }
    QStringDecoder d(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString t = d(b);
    // One bad byte anywhere, even the very last, switches the whole file. mixedCorpus builds every
    // fourth file to hit this case.
    return d.hasError() ? decodeWindows1252(bytes) : t;
}

// Field by field: a comma or a line end (CR, LF, CR LF) ends a field; blanks in front are
// skipped; a quoted field runs to its closing quote, and what follows that quote up to the
// delimiter stays part of it; without a closing quote it runs to the end of the line.
QStringList fields(const QString& t) {
    QStringList out;
    const qsizetype n = t.size();
    // Scans from `from` to the first CR or LF, or to the first quote (quoted) or first comma
    // (unquoted). Returns n when none is found.
    const auto delimiter = [&](qsizetype from, bool quoted) {
        while (from < n && t[from] != u'\r' && t[from] != u'\n' &&
               t[from] != (quoted ? u'"' : u','))
            ++from;
        return from;
    };
    qsizetype i = 0;
    // Remembers that the last field ended on a comma, so "a," gives "a" and an empty field, while
    // "a\n" gives only "a".
    bool afterComma = false;
    for (;;) {
        qsizetype j = i;
        while (j < n && (t[j] == u' ' || t[j] == u'\t')) ++j;
        // At the end of the text, an empty field is added only after a comma or when trailing
        // blanks were skipped. A final line end therefore adds nothing.
        if (j >= n) {
            if (afterComma || j > i) out << QString();
            break;
        }
        afterComma = false;
        qsizetype d;
        // A quoted field keeps commas inside the quotes: "\"Silva, Ana\"" gives "Silva, Ana". The
        // text after the closing quote up to the next comma or line end is appended, so
        // "\"aspas\"depois" gives "aspasdepois".
        if (t[j] == u'"') {
            const qsizetype k = delimiter(j + 1, true);
            if (k < n && t[k] == u'"') {
                d = delimiter(k + 1, false);
                out << t.mid(j + 1, k - j - 1) + t.mid(k + 1, d - k - 1);
            } else {
                // With no closing quote, k stops at the line end or the text end. Commas after the
                // opening quote then stay inside the field.
                d = k;
                out << t.mid(j + 1, k - j - 1);
            }
        } else {
            // An unquoted field starting at a line end has length zero, so each blank line adds
            // one empty field.
            d = delimiter(j, false);
            out << t.mid(j, d - j);
        }
        // Reaching the end of the text stops here without adding an empty field.
        if (d >= n) break;
        if (t[d] == u',') afterComma = true;
        // CR LF is skipped as one line end, so "a\r\n\r\nb" gives "a", "", "b" rather than extra
        // empty fields. A lone CR or LF ends one field each.
        i = d + 1 + ((t[d] == u'\r' && d + 1 < n && t[d + 1] == u'\n') ? 1 : 0);
    }
    return out;
}

// ASCII only: accented letters such as "ã" are neither letters here nor address characters.
bool isLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool isAddressChar(QChar c) {
    return isLetter(c) || isDigit(c) || c == u'-' || c == u'_' || c == u'.';
}
// What the part before the "@" may hold besides.
bool isLocalChar(QChar c) {
    return isAddressChar(c) || c == u'+';
}
QString asciiLower(QString s) {
    for (QChar& c : s)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return s;
}

// The cut around the "@" at position a (from 1) of the window w; before is the character just
// before the window (none at the start of the text). A cut that would be the tail of a longer
// address (its left side stopped by a letter or digit outside ASCII, or by the window's start)
// is none.
QString cut(const QString& w, qsizetype a, QChar before = QChar()) {
    // Positions in w count from 1, so at(1) is w[0].
    const auto at = [&](qsizetype pos) { return w[pos - 1]; };
    // e ends one past the last address character to the right of the "@", or at w.size() + 1.
    qsizetype e = a + 1;
    while (e <= w.size() && isAddressChar(at(e))) ++e;
    // s ends on the first character to the left that is not a local character, or at 0 when the
    // scan ran to the window's start.
    qsizetype s = a - 1;
    while (s >= 1 && isLocalChar(at(s))) --s;
    // Reached the window's start with a local character just outside: a tail. Example: 60 "x" then
    // "@dominio.com.br" gives a window starting 50 characters before the "@"; the scan hits the
    // start, the character before is "x", and nothing is cut.
    if (s < 1 && !before.isNull() && isLocalChar(before)) return {};
    if (s >= 1 && at(s).unicode() >= 0x80 && at(s).isLetterOrNumber()) return {};
    if (s >= 1 && w.mid(s - 1, 3) == QLatin1String("%20")) s += 2;
    // Takes the characters from position s + 1 to e - 1 (from 1), the run between the two stopping
    // points.
    QString c = w.mid(s, e - 1 - s);
    if (c.size() < 4) return {};
    while (!c.isEmpty() && !isLetter(c.back())) c.chop(1);
    if (c.size() < 4) return {};
    while (c.front() == u'.' || c.front() == u'-' || c.front() == u'+') c.remove(0, 1);
    // p is the position (from 1) of the first "@", or 0 when the trimming removed it, as in
    // "abcd@12" trimmed to "abcd".
    const qsizetype p = c.indexOf(u'@') + 1;
    if (p == 0 || c.size() <= p + 4 || c.contains(QLatin1String("@@")) || !c.contains(u'.') ||
        c.contains(QLatin1String("@.")))
        return {};
    return c;
}

bool accepted(const QString& c) {
    const qsizetype p = c.indexOf(u'@');
    // Refuses an "@" in first place (including "@x.com", left when "-.@@x.com" is cut at its
    // second "@") and an "@" in last place.
    if (p <= 0 || p == c.size() - 1) return false;
    const QString ending = c.mid(c.lastIndexOf(u'.') + 1);
    // Both sides are upper-cased, and "." plus the ending after the last dot must appear as a
    // substring of acceptedEmailEndings.
    if (!text_rules::acceptedEmailEndings().toUpper().contains(u'.' + ending.toUpper()))
        return false;
    if (c.size() < 6) return false;
    if (c.size() > 14) {
        qsizetype digits = 0;
        for (QChar ch : c) digits += isDigit(ch);
        if (digits > 4) return false;
    }
    return true;
}

QStringList exchangeSort(QStringList list, int classificar) {
    // Values other than PorNome and PorDominio keep the order in which addresses were first found.
    if (classificar != PorNome && classificar != PorDominio) return list;
    QStringList keys;
    // PorDominio uses the text after the first "@" as the key. Key and address are swapped
    // together so they stay paired.
    for (const QString& a : list) keys << (classificar == PorNome ? a : a.mid(a.indexOf(u'@') + 1));
    for (qsizetype i = 0; i + 1 < list.size(); ++i)
        for (qsizetype j = i + 1; j < list.size(); ++j)
            if (QString::compare(keys[i], keys[j]) > 0) {
                keys.swapItemsAt(i, j);
                list.swapItemsAt(i, j);
            }
    return list;
}

QStringList emails(const QString& part, int classificar) {
    QStringList list;
    // pos counts from 1, like the positions the rules use.
    qsizetype pos = 1;
    for (;;) {
        // p is the next "@" from pos, from 1, and 0 when no "@" is left.
        const qsizetype p = part.indexOf(u'@', pos - 1) + 1;
        if (p == 0) break;
        // The window starts at most 50 characters before the "@" (never before position 1) and
        // takes 91 characters. Example: "@" at 120 gives w0 70, with the "@" at window position
        // 51.
        const qsizetype w0 = qMax<qsizetype>(1, p - 50);
        // Passes the character just before the window so cut can tell a tail from a full address.
        const QString c = cut(part.mid(w0 - 1, 91), p - w0 + 1, w0 > 1 ? part[w0 - 2] : QChar());
        if (!c.isEmpty() && accepted(c)) {
            const QString lower = asciiLower(c);
            if (!list.contains(lower)) list << lower;
        }
        // Every "@" is tried in turn, including ones right after a refused cut.
        pos = p + 1;
    }
    return exchangeSort(list, classificar);
}

// The result file of operation 1 over the files, without a black list.
QByteArray extraction(const QList<QByteArray>& files, int classificar, const QString& separator) {
    QString out;
    for (const QByteArray& bytes : files) {
        // Each file is decoded and split on its own, so a part never spans two files.
        const QStringList fs = fields(decodeFile(bytes));
        qsizetype f = 0;
        while (f < fs.size()) {
            QString part;
            while (part.size() < 600000 && f < fs.size()) part += fs[f++] + u' ';
            // With no separator each address ends in CR LF; otherwise the separator follows every
            // address, the last one included.
            for (const QString& a : emails(part, classificar))
                out += a + (separator.isEmpty() ? QStringLiteral("\r\n") : separator);
        }
    }
    return encodeWindows1252(out);
}

}  // namespace model

// Files of every kind the extraction meets: UTF-8 and Windows-1252 text, a mark in front,
// a stray byte late in a UTF-8 file, parts that end mid-file, addresses of every shape.
QList<QByteArray> mixedCorpus(quint32 seed, int files, qsizetype chars) {
    // A fixed seed gives the same bytes on every run, so the engine and the model read identical
    // files and recorded digests stay comparable.
    QRandomGenerator rng(seed);
    const QStringList pieces = {"ação",
                                "São Paulo",
                                "reunião",
                                "Müller",
                                "€ 10",
                                "olá",
                                " ",
                                " ",
                                "  ",
                                "\t",
                                ",",
                                ",",
                                ", ",
                                "\"",
                                "\r\n",
                                "\n",
                                "\r",
                                "@",
                                " @ ",
                                "@perfil",
                                "ana@exemplo.com.br",
                                "JOSE.M@EMPRESA.COM",
                                "mailto:x_y@site.tv",
                                "%20contato@loja.org",
                                "a1234b5@dom.com.br",
                                "ab12@cd.com",
                                "x@y.info",
                                "abc@de.c",
                                "-.@@x.com",
                                "a@b.c",
                                "user@@host.com",
                                "nome@.com",
                                "joão@exemplo.com",
                                "é@é.com",
                                "vendas@loja.com.br.",
                                "ze-ca@a.org-",
                                QString(60, u'x') + "@dominio.com.br",
                                "pre@" + QString(50, u'y') + ".net",
                                "\"Silva, Ana\"",
                                "\"aspas\"depois",
                                "12345678@numeros.com",
                                "lu2023@x.us",
                                "<a href=\"mailto:Vendas@Loja.com.br\">",
                                "%20%20dupla@x.com",
                                "_@_.com",
                                "a.b@c.d.e"};
    QList<QByteArray> out;
    for (int f = 0; f < files; ++f) {
        QString text;
        while (text.size() < chars) text += pieces[rng.bounded(pieces.size())];
        QByteArray bytes;
        // Files cycle through plain UTF-8, Windows-1252, UTF-8 with the mark, and UTF-8 followed
        // by a byte that makes the whole file invalid UTF-8. Each of the four reading paths is
        // met.
        switch (f % 4) {
            case 0:
                bytes = text.toUtf8();
                break;
            case 1:
                bytes = encodeWindows1252(text);
                break;
            case 2:
                bytes = "\xEF\xBB\xBF" + text.toUtf8();
                break;
            default:
                bytes = text.toUtf8() + "\xE9 fim@late.com.br";
                break;
        }
        out << bytes;
    }
    return out;
}

}  // namespace

// Each private slot is one test. Qt runs init before every test function and every data row, so
// each starts with an empty temporary directory.
class TestVintropOperations : public QObject {
    Q_OBJECT
  private slots:
    void init();

    void extractionOverSeveralFiles();
    void extractionWithSeparatorAndOrder();
    void extractionGoesOnPastUnreadableFile();
    void partsAreCountedInCharacters_data();
    void partsAreCountedInCharacters();
    void lateStrayByteMeansWindows1252_data();
    void lateStrayByteMeansWindows1252();
    void partWithMoreThan32767Addresses();
    void linksAreWrittenInWindows1252();
    void extractionCannotWriteResult();

    void lists_data();
    void lists();
    void listsMatchAcrossEncodings();
    void listOverLimitIsRefused_data();
    void listOverLimitIsRefused();
    void listStopsAtUnreadableFile_data();
    void listStopsAtUnreadableFile();
    void extractionMatchesTheModel_data();
    void extractionMatchesTheModel();
    void mixedCorpusResultUnchanged();
    void longFieldIsOneItemOrRefused_data();
    void longFieldIsOneItemOrRefused();
    void systemReasonsInPortuguese();

  private:
    // Writes bytes to a file in the temporary directory and returns its full path. A write failure
    // stops the whole run through qFatal rather than failing one test.
    QString file(const QString& name, const QByteArray& bytes);
    QString path(const QString& name) const { return dir_->filePath(name); }
    // Replaced in each init. The previous directory goes away with the old QTemporaryDir, which
    // removes it by default.
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestVintropOperations::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

QString TestVintropOperations::file(const QString& name, const QByteArray& bytes) {
    QFile f(path(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write");
    return path(name);
}

void TestVintropOperations::extractionOverSeveralFiles() {
    // In a.html the first and third addresses differ only in case and share one part, so they give
    // one line. The CSV header has no "@", and the quoted "Silva, Ana" stays one field.
    const QStringList files = {file("a.html",
                                    "<p>Contato: <a href=\"mailto:Vendas@Loja.com.br\">x</a>, "
                                    "promo@spam.com.br e vendas@loja.com.br</p>\n"),
                               file("b.csv",
                                    "nome,email\r\n\"Silva, Ana\",ana.silva@correio.net\r\n"
                                    "Loja,VENDAS@LOJA.COM.BR\r\n")};
    Recorder rec;
    ExtractionOptions options;
    options.arquivoInicial = QStringLiteral("inicial.txt");
    const ListaNegra bl = blackListOf({"@spam.com.br"});
    const RunResult r = extractAddresses(files, options, bl, path("result_import.txt"), rec);
    QVERIFY2(r.ok, qPrintable(r.error));
    // One address per file part is repeated across files: written twice. The black-listed one
    // is counted in Ok but not written.
    QCOMPARE(resultLines(path("result_import.txt")),
             QStringList({"vendas@loja.com.br", "ana.silva@correio.net", "vendas@loja.com.br"}));
    QCOMPARE(rec.lidos, 4);
    QCOMPARE(rec.ok, 4);
    QCOMPARE(rec.desprezados, 0);
    QCOMPARE(r.lidos, 4);
    QCOMPARE(r.okCount, 4);
    // The part numbers continue across files: b.csv is part 2. The texts are compared exactly,
    // spacing included.
    QCOMPARE(
        rec.statuses,
        QStringList({"Abrindo arq. inicial - inicial.txt", "   Extraindo e-mails do arquivo.",
                     "   Preparando parte 1", "   Extraindo parte 1", "   imprimindo parte1",
                     "   Preparando parte 2", "   Extraindo parte 2", "   imprimindo parte2"}));
}

void TestVintropOperations::extractionWithSeparatorAndOrder() {
    const QStringList files = {file("a.txt", "c@b.com a@c.com b@a.com\n")};
    Recorder rec;
    ExtractionOptions options;
    // separador without textoSeparador writes "," after each address, the last included, and no CR
    // LF. The file is therefore read as raw bytes.
    options.separador = true;
    options.classificar = PorNome;
    QVERIFY(extractAddresses(files, options, {}, path("r.txt"), rec).ok);
    QCOMPARE(readBytes(path("r.txt")), QByteArray("a@c.com,b@a.com,c@b.com,"));
    options.textoSeparador = QStringLiteral("; ");
    options.classificar = PorDominio;
    QVERIFY(extractAddresses(files, options, {}, path("r.txt"), rec).ok);
    QCOMPARE(readBytes(path("r.txt")), QByteArray("b@a.com; c@b.com; a@c.com; "));
}

void TestVintropOperations::extractionGoesOnPastUnreadableFile() {
    // The middle path does not exist. It is listed in unreadable while the files before and after
    // it are still extracted and the run reports ok.
    const QStringList files = {file("a.txt", "um@site.com.br"), path("sumiu.txt"),
                               file("c.txt", "dois@site.com.br")};
    Recorder rec;
    const RunResult r = extractAddresses(files, {}, {}, path("r.txt"), rec);
    QVERIFY(r.ok);
    QCOMPARE(r.unreadable.size(), 1);
    QCOMPARE(r.unreadable.first().path, path("sumiu.txt"));
    QCOMPARE(resultLines(path("r.txt")), QStringList({"um@site.com.br", "dois@site.com.br"}));
    QCOMPARE(rec.ok, 2);
}

void TestVintropOperations::partsAreCountedInCharacters_data() {
    QTest::addColumn<bool>("utf8");
    QTest::newRow("UTF-8") << true;
    QTest::newRow("Windows-1252") << false;
}

void TestVintropOperations::partsAreCountedInCharacters() {
    // 599,990 characters, then the same address twice. Counted in characters, the first
    // address still joins the first part and the second opens the next one, so the address is
    // written twice; counted in bytes of UTF-8 it would be found once.
    QFETCH(bool, utf8);
    const QString text = QString(599990, u'ç') + QStringLiteral("\na@b.com.br\na@b.com.br\n");
    // "ç" takes two bytes in UTF-8 and one in Windows-1252. Both rows expect the same two lines,
    // so the split follows characters in either encoding.
    const QByteArray bytes = utf8 ? text.toUtf8() : encodeWindows1252(text);
    Recorder rec;
    QVERIFY(extractAddresses({file("big.txt", bytes)}, {}, {}, path("r.txt"), rec).ok);
    QCOMPARE(resultLines(path("r.txt")), QStringList({"a@b.com.br", "a@b.com.br"}));
    // Exactly two parts: printing part 2 happens and part 3 is never prepared.
    QVERIFY(rec.statuses.contains(QStringLiteral("   imprimindo parte2")));
    QVERIFY(!rec.statuses.contains(QStringLiteral("   Preparando parte 3")));
}

void TestVintropOperations::lateStrayByteMeansWindows1252_data() {
    QTest::addColumn<qsizetype>("holdLimit");
    QTest::addColumn<bool>("stray");
    QTest::newRow("found at the end") << qsizetype(64) << true;
    QTest::newRow("found by checking ahead") << qsizetype(0) << true;
    QTest::newRow("UTF-8 after all") << qsizetype(64) << false;
    QTest::newRow("UTF-8, checked ahead") << qsizetype(0) << false;
}

void TestVintropOperations::lateStrayByteMeansWindows1252() {
    // Read as UTF-8, the first part takes in the first address and the second part the other:
    // written twice. One byte at the very end makes the file Windows-1252, where the first
    // field alone fills a part and both addresses share the next: written once. The file is
    // read as UTF-8 first, so what was made of it must be taken back.
    QFETCH(qsizetype, holdLimit);
    QFETCH(bool, stray);
    QByteArray bytes = (QString(599990, u'ç') + "\nz@b.com.br\nz@b.com.br\n").toUtf8();
    if (stray) bytes += "fim\xE9";
    const QStringList files = {file("big.txt", bytes), file("small.txt", "ok@site.com.br")};
    Recorder rec;
    ExtractionOptions options;
    options.holdLimit = holdLimit;
    const RunResult r = extractAddresses(files, options, {}, path("r.txt"), rec);
    QVERIFY(r.ok);
    const QStringList expected = stray ? QStringList{"z@b.com.br", "ok@site.com.br"}
                                       : QStringList{"z@b.com.br", "z@b.com.br", "ok@site.com.br"};
    QCOMPARE(resultLines(path("r.txt")), expected);
    QCOMPARE(r.lidos, expected.size());
    QCOMPARE(r.okCount, expected.size());
    QCOMPARE(rec.lidos, expected.size());
    QCOMPARE(rec.ok, expected.size());
    // Either way the big file makes two parts and small.txt the third.
    QCOMPARE(rec.statuses.last(), QStringLiteral("   imprimindo parte3"));
}

void TestVintropOperations::partWithMoreThan32767Addresses() {
    QByteArray bytes;
    // 40,000 addresses of at most 12 characters each, so the digit check for long addresses never
    // applies. All of them are ASCII, so bytes and characters agree.
    for (int i = 0; i < 40000; ++i) bytes += "u" + QByteArray::number(i) + "@xy.br ";
    QVERIFY(bytes.size() < 600000);  // one part
    Recorder rec;
    QVERIFY(extractAddresses({file("many.txt", bytes)}, {}, {}, path("r.txt"), rec).ok);
    const QStringList lines = resultLines(path("r.txt"));
    QCOMPARE(lines.size(), 40000);
    // No order was asked for, so the last address found is written last.
    QCOMPARE(lines.last(), QStringLiteral("u39999@xy.br"));
    QCOMPARE(rec.lidos, 40000);
}

void TestVintropOperations::linksAreWrittenInWindows1252() {
    const QString html =
        QStringLiteral("<a href=\"http://x.com/ação\"> <a href=\"http://y.com/\">");
    ExtractionOptions options;
    options.links = true;
    Recorder rec;
    // The y.com link is missing from the result, though Ok counts both links.
    const ListaNegra bl = blackListOf({"@@y.com"});
    QVERIFY(extractAddresses({file("l.html", html.toUtf8())}, options, bl, path("r.txt"), rec).ok);
    // The href text is written with "ação" as Windows-1252 bytes and ends in CR LF.
    QCOMPARE(readBytes(path("r.txt")), QByteArray("http://x.com/a\xE7\xE3o\r\n"));
    // Links are not addresses: "Lidos" stays, "Ok" counts them all.
    QCOMPARE(rec.lidos, 0);
    QCOMPARE(rec.ok, 2);
}

void TestVintropOperations::extractionCannotWriteResult() {
    Recorder rec;
    // The folder does not exist: the run must fail, name the target in its error, and create
    // nothing there.
    const QString target = path("nao/existe/result_import.txt");
    const RunResult r = extractAddresses({file("a.txt", "a@b.com.br")}, {}, {}, target, rec);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(target), qPrintable(r.error));
    QVERIFY(!QFileInfo::exists(target));
}

void TestVintropOperations::lists_data() {
    // Each row runs one operation and checks both result files and the three counters.
    QTest::addColumn<int>("operation");  // 2 join, 3 exclusive
    QTest::addColumn<int>("classificar");
    QTest::addColumn<QStringList>("blackList");
    QTest::addColumn<QList<QByteArray>>("files");
    QTest::addColumn<QStringList>("result1");
    QTest::addColumn<QStringList>("result2");
    QTest::addColumn<QList<qint64>>("counters");  // Lidos, Ok, Desprezados

    // Four lines read, three kept, one repeat. result2 gives the repeat count and then each
    // repeated address.
    QTest::newRow("join: shared address")
        << 2 << 0 << QStringList() << QList<QByteArray>{"a@x.com\nb@x.com\n", "b@x.com\nc@x.com\n"}
        << QStringList{"a@x.com", "b@x.com", "c@x.com"} << QStringList{"Repetidos:1", "b@x.com"}
        << QList<qint64>{4, 3, 1};
    QTest::newRow("join: case makes two entries")
        << 2 << 0 << QStringList() << QList<QByteArray>{"A@x.com\r\n", "a@x.com\r\n"}
        << QStringList{"A@x.com", "a@x.com"} << QStringList{"Repetidos:0"}
        << QList<qint64>{2, 2, 0};
    // Blanks around an item are removed. Both blank lines count in Lidos; the first is kept as an
    // empty line and the second is a repeat.
    QTest::newRow("join: blank lines and surrounding blanks")
        << 2 << 0 << QStringList() << QList<QByteArray>{"a@x.com\n\n  b@x.com  \n\n"}
        << QStringList{"a@x.com", "", "b@x.com"} << QStringList{"Repetidos:1", ""}
        << QList<qint64>{4, 3, 1};
    QTest::newRow("join: black-listed counts nowhere")
        << 2 << 0 << QStringList{"@x.com"} << QList<QByteArray>{"a@x.com\nb@y.com\n"}
        << QStringList{"b@y.com"} << QStringList{"Repetidos:0"} << QList<qint64>{1, 1, 0};
    QTest::newRow("join: by domain") << 2 << int(PorDominio) << QStringList()
                                     << QList<QByteArray>{"x@b.com\ny@b.com\n", "z@a.com\n"}
                                     << QStringList{"z@a.com", "y@b.com", "x@b.com"}
                                     << QStringList{"Repetidos:0"} << QList<qint64>{3, 3, 0};
    QTest::newRow("join: nothing kept")
        << 2 << 0 << QStringList() << QList<QByteArray>{""} << QStringList{}
        << QStringList{"Repetidos:0"} << QList<qint64>{0, 0, 0};

    // Exclusive: result1 lists the first file's items not found in any later file, then "total:N".
    // Every item from a later file counts in Desprezados, as do the first file's removed items: 5
    // read, 2 kept, 3 dropped.
    QTest::newRow("exclusive: first example")
        << 3 << 0 << QStringList() << QList<QByteArray>{"a\nb\nc\n", "b\nx\n"}
        << QStringList{"Exclusivos do primeiro arquivo:", "a", "c", "total:2"}
        << QStringList{"Foram desprezados:1", "b"} << QList<qint64>{5, 2, 3};
    QTest::newRow("exclusive: twice in the second file")
        << 3 << 0 << QStringList() << QList<QByteArray>{"a\nb\n", "b\nb\n"}
        << QStringList{"Exclusivos do primeiro arquivo:", "a", "total:1"}
        << QStringList{"Foram desprezados:1", "b"} << QList<qint64>{4, 1, 3};
    QTest::newRow("exclusive: found in the third file only")
        << 3 << 0 << QStringList() << QList<QByteArray>{"a\nb\nc\n", "x\n", "c\n"}
        << QStringList{"Exclusivos do primeiro arquivo:", "a", "b", "total:2"}
        << QStringList{"Foram desprezados:1", "c"} << QList<qint64>{5, 2, 3};
    QTest::newRow("exclusive: black-listed counted in Lidos of the first file")
        << 3 << 0 << QStringList{"@y.com"} << QList<QByteArray>{"a@x.com\nb@y.com\n", "z\n"}
        << QStringList{"Exclusivos do primeiro arquivo:", "a@x.com", "total:1"}
        << QStringList{"Foram desprezados:0"} << QList<qint64>{3, 1, 1};
    QTest::newRow("exclusive: no black list on the other files")
        << 3 << 0 << QStringList{"@y.com"} << QList<QByteArray>{"a@x.com\n", "a@x.com\n"}
        << QStringList{"Exclusivos do primeiro arquivo:", "total:0"}
        << QStringList{"Foram desprezados:1", "a@x.com"} << QList<qint64>{2, 0, 2};
    // The repeated "a" counts in Desprezados but is not listed in result2.
    QTest::newRow("exclusive: repeated in the first file")
        << 3 << 0 << QStringList() << QList<QByteArray>{"a\na\nb\n", "z\n"}
        << QStringList{"Exclusivos do primeiro arquivo:", "a", "b", "total:2"}
        << QStringList{"Foram desprezados:0"} << QList<qint64>{4, 2, 2};
    // The blank line counts in Ok yet is not written, so total stays 2 while Ok is 3.
    QTest::newRow("exclusive: blank line kept but not written")
        << 3 << 0 << QStringList() << QList<QByteArray>{"a\n\nb\n", "z\n"}
        << QStringList{"Exclusivos do primeiro arquivo:", "a", "b", "total:2"}
        << QStringList{"Foram desprezados:0"} << QList<qint64>{4, 3, 1};
    QTest::newRow("exclusive: in order after removals, by name")
        << 3 << int(PorNome) << QStringList()
        << QList<QByteArray>{"c@b.com\na@c.com\nb@a.com\nd@a.com\n", "a@c.com\n"}
        << QStringList{"Exclusivos do primeiro arquivo:", "b@a.com", "c@b.com", "d@a.com",
                       "total:3"}
        << QStringList{"Foram desprezados:1", "a@c.com"} << QList<qint64>{5, 3, 2};
    QTest::newRow("exclusive: in order after removals, by domain")
        << 3 << int(PorDominio) << QStringList()
        << QList<QByteArray>{"c@b.com\na@c.com\nb@a.com\nd@a.com\n", "a@c.com\n"}
        << QStringList{"Exclusivos do primeiro arquivo:", "b@a.com", "d@a.com", "c@b.com",
                       "total:3"}
        << QStringList{"Foram desprezados:1", "a@c.com"} << QList<qint64>{5, 3, 2};
}

void TestVintropOperations::lists() {
    QFETCH(int, operation);
    QFETCH(int, classificar);
    QFETCH(QStringList, blackList);
    QFETCH(QList<QByteArray>, files);
    QFETCH(QStringList, result1);
    QFETCH(QStringList, result2);
    QFETCH(QList<qint64>, counters);
    QStringList paths;
    // Files are written as l1.txt, l2.txt and so on, in the row's order.
    for (int i = 0; i < files.size(); ++i)
        paths << file(QStringLiteral("l%1.txt").arg(i + 1), files[i]);
    Recorder rec;
    const ListaNegra bl = blackListOf(blackList);
    const RunResult r =
        operation == 2
            ? sumLists(paths, classificar, bl, path("result1.txt"), path("result2.txt"), rec)
            : exclusiveToFirst(paths, classificar, bl, path("result1.txt"), path("result2.txt"),
                               rec);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(resultLines(path("result1.txt")), result1);
    QCOMPARE(resultLines(path("result2.txt")), result2);
    // The observer's totals and the RunResult counters must both match the row.
    QCOMPARE((QList<qint64>{rec.lidos, rec.ok, rec.desprezados}), counters);
    QCOMPARE((QList<qint64>{r.lidos, r.okCount, r.desprezados}), counters);
}

void TestVintropOperations::listsMatchAcrossEncodings() {
    // The same accented address from a UTF-8 file and from a Windows-1252 file is one address.
    const QString a = QStringLiteral("joão@exemplo.com.br");
    // The same text stored in UTF-8 with LF and in Windows-1252 with CR LF decodes to equal items,
    // giving one repeat.
    const QStringList paths = {file("u.txt", (a + "\n").toUtf8()),
                               file("w.txt", encodeWindows1252(a + "\r\n"))};
    Recorder rec;
    QVERIFY(sumLists(paths, 0, {}, path("result1.txt"), path("result2.txt"), rec).ok);
    // result1 is written in Windows-1252, so "ã" is one byte, followed by CR LF.
    QCOMPARE(readBytes(path("result1.txt")), QByteArray("jo\xE3o@exemplo.com.br\r\n"));
    QCOMPARE(resultLines(path("result2.txt")), QStringList({"Repetidos:1", a}));
}

void TestVintropOperations::listOverLimitIsRefused_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("distinct");
    QTest::addColumn<int>("repeatedCopies");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("named");  // the file being read when the list overflowed
    QTest::newRow("join: 100,000 in all fit") << 2 << 99999 << 0 << false << "";
    QTest::newRow("join: 100,001 in all refused") << 2 << 100000 << 0 << true << "other.txt";
    // Repeated lines count toward the limit: big.txt alone overflows even though it has one
    // distinct address.
    QTest::newRow("join: 100,001 repetitions refused") << 2 << 1 << 100002 << true << "big.txt";
    QTest::newRow("exclusive: 100,001 distinct refused") << 3 << 100001 << 0 << true << "big.txt";
}

void TestVintropOperations::listOverLimitIsRefused() {
    QFETCH(int, operation);
    QFETCH(int, distinct);
    QFETCH(int, repeatedCopies);
    QFETCH(bool, refused);
    QFETCH(QString, named);
    QByteArray bytes;
    for (int i = 0; i < distinct; ++i) bytes += "u" + QByteArray::number(i) + "@x.com\n";
    for (int i = 0; i < repeatedCopies; ++i) bytes += "u0@x.com\n";
    const QStringList paths = {file("big.txt", bytes), file("other.txt", "z@z.com\n")};
    Recorder rec;
    const RunResult r =
        operation == 2
            ? sumLists(paths, 0, {}, path("result1.txt"), path("result2.txt"), rec)
            : exclusiveToFirst(paths, 0, {}, path("result1.txt"), path("result2.txt"), rec);
    QCOMPARE(!r.ok, refused);
    // A refused list leaves neither result file behind.
    QCOMPARE(QFileInfo::exists(path("result1.txt")), !refused);
    QCOMPARE(QFileInfo::exists(path("result2.txt")), !refused);
    if (refused) {
        // The limit appears in the error as "100.000", with a dot.
        QVERIFY2(r.error.contains(QStringLiteral("100.000")), qPrintable(r.error));
        QVERIFY2(r.error.contains(path(named)), qPrintable(r.error));
    } else {
        QCOMPARE(resultLines(path("result1.txt")).size(), distinct + 1);  // + "z@z.com"
    }
}

void TestVintropOperations::listStopsAtUnreadableFile_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("missingIndex");
    QTest::newRow("join, first file") << 2 << 0;
    QTest::newRow("join, second file") << 2 << 1;
    QTest::newRow("exclusive, first file") << 3 << 0;
    QTest::newRow("exclusive, second file") << 3 << 1;
}

void TestVintropOperations::listStopsAtUnreadableFile() {
    QFETCH(int, operation);
    QFETCH(int, missingIndex);
    // Earlier results stay as they were.
    file("result1.txt", "antes\r\n");
    QStringList paths = {file("a.txt", "a@x.com\n"), file("b.txt", "b@x.com\n")};
    // Replaces the first or the second input with a path that was never written.
    paths[missingIndex] = path("sumiu.txt");
    Recorder rec;
    const RunResult r =
        operation == 2
            ? sumLists(paths, 0, {}, path("result1.txt"), path("result2.txt"), rec)
            : exclusiveToFirst(paths, 0, {}, path("result1.txt"), path("result2.txt"), rec);
    QVERIFY(!r.ok);
    // The error quotes the missing path in double quotes.
    QVERIFY2(r.error.contains(QStringLiteral("\"") + path("sumiu.txt") + QStringLiteral("\"")),
             qPrintable(r.error));
    QCOMPARE(readBytes(path("result1.txt")), QByteArray("antes\r\n"));
    QVERIFY(!QFileInfo::exists(path("result2.txt")));
}

void TestVintropOperations::extractionMatchesTheModel_data() {
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("classificar");
    QTest::addColumn<QString>("separator");
    // Each row gives a seed, an order and an optional separator; an empty separator means CR LF
    // after each address.
    QTest::newRow("small files, no order") << 1u << int(NaoClassificar) << QString();
    QTest::newRow("small files, by name") << 2u << int(PorNome) << QString();
    QTest::newRow("small files, by domain, separator") << 3u << int(PorDominio) << ";";
    QTest::newRow("other seed") << 4u << int(NaoClassificar) << QString();
}

void TestVintropOperations::extractionMatchesTheModel() {
    // The engine against the rules read literally, byte for byte, on many small mixed files
    // and on a few that span several parts.
    QFETCH(quint32, seed);
    QFETCH(int, classificar);
    QFETCH(QString, separator);
    for (const auto& [files, chars] :
         {std::pair{40, qsizetype(3000)}, std::pair{4, qsizetype(700000)}}) {
        const QList<QByteArray> corpus = mixedCorpus(seed, files, chars);
        QStringList paths;
        for (qsizetype i = 0; i < corpus.size(); ++i)
            paths << file(QStringLiteral("m%1.txt").arg(i), corpus[i]);
        ExtractionOptions options;
        options.classificar = classificar;
        // separador is switched on only when a separator text is given.
        options.separador = !separator.isEmpty();
        options.textoSeparador = separator;
        Recorder rec;
        QVERIFY(extractAddresses(paths, options, {}, path("r.txt"), rec).ok);
        const QByteArray expected = model::extraction(corpus, classificar, separator);
        // The expected result must hold more than 50 "@", so the comparison is not met by a nearly
        // empty output.
        QVERIFY(expected.count('@') > 50);
        const QByteArray got = readBytes(path("r.txt"));
        if (got != expected) {
            // Finds the first differing byte and reports 80 bytes around it from each side, shown
            // as Latin-1.
            qsizetype i = 0;
            while (i < got.size() && i < expected.size() && got[i] == expected[i]) ++i;
            QFAIL(qPrintable(
                QStringLiteral("differs at byte %1: got \"%2\", expected \"%3\"")
                    .arg(i)
                    .arg(QString::fromLatin1(got.mid(qMax<qsizetype>(0, i - 40), 80)),
                         QString::fromLatin1(expected.mid(qMax<qsizetype>(0, i - 40), 80)))));
        }
    }
}

void TestVintropOperations::mixedCorpusResultUnchanged() {
    // The result file of a corpus mixing Windows-1252 and UTF-8 files, as recorded when the
    // extraction worked field by field on decoded parts (and recorded again when tails of longer
    // addresses stopped being taken): any change to how files are read or searched must leave
    // it byte for byte the same.
    const QList<QByteArray> corpus = mixedCorpus(2026, 8, 650000);
    QStringList paths;
    for (qsizetype i = 0; i < corpus.size(); ++i)
        paths << file(QStringLiteral("c%1.txt").arg(i), corpus[i]);
    QStringList digests;
    // No order and domain order give the same size, since sorting only reorders lines. Only the
    // SHA-256 digests differ.
    for (int classificar : {int(NaoClassificar), int(PorDominio)}) {
        ExtractionOptions options;
        options.classificar = classificar;
        Recorder rec;
        QVERIFY(extractAddresses(paths, options, {}, path("r.txt"), rec).ok);
        const QByteArray got = readBytes(path("r.txt"));
        digests << QString::number(got.size()) + u' ' +
                       QString::fromLatin1(
                           QCryptographicHash::hash(got, QCryptographicHash::Sha256).toHex());
    }
    QCOMPARE(
        digests,
        QStringList({"144691 7780f88e1ed83bd10522f7908390b32216445e49d9c1b6fb19b8efb8c4bac76a",
                     "144691 d609930f2635bf719ba2fb8a1983f0999421c47ffd4b9bc84d2005a38f98891f"}));
}

void TestVintropOperations::longFieldIsOneItemOrRefused_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<bool>("refused");
    // FieldReader::kMaxField gives the largest field kept whole. The 3 MB row uses 3 << 20 bytes.
    const qsizetype cap = FieldReader::kMaxField;
    QTest::newRow("join, 3 MB field: one item") << 2 << qsizetype(3 << 20) << false;
    QTest::newRow("join, field at the cap: one item") << 2 << cap << false;
    QTest::newRow("join, 10 million @: refused") << 2 << qsizetype(10000000) << true;
    QTest::newRow("exclusive, 10 million @: refused") << 3 << qsizetype(10000000) << true;
}

void TestVintropOperations::longFieldIsOneItemOrRefused() {
    // A list item is never cut into pieces that would count as several items.
    QFETCH(int, operation);
    QFETCH(qsizetype, length);
    QFETCH(bool, refused);
    // a.txt holds a, one long field made only of "@", then b; b.txt repeats b.
    const QStringList paths = {file("a.txt", "a@x.com\n" + QByteArray(length, '@') + "\nb@x.com\n"),
                               file("b.txt", "b@x.com\n")};
    Recorder rec;
    const RunResult r =
        operation == 2
            ? sumLists(paths, 0, {}, path("result1.txt"), path("result2.txt"), rec)
            : exclusiveToFirst(paths, 0, {}, path("result1.txt"), path("result2.txt"), rec);
    QCOMPARE(!r.ok, refused);
    if (refused) {
        QVERIFY2(r.error.contains(QStringLiteral("\"") + paths[0] + QStringLiteral("\"")),
                 qPrintable(r.error));
        // A refused field names the file in quotes and mentions "4 MB", and leaves neither result
        // file.
        QVERIFY2(r.error.contains(QStringLiteral("4 MB")), qPrintable(r.error));
        QVERIFY(!QFileInfo::exists(path("result1.txt")));
        QVERIFY(!QFileInfo::exists(path("result2.txt")));
        return;
    }
    // a, the long field and b from the first file, then b again.
    QCOMPARE(r.lidos, 4);
    // Joining counts the second b as its one Desprezados.
    if (operation == 2) QCOMPARE(r.desprezados, 1);
    const QByteArray written = readBytes(path("result1.txt"));
    // The long field is written whole between two CR LF, as one item.
    QVERIFY(written.contains("\r\n" + QByteArray(length, '@') + "\r\n"));
}

void TestVintropOperations::systemReasonsInPortuguese() {
    // The system's reason comes in Portuguese first, its own words after it.
    Recorder rec;
    RunResult r =
        sumLists({path("sumiu.txt")}, 0, {}, path("result1.txt"), path("result2.txt"), rec);
    QVERIFY(!r.ok);
    // The Portuguese reason comes first, then an opening parenthesis for the system's own words.
    QVERIFY2(r.error.contains(QStringLiteral("o arquivo ou a pasta não existe (")),
             qPrintable(r.error));
    const QString a = file("a.txt", "a@x.com\n");
    // The output folder is missing, so writing result1 fails with a "não existe (" reason.
    r = sumLists({a}, 0, {}, path("nao-ha/result1.txt"), path("result2.txt"), rec);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(QStringLiteral("não existe (")), qPrintable(r.error));
    // The temporary directory itself given as an input file gets the folder reason.
    r = sumLists({dir_->path()}, 0, {}, path("result1.txt"), path("result2.txt"), rec);
    QVERIFY2(r.error.contains(QStringLiteral("é uma pasta, não um arquivo (")),
             qPrintable(r.error));
    // Leaves only owner write permission. A user who can still open the file makes the last check
    // meaningless, so it is skipped.
    QFile::setPermissions(a, QFileDevice::WriteOwner);
    if (QFile(a).open(QIODevice::ReadOnly)) QSKIP("running as a user who reads every file");
    r = sumLists({a}, 0, {}, path("result1.txt"), path("result2.txt"), rec);
    QVERIFY2(r.error.contains(QStringLiteral("sem permissão de acesso (")), qPrintable(r.error));
}

// Builds a main without a GUI application that runs every private slot. The moc include after it
// is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestVintropOperations)
#include "tst_vintrop_operations.moc"
