// The Windows-1252 table: every byte round-trips, the printable 0x80-0x9F codes map to their
// characters, and characters outside the code page become "?" and are counted.
#include <QTest>

#include "ground/codec/windows1252.h"

class TstCodec : public QObject {
    Q_OBJECT

  private slots:
    // All 256 bytes decode to 256 characters, and encoding those gives back the same bytes with
    // nothing counted as lost, the five undefined codes included.
    void everyByteRoundTrips() {
        QByteArray all;
        for (int b = 0; b < 256; ++b) all += char(b);
        const QString text = codec::decodeWindows1252(all);
        QCOMPARE(text.size(), 256);
        qsizetype lost = 0;
        QCOMPARE(codec::encodeWindows1252(text, &lost), all);
        QCOMPARE(lost, qsizetype(0));
    }
    void characters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("unmappable");
        QTest::newRow("euro") << QStringLiteral("€") << QByteArray("\x80") << 0;
        QTest::newRow("accents") << QStringLiteral("ÁçÕü") << QByteArray("\xC1\xE7\xD5\xFC") << 0;
        QTest::newRow("quotes") << QStringLiteral("“x”") << QByteArray("\x93x\x94") << 0;
        QTest::newRow("undefined code") << QString(QChar(0x8D)) << QByteArray("\x8D") << 0;
        // The arrow and the emoji each become one "?". The emoji is one "?" even though it is two
        // UTF-16 units, so lost is 2.
        QTest::newRow("outside") << QStringLiteral("a→b😀") << QByteArray("a?b?") << 2;
    }
    void characters() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(int, unmappable);
        qsizetype lost = 0;
        QCOMPARE(codec::encodeWindows1252(text, &lost), bytes);
        QCOMPARE(int(lost), unmappable);
        // Decoding is compared only when nothing was lost, because "?" decodes to "?" and not to
        // the character it replaced.
        if (unmappable == 0) QCOMPARE(codec::decodeWindows1252(bytes), text);
    }
};

QTEST_APPLESS_MAIN(TstCodec)
#include "tst_codec.moc"
