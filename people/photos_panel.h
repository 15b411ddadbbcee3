#pragma once
// The photo panel of the main window: the photo of the shown person in the small or the large
// area, stepping between photo numbers, including a photo from a file or from the camera,
// deleting it, and the camera preview. It works the panel's widgets of the main window, found once
// by their object names when the panel is made.
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

#include "people/panel_widgets.h"
#include "people/photos.h"
#include "people/photos_camera.h"

class QFrame;
class QLabel;
class QPushButton;
class QWidget;
namespace settings {
struct Settings;
}
namespace ui {
class Ui;
}

namespace people {

class PhotoPanel : public QObject {
    Q_OBJECT
  public:
    // Works the panel's widgets beside the person's number lblNseq; the panel is a child of
    // window, named "photoPanel".
    PhotoPanel(QWidget* window, const PhotoWidgets& widgets, QLabel* lblNseq,
               settings::Settings& settings, ui::Ui& ui, std::unique_ptr<Camera> camera);
    ~PhotoPanel() override;

    // ---- What the main window hands in --------------------------------------------------------
    std::function<QString()> imagesFolder;  // of the open database; empty when none
    std::function<bool()> isNewPerson;      // a new person not yet saved is on screen
    std::function<bool()> saveNewPerson;    // saves it as the save button does; false if refused
    // Opens the photo editor on photo k of person n (k 0 when no photo number is shown).
    std::function<void(qint64 person, int photo)> editPhoto;
    // Heard around every photo file the panel writes or deletes: before (the file as it was is
    // still there) and after it succeeded.
    std::function<void(qint64 person, const QString& path)> photoChanging;
    std::function<void(qint64 person, const QString& path)> photoChanged;

    // ---- Commands ---------------------------------------------------------------------------
    void Mostra_Foto(int photo);
    // Shows a photo whose file was just rewritten (by the editor).
    void showAgain(int photo);
    void cmdFotoAnt();
    void cmdFotoProx();
    void cmdFotoTam();
    void cmdFotoPeq();
    void cmdFotoExcluirPeq();
    void cmdFotoJanela();
    void cmdFotoCapturar();
    void cmdFotoFonte();
    void cmdEditarFoto();
    // The person's photo files are gone: nothing is shown any more.
    void photosDeleted();
    // Places and sizes the camera preview and its frame from the settings.
    void Ajusta_Tam_JanelaWeb();
    void closePreview();

    // ---- State ------------------------------------------------------------------------------
    int photoNumber() const;     // lblFotoNum; 1 when empty
    qint64 shownPerson() const;  // lblNseq; -1 when no saved person is shown
    PhotoArea areaInUse() const { return area_; }
    const QImage& workPicture() const { return work_; }
    bool previewOpen() const;
    QString currentPhotoPath() const;

    // The camera's own picture size as the settings window shows it ("640 x 480"); empty when
    // there is no camera.
    QString nativeSizeText();
    // The camera's format list (the settings window's button): the size chosen and taken, or
    // an empty size when there is no camera, it is switched off, offers no sizes, the user
    // cancels or the device refuses (each but the cancel said in a message).
    QSize chooseCameraFormat(QWidget* parent);
    // The camera switch of the settings window, for the rest of the run.
    void setCameraInUse(bool on);
    bool cameraInUse() const { return cameraInUse_; }
    // Another camera (the tests' fixed one).
    void setCamera(std::unique_ptr<Camera> camera);
    Camera& camera() { return *camera_; }

  private:
    // Draws the work picture into the area in use at full size (or leaves it empty).
    void drawWorkPicture();
    void useArea(PhotoArea area);
    bool cameraReady();
    QString pathOf(int photo) const;
    bool ensureSavedPerson();

    QWidget* window_;
    settings::Settings& settings_;
    ui::Ui& ui_;
    std::unique_ptr<Camera> camera_;
    bool cameraInUse_ = true;

    // The widgets, found once.
    QWidget* fraFotos_;
    QFrame* picFoto_;
    QFrame* picFotoGrande_;
    QLabel* imgFoto_;
    QLabel* imgFotoGrande_;
    QLabel* lblFotoNum_;
    QLabel* lblNseq_;
    QPushButton* cmdFotoTam_;
    QPushButton* cmdFotoPeq_;
    QPushButton* cmdFotoCapturar_;
    QPushButton* cmdFotoFonte_;
    QFrame* picMolduraCaptura_;  // made here: the frame around the camera preview
    QWidget* preview_ = nullptr;

    PhotoArea area_ = PhotoArea::None;
    QImage work_;             // the full picture of the shown photo
    qint64 workPerson_ = -1;  // whose photo work_ is (the screen may have moved on since)
    // The file the work picture was decoded from, so that showing it again decodes nothing.
    QString workPath_;
    qint64 workStamp_ = -1;
    // The drawing of the work picture for the last area size, kept for repaints.
    QImage drawn_;
    QSize drawnFor_;
    bool drawnKeep_ = true;
    QString problem_;  // why the shown photo could not be read
};

}  // namespace people
