// The opening picture: its growth, its pauses, its end, and the picture itself.
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include "startup/form1.h"
#include "middle/testkit/scripted_ui.h"

using theme::Form1;

namespace {

struct Frame {
    int ms;
    QSize size;
    QPoint pos;
    bool visible;
};

}  // namespace

class TestForm1 : public QObject {
    Q_OBJECT
  private slots:
    void growth_data();
    void growth();
    void playsOnce();
    void pictureLooksRight();
};

void TestForm1::growth_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("first");
    QTest::addColumn<QList<QSize>>("steps");

    // A twentieth of the screen, then each side times 1.2 in whole pixels, 14 times.
    QTest::newRow("1280x800") << QSize(1280, 800) << QSize(64, 40)
                              << QList<QSize>{{77, 48},   {92, 58},   {110, 70},  {132, 84},
                                              {158, 101}, {190, 121}, {228, 145}, {274, 174},
                                              {329, 209}, {395, 251}, {474, 301}, {569, 361},
                                              {683, 433}, {820, 520}};
    QTest::newRow("800x600, integer division")
        << QSize(810, 610) << QSize(40, 30)
        << QList<QSize>{{48, 36},   {58, 43},   {70, 52},   {84, 62},   {101, 74},
                        {121, 89},  {145, 107}, {174, 128}, {209, 154}, {251, 185},
                        {301, 222}, {361, 266}, {433, 319}, {520, 383}};
}

void TestForm1::growth() {
    QFETCH(QSize, screen);
    QFETCH(QSize, first);
    QFETCH(QList<QSize>, steps);

    ui::ScriptedUi ui;
    ui.setScreenSize(screen);
    Form1 form(ui, theme::Cores());
    QList<Frame> frames;
    ui.onPause([&](int ms) { frames << Frame{ms, form.size(), form.pos(), form.isVisible()}; });
    QSignalSpy finished(&form, &Form1::finished);

    form.showAtStart();
    QCOMPARE(form.size(), first);
    QCOMPARE(form.pos(),
             QPoint((screen.width() - first.width()) / 2, (screen.height() - first.height()) / 2));
    QVERIFY(form.isVisible());
    QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(finished.count(), 0);

    form.play();

    QCOMPARE(frames.size(), 15);
    for (int i = 0; i < 14; ++i) {
        QCOMPARE(frames[i].ms, 5);
        QCOMPARE(frames[i].size, steps[i]);
        QCOMPARE(frames[i].pos, QPoint((screen.width() - steps[i].width()) / 2,
                                       (screen.height() - steps[i].height()) / 2));
        QVERIFY(frames[i].visible);
    }
    QCOMPARE(frames[14].ms, 1500);
    QCOMPARE(frames[14].size, steps.last());
    QVERIFY(frames[14].visible);
    QVERIFY(!form.isVisible());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(ui.pauses().size(), 15);
}

void TestForm1::playsOnce() {
    // The program's way: start() shows it and plays from the event loop.
    ui::ScriptedUi ui;
    Form1 form(ui, theme::Cores());
    QSignalSpy finished(&form, &Form1::finished);
    form.start();
    QVERIFY(form.isVisible());
    QCOMPARE(form.size(), QSize(64, 40));
    QVERIFY(finished.wait(5000));
    QCOMPARE(ui.pauses().size(), 15);
    form.play();  // a second activation does not play it again
    QCOMPARE(ui.pauses().size(), 15);
    QCOMPARE(finished.count(), 1);
}

void TestForm1::pictureLooksRight() {
    ui::ScriptedUi ui;
    const theme::Cores cores;
    Form1 form(ui, cores);
    QImage last;
    ui.onPause([&](int ms) {
        if (ms == Form1::kFinalPauseMs) last = form.grab().toImage();
    });
    form.showAtStart();
    form.play();
    QCOMPARE(last.size(), QSize(820, 520));

    // Whoever wants to look at it: TELMORA_SHOTS=<folder>.
    const QString shots = qEnvironmentVariable("TELMORA_SHOTS");
    if (!shots.isEmpty()) QVERIFY(last.save(QDir(shots).filePath(QStringLiteral("form1.png"))));

    // Dark at the top, lighter at the bottom, as the theme's gradient goes.
    const QColor top = last.pixelColor(410, 2);
    const QColor bottom = last.pixelColor(410, 517);
    QVERIFY(top.lightness() < bottom.lightness());
    QCOMPARE(last.pixelColor(819, 519),
             theme::toQColor(theme::degradeLine(520, 520, cores.cor_fundo, cores.cor_media)));
    // The name is written in the foreground colour, centred: plenty of its pixels on the middle
    // band, balanced left and right.
    int left = 0;
    int right = 0;
    for (int y = 200; y < 380; ++y)
        for (int x = 0; x < 820; ++x)
            if (last.pixelColor(x, y) == theme::toQColor(cores.cor_frente))
                (x < 410 ? left : right)++;
    QVERIFY2(left > 2000 && right > 2000, qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
    QVERIFY(std::abs(left - right) < (left + right) / 4);

    // The same picture is drawn for any size.
    const QImage small = Form1::picture(QSize(64, 40), cores);
    QCOMPARE(small.size(), QSize(64, 40));
    QVERIFY(Form1::picture(QSize(), cores).isNull());
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
