// Photo files of a person: names, listing and deletion, format by content, safe replacement.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

#include "middle/frame/photo_files.h"

namespace {
void touch(const QString& path, const QByteArray& content = "x") {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    QImageWriter(&b, format).write(image);
    return bytes;
}
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
// A GIF made by hand (Qt writes none): 2 x 1 pixels, red then blue.
QByteArray tinyGif() {
    return QByteArray::fromHex(
        "47494638396102000100800000ff00000000ff2c0000000002000100000202440a003b");
}
QImage sample(int w = 40, int h = 30) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(200, 40, 40));
    for (int x = 0; x < w / 2; ++x) img.setPixelColor(x, 0, QColor(0, 0, 255));
    return img;
}
}  // namespace

class TstPhotoFiles : public QObject {
    Q_OBJECT

  private slots:
    void caminhoFoto_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<qint64>("person");
        QTest::addColumn<int>("photo");
        QTest::addColumn<QString>("path");
        QTest::newRow("person 12 photo 1")
            << "/img/banco/" << qint64(12) << 1 << "/img/banco/00012P01.jpg";
        QTest::newRow("folder without slash")
            << "/img/banco" << qint64(7) << 3 << "/img/banco/00007P03.jpg";
        QTest::newRow("photo 100") << "/img/" << qint64(12) << 100 << "/img/00012P100.jpg";
        QTest::newRow("person 1,000,000")
            << "/img/" << qint64(1000000) << 1 << "/img/1000000P01.jpg";
    }
    void caminhoFoto() {
        QFETCH(QString, folder);
        QFETCH(qint64, person);
        QFETCH(int, photo);
        QFETCH(QString, path);
        QCOMPARE(frame::Caminho_Foto(folder, person, photo), path);
    }

    // The one listing used by every deletion: a person's photos of any number, nobody else's.
    void personPhotoFiles_data() {
        QTest::addColumn<qint64>("person");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("12") << qint64(12)
                            << QStringList{"00012P01.JPG", "00012P01.jpg", "00012P03.jpg",
                                           "00012P100.jpg"};
        QTest::newRow("120") << qint64(120) << QStringList{"00120P01.jpg"};
        QTest::newRow("1") << qint64(1) << QStringList{"00001P01.jpg"};
        QTest::newRow("100001") << qint64(100001) << QStringList{"100001P01.jpg"};
        QTest::newRow("1,000,000") << qint64(1000000) << QStringList{"1000000P02.jpg"};
        QTest::newRow("nobody") << qint64(99) << QStringList{};
    }
    void personPhotoFiles() {
        QFETCH(qint64, person);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        for (const char* n : {"00012P01.jpg", "00012P03.jpg", "00012P100.jpg", "00120P01.jpg",
                              "00001P01.jpg", "100001P01.jpg", "1000000P02.jpg", "00012P1.jpg",
                              "00012Pab.jpg", "00012P01.jpg.bak", "x00012P01.jpg", "00012P01.JPG"})
            touch(dir.filePath(QString::fromLatin1(n)));
        QStringList got;
        for (const QString& f : frame::personPhotoFiles(dir.path(), person))
            got << QFileInfo(f).fileName();
        QCOMPARE(got, expected);
    }

    void photoOwner_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("owner");
        QTest::newRow("plain") << "00012P01.jpg" << qint64(12);
        QTest::newRow("photo 100") << "00012P100.jpg" << qint64(12);
        QTest::newRow("person 120") << "00120P01.jpg" << qint64(120);
        QTest::newRow("person 1,000,000") << "1000000P01.jpg" << qint64(1000000);
        QTest::newRow("one digit photo") << "00012P1.jpg" << qint64(-1);
        QTest::newRow("extra padding") << "000012P01.jpg" << qint64(-1);
        QTest::newRow("short person") << "012P01.jpg" << qint64(-1);
        QTest::newRow("letters in capitals") << "00012P01.JPG" << qint64(12);
        QTest::newRow("suffix") << "00012P01.jpg.bak" << qint64(-1);
    }
    void photoOwner() {
        QFETCH(QString, name);
        QFETCH(qint64, owner);
        QCOMPARE(frame::photoOwner(name), owner);
    }

    void deletePersonPhotos() {
        QTemporaryDir dir;
        for (const char* n : {"00012P01.jpg", "00012P100.jpg", "00120P01.jpg", "00012P02.txt"})
            touch(dir.filePath(QString::fromLatin1(n)));
        QVERIFY(frame::deletePersonPhotos(dir.path(), 12).isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 (QStringList{"00012P02.txt", "00120P01.jpg"}));
    }

    void detectImageFormat_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("format");
        const QImage img = sample();
        QTest::newRow("jpeg") << encoded(img, "JPEG") << QByteArray("JPEG");
        QTest::newRow("bmp") << encoded(img, "BMP") << QByteArray("BMP");
        QTest::newRow("gif") << tinyGif() << QByteArray("GIF");
        QTest::newRow("png") << encoded(img, "PNG") << QByteArray("PNG");
        QTest::newRow("text") << QByteArray("BEGIN:VCARD") << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void detectImageFormat() {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, format);
        QCOMPARE(frame::detectImageFormat(head), format);
    }

    // Whatever the name says, the content decides.
    void readsByContent_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("BMP under .jpg") << QByteArray("BMP");
        QTest::newRow("PNG under .jpg") << QByteArray("PNG");
        QTest::newRow("JPEG") << QByteArray("JPEG");
    }
    void readsByContent() {
        QFETCH(QByteArray, format);
        QTemporaryDir dir;
        const QString path = dir.filePath("00012P01.jpg");
        touch(path, encoded(sample(40, 30), format.constData()));
        const frame::PhotoRead r = frame::readPhoto(path);
        QVERIFY(r.exists);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.image.size(), QSize(40, 30));
    }

    void gifUnderJpgName() {
        QTemporaryDir dir;
        const QString path = dir.filePath("00012P02.jpg");
        touch(path, tinyGif());
        QCOMPARE(frame::detectImageFormat(fileBytes(path)), QByteArray("GIF"));
        const frame::PhotoRead r = frame::readPhoto(path);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.image.size(), QSize(2, 1));
        QCOMPARE(r.image.pixelColor(0, 0), QColor(255, 0, 0));
        QCOMPARE(r.image.pixelColor(1, 0), QColor(0, 0, 255));
    }

    void unreadable_data() {
        QTest::addColumn<QByteArray>("content");
        const QByteArray jpeg = encoded(sample(400, 300), "JPEG");
        QTest::newRow("JPEG cut inside its header") << jpeg.left(40);
        QTest::newRow("not an image") << QByteArray("isto não é uma foto");
        QTest::newRow("empty file") << QByteArray();
        QByteArray bmp = encoded(sample(), "BMP");
        // A header claiming a width of zero.
        bmp[18] = bmp[19] = bmp[20] = bmp[21] = 0;
        QTest::newRow("bitmap of width 0") << bmp;
    }
    void unreadable() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath("00012P01.jpg");
        touch(path, content);
        const frame::PhotoRead r = frame::readPhoto(path);
        QVERIFY(r.exists);
        QVERIFY(r.image.isNull());
        QVERIFY(!r.error.isEmpty());
    }

    void missingIsNotAnError() {
        const frame::PhotoRead r = frame::readPhoto(QStringLiteral("/nao/existe/00001P01.jpg"));
        QVERIFY(!r.exists);
        QVERIFY(r.image.isNull());
        QVERIFY(r.error.isEmpty());
    }

    // The format asked for is written, never the one a ".jpg" name suggests.
    void writesTheFormatAsked() {
        QTemporaryDir dir;
        const QString path = dir.filePath("00012P01.jpg");
        QString error;
        QVERIFY2(frame::writePhoto(path, sample(), "BMP", &error), qPrintable(error));
        QCOMPARE(frame::detectImageFormat(fileBytes(path)), QByteArray("BMP"));
        QCOMPARE(frame::readPhoto(path).image.pixelColor(0, 0), QColor(0, 0, 255));
    }

    // A failed replacement leaves the old photo whole and no stray file beside it.
    void failedWriteKeepsTheOldPhoto() {
        QTemporaryDir dir;
        const QString path = dir.filePath("00012P01.jpg");
        const QByteArray old = encoded(sample(), "JPEG");
        touch(path, old);
        QString error;
        QVERIFY(!frame::writePhoto(path, sample(), "NOSUCHFORMAT", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!frame::writePhoto(path, QImage(), "BMP"));
        QVERIFY(!frame::copyPhoto(dir.filePath("missing.jpg"), path));
        QCOMPARE(fileBytes(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"00012P01.jpg"});
    }

    void copyReplaces() {
        QTemporaryDir dir;
        const QString source = dir.filePath("escolhida.gif");
        const QString path = dir.filePath("00012P01.jpg");
        touch(source, "GIF89a-bytes");
        touch(path, "old");
        QVERIFY(frame::copyPhoto(source, path));
        QCOMPARE(fileBytes(path), QByteArray("GIF89a-bytes"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void sameFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("00012P01.jpg");
        touch(path);
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        QVERIFY(frame::sameFile(path, dir.path() + "/./sub/../00012P01.jpg"));
        QVERIFY(QFile::link(path, dir.filePath("atalho.jpg")));
        QVERIFY(frame::sameFile(dir.filePath("atalho.jpg"), path));
        touch(dir.filePath("00012p01.jpg"));
        QVERIFY(!frame::sameFile(dir.filePath("00012p01.jpg"), path));  // case counts here
        QVERIFY(!frame::sameFile(dir.filePath("nada.jpg"), dir.filePath("nada.jpg")));
    }

    void cutPicture_data() {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QColor>("topLeft");
        QTest::addColumn<QColor>("bottomRight");
        QTest::newRow("inside") << QRect(0, 0, 10, 5) << QColor(0, 0, 255) << QColor(200, 40, 40);
        QTest::newRow("negative edges stay blank")
            << QRect(-5, -5, 50, 40) << QColor(Qt::white) << QColor(Qt::white);
        QTest::newRow("beyond the picture")
            << QRect(30, 20, 20, 20) << QColor(200, 40, 40) << QColor(Qt::white);
    }
    void cutPicture() {
        QFETCH(QRect, rect);
        QFETCH(QColor, topLeft);
        QFETCH(QColor, bottomRight);
        const QImage cut = frame::cutPicture(sample(40, 30), rect);
        QCOMPARE(cut.size(), rect.size());
        QCOMPARE(cut.pixelColor(0, 0), topLeft);
        QCOMPARE(cut.pixelColor(rect.width() - 1, rect.height() - 1), bottomRight);
        QVERIFY(frame::cutPicture(sample(), QRect(0, 0, 0, 10)).isNull());
    }
};

QTEST_GUILESS_MAIN(TstPhotoFiles)
#include "tst_photo_files.moc"
