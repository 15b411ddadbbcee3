// The reader of text files a block at a time: line ends of every kind, lines of UTF-8 and of
// Windows-1252 in one file, UTF-16, bytes that are no text, a line cut at the longest, a CR LF
// split between two blocks.
#include <QBuffer>
#include <QTest>

#include "ground/codec/line_reader.h"

namespace {

// What one read collects: the text, line end, cut flag and number of each line, then the reader's
// error() and notText() after the last next().
struct Read {
    QStringList lines;
    QStringList ends;
    QList<bool> cut;
    QList<int> numbers;
    QString error;
    bool notText = false;
};

// Feeds bytes through a LineReader over an in-memory buffer. maxLine defaults to kBlock, so short
// rows are never cut.
Read readAll(const QByteArray& bytes, qsizetype maxLine = 1 << 20) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // These two message starts come back as the beginning of error(), and the reason or the
    // device's error is appended to them.
    codec::LineReader in(buffer, maxLine,
                         {QStringLiteral("não é texto: "), QStringLiteral("não foi lido: ")});
    Read r;
    codec::Line line;
    while (in.next(line)) {
        r.lines << line.text;
        r.ends << QString(line.end);
        r.cut << line.cut;
        r.numbers << line.number;
    }
    r.error = in.error();
    r.notText = in.notText();
    return r;
}

// The FF FE mark followed by the raw units of s.
QByteArray utf16le(const QString& s) {
    return QByteArray("\xFF\xFE") +
           QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

}  // namespace

class TstLineReader : public QObject {
    Q_OBJECT

  private slots:
    void lines_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("ends");
        // Four lines, one of each end, with the last line having no end and so an end of "".
        QTest::newRow("every line end")
            << QByteArray("a\r\nb\nc\rd") << QStringList{"a", "b", "c", "d"}
            << QStringList{"\r\n", "\n", "\r", ""};
        // The first line is valid UTF-8. The second holds E7 E3, which UTF-8 does not allow there,
        // so each line is decoded in its own encoding.
        QTest::newRow("UTF-8 and Windows-1252 lines in one file")
            << (QStringLiteral("José\n").toUtf8() + QByteArray("Concei\xE7\xE3o\n"))
            << QStringList{QStringLiteral("José"), QStringLiteral("Conceição")}
            << QStringList{"\n", "\n"};
        // Bytes shaped like UTF-8 that UTF-8 forbids are Windows-1252 text.
        QTest::newRow("overlong form") << QByteArray("\xE0\x80\xAF\n")
                                       << QStringList{QStringLiteral("à€¯")} << QStringList{"\n"};
        // ED A0 80 would encode a surrogate, so the line is Windows-1252 and decodes to three
        // characters. It has no line end, so its end is "".
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80")
                                   << QStringList{QStringLiteral("í\u00A0€")} << QStringList{""};
        QTest::newRow("UTF-8 byte-order mark")
            << QByteArray("\xEF\xBB\xBF") + QStringLiteral("ação\r\n").toUtf8()
            << QStringList{QStringLiteral("ação")} << QStringList{"\r\n"};
        // Inside the reader the text passes through UTF-8 and comes back unchanged.
        QTest::newRow("UTF-16 with its mark")
            << utf16le(QStringLiteral("ab\r\nçã")) << QStringList{"ab", QStringLiteral("çã")}
            << QStringList{"\r\n", ""};
        // The 1A after the last line end is dropped and does not become a line of its own.
        QTest::newRow("lone end-of-file mark is no line")
            << QByteArray("a\r\n\x1A") << QStringList{"a"} << QStringList{"\r\n"};
        // An empty file gives no lines and no error.
        QTest::newRow("empty file") << QByteArray() << QStringList{} << QStringList{};
    }
    void lines() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, ends);
        const Read r = readAll(bytes);
        QCOMPARE(r.error, QString());
        QCOMPARE(r.lines, lines);
        QCOMPARE(r.ends, ends);
        QList<int> numbers;
        for (int i = 1; i <= lines.size(); ++i) numbers << i;
        QCOMPARE(r.numbers, numbers);
    }

    void bytesThatAreNoText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // The explicit length 8 keeps the NUL and the bytes after it. The NUL rejects the block
        // whatever else it holds.
        QTest::newRow("NUL") << QByteArray("abc\0def\n", 8)
                             << QStringLiteral("ele tem bytes nulos, como um arquivo binário.");
        QByteArray controls;
        // One 0x01 in every ten bytes: 10 controls in 100 bytes, which is more than 1 in 100.
        for (int i = 0; i < 100; ++i) controls += i % 10 ? 'x' : '\x01';
        QTest::newRow("control characters")
            << controls
            << QStringLiteral("ele tem caracteres de controle demais, como um arquivo binário.");
    }
    void bytesThatAreNoText() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const Read r = readAll(bytes);
        // The only block is rejected in the constructor, so next() never hands out a line.
        QVERIFY(r.lines.isEmpty());
        QVERIFY(r.notText);
        QCOMPARE(r.error, QStringLiteral("não é texto: ") + reason);
    }

    void longLineIsCutAndTheNextRead_data() {
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<qsizetype>("maxLine");
        QTest::newRow("its end in the same block") << qsizetype(25) << qsizetype(10);
        // The line spans three blocks: its first half block is handed over, and the rest is
        // skipped across two further fills until its LF.
        QTest::newRow("its end blocks later")
            << qsizetype(2 * codec::LineReader::kBlock + 5) << codec::LineReader::kBlock / 2;
    }
    void longLineIsCutAndTheNextRead() {
        QFETCH(qsizetype, length);
        QFETCH(qsizetype, maxLine);
        const Read r = readAll(QByteArray(length, 'x') + "\nnext\n", maxLine);
        QCOMPARE(r.lines, (QStringList{QString(maxLine, u'x'), QStringLiteral("next")}));
        QCOMPARE(r.cut, (QList<bool>{true, false}));
        QCOMPARE(r.numbers, (QList<int>{1, 2}));
    }

    void lineEndSplitBetweenBlocks() {
        // The CR is the last byte of the first block and the LF is the first of the second; the
        // two must still give one CR LF end.
        const qsizetype first = codec::LineReader::kBlock - 1;
        const Read r = readAll(QByteArray(first, 'a') + "\r\nb");
        QCOMPARE(r.lines, (QStringList{QString(first, u'a'), QStringLiteral("b")}));
        QCOMPARE(r.ends, (QStringList{"\r\n", ""}));
    }
};

QTEST_APPLESS_MAIN(TstLineReader)
#include "tst_line_reader.moc"
