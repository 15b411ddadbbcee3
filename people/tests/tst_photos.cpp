// The photo engine: which area, how a picture fits, the cuts, and storing a photo file.
#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

#include "ground/settings/settings.h"
#include "middle/frame/photo_files.h"
#include "people/photos.h"

using people::PhotoArea;

namespace {
// Left half red, right half blue.
QImage halves(int w, int h) {
    // Fills blue first, then paints columns 0 to w/2 - 1 red, so an odd width leaves the middle
    // column blue; e.g. w = 5 gives red columns 0 and 1 and blue columns 2 to 4. The tests sample
    // pixels well inside each half.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(0, 0, 255));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x) img.setPixel(x, y, qRgb(255, 0, 0));
    return img;
}
// Reads the whole file, so a test can compare the stored bytes with the chosen ones and tell a
// plain copy from a re-encoded picture.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
void writeBytes(const QString& path, const QByteArray& b) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(b);
}
// Encodes into memory with QImageWriter, so a test can write real JPEG bytes into a chosen file.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    QImageWriter(&b, format).write(image);
    return bytes;
}
// Fixed picture bytes that the tests compare byte for byte after storing;
// includeCopiesTheFileUnchanged expects them to read as a 2 by 1 picture.
const QByteArray kGif =
    QByteArray::fromHex("47494638396102000100800000ff00000000ff2c0000000002000100000202440a003b");
// Each channel may differ by up to 39 because scaling and JPEG encoding shift colours slightly.
// Pure red and pure blue still differ by 255 in two channels, so the two halves are never
// confused.
bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}
}  // namespace

class TstPhotos : public QObject {
    Q_OBJECT

  private slots:
    // Settings 1, 2 and 3 fix the area whatever the tag. Setting 4 takes it from the tag: "&G
    // Pequena" gives Large, "&Grande" gives Small, and any other tag gives None.
    void areaFor_data() {
        QTest::addColumn<int>("setting");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("area");
        QTest::newRow("small") << 1 << "&G Pequena" << int(PhotoArea::Small);
        QTest::newRow("large") << 2 << "&Grande" << int(PhotoArea::Large);
        QTest::newRow("no photo") << 3 << "&Grande" << int(PhotoArea::None);
        QTest::newRow("last: small") << 4 << "&Grande" << int(PhotoArea::Small);
        QTest::newRow("last: large") << 4 << "&G Pequena" << int(PhotoArea::Large);
        QTest::newRow("last: unknown tag") << 4 << "x" << int(PhotoArea::None);
    }
    void areaFor() {
        QFETCH(int, setting);
        QFETCH(QString, tag);
        QFETCH(int, area);
        QCOMPARE(int(people::areaFor(setting, tag)), area);
    }

    // Tall and wide pictures in both areas and both proportion modes; nothing divides by zero.
    void fittedSize_data() {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QSize>("drawn");
        // A tall 300 by 900 picture in 133 by 157 is limited by height, 157/900, so its width is
        // 300*157/900 = 52.3, expected 52. A wide 1200 by 300 picture in 374 by 436 gets height
        // 300*374/1200 = 93.5, expected 93, so the fraction is dropped. Stretched rows fill the
        // area and ignore the picture's proportion.
        QTest::newRow("tall, small, kept")
            << QSize(133, 157) << QSize(300, 900) << true << QSize(52, 157);
        QTest::newRow("wide, small, kept")
            << QSize(133, 157) << QSize(1200, 300) << true << QSize(133, 33);
        QTest::newRow("tall, large, kept")
            << QSize(374, 436) << QSize(300, 900) << true << QSize(145, 436);
        QTest::newRow("wide, large, kept")
            << QSize(374, 436) << QSize(1200, 300) << true << QSize(374, 93);
        QTest::newRow("tall, small, stretched")
            << QSize(133, 157) << QSize(300, 900) << false << QSize(133, 157);
        QTest::newRow("wide, large, stretched")
            << QSize(374, 436) << QSize(1200, 300) << false << QSize(374, 436);
        QTest::newRow("exact proportion")
            << QSize(133, 157) << QSize(266, 314) << true << QSize(133, 157);
        // At 133/4000 the height would be 0.03, yet the expected height is 1, so a drawing never
        // becomes less than one pixel high.
        QTest::newRow("a line of pixels")
            << QSize(133, 157) << QSize(4000, 1) << true << QSize(133, 1);
        // A zero width on either side expects the empty QSize().
        QTest::newRow("picture of width 0") << QSize(133, 157) << QSize(0, 100) << true << QSize();
        QTest::newRow("area of width 0") << QSize(0, 157) << QSize(100, 100) << true << QSize();
    }
    void fittedSize() {
        QFETCH(QSize, area);
        QFETCH(QSize, picture);
        QFETCH(bool, keep);
        QFETCH(QSize, drawn);
        QCOMPARE(people::fittedSize(area, picture, keep), drawn);
    }

    void ajustaFotoKeepsTheContent() {
        const QImage big = halves(4000, 3000);
        // 4000 by 3000 into 374 by 436 is limited by width, 374/4000, which gives a height of
        // 3000*374/4000 = 280.5, expected 280. Column 10 lies in the red half and column 363 in
        // the blue half.
        const QImage drawn = people::Ajusta_Foto(big, QSize(374, 436), true);
        QCOMPARE(drawn.size(), QSize(374, 280));
        QVERIFY(near(drawn.pixelColor(10, 140), Qt::red));
        QVERIFY(near(drawn.pixelColor(363, 140), Qt::blue));
        // A null image in gives a null image out.
        QVERIFY(people::Ajusta_Foto(QImage(), QSize(374, 436), true).isNull());
    }

    void centralPart_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("part");
        QTest::addColumn<QRect>("rect");
        // Each edge is (picture - part)/2: (640-137)/2 = 251.5 and (480-161)/2 = 159.5 are kept as
        // 251 and 159.
        QTest::newRow("camera 640x480")
            << QSize(640, 480) << QSize(137, 161) << QRect(251, 159, 137, 161);
        // (641-137)/2 is exactly 252, while (481-160)/2 = 160.5 gives 160.
        QTest::newRow("odd remainder dropped")
            << QSize(641, 481) << QSize(137, 160) << QRect(252, 160, 137, 160);
        // (100-137)/2 = -18.5 gives -18 and (80-161)/2 = -40.5 gives -40, so the fraction is cut
        // toward zero and the rectangle is not clipped to the picture.
        QTest::newRow("part larger: negative edges")
            << QSize(100, 80) << QSize(137, 161) << QRect(-18, -40, 137, 161);
    }
    void centralPart() {
        QFETCH(QSize, picture);
        QFETCH(QSize, part);
        QFETCH(QRect, rect);
        QCOMPARE(people::centralPart(picture, part), rect);
    }

    // A GIF included without the automatic crop is stored byte for byte under the ".jpg" name.
    void includeCopiesTheFileUnchanged() {
        QTemporaryDir dir;
        const QString chosen = dir.filePath("retrato.gif");
        writeBytes(chosen, kGif);
        const QString photo = dir.filePath("00012P01.jpg");
        settings::Settings s;
        const people::PhotoStoreResult r = people::includePhotoFile(chosen, photo, s);
        QVERIFY2(r.stored, qPrintable(r.error));
        QCOMPARE(bytesOf(photo), kGif);
        // The result also carries the decoded picture, so the caller can show it without reading
        // the file again.
        QCOMPARE(r.picture.size(), QSize(2, 1));
    }

    void includeWithAutomaticCrop() {
        QTemporaryDir dir;
        const QString chosen = dir.filePath("retrato.jpg");
        writeBytes(chosen, encoded(halves(400, 300), "JPEG"));
        const QString photo = dir.filePath("00012P01.jpg");
        settings::Settings s;
        // The 100 by 120 crop at (150, 10) of the 400 by 300 picture spans source columns 150 to
        // 249. The red half ends at column 199, so stored column 10 (source 160) is red and stored
        // column 90 (source 240) is blue.
        s.cortar_foto_autocortar = 1;
        s.cortar_foto_x = 150;
        s.cortar_foto_y = 10;
        s.cortar_foto_larg = 100;
        s.cortar_foto_alt = 120;
        const people::PhotoStoreResult r = people::includePhotoFile(chosen, photo, s);
        QVERIFY2(r.stored, qPrintable(r.error));
        // Written as a bitmap, explicitly, though the name says ".jpg".
        QCOMPARE(frame::detectImageFormat(bytesOf(photo)), QByteArray("BMP"));
        // frame::readPhoto must decode the bitmap even though the name ends in ".jpg".
        const QImage stored = frame::readPhoto(photo).image;
        QCOMPARE(stored.size(), QSize(100, 120));
        QVERIFY(near(stored.pixelColor(10, 60), Qt::red));
        QVERIFY(near(stored.pixelColor(90, 60), Qt::blue));

        // A crop switched on without a rectangle stores the file whole.
        s.cortar_foto_larg = 0;
        // With a zero width the crop is skipped, and the chosen JPEG is copied unchanged over the
        // earlier bitmap.
        QVERIFY(people::includePhotoFile(chosen, photo, s).stored);
        QCOMPARE(bytesOf(photo), bytesOf(chosen));
    }

    void includeTheOwnFileDoesNothing() {
        QTemporaryDir dir;
        const QString photo = dir.filePath("00012P01.jpg");
        const QByteArray old = encoded(halves(40, 30), "JPEG");
        writeBytes(photo, old);
        settings::Settings s;
        s.cortar_foto_autocortar = 1;
        // A crop is switched on, so any store would rewrite the file; unchanged bytes afterwards
        // show that nothing was written.
        s.cortar_foto_larg = s.cortar_foto_alt = 10;
        // "/./" names the same file through a different path string, so the match must be on the
        // file and not on the text.
        const people::PhotoStoreResult r =
            people::includePhotoFile(dir.path() + "/./00012P01.jpg", photo, s);
        QVERIFY(r.samePhoto);
        QVERIFY(!r.stored);
        QCOMPARE(bytesOf(photo), old);
    }

    void includeUnreadableKeepsTheOldPhoto() {
        QTemporaryDir dir;
        const QString chosen = dir.filePath("estragada.jpg");
        // 17 bytes that cannot be decoded as a picture.
        writeBytes(chosen, QByteArray("\xFF\xD8\xFF\xE0 nothing more", 17));
        const QString photo = dir.filePath("00012P01.jpg");
        // An existing photo that must survive the failed include.
        writeBytes(photo, kGif);
        settings::Settings s;
        const people::PhotoStoreResult r = people::includePhotoFile(chosen, photo, s);
        QVERIFY(!r.stored);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(bytesOf(photo), kGif);
    }

    void storeCameraPicture_data() {
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QSize>("part");
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QColor>("corner");
        // The whole picture is stored at camera size, and its corner comes from the red left half.
        QTest::newRow("whole picture")
            << true << QSize(137, 161) << QSize(640, 480) << QColor(Qt::red);
        // The central 137 by 161 cut starts at column 251, which is still inside the red half.
        QTest::newRow("central part")
            << false << QSize(137, 161) << QSize(137, 161) << QColor(Qt::red);
        // A 700 by 500 part around a 640 by 480 picture starts at (-30, -10). Its corner lies
        // outside the picture, and the test expects white there.
        QTest::newRow("part larger than the picture")
            << false << QSize(700, 500) << QSize(700, 500) << QColor(Qt::white);
    }
    void storeCameraPicture() {
        QFETCH(bool, whole);
        QFETCH(QSize, part);
        QFETCH(QSize, stored);
        QFETCH(QColor, corner);
        QTemporaryDir dir;
        // A seven-digit person number, to check that a long file name is stored.
        const QString photo = dir.filePath("1000000P01.jpg");
        settings::Settings s;
        // web_cam_janela true stores the whole picture; false cuts the central part of the given
        // width and height.
        s.web_cam_janela = whole;
        s.web_cam_janela_larg = part.width();
        s.web_cam_janela_alt = part.height();
        const people::PhotoStoreResult r = people::storeCameraPicture(halves(640, 480), photo, s);
        QVERIFY2(r.stored, qPrintable(r.error));
        QCOMPARE(frame::detectImageFormat(bytesOf(photo)), QByteArray("BMP"));
        const QImage back = frame::readPhoto(photo).image;
        QCOMPARE(back.size(), stored);
        QCOMPARE(back.pixelColor(0, 0), corner);
        // The file read back equals the returned picture once both use the same pixel format, so
        // what the caller shows matches what was stored.
        QCOMPARE(back, r.picture.convertToFormat(back.format()));
    }
};

QTEST_GUILESS_MAIN(TstPhotos)
#include "tst_photos.moc"
