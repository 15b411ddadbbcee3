/*
 * Checks the layout of the accepted-endings list and Terminacao_Valida's verdicts, one data row
 * per ending.
 */
#include <QSet>
#include <QTest>

#include "ground/text_rules/email_endings.h"

using namespace text_rules;

class TestEmailEndings : public QObject {
    Q_OBJECT

  private slots:
    void listShape();
    void terminacao_data();
    void terminacao();
};

void TestEmailEndings::listShape() {
    const QString list = acceptedEmailEndings();
    QVERIFY(list.startsWith(QLatin1String(".COM.EDU.GOV.NET.BIZ.ORG.TV.AF")));
    QVERIFY(list.endsWith(QLatin1String(".ZM.ZW")));
    // Dropping the leading '.' before splitting avoids an empty first entry, leaving the 7 generic
    // endings followed by the 245 two-letter ones.
    const QStringList entries = list.mid(1).split(u'.');
    QCOMPARE(entries.size(), 7 + 245);
    for (qsizetype i = 7; i < entries.size(); ++i) QCOMPARE(entries[i].size(), 2);
    QCOMPARE(entries.count(QStringLiteral("TV")), 2);
    const QSet<QString> distinct(entries.begin(), entries.end());
    // One less than the entry count, because TV appears in both groups.
    QCOMPARE(distinct.size(), entries.size() - 1);  // TV is the only repeat
    for (const char* absent : {"INFO", "ME", "RS", "EU"})
        QVERIFY2(!distinct.contains(QLatin1String(absent)), absent);
}

void TestEmailEndings::terminacao_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("com") << "com" << true;
    QTest::newRow(".com") << ".com" << true;
    QTest::newRow("BR") << "BR" << true;
    QTest::newRow("br") << "br" << true;
    QTest::newRow("last entry") << "zw" << true;
    QTest::newRow("tv") << "tv" << true;
    // The whole list is searched as one text, so ".ED" is found inside ".EDU".
    QTest::newRow("prefix of EDU") << "ed" << true;
    QTest::newRow("prefix of GOV") << ".go" << true;
    QTest::newRow("info") << "info" << false;
    QTest::newRow("me") << "me" << false;
    QTest::newRow("eu") << "eu" << false;
    QTest::newRow("xy") << "xy" << false;
    QTest::newRow("one letter") << "c" << false;
    QTest::newRow("dot and one letter") << ".C" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot only") << "." << false;
    QTest::newRow("across entries") << "MB" << false;  // ".CO.M" holds no ".MB"
    // ".COMX" does not occur anywhere in the text.
    QTest::newRow("longer than an entry") << "comx" << false;
}

void TestEmailEndings::terminacao() {
    QFETCH(QString, ending);
    QFETCH(bool, accepted);
    QCOMPARE(Terminacao_Valida(ending), accepted);
}

QTEST_GUILESS_MAIN(TestEmailEndings)
#include "tst_email_endings.moc"
