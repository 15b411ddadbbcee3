// The scrambled password and the start-up check.
#include <QRandomGenerator>
#include <QTest>

#include "startup/password.h"
#include "middle/testkit/scripted_ui.h"

using theme::Codifica_Senha;

namespace {

// The character codes as the scrambled text counts them (Windows-1252).
int cp1252Code(QChar ch) {
    // The code page characters above 127 are listed in code order, so a character's index plus
    // 0x80 is its code; any other character counts by its Unicode value, as codeOf does.
    static const QString high = QStringLiteral(
        "\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u008D"
        "\u017D\u008F\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A"
        "\u0153\u009D\u017E\u0178");
    const qsizetype i = high.indexOf(ch);
    return i >= 0 ? 0x80 + static_cast<int>(i) : ch.unicode();
}

QString scrambled(const QString& password, quint32 seed) {
    // A seeded generator makes each scrambled value repeatable for a given seed.
    QRandomGenerator random(seed);
    return Codifica_Senha(password, 1, random);
}

}  // namespace

class TestPassword : public QObject {
    Q_OBJECT
  private slots:
    void scrambleLayout();
    void roundTrip_data();
    void roundTrip();
    void scramblesDiffer();
    void tooLongIsRefused();
    void unscrambleByHand_data();
    void unscrambleByHand();
    void otherModesAreEmpty_data();
    void otherModesAreEmpty();
    void startupCheck_data();
    void startupCheck();
};

void TestPassword::scrambleLayout() {
    // abc over many seeds: the layout holds every time, and the start covers 23 to 79.
    int lowest = 100;
    int highest = 0;
    for (quint32 seed = 1; seed <= 2000; ++seed) {
        const QString s = scrambled(QStringLiteral("abc"), seed);
        QCOMPARE(s.size(), 100);
        bool ok = false;
        const int start = s.mid(10, 2).toInt(&ok);
        QVERIFY(ok);
        QVERIFY2(start >= 23 && start <= 79, qPrintable(s.mid(10, 2)));
        // The length field holds 3 for abc, zero-padded to two digits.
        QCOMPARE(s.mid(20, 2), QStringLiteral("03"));
        // Each letter is raised by 10: a (97) becomes k (107), b becomes l and c becomes m.
        QCOMPARE(s.mid(start - 1, 3), QStringLiteral("klm"));
        for (int i = 0; i < 100; ++i) {
            // Only the filler is checked: the two two-digit fields and the three password places
            // are skipped.
            if (i == 10 || i == 11 || i == 20 || i == 21 || (i >= start - 1 && i < start + 2))
                continue;
            const int code = cp1252Code(s.at(i));
            QVERIFY2(code >= 40 && code <= 131, qPrintable(QString::number(code)));
        }
        lowest = std::min(lowest, start);
        highest = std::max(highest, start);
        QCOMPARE(Codifica_Senha(s, 2), QStringLiteral("abc"));
    }
    QCOMPARE(lowest, 23);
    QCOMPARE(highest, 79);
}

void TestPassword::roundTrip_data() {
    QTest::addColumn<QString>("password");
    QTest::newRow("empty") << QString();
    QTest::newRow("one letter") << QStringLiteral("a");
    QTest::newRow("letters and digits") << QStringLiteral("Senha123");
    QTest::newRow("accents") << QStringLiteral("ação É ü");
    QTest::newRow("spaces at both ends") << QStringLiteral("  com espaços ");
    QTest::newRow("only spaces") << QStringLiteral("   ");
    QTest::newRow("punctuation") << QStringLiteral("~^'\"!@#$%&*()-_=+[]{};:,.<>/?\\|");
    QTest::newRow("euro, code page high half") << QStringLiteral("€uro ‰ Œ");
    // ÿ is code 255, so raised by 10 it becomes 265, past the code page, and is stored as that
    // Unicode value.
    QTest::newRow("ÿ, beyond 255 once raised") << QStringLiteral("ÿÿ");
    QTest::newRow("22 characters") << QStringLiteral("abcdefghijklmnopqrstuv");
    QTest::newRow("40 characters") << QString(40, QLatin1Char('x'));
    // 78 characters fit only from position 23: the last start is min(79, 101 - 78) = 23.
    QTest::newRow("78 characters, the most") << QString(78, QLatin1Char('z'));
}

void TestPassword::roundTrip() {
    QFETCH(QString, password);
    for (quint32 seed : {1u, 7u, 99u, 12345u}) {
        const QString s = scrambled(password, seed);
        QCOMPARE(s.size(), 100);
        // The length field must match the password's length, 0 for the empty one.
        QCOMPARE(s.mid(20, 2).toInt(), password.size());
        QCOMPARE(Codifica_Senha(s, 2), password);
    }
    // The program's own generator too.
    QCOMPARE(Codifica_Senha(Codifica_Senha(password, 1), 2), password);
}

void TestPassword::scramblesDiffer() {
    const QString a = scrambled(QStringLiteral("segredo"), 1);
    const QString b = scrambled(QStringLiteral("segredo"), 2);
    QVERIFY(a != b);
    QCOMPARE(Codifica_Senha(a, 2), Codifica_Senha(b, 2));
    // Two scrambles from the global generator are expected to differ, though both read back the
    // same.
    QVERIFY(Codifica_Senha(QStringLiteral("segredo"), 1) !=
            Codifica_Senha(QStringLiteral("segredo"), 1));
}

void TestPassword::tooLongIsRefused() {
    // Never a value that reads back as some other password: nothing at all.
    QCOMPARE(scrambled(QString(79, QLatin1Char('z')), 3), QString());
    QCOMPARE(scrambled(QString(120, QLatin1Char('z')), 3), QString());
    QVERIFY(!scrambled(QString(theme::kPasswordMaxLength, QLatin1Char('z')), 3).isEmpty());
}

void TestPassword::unscrambleByHand_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("password");

    // "test" at 30: t+10 is "~", e+10 "o", s+10 "}".
    QString s(100, QLatin1Char('('));
    s.replace(10, 2, QStringLiteral("30"));
    s.replace(20, 2, QStringLiteral("04"));
    // Position 30 is index 29; the fourth character is t again.
    s.replace(29, 4, QStringLiteral("~o}~"));
    QTest::newRow("made by hand") << s << QStringLiteral("test");

    // Fields read from their leading digits: "7x" is 7, "3 " is 3.
    QString t(100, QLatin1Char('*'));
    t.replace(10, 2, QStringLiteral("7x"));
    t.replace(20, 2, QStringLiteral("3 "));
    // Start 7 is index 6; length 3 reads kKl, each lowered by 10: k to a, K (75) to A (65), l to
    // b.
    t.replace(6, 3, QStringLiteral("kKl"));
    QTest::newRow("leading digits") << t << QStringLiteral("aAb");

    // A code page character: Š is 138 there, so it stands for code 128, the euro sign.
    QString u(100, QLatin1Char('a'));
    u.replace(10, 2, QStringLiteral("50"));
    u.replace(20, 2, QStringLiteral("01"));
    // Start 50 is index 49, the one character that length 1 reads.
    u[49] = QChar(0x0160);
    QTest::newRow("Windows-1252 code") << u << QStringLiteral("€");

    QTest::newRow("the missing-key text") << theme::kPasswordKeyText << QString();
    QTest::newRow("empty") << QString() << QString();
    // With no digits in either field, the start and the length both read as 0, so nothing is read.
    QTest::newRow("no digits") << QString(100, QLatin1Char('x')) << QString();

    // Damaged values end early instead of reading outside themselves.
    QString v(40, QLatin1Char('k'));
    v.replace(10, 2, QStringLiteral("38"));
    v.replace(20, 2, QStringLiteral("05"));
    // Length 5 from start 38 needs indices 37 to 41; only 37 to 39 exist in 40 characters, and
    // each k there is lowered to a.
    QTest::newRow("runs past the end") << v << QStringLiteral("aaa");
    QString w(100, QLatin1Char('k'));
    w.replace(10, 2, QStringLiteral("00"));
    w.replace(20, 2, QStringLiteral("02"));
    // Start 0 puts the first place at index -1, which is skipped; the second place, index 0, gives
    // a.
    QTest::newRow("starts at 0") << w << QStringLiteral("a");
}

void TestPassword::unscrambleByHand() {
    QFETCH(QString, stored);
    QFETCH(QString, password);
    QCOMPARE(Codifica_Senha(stored, 2), password);
}

void TestPassword::otherModesAreEmpty_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("0") << 0;
    QTest::newRow("3") << 3;
    QTest::newRow("-1") << -1;
}

void TestPassword::otherModesAreEmpty() {
    QFETCH(int, mode);
    // Any mode other than 1 or 2 returns a null string, whatever the input.
    QVERIFY(Codifica_Senha(QStringLiteral("abc"), mode).isNull());
    QVERIFY(Codifica_Senha(scrambled(QStringLiteral("abc"), 5), mode).isNull());
}

void TestPassword::startupCheck_data() {
    QTest::addColumn<bool>("proteger");
    QTest::addColumn<bool>("keyPresent");
    QTest::addColumn<QString>("password");  // scrambled into the key when present
    QTest::addColumn<bool>("answers");      // false: the box is cancelled
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("goesOn");

    QTest::newRow("protection off") << false << true << "segredo" << false << "" << true;
    QTest::newRow("right") << true << true << "segredo" << true << "segredo" << true;
    QTest::newRow("wrong") << true << true << "segredo" << true << "errado" << false;
    QTest::newRow("case counts") << true << true << "segredo" << true << "Segredo" << false;
    QTest::newRow("a space counts") << true << true << "segredo" << true << "segredo " << false;
    QTest::newRow("spaces kept in the password")
        << true << true << " segredo " << true << " segredo " << true;
    QTest::newRow("cancelled") << true << true << "segredo" << false << "" << false;
    QTest::newRow("key missing, empty answer") << true << false << "" << true << "" << true;
    // A missing key means the empty password, and a cancelled box counts as an empty answer, so
    // the program goes on.
    QTest::newRow("key missing, cancelled") << true << false << "" << false << "" << true;
    QTest::newRow("key missing, something typed") << true << false << "" << true << "x" << false;
    QTest::newRow("empty password stored") << true << true << "" << true << "" << true;
}

void TestPassword::startupCheck() {
    QFETCH(bool, proteger);
    QFETCH(bool, keyPresent);
    QFETCH(QString, password);
    QFETCH(bool, answers);
    QFETCH(QString, typed);
    QFETCH(bool, goesOn);

    std::optional<QString> key;
    if (keyPresent) key = scrambled(password, 77);

    ui::ScriptedUi ui;
    if (proteger) {
        // nullopt plays a cancelled box.
        ui.expectInput(answers ? std::optional<QString>(typed) : std::nullopt);
        if (!goesOn) ui.expectMessage(QStringLiteral("Senha incorreta"));
    }
    QCOMPARE(theme::checkStartupPassword(ui, proteger, key), goesOn);
    ui.verifyDone();

    if (!proteger) {
        // With the protection off, no box or message is shown at all.
        QVERIFY(ui.calls().isEmpty());
        return;
    }
    const auto inputs = ui.callsOf(ui::ScriptedUi::Kind::Input);
    QCOMPARE(inputs.size(), 1);
    QCOMPARE(inputs[0].text, QStringLiteral("Digite a senha"));
    QCOMPARE(inputs[0].title, QStringLiteral("Telmora"));
    QVERIFY(inputs[0].secret);
    const auto shown = ui.messages();
    // Only a failing check shows the message.
    QCOMPARE(shown.size(), goesOn ? 0 : 1);
    if (!goesOn) {
        QCOMPARE(shown[0].text, QStringLiteral("Senha incorreta"));
        QCOMPARE(shown[0].title, QStringLiteral("Telmora"));
        QCOMPARE(shown[0].buttons, ui::Buttons::Ok);
    }
}

QTEST_MAIN(TestPassword)
#include "tst_password.moc"
