// The photo editor window, driven headless through the scripted seam.
#include <QBuffer>
#include <QCheckBox>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ground/settings/settings.h"
#include "middle/frame/photo_files.h"
#include "middle/testkit/sandbox.h"
#include "middle/testkit/scripted_ui.h"
#include "photoedit/frm_edit_foto.h"

using ui::Answer;

namespace {
// The left half is red (200, 0, 0) and the right half blue (0, 0, 200); at width 80, columns 0 to
// 39 are red.
QImage halves(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(0, 0, 200));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x) img.setPixel(x, y, qRgb(200, 0, 0));
    return img;
}
// Returns the bytes a file of that format would hold, so the editor reads the picture from disk
// the way it reads a real photo.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    QImageWriter(&b, format).write(image);
    return bytes;
}

// A sandbox with person 12's photo 1 (a BMP 80 x 60) and an editor on it.
struct Editor {
    Sandbox box;
    ui::ScriptedUi ui;
    settings::Settings settings;
    QString images;
    std::unique_ptr<photoedit::frmEditFoto> w;
    QList<int> saved;

    // before runs after the photo file is written and before settings.load, so the settings it
    // writes are the ones the editor opens with. An empty content writes no file.
    explicit Editor(int photo = 1, const QByteArray& content = encoded(halves(80, 60), "BMP"),
                    const std::function<void()>& before = {}) {
        images = box.dataFolder + "imagens/Telmora/";
        // The file is always person 12's photo 1, whatever photo number the editor is given.
        if (!content.isEmpty()) Sandbox::writeFile(frame::Caminho_Foto(images, 12, 1), content);
        if (before) before();
        settings.load();
        w = std::make_unique<photoedit::frmEditFoto>(photoedit::EditTarget{images, 12, photo},
                                                     settings, ui);
        // Each photo number passed to photoSaved is recorded, so a test can check whether a save
        // happened and which number it reported.
        w->photoSaved = [this](int k) { saved << k; };
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    // Looks a control up by its object name and stops the run if it is missing, so a renamed
    // control fails loudly instead of dereferencing null.
    template <typename T = QWidget>
    T* c(const char* name) {
        T* found = w->findChild<T*>(QString::fromLatin1(name));
        if (!found) qFatal("no control %s", name);
        return found;
    }
    // Each setText redraws the outline at once, so the outline passes through partial rectangles
    // before reaching the final one.
    void setRect(int x, int y, int width, int height) {
        c<QLineEdit>("txtX")->setText(QString::number(x));
        c<QLineEdit>("txtY")->setText(QString::number(y));
        c<QLineEdit>("txtLargura")->setText(QString::number(width));
        c<QLineEdit>("txtAltura")->setText(QString::number(height));
    }
    QString field(const char* name) { return c<QLineEdit>(name)->text(); }
    QByteArray photoBytes(int k = 1) {
        return Sandbox::readFile(frame::Caminho_Foto(images, 12, k));
    }
};
}  // namespace

class TstFrmEditFoto : public QObject {
    Q_OBJECT

  private slots:
    // All five crop settings are written before the editor opens, and the fields, check box and
    // outline must show them. Gravar stays disabled because nothing has changed yet.
    void opening() {
        Editor e(1, encoded(halves(80, 60), "BMP"), [] {
            settings::writeInt(QStringLiteral("cortar_foto_larg"), 30);
            settings::writeInt(QStringLiteral("cortar_foto_alt"), 20);
            settings::writeInt(QStringLiteral("cortar_foto_x"), 5);
            settings::writeInt(QStringLiteral("cortar_foto_y"), 6);
            settings::writeInt(QStringLiteral("cortar_foto_autocortar"), 1);
        });
        QCOMPARE(e.w->windowTitle(), QStringLiteral("Telmora - EDIÇÃO DE FOTOS"));
        // The label is 80 x 60, the photo's own size, so outline coordinates are picture pixels.
        QCOMPARE(e.c<QLabel>("picFoto")->size(), QSize(80, 60));  // natural size
        QCOMPARE(e.field("txtLargura"), QStringLiteral("30"));
        QCOMPARE(e.field("txtX"), QStringLiteral("5"));
        QVERIFY(e.c<QCheckBox>("chkCortar")->isChecked());
        QVERIFY(e.c("shp1")->isVisible());
        QCOMPARE(e.c("shp1")->geometry(), QRect(5, 6, 30, 20));
        QVERIFY(!e.c("cmdGravar")->isEnabled());
        // Editing a field moves the outline at once.
        e.c<QLineEdit>("txtX")->setText("9");
        QCOMPARE(e.c("shp1")->geometry(), QRect(9, 6, 30, 20));
    }

    // A rectangle at x or y 0 is kept but not drawn when the window opens.
    void rectangleAtZeroNotDrawn() {
        Editor e(1, encoded(halves(80, 60), "BMP"), [] {
            settings::writeInt(QStringLiteral("cortar_foto_larg"), 30);
            settings::writeInt(QStringLiteral("cortar_foto_alt"), 20);
            settings::writeInt(QStringLiteral("cortar_foto_x"), 0);
            settings::writeInt(QStringLiteral("cortar_foto_y"), 6);
        });
        // With x written as 0 (y 6, width 30, height 20), the outline stays hidden.
        QVERIFY(!e.c("shp1")->isVisible());
        QCOMPARE(e.field("txtX"), QStringLiteral("0"));
    }

    // Typing the rectangle draws its outline as it is typed, from a window opened without one
    // and after a cut; an empty rectangle hides it.
    void typedRectangleIsOutlined() {
        Editor e;
        QVERIFY(!e.c("shp1")->isVisible());
        e.setRect(4, 5, 20, 10);
        QVERIFY(e.c("shp1")->isVisible());
        QCOMPARE(e.c("shp1")->geometry(), QRect(4, 5, 20, 10));
        // An empty width field counts as 0, and a zero width hides the outline.
        e.c<QLineEdit>("txtLargura")->setText(QString());
        QVERIFY(!e.c("shp1")->isVisible());
        e.c<QLineEdit>("txtLargura")->setText(QStringLiteral("30"));
        QVERIFY(e.c("shp1")->isVisible());
        // The cut hides the outline but keeps the fields at 4, 5, 30, 10.
        e.c<QPushButton>("cmdCrop")->click();
        QVERIFY(!e.c("shp1")->isVisible());
        // keyClicks appends to the "10" already in the field, so the height becomes 102, and the
        // outline reappears at that height even though the cut picture is only 10 high.
        QTest::keyClicks(e.c<QLineEdit>("txtAltura"), QStringLiteral("2"));
        QVERIFY(e.c("shp1")->isVisible());
        QCOMPARE(e.c("shp1")->geometry(), QRect(4, 5, 30, 102));
    }

    // Opening and closing at once asks nothing and writes nothing.
    void openAndClose() {
        // Nothing changes: no dialog is shown, the photo bytes are the same and no save is
        // reported. The settings key falling back to "none" shows the crop settings were never
        // written.
        Editor e;
        const QByteArray before = e.photoBytes();
        e.c<QPushButton>("cmdVoltar")->click();
        QVERIFY(!e.w->isVisible());
        QVERIFY(e.ui.calls().isEmpty());
        QCOMPARE(e.photoBytes(), before);
        QCOMPARE(settings::readText(QStringLiteral("cortar_foto_larg"), QStringLiteral("none")),
                 QStringLiteral("none"));
        QVERIFY(e.saved.isEmpty());
    }

    // Only digits reach the fields; whatever way the window closes, they are kept.
    void fieldsAndTheirSettings() {
        // Of "a1-b2 " only the digits reach the field, giving "12".
        Editor e;
        QLineEdit* x = e.c<QLineEdit>("txtX");
        x->clear();
        QTest::keyClicks(x, "a1-b2 ");
        QCOMPARE(x->text(), QStringLiteral("12"));
        e.c<QCheckBox>("chkCortar")->setChecked(true);
        // Closing through close() instead of Voltar must still store the fields. A fresh Settings
        // loaded afterwards reads the values from the store, not from the editor's copy.
        e.w->close();  // the close box asks nothing
        QVERIFY(e.ui.calls().isEmpty());
        settings::Settings s;
        s.load();
        QCOMPARE(s.cortar_foto_x, 12);
        QCOMPARE(s.cortar_foto_autocortar, 1);
    }

    void drag_data() {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::newRow("down and right") << QPoint(10, 12) << QPoint(40, 32);
        QTest::newRow("up and left") << QPoint(40, 32) << QPoint(10, 12);
    }
    // Both rows must give the same rectangle (10, 12, 30, 20), because the selection runs from the
    // smaller corner whichever way the pointer went.
    void drag() {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        Editor e;
        QWidget* pic = e.c("picFoto");
        QTest::mousePress(pic, Qt::LeftButton, Qt::NoModifier, from);
        // A press alone already gives a 1 x 1 selection and shows the outline.
        QCOMPARE(e.field("txtLargura"), QStringLiteral("1"));
        QCOMPARE(e.field("txtAltura"), QStringLiteral("1"));
        QVERIFY(e.c("shp1")->isVisible());
        // The move event is built by hand so that it carries the left button as held during the
        // move.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), pic->mapToGlobal(QPointF(to)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pic, &move);
        QTest::mouseRelease(pic, Qt::LeftButton, Qt::NoModifier, to);
        QCOMPARE(e.w->selection(), QRect(10, 12, 30, 20));
        QCOMPARE(e.c("shp1")->geometry(), QRect(10, 12, 30, 20));
        // Shift held: no new rectangle.
        QTest::mousePress(pic, Qt::LeftButton, Qt::ShiftModifier, QPoint(1, 1));
        QCOMPARE(e.w->selection(), QRect(10, 12, 30, 20));
    }

    // After a cut, "Voltar" asks; No keeps the edited picture, Yes closes without writing.
    void cutThenLeave() {
        Editor e;
        const QByteArray before = e.photoBytes();
        e.setRect(30, 10, 20, 15);
        // The cut keeps columns 30 to 49 of the halves picture. Its column 0 is picture column 30
        // (red) and its column 19 is picture column 49 (blue), which is what the two pixel checks
        // test.
        e.c<QPushButton>("cmdCrop")->click();
        QCOMPARE(e.w->picture().size(), QSize(20, 15));
        QCOMPARE(e.w->picture().pixelColor(0, 0), QColor(200, 0, 0));
        QCOMPARE(e.w->picture().pixelColor(19, 0), QColor(0, 0, 200));
        QVERIFY(e.c("cmdGravar")->isEnabled());
        // Answering No must leave the window open with the cut picture still in it.
        e.ui.expectMessage(QStringLiteral("Vai fechar sem Salvar ?"), Answer::No);
        e.c<QPushButton>("cmdVoltar")->click();
        QVERIFY(e.w->isVisible());
        QCOMPARE(e.w->picture().size(), QSize(20, 15));
        // Answering Yes closes the window, but the photo file keeps its first bytes and no save is
        // reported.
        e.ui.expectMessage(QStringLiteral("Vai fechar sem Salvar ?"), Answer::Yes);
        e.c<QPushButton>("cmdVoltar")->click();
        e.ui.verifyDone();
        QVERIFY(!e.w->isVisible());
        QCOMPARE(e.photoBytes(), before);
        QVERIFY(e.saved.isEmpty());
    }

    // Lighter and darker accumulate; undo brings the file back but the window stays changed.
    void brightnessAndUndo() {
        Editor e;
        // Three presses of the lighter button take the red half from (200, 0, 0) to (230, 30, 30);
        // one press of the darker button then gives (220, 20, 20).
        for (int i = 0; i < 3; ++i) e.c<QPushButton>("cmdMais")->click();
        QCOMPARE(e.w->picture().pixelColor(0, 0), QColor(230, 30, 30));
        e.c<QPushButton>("cmdMenos")->click();
        QCOMPARE(e.w->picture().pixelColor(0, 0), QColor(220, 20, 20));
        QVERIFY(e.c("cmdGravar")->isEnabled());
        QVERIFY(!e.ui.isBusy());
        // The picture goes back to the file's (200, 0, 0), yet Gravar stays enabled.
        e.c<QPushButton>("cmdOriginal")->click();
        QCOMPARE(e.w->picture().pixelColor(0, 0), QColor(200, 0, 0));
        QVERIFY(e.c("cmdGravar")->isEnabled());
    }

    // A 256-colour bitmap is not of 24-bit colour: the message, the picture unchanged, saving
    // allowed.
    void brightnessOn256Colours() {
        // The picture is saved as a BMP with Indexed8 pixels, so brightness is refused for it.
        Editor e(1, encoded(halves(16, 8).convertToFormat(QImage::Format_Indexed8), "BMP"));
        const QImage before = e.w->picture();
        QVERIFY(!before.isNull());
        e.ui.expectMessage(QStringLiteral(
            "Não é possível usar este formato de imagem, somente imagens de 24bit de cores."));
        e.c<QPushButton>("cmdMais")->click();
        e.ui.verifyDone();
        // The refusal leaves the picture equal to the one loaded, and saving still stays allowed.
        QCOMPARE(e.w->picture(), before);
        QVERIFY(e.c("cmdGravar")->isEnabled());
    }

    // Including a JPEG and saving writes a bitmap under the photo's ".jpg" name.
    void includeAndSave() {
        Editor e;
        const QString chosen = e.box.dir.filePath("nova.jpg");
        // The file is written as a JPEG so the test can show the saved photo's bytes become BMP.
        Sandbox::writeFile(chosen, encoded(halves(64, 48), "JPEG"));
        // The scripted file dialog answers with this path.
        e.ui.expectOpenFile(chosen);
        e.c<QPushButton>("cmdIncluiFoto")->click();
        e.ui.verifyDone();
        QCOMPARE(e.ui.callsOf(ui::ScriptedUi::Kind::OpenFile).last().file.defaultExt,
                 QStringLiteral("bmp"));
        QCOMPARE(e.w->picture().size(), QSize(64, 48));
        QVERIFY(e.c("cmdGravar")->isEnabled());
        // Saving closes the window and reports photo 1.
        e.c<QPushButton>("cmdGravar")->click();
        QVERIFY(!e.w->isVisible());
        QCOMPARE(frame::detectImageFormat(e.photoBytes()), QByteArray("BMP"));
        // The saved file must read back at the included picture's size of 64 x 48.
        QCOMPARE(frame::readPhoto(frame::Caminho_Foto(e.images, 12, 1)).image.size(),
                 QSize(64, 48));
        QCOMPARE(e.saved, QList<int>{1});
        // Undo now goes back to the included file.
    }

    // With no photo number shown, saving stores photo 1.
    void saveWithoutPhotoNumber() {
        // The constructor still writes photo 1's file; the editor is given photo 0. Darkening
        // makes the picture changed so that saving has something to write.
        Editor e(0);
        e.c<QPushButton>("cmdMenos")->click();
        e.c<QPushButton>("cmdGravar")->click();
        QCOMPARE(e.saved, QList<int>{1});
        QCOMPARE(frame::detectImageFormat(e.photoBytes(1)), QByteArray("BMP"));
    }

    // No photo: an empty editor; saving writes nothing.
    void emptyEditor() {
        // Photo 3 has no file, so the editor opens with a null picture.
        Editor e(3, QByteArray());
        QVERIFY(e.w->picture().isNull());
        e.c<QPushButton>("cmdMais")->click();
        e.setRect(0, 0, 10, 10);
        e.c<QPushButton>("cmdCrop")->click();
        // Unlike a 256-colour picture, a null picture gives no message for brightness or cut, and
        // the scripted interface records no call.
        QVERIFY(e.ui.calls().isEmpty());
        // The save is called directly instead of clicked. It must report nothing and create no
        // file for photo 3.
        e.w->cmdGravar();
        QVERIFY(e.saved.isEmpty());
        QVERIFY(!QFile::exists(frame::Caminho_Foto(e.images, 12, 3)));
    }
};

// QTEST_MAIN is used because the tests show real widgets.
QTEST_MAIN(TstFrmEditFoto)
#include "tst_frm_edit_foto.moc"
