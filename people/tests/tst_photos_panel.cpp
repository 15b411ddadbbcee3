// The photo panel of the main window, driven headless through the scripted seam and a camera
// that shows a fixed picture: stepping with gaps, the two areas, including, deleting, capturing,
// the editor, and the photos of a deleted person.
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QImageWriter>
#include <QListWidget>

#include "middle/frame/photo_files.h"
#include "people/camera_formats.h"
#include "people/photos_panel.h"
#include "people/tests/fixed_camera.h"
#include "shell/testkit/program_fixture.h"

using person_test::Row;
using person_test::Screen;
using ui::Answer;

namespace {

// Left half red, right half blue.
QImage halves(int w, int h) {
    // Red columns are 0 to w/2 - 1; the capture test relies on a central cut of a 640-wide picture
    // crossing column 320.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(0, 0, 255));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x) img.setPixel(x, y, qRgb(255, 0, 0));
    return img;
}
// Encodes into memory, so a test can give a photo file real JPEG, PNG or BMP bytes, or cut them
// short.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    QImageWriter(&b, format).write(image);
    return bytes;
}
// Fixed picture bytes; the include and deletion tests compare stored files against them byte for
// byte.
const QByteArray kGif =
    QByteArray::fromHex("47494638396102000100800000ff00000000ff2c0000000002000100000202440a003b");

// The images folder of the test database (made before the program starts).
QString imagesOf(const Sandbox& box) {
    // The path ends in a slash, so a file name can be appended directly, as in imagesOf(box) +
    // "00012P01.jpg".
    return box.dataFolder + QStringLiteral("imagens/Telmora/");
}
void putPhoto(const Sandbox& box, qint64 person, int photo, const QByteArray& bytes) {
    // Writes under the name that frame::Caminho_Foto builds. The tests expect person 12, photo 1
    // as "00012P01.jpg" and person 1,000,000, photo 100 as "1000000P100.jpg".
    Sandbox::writeFile(frame::Caminho_Foto(imagesOf(box), person, photo), bytes);
}

people::PhotoPanel* panelOf(Screen& s) {
    // Found by object name. A missing panel ends the whole run with qFatal, because every caller
    // uses the pointer at once.
    auto* p = s.w->findChild<people::PhotoPanel*>(QStringLiteral("photoPanel"));
    if (!p) qFatal("no photo panel");
    return p;
}
QLabel* small(Screen& s) {
    return s.c<QLabel>("imgFoto");
}
QLabel* large(Screen& s) {
    return s.c<QLabel>("imgFotoGrande");
}
bool showsPicture(QLabel* l) {
    // A null pixmap counts as no picture, even when the label shows text such as a damaged photo's
    // message.
    return !l->pixmap().isNull();
}
void settingsBefore(std::initializer_list<std::pair<const char*, QString>> values) {
    // Keys are Latin-1 literals turned into QString. The tests call this from the callback they
    // pass to Screen, and lastSizeAtStart relies on the values being there when the first photo is
    // shown.
    for (const auto& [k, v] : values) settings::writeText(QString::fromLatin1(k), v);
}

}  // namespace

class TstPhotosPanel : public QObject {
    Q_OBJECT

  private slots:
    // Runs before every test function. Pending events from the previous test are handled first, so
    // they do not reach the next screen.
    void init() { QApplication::processEvents(); }

    // Person 7 has photos 1 and 3: next shows an empty area for 2, then 3; previous from 1 stays.
    void steppingWithGaps() {
        Screen s({Row(7, "SETE")}, {}, [] {});
        const Sandbox& box = s.box;
        putPhoto(box, 7, 1, encoded(halves(300, 400), "JPEG"));
        putPhoto(box, 7, 3, encoded(halves(400, 300), "PNG"));
        people::PhotoPanel* p = panelOf(s);
        // Shows photo 1 directly; the buttons then step from there.
        p->Mostra_Foto(1);
        QCOMPARE(s.text("lblFotoNum"), QStringLiteral("1"));
        QVERIFY(showsPicture(small(s)));
        // Previous from photo 1 stays on 1, so the number never goes below 1.
        s.click("cmdFotoAnt");
        QCOMPARE(s.text("lblFotoNum"), QStringLiteral("1"));
        QVERIFY(showsPicture(small(s)));
        // Next goes to 2 although no file exists; a gap is shown as its own empty number rather
        // than skipped.
        s.click("cmdFotoProx");
        QCOMPARE(s.text("lblFotoNum"), QStringLiteral("2"));
        QVERIFY(!showsPicture(small(s)));
        QVERIFY(small(s)->text().isEmpty());  // a free number is simply empty
        // Ctrl+Down steps forward like cmdFotoProx, and Ctrl+Up steps back like cmdFotoAnt.
        s.key(Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(s.text("lblFotoNum"), QStringLiteral("3"));
        QVERIFY(showsPicture(small(s)));
        s.key(Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(s.text("lblFotoNum"), QStringLiteral("2"));
        QVERIFY(s.ui.failures().isEmpty());
    }

    // Photo 100 keeps all its digits; person 1,000,000's photo is found under its own name.
    void longNumbers() {
        Screen s({Row(1000000, "MILIONÉSIMO")});
        putPhoto(s.box, 1000000, 100, encoded(halves(200, 200), "JPEG"));
        // The person keeps all seven digits and the photo all three, rather than the five and two
        // seen in "00012P01.jpg".
        QVERIFY(QFile::exists(imagesOf(s.box) + "1000000P100.jpg"));
        people::PhotoPanel* p = panelOf(s);
        // Photo 99 has no file; next from it must reach 100.
        p->Mostra_Foto(99);
        QVERIFY(!showsPicture(small(s)));
        s.click("cmdFotoProx");
        QCOMPARE(s.text("lblFotoNum"), QStringLiteral("100"));
        QVERIFY(showsPicture(small(s)));
    }

    // Tall and wide pictures in both proportion modes: the area follows the drawing.
    void proportions_data() {
        QTest::addColumn<QString>("size");  // foto_peq_grande: 1 small, 2 large
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QSize>("area");
        // Each frame is 4 pixels wider and higher than the drawing inside it. Tall kept in the
        // small area draws 52 by 157 and gives 56 by 161; wide kept in the large area draws 374 by
        // 93 and gives 378 by 97. Stretched rows fill the whole 137 by 161 or 378 by 440.
        QTest::newRow("tall, small, kept") << "1" << QSize(300, 900) << true << QSize(56, 161);
        QTest::newRow("wide, small, kept") << "1" << QSize(1200, 300) << true << QSize(137, 37);
        QTest::newRow("tall, small, stretched")
            << "1" << QSize(300, 900) << false << QSize(137, 161);
        QTest::newRow("wide, small, stretched")
            << "1" << QSize(1200, 300) << false << QSize(137, 161);
        QTest::newRow("tall, large, kept") << "2" << QSize(300, 900) << true << QSize(149, 440);
        QTest::newRow("wide, large, kept") << "2" << QSize(1200, 300) << true << QSize(378, 97);
        QTest::newRow("tall, large, stretched")
            << "2" << QSize(300, 900) << false << QSize(378, 440);
        QTest::newRow("wide, large, stretched")
            << "2" << QSize(1200, 300) << false << QSize(378, 440);
    }
    void proportions() {
        QFETCH(QString, size);
        QFETCH(QSize, picture);
        QFETCH(bool, keep);
        QFETCH(QSize, area);
        Screen s({Row(12, "DOZE")}, {}, [&] {
            settingsBefore(
                {{"foto_peq_grande", size},
                 {"imagem_prop", keep ? QStringLiteral("True") : QStringLiteral("False")}});
        });
        putPhoto(s.box, 12, 1, encoded(halves(picture.width(), picture.height()), "BMP"));
        panelOf(s)->Mostra_Foto(1);
        const bool isLarge = size == QLatin1String("2");
        // Only the area chosen by foto_peq_grande may be visible.
        QFrame* use = s.c<QFrame>(isLarge ? "picFotoGrande" : "picFoto");
        QFrame* other = s.c<QFrame>(isLarge ? "picFoto" : "picFotoGrande");
        QVERIFY(use->isVisibleTo(s.w));
        QVERIFY(!other->isVisibleTo(s.w));
        QCOMPARE(use->size(), area);
        // The size button's tag names the other area: "&G Pequena" while the large one shows,
        // "&Grande" while the small one does.
        QCOMPARE(s.c<QPushButton>("cmdFotoTam")->property("tag").toString(),
                 isLarge ? QStringLiteral("&G Pequena") : QStringLiteral("&Grande"));
    }

    void sizeToggleAndItsSetting() {
        // Setting 4 takes the area from the last size used; with no size stored, the panel starts
        // on Small.
        Screen s({Row(12, "DOZE")}, {}, [] { settingsBefore({{"foto_peq_grande", "4"}}); });
        putPhoto(s.box, 12, 1, encoded(halves(400, 300), "JPEG"));
        people::PhotoPanel* p = panelOf(s);
        p->Mostra_Foto(1);
        QCOMPARE(p->areaInUse(), people::PhotoArea::Small);
        // F10 switches the area and redraws the photo in the large label.
        s.key(Qt::Key_F10);
        QCOMPARE(p->areaInUse(), people::PhotoArea::Large);
        QVERIFY(s.c("picFotoGrande")->isVisibleTo(s.w));
        QVERIFY(!s.c("picFoto")->isVisibleTo(s.w));
        QVERIFY(showsPicture(large(s)));
        QCOMPARE(s.c<QPushButton>("cmdFotoTam")->property("tag").toString(),
                 QStringLiteral("&G Pequena"));
        // With "the size last used", the next person keeps the large area...
        p->Mostra_Foto(1);
        QCOMPARE(p->areaInUse(), people::PhotoArea::Large);
        // ...and so does the next run.
        s.w->close();
        // Closing the window stores the size button's tag in ult_tam_foto. Under setting 4, "&G
        // Pequena" maps to Large, as areaFor does.
        QCOMPARE(settings::readText(QStringLiteral("ult_tam_foto"), QString()),
                 QStringLiteral("&G Pequena"));
    }

    // A new person on screen never shows the previous person's photo, whatever the size.
    void newPersonShowsNoPhoto() {
        Screen s({Row(12, "DOZE")});
        putPhoto(s.box, 12, 1, encoded(halves(400, 300), "JPEG"));
        panelOf(s)->Mostra_Foto(1);
        QVERIFY(showsPicture(small(s)));
        // cmdNovo starts a blank person, so the small area must be cleared.
        s.click("cmdNovo");
        QVERIFY(!showsPicture(small(s)));
        // Switching to the large area afterwards must not draw the old picture there either.
        s.key(Qt::Key_F10);
        QVERIFY(!showsPicture(large(s)));
        QVERIFY(!showsPicture(small(s)));
    }

    void lastSizeAtStart() {
        Screen s({Row(12, "DOZE")}, {}, [] {
            // The stored tag "&G Pequena" makes setting 4 open on the large area.
            settingsBefore({{"foto_peq_grande", "4"}, {"ult_tam_foto", "&G Pequena"}});
        });
        putPhoto(s.box, 12, 1, encoded(halves(400, 300), "JPEG"));
        panelOf(s)->Mostra_Foto(1);
        QVERIFY(s.c("picFotoGrande")->isVisibleTo(s.w));
        QVERIFY(showsPicture(large(s)));
    }

    void noPhotoShown() {
        // Setting 3 means no photo: both areas stay hidden and fraFotos is disabled, even though a
        // photo file exists.
        Screen s({Row(12, "DOZE")}, {}, [] { settingsBefore({{"foto_peq_grande", "3"}}); });
        putPhoto(s.box, 12, 1, encoded(halves(40, 30), "JPEG"));
        panelOf(s)->Mostra_Foto(1);
        QVERIFY(!s.c("picFoto")->isVisibleTo(s.w));
        QVERIFY(!s.c("picFotoGrande")->isVisibleTo(s.w));
        QVERIFY(!s.c("fraFotos")->isEnabled());
    }

    // A damaged photo leaves the area empty and says why inside it; nothing stops.
    void damagedPhoto() {
        Screen s({Row(12, "DOZE")});
        const QByteArray jpeg = encoded(halves(400, 300), "JPEG");
        // Only the first 40 bytes of a JPEG, so decoding fails.
        putPhoto(s.box, 12, 1, jpeg.left(40));
        panelOf(s)->Mostra_Foto(1);
        QVERIFY(!showsPicture(small(s)));
        // The text inside the area names the photo's file.
        QVERIFY2(small(s)->text().contains(QStringLiteral("00012P01.jpg")),
                 qPrintable(small(s)->text()));
        QVERIFY(s.ui.failures().isEmpty());
    }

    // A GIF chosen without the automatic crop is stored as it is under the ".jpg" name and shows.
    void includeGif() {
        Screen s({Row(12, "DOZE"), Row(13, "TREZE")}, {}, [] {
            // With pasta_busca_fotos_lembrar on, the chosen file's folder is written to
            // pasta_busca_fotos after the include.
            settingsBefore({{"pasta_busca_fotos_lembrar", "True"}});
        });
        const QString chosen = s.box.dir.filePath("fotos/retrato.gif");
        Sandbox::writeFile(chosen, kGif);
        // Scripts the next open-file dialog to return this path.
        s.ui.expectOpenFile(chosen);
        s.key(Qt::Key_I, Qt::AltModifier);
        s.ui.verifyDone();
        // The filter string pairs a description with its patterns, separated by bars.
        const auto dialog = s.ui.callsOf(ui::ScriptedUi::Kind::OpenFile).last().file;
        QCOMPARE(dialog.filter,
                 QStringLiteral("Fotos (*.jpg,*.bmp,*.gif)|*.jpg;*.bmp;*.gif|Todos|*.*"));
        QCOMPARE(dialog.defaultExt, QStringLiteral("jpg"));
        const QString photo = imagesOf(s.box) + "00012P01.jpg";
        QCOMPARE(Sandbox::readFile(photo), kGif);
        QVERIFY(showsPicture(small(s)));
        QCOMPARE(settings::readText(QStringLiteral("pasta_busca_fotos"), QString()),
                 s.box.dir.filePath("fotos"));
        // Away and back: read from the file again.
        s.screen().CmdNavegProx();
        // Person 13 has no photo 1, so the area is empty.
        QVERIFY(!showsPicture(small(s)));
        s.screen().CmdNavegAnt();
        QVERIFY(showsPicture(small(s)));
        QCOMPARE(small(s)->pixmap().toImage().pixelColor(0, 0), QColor(255, 0, 0));
        QVERIFY(s.ui.failures().isEmpty());
    }

    // Choosing the photo's own file (by another path to it) changes nothing.
    void includeOwnFile() {
        Screen s({Row(12, "DOZE")}, {}, [] {
            // The automatic crop is on, so a real include would cut the photo to 5 by 5.
            settingsBefore({{"cortar_foto_autocortar", "1"},
                            {"cortar_foto_larg", "5"},
                            {"cortar_foto_alt", "5"}});
        });
        const QByteArray jpeg = encoded(halves(40, 30), "JPEG");
        putPhoto(s.box, 12, 1, jpeg);
        panelOf(s)->Mostra_Foto(1);
        // The path leaves Telmora and enters it again, naming the photo's own file through another
        // string.
        s.ui.expectOpenFile(imagesOf(s.box) + "../Telmora/00012P01.jpg");
        // cmdFotoPeq asks for a file to include as the shown photo number.
        s.click("cmdFotoPeq");
        s.ui.verifyDone();
        // The bytes are unchanged, so neither a crop nor a copy happened.
        QCOMPARE(Sandbox::readFile(imagesOf(s.box) + "00012P01.jpg"), jpeg);
        QVERIFY(s.ui.failures().isEmpty());
    }

    // An unreadable chosen file says so and the old photo stays.
    void includeDamaged() {
        Screen s({Row(12, "DOZE")});
        putPhoto(s.box, 12, 1, kGif);
        const QString chosen = s.box.dir.filePath("ruim.jpg");
        // A few bytes that cannot be decoded as a picture.
        Sandbox::writeFile(chosen, "\xFF\xD8\xFF\xE0 cortado");
        s.ui.expectOpenFile(chosen);
        // The include must report this message while the old photo stays.
        s.ui.expectMessage(QStringLiteral("Não foi possível incluir a foto."));
        s.click("cmdFotoPeq");
        s.ui.verifyDone();
        QCOMPARE(Sandbox::readFile(imagesOf(s.box) + "00012P01.jpg"), kGif);
    }

    // A new person is saved before its photo is stored; a refused save stores nothing.
    void includeForNewPerson_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("saved first") << "NOVA";
        // An empty name makes the save refuse with "Preencha o nome", so the include stops before
        // storing anything.
        QTest::newRow("save refused") << "";
    }
    void includeForNewPerson() {
        QFETCH(QString, name);
        Screen s({Row(12, "DOZE")});
        const QString chosen = s.box.dir.filePath("nova.jpg");
        Sandbox::writeFile(chosen, encoded(halves(60, 80), "JPEG"));
        s.click("cmdNovo");
        // The name typed for the new person; it is empty in the refused case.
        s.set("txtNome", name);
        s.ui.expectOpenFile(chosen);
        if (name.isEmpty()) s.ui.expectMessage(QStringLiteral("Preencha o nome"));
        s.click("cmdFotoPeq");
        s.ui.verifyDone();
        const QStringList stored = QDir(imagesOf(s.box)).entryList(QDir::Files);
        if (name.isEmpty()) {
            // Still one person, and the images folder stays empty.
            QCOMPARE(s.people(), 1);
            QVERIFY(stored.isEmpty());
        } else {
            QCOMPARE(s.people(), 2);
            // The new person takes number 13 after 12, and its first photo is stored as
            // "00013P01.jpg".
            QCOMPARE(s.text("lblNseq"), QStringLiteral("13"));
            QCOMPARE(stored, QStringList{"00013P01.jpg"});
            QVERIFY(showsPicture(small(s)));
        }
    }

    // Deleting photo 2 of 3 asks first and leaves 1 and 3 with their numbers.
    void deletePhoto() {
        Screen s({Row(12, "DOZE")});
        for (int k = 1; k <= 3; ++k) putPhoto(s.box, 12, k, encoded(halves(40, 30), "JPEG"));
        panelOf(s)->Mostra_Foto(2);
        // The first answer is No, so the file must stay.
        s.ui.expectMessage(QStringLiteral("Tem certeza que quer excluir a foto ?"), Answer::No);
        s.click("cmdFotoExcluirPeq");
        // The question is asked under the program's title with Yes/No buttons.
        QCOMPARE(s.ui.lastMessage().title, QStringLiteral("   TELMORA"));
        QCOMPARE(s.ui.lastMessage().buttons, ui::Buttons::YesNo);
        QVERIFY(QFile::exists(imagesOf(s.box) + "00012P02.jpg"));
        s.ui.expectMessage(QStringLiteral("Tem certeza que quer excluir a foto ?"), Answer::Yes);
        // Alt+X reaches the same deletion from the keyboard, answered Yes this time.
        s.key(Qt::Key_X, Qt::AltModifier);
        s.ui.verifyDone();
        // Photos 1 and 3 keep their numbers; nothing is renumbered into the gap.
        QCOMPARE(QDir(imagesOf(s.box)).entryList(QDir::Files),
                 (QStringList{"00012P01.jpg", "00012P03.jpg"}));
        QVERIFY(!showsPicture(small(s)));
        // The panel's working picture is dropped together with the file.
        QVERIFY(panelOf(s)->workPicture().isNull());
    }

    // The camera: preview, the central part, the whole picture, and a new person saved first.
    void capture_data() {
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QString>("name");  // empty: the shown person; otherwise a new one
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("stored");
        // The stored central part is 137 by 161, the same as the small area's outer size in
        // proportions.
        QTest::newRow("central part") << false << ""
                                      << "00012P01.jpg" << QSize(137, 161);
        QTest::newRow("whole picture") << true << ""
                                       << "00012P01.jpg" << QSize(640, 480);
        QTest::newRow("new person saved first") << false << "NOVA"
                                                << "00013P01.jpg" << QSize(137, 161);
    }
    void capture() {
        QFETCH(bool, whole);
        QFETCH(QString, name);
        QFETCH(QString, file);
        QFETCH(QSize, stored);
        Screen s({Row(12, "DOZE")}, {}, [&] {
            // web_cam_janela True stores the whole camera picture; False stores the central part.
            settingsBefore({{"web_cam_janela", whole ? "True" : "False"}});
        });
        // A raw pointer is kept so camera->live can still be read after the unique_ptr hands
        // ownership to the panel.
        auto* camera = new FixedCamera(halves(640, 480));
        people::PhotoPanel* p = panelOf(s);
        p->setCamera(std::unique_ptr<people::Camera>(camera));
        if (!name.isEmpty()) {
            s.click("cmdNovo");
            s.set("txtNome", name);
        }
        // Capture stays disabled until the preview opens.
        QVERIFY(!s.enabled("cmdFotoCapturar"));
        // The size text shows the camera's native size, width first.
        QCOMPARE(p->nativeSizeText(), QStringLiteral("640 x 480"));
        // Alt+W opens the preview and starts the camera.
        s.key(Qt::Key_W, Qt::AltModifier);
        QVERIFY(p->previewOpen());
        QVERIFY(camera->live);
        QVERIFY(s.enabled("cmdFotoCapturar"));
        QVERIFY(s.enabled("cmdFotoFonte"));
        QFrame* frame = s.c<QFrame>("picMolduraCaptura");
        if (!whole) {
            // The central part of the small area's size covers the small area.
            QCOMPARE(frame->size(), QSize(141, 165));
            QCOMPARE(frame->pos(), s.c("picFoto")->pos());
        } else {
            // The whole picture, 640 by 480, plus the same 4 pixels each way.
            QCOMPARE(frame->size(), QSize(644, 484));
        }
        // (After one Alt key the menu bar holds the keyboard; the button is pressed instead.)
        s.click("cmdFotoCapturar");
        QVERIFY(s.ui.failures().isEmpty());
        const QString path = imagesOf(s.box) + file;
        // The photo is stored as a bitmap even though the name ends in ".jpg".
        QCOMPARE(frame::detectImageFormat(Sandbox::readFile(path)), QByteArray("BMP"));
        const QImage back = frame::readPhoto(path).image;
        QCOMPARE(back.size(), stored);
        // The centre cut straddles the middle: red on its left, blue on its right.
        QCOMPARE(back.pixelColor(0, 0), QColor(255, 0, 0));
        // The central cut covers columns 251 to 387 and the whole picture covers 0 to 639; both
        // cross the colour border at 320.
        QCOMPARE(back.pixelColor(back.width() - 1, 0), QColor(0, 0, 255));
        // After the capture the preview closes, the camera stops and capture is disabled again.
        QVERIFY(!p->previewOpen());
        QVERIFY(!camera->live);
        QVERIFY(!s.enabled("cmdFotoCapturar"));
        QVERIFY(showsPicture(small(s)));
        QVERIFY(!s.ui.isBusy());
    }

    void captureRefusedSave() {
        Screen s({Row(12, "DOZE")});
        people::PhotoPanel* p = panelOf(s);
        p->setCamera(std::make_unique<FixedCamera>(halves(640, 480)));
        s.click("cmdNovo");
        // The preview opens for an unsaved new person whose name is empty.
        s.click("cmdFotoJanela");
        s.ui.expectMessage(QStringLiteral("Preencha o nome"));
        // Capture saves the person first. The empty name is refused with this message, so no photo
        // is stored and the person count stays 1.
        s.click("cmdFotoCapturar");
        s.ui.verifyDone();
        QCOMPARE(s.people(), 1);
        QVERIFY(QDir(imagesOf(s.box)).entryList(QDir::Files).isEmpty());
        QVERIFY(!s.ui.isBusy());
    }

    void noCamera() {
        Screen s({Row(12, "DOZE")});
        people::PhotoPanel* p = panelOf(s);
        // The second argument false makes the camera absent, so the preview cannot open.
        p->setCamera(std::make_unique<FixedCamera>(QImage(), false));
        s.ui.expectMessage(QStringLiteral("Nenhuma câmera (WebCam) foi encontrada"));
        s.click("cmdFotoJanela");
        s.ui.verifyDone();
        QVERIFY(!p->previewOpen());
        QVERIFY(!s.enabled("cmdFotoCapturar"));
        // With no camera there is no size text.
        QCOMPARE(p->nativeSizeText(), QString());
        // The camera switched off for the run: said so, nothing opens.
        p->setCamera(std::make_unique<FixedCamera>(halves(64, 48)));
        // A present camera switched off for the run gives the "Usar WebCam" message instead of a
        // preview.
        p->setCameraInUse(false);
        s.ui.expectMessage(QStringLiteral("Usar WebCam"));
        s.click("cmdFotoJanela");
        s.ui.verifyDone();
        QVERIFY(!p->previewOpen());
    }

    // The camera's sizes: the list opens on the size in use; the chosen one is taken and fits the
    // preview; a cancel, a refusal, no sizes, no camera and a camera switched off change nothing.
    void cameraFormat_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("inUse");
        QTest::addColumn<bool>("offersSizes");
        QTest::addColumn<bool>("refuses");
        QTest::addColumn<int>("pickRow");  // -1: the list is not expected; -2: cancelled
        QTest::addColumn<QString>("message");
        QTest::addColumn<QSize>("result");
        // Row 2 of the three offered sizes is 320 by 240.
        QTest::newRow("chosen") << true << true << true << false << 2 << QString()
                                << QSize(320, 240);
        QTest::newRow("cancelled") << true << true << true << false << -2 << QString() << QSize();
        // Row 0 is 1280 by 720, which this camera refuses; the message names that size.
        QTest::newRow("refused") << true << true << true << true << 0
                                 << QStringLiteral("não aceitou o formato 1280 x 720") << QSize();
        // A camera that offers no sizes shows no list, only the message.
        QTest::newRow("no sizes") << true << true << false << false << -1
                                  << QStringLiteral("não oferece") << QSize();
        QTest::newRow("no camera")
            << false << true << true << false << -1 << QStringLiteral("Nenhuma câmera") << QSize();
        QTest::newRow("switched off")
            << true << false << true << false << -1 << QStringLiteral("Usar WebCam") << QSize();
    }
    void cameraFormat() {
        QFETCH(bool, present);
        QFETCH(bool, inUse);
        QFETCH(bool, offersSizes);
        QFETCH(bool, refuses);
        QFETCH(int, pickRow);
        QFETCH(QString, message);
        QFETCH(QSize, result);
        Screen s({Row(12, "DOZE")}, {}, [] {
            settingsBefore({{"web_cam_janela", QStringLiteral("True")}});
        });
        people::PhotoPanel* p = panelOf(s);
        // With present false the camera is absent. The raw pointer stays readable after the panel
        // takes ownership.
        auto* camera = new FixedCamera(halves(640, 480), present);
        // The size in use, 640 by 480, is row 1 of this list.
        if (offersSizes) camera->sizes = {QSize(1280, 720), QSize(640, 480), QSize(320, 240)};
        camera->refuse = refuses;
        p->setCamera(std::unique_ptr<people::Camera>(camera));
        p->setCameraInUse(inUse);
        if (pickRow != -1)
            s.ui.expectModal(
                [&](QDialog& d) {
                    auto* list = d.findChild<QListWidget*>(QStringLiteral("lstFormatos"));
                    if (!list) return int(QDialog::Rejected);
                    // Opens on the size in use, each size written as the settings show it.
                    if (list->count() != 3 || list->currentRow() != 1 ||
                        list->item(2)->text() != QStringLiteral("320 x 240"))
                        return -1;
                    if (pickRow < 0) return int(QDialog::Rejected);
                    list->setCurrentRow(pickRow);
                    return int(QDialog::Accepted);
                },
                QStringLiteral("frmFormatoCamera"));
        if (!message.isEmpty()) s.ui.expectMessage(message);
        // chooseCameraFormat returns the chosen size, or an empty QSize when nothing was taken.
        QCOMPARE(p->chooseCameraFormat(s.w), result);
        s.ui.verifyDone();
        // Every case without a choice leaves the camera on 640 by 480.
        const QSize now = result.isEmpty() ? QSize(640, 480) : result;
        QCOMPARE(camera->nativeSize(), now);
        // Checked only when a camera is present; the text must match frmFormatoCamera::sizeText.
        if (present) QCOMPARE(p->nativeSizeText(), people::frmFormatoCamera::sizeText(now));
        // The preview follows the camera's own size when the whole picture is used.
        if (!result.isEmpty()) {
            // With web_cam_janela True, the preview widget ezVidCap1 takes the camera's chosen
            // size, e.g. 320 by 240.
            p->Ajusta_Tam_JanelaWeb();
            QCOMPARE(s.c<QWidget>("ezVidCap1")->size(), result);
        }
    }

    // The photo panel's own "Formato" button opens the same list.
    void cameraFormatFromThePanel() {
        Screen s({Row(12, "DOZE")});
        auto* camera = new FixedCamera(halves(640, 480));
        camera->sizes = {QSize(640, 480), QSize(320, 240)};
        panelOf(s)->setCamera(std::unique_ptr<people::Camera>(camera));
        s.ui.expectModal(
            [](QDialog& d) {
                // Row 1 of these two sizes is 320 by 240.
                d.findChild<QListWidget*>(QStringLiteral("lstFormatos"))->setCurrentRow(1);
                return int(QDialog::Accepted);
            },
            QStringLiteral("frmFormatoCamera"));
        // cmdFotoFormat opens the frmFormatoCamera list, just as chooseCameraFormat does.
        s.click("cmdFotoFormat");
        s.ui.verifyDone();
        QCOMPARE(camera->nativeSize(), QSize(320, 240));
    }

    // The program's own camera on a machine without one says so in words.
    void systemCameraMissing() {
        // The result depends on the machine's hardware, so the test is skipped where a camera
        // exists.
        if (people::makeSystemCamera()->available()) QSKIP("this machine has a camera");
        Screen s({Row(12, "DOZE")});
        // The message is expected twice: once for opening the preview and once for the capture
        // called directly.
        s.ui.expectMessage(QStringLiteral("Nenhuma câmera (WebCam) foi encontrada"));
        s.click("cmdFotoJanela");
        s.ui.expectMessage(QStringLiteral("Nenhuma câmera (WebCam) foi encontrada"));
        // A capture without a preview still checks for a camera and stores nothing.
        panelOf(s)->cmdFotoCapturar();
        s.ui.verifyDone();
        QVERIFY(!panelOf(s)->previewOpen());
        QVERIFY(QDir(imagesOf(s.box)).entryList(QDir::Files).isEmpty());
    }

    // The editor opens on the shown photo; its save replaces the photo, which shows again.
    void editorFromTheMainWindow() {
        Screen s({Row(12, "DOZE")});
        putPhoto(s.box, 12, 2, encoded(halves(80, 60), "JPEG"));
        panelOf(s)->Mostra_Foto(2);
        s.ui.expectModal(
            [](QDialog& d) {
                // Sets a 20 by 10 crop at the top-left corner, applies it with cmdCrop, saves with
                // cmdGravar, and returns the dialog's own result.
                d.findChild<QLineEdit*>(QStringLiteral("txtX"))->setText("0");
                d.findChild<QLineEdit*>(QStringLiteral("txtY"))->setText("0");
                d.findChild<QLineEdit*>(QStringLiteral("txtLargura"))->setText("20");
                d.findChild<QLineEdit*>(QStringLiteral("txtAltura"))->setText("10");
                d.findChild<QPushButton*>(QStringLiteral("cmdCrop"))->click();
                d.findChild<QPushButton*>(QStringLiteral("cmdGravar"))->click();
                return d.result();
            },
            QStringLiteral("frmEditFoto"));
        // Alt+E opens the editor on photo 2, the one shown.
        s.key(Qt::Key_E, Qt::AltModifier);
        s.ui.verifyDone();
        const QString path = imagesOf(s.box) + "00012P02.jpg";
        // The edited photo is written as a bitmap under its ".jpg" name.
        QCOMPARE(frame::detectImageFormat(Sandbox::readFile(path)), QByteArray("BMP"));
        QCOMPARE(frame::readPhoto(path).image.size(), QSize(20, 10));
        QCOMPARE(s.text("lblFotoNum"), QStringLiteral("2"));
        // Redrawn in the small area: 20 by 10 is scaled by 133/20 = 6.65, which is smaller than
        // 157/10. That gives 133 by 66.5, shown as 133 by 66.
        QCOMPARE(small(s)->pixmap().size(), QSize(133, 66));
    }

    // Deleting a person takes all its photos, of any number, and nobody else's.
    void personDeletionTakesItsPhotos() {
        Screen s({Row(12, "DOZE"), Row(120, "ZZ CENTO E VINTE")});
        // Photo 100 checks numbers beyond two digits. Person 120's number begins with 12, so its
        // photo must survive.
        for (const auto& [person, photo] :
             {std::pair{12, 1}, std::pair{12, 2}, std::pair{12, 100}, std::pair{120, 1}})
            putPhoto(s.box, person, photo, kGif);
        // The screen opens on person 12, the first row.
        QCOMPARE(s.text("lblNseq"), QStringLiteral("12"));
        s.ui.expectMessage(QStringLiteral("Tem certeza que quer excluir"), Answer::Yes);
        s.click("cmdExcluir");
        s.ui.verifyDone();
        QCOMPARE(QDir(imagesOf(s.box)).entryList(QDir::Files), QStringList{"00120P01.jpg"});
    }
};

QTEST_MAIN(TstPhotosPanel)
#include "tst_photos_panel.moc"
