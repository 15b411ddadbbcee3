// The photo editor's work: lighter and darker, the rectangle of a drag, the fields' numbers and
// the crop settings.
#include <QTest>

#include "ground/settings/settings.h"
#include "middle/testkit/sandbox.h"
#include "photoedit/photo_edit.h"

class TstPhotoEdit : public QObject {
    Q_OBJECT

  private slots:
    // The format is carried as an int column and cast back to QImage::Format in the test.
    void brightness_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QColor>("before");
        QTest::addColumn<int>("step");
        QTest::addColumn<QColor>("after");
        const int rgb32 = QImage::Format_RGB32, rgb888 = QImage::Format_RGB888,
                  argb = QImage::Format_ARGB32;
        QTest::newRow("lighter") << rgb32 << QColor(100, 150, 200) << 10 << QColor(110, 160, 210);
        QTest::newRow("darker") << rgb32 << QColor(100, 150, 200) << -10 << QColor(90, 140, 190);
        QTest::newRow("limited at 255")
            << rgb32 << QColor(250, 255, 0) << 10 << QColor(255, 255, 10);
        QTest::newRow("limited at 0") << rgb32 << QColor(5, 0, 255) << -10 << QColor(0, 0, 245);
        QTest::newRow("24-bit stays 24-bit")
            << rgb888 << QColor(1, 2, 3) << 10 << QColor(11, 12, 13);
        QTest::newRow("alpha kept")
            << argb << QColor(100, 100, 100, 128) << 10 << QColor(110, 110, 110, 128);
    }
    void brightness() {
        QFETCH(int, format);
        QFETCH(QColor, before);
        QFETCH(int, step);
        QFETCH(QColor, after);
        // Checking the corners (0, 0) and (6, 2) shows every pixel was changed, and the format
        // check shows a converted format such as RGB888 comes back in its own format.
        QImage img(7, 3, QImage::Format(format));
        img.fill(before);
        QVERIFY(photoedit::Brightness(img, step, step, step));
        QCOMPARE(int(img.format()), format);
        QCOMPARE(img.pixelColor(0, 0), after);
        QCOMPARE(img.pixelColor(6, 2), after);
    }

    // Three steps of 10 from (10, 20, 30) reach (40, 50, 60), because each call works on the
    // result of the one before.
    void stepsAccumulate() {
        QImage img(2, 2, QImage::Format_RGB32);
        img.fill(QColor(10, 20, 30));
        for (int i = 0; i < 3; ++i)
            QVERIFY(photoedit::Brightness(img, photoedit::kBrightnessStep,
                                          photoedit::kBrightnessStep, photoedit::kBrightnessStep));
        QCOMPARE(img.pixelColor(1, 1), QColor(40, 50, 60));
    }

    // Pictures that are not of 24-bit colour are refused and left as they were.
    void refused_data() {
        QTest::addColumn<int>("format");
        QTest::newRow("indexed (GIF)") << int(QImage::Format_Indexed8);
        QTest::newRow("grey") << int(QImage::Format_Grayscale8);
        QTest::newRow("16-bit") << int(QImage::Format_RGB16);
        QTest::newRow("monochrome") << int(QImage::Format_Mono);
    }
    // A grey RGB32 picture is converted to the format under test, and a copy is kept to prove the
    // refusal left it unchanged. A null image must be refused as well.
    void refused() {
        QFETCH(int, format);
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(QColor(100, 100, 100));
        img = img.convertToFormat(QImage::Format(format));
        const QImage copy = img.copy();
        QVERIFY(!photoedit::Brightness(img, 10, 10, 10));
        QCOMPARE(img, copy);
        QImage none;
        QVERIFY(!photoedit::Brightness(none, 10, 10, 10));
    }

    void dragRect_data() {
        QTest::addColumn<QPoint>("anchor");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("down and right")
            << QPoint(10, 20) << QPoint(50, 80) << QRect(10, 20, 40, 60);
        QTest::newRow("up and left") << QPoint(50, 80) << QPoint(10, 20) << QRect(10, 20, 40, 60);
        // Moving left and down past the anchor gives x from the pointer (20) and y from the anchor
        // (30), with a size of 10 x 15.
        QTest::newRow("past the anchor")
            << QPoint(30, 30) << QPoint(20, 45) << QRect(20, 30, 10, 15);
        // With no movement the size is 0 x 0, not 1 x 1.
        QTest::newRow("no move") << QPoint(5, 5) << QPoint(5, 5) << QRect(5, 5, 0, 0);
    }
    void dragRect() {
        QFETCH(QPoint, anchor);
        QFETCH(QPoint, pointer);
        QFETCH(QRect, rect);
        QCOMPARE(photoedit::dragRect(anchor, pointer), rect);
    }

    void fieldNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::newRow("digits") << "137" << 137;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("not a number") << "abc" << 0;
        QTest::newRow("mixed") << "12a" << 0;
        QTest::newRow("negative") << "-5" << 0;
        // 99999 is above the 16-bit maximum, so the result stops at 32767.
        QTest::newRow("above 16 bits") << "99999" << 32767;
        // The 24-digit input is cut to 12 digits before parsing, which gives 32767 instead of 0.
        QTest::newRow("very long") << "123456789012345678901234" << 32767;
    }
    void fieldNumber() {
        QFETCH(QString, text);
        QFETCH(int, number);
        QCOMPARE(photoedit::fieldNumber(text), number);
    }

    // In a fresh sandbox, saving the values just loaded must write nothing, which the "none"
    // fallback confirms. New values are then written and read back through a second Settings.
    void cropSettingsWrittenOnlyWhenChanged() {
        Sandbox box;
        settings::Settings s;
        s.load();
        QVERIFY(!photoedit::saveCropSettings(s, photoedit::CropSettings::of(s)));
        QCOMPARE(settings::readText(QStringLiteral("cortar_foto_larg"), QStringLiteral("none")),
                 QStringLiteral("none"));
        QVERIFY(photoedit::saveCropSettings(s, {100, 120, 5, 6, 1}));
        settings::Settings again;
        again.load();
        QCOMPARE(again.cortar_foto_larg, 100);
        QCOMPARE(again.cortar_foto_alt, 120);
        QCOMPARE(again.cortar_foto_x, 5);
        QCOMPARE(again.cortar_foto_y, 6);
        QCOMPARE(again.cortar_foto_autocortar, 1);
    }
};

// No widgets are made here, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TstPhotoEdit)
#include "tst_photo_edit.moc"
