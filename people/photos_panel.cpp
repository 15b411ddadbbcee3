/*
 * Drives the photo area of the person screen. It shows photo k of the person whose number is in
 * lblNseq, steps through photos, toggles the small and large areas, includes a photo from a file,
 * deletes one, and runs the webcam preview and capture. The person and the photo number are read
 * back from their labels on each use. The decoded picture is cached in work_ with the path, file
 * stamp and person it came from, and its scaled copy in drawn_ with the size and proportion
 * setting it was drawn for. Each write or deletion of a photo file is bracketed by the
 * photoChanging hook before it and photoChanged after it succeeds.
 */
#include "people/photos_panel.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>

#include "ground/settings/settings.h"
#include "middle/frame/frame.h"
#include "middle/frame/photo_files.h"
#include "middle/ui/ui.h"
#include "people/camera_formats.h"

namespace people {

namespace {
// The panel cannot work without its widgets: a missing one stops the program with its name.
template <typename T>
T* requireChild(T* control, const char* name) {
    // qFatal ends the program, with the missing widget's name in the message.
    if (!control) qFatal("photo panel: the main window has no %s", name);
    return control;
}

const QString kNoCamera =
    QStringLiteral("Nenhuma câmera (WebCam) foi encontrada neste computador.") + QChar(13) +
    QStringLiteral("Conecte uma câmera e tente de novo.");
const QString kCameraOff =
    QStringLiteral("A WebCam está desligada nas configurações (Usar WebCam).");
}  // namespace

// Construction stops the program when any of its widgets is absent. The capture and source buttons
// start disabled and are enabled only while the preview is open.
PhotoPanel::PhotoPanel(QWidget* window, const PhotoWidgets& widgets, QLabel* lblNseq,
                       settings::Settings& settings, ui::Ui& ui, std::unique_ptr<Camera> camera)
    : QObject(window),
      window_(window),
      settings_(settings),
      ui_(ui),
      camera_(std::move(camera)),
      fraFotos_(requireChild(widgets.fraFotos, "fraFotos")),
      picFoto_(requireChild(widgets.picFoto, "picFoto")),
      picFotoGrande_(requireChild(widgets.picFotoGrande, "picFotoGrande")),
      imgFoto_(requireChild(widgets.imgFoto, "imgFoto")),
      imgFotoGrande_(requireChild(widgets.imgFotoGrande, "imgFotoGrande")),
      lblFotoNum_(requireChild(widgets.lblFotoNum, "lblFotoNum")),
      lblNseq_(requireChild(lblNseq, "lblNseq")),
      cmdFotoTam_(requireChild(widgets.cmdFotoTam, "cmdFotoTam")),
      cmdFotoPeq_(requireChild(widgets.cmdFotoPeq, "cmdFotoPeq")),
      cmdFotoCapturar_(requireChild(widgets.cmdFotoCapturar, "cmdFotoCapturar")),
      cmdFotoFonte_(requireChild(widgets.cmdFotoFonte, "cmdFotoFonte")) {
    setObjectName(QStringLiteral("photoPanel"));
    for (QLabel* l : {imgFoto_, imgFotoGrande_}) {
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setWordWrap(true);
    }
    // The capture frame sits among the panels, a border of 2 pixels around the live picture.
    picMolduraCaptura_ = new QFrame(picFoto_->parentWidget());
    picMolduraCaptura_->setObjectName(QStringLiteral("picMolduraCaptura"));
    picMolduraCaptura_->setFrameShape(QFrame::Box);
    picMolduraCaptura_->setLineWidth(kPhotoBorder);
    picMolduraCaptura_->setAccessibleName(QStringLiteral("Imagem da WebCam"));
    picMolduraCaptura_->hide();
    cmdFotoCapturar_->setEnabled(false);
    cmdFotoFonte_->setEnabled(false);

    // Requires the button, then connects its click to the given member command.
    auto on = [this](QPushButton* button, const char* name, void (PhotoPanel::*command)()) {
        connect(requireChild(button, name), &QPushButton::clicked, this,
                [this, command] { (this->*command)(); });
    };
    on(widgets.cmdFotoAnt, "cmdFotoAnt", &PhotoPanel::cmdFotoAnt);
    on(widgets.cmdFotoProx, "cmdFotoProx", &PhotoPanel::cmdFotoProx);
    on(widgets.cmdFotoTam, "cmdFotoTam", &PhotoPanel::cmdFotoTam);
    on(widgets.cmdFotoPeq, "cmdFotoPeq", &PhotoPanel::cmdFotoPeq);
    on(widgets.cmdFotoExcluirPeq, "cmdFotoExcluirPeq", &PhotoPanel::cmdFotoExcluirPeq);
    on(widgets.cmdFotoJanela, "cmdFotoJanela", &PhotoPanel::cmdFotoJanela);
    on(widgets.cmdFotoCapturar, "cmdFotoCapturar", &PhotoPanel::cmdFotoCapturar);
    on(widgets.cmdFotoFonte, "cmdFotoFonte", &PhotoPanel::cmdFotoFonte);
    on(widgets.cmdEditarFoto, "cmdEditarFoto", &PhotoPanel::cmdEditarFoto);
    connect(requireChild(widgets.cmdFotoFormat, "cmdFotoFormat"), &QPushButton::clicked, this,
            [this] { chooseCameraFormat(window_); });
    requireChild(widgets.cmdFotoAnt, "cmdFotoAnt")
        ->setAccessibleName(QStringLiteral("Foto anterior"));
    requireChild(widgets.cmdFotoProx, "cmdFotoProx")
        ->setAccessibleName(QStringLiteral("Foto seguinte"));
    imgFoto_->setAccessibleName(QStringLiteral("Foto"));
    imgFotoGrande_->setAccessibleName(QStringLiteral("Foto grande"));
}

PhotoPanel::~PhotoPanel() = default;

// An empty, unreadable, zero or negative label gives 1, so "" becomes 1 and " 3 " becomes 3.
int PhotoPanel::photoNumber() const {
    bool ok = false;
    const int k = lblFotoNum_->text().trimmed().toInt(&ok);
    return ok && k > 0 ? k : 1;
}

// -1 when the label does not hold a number; pathOf then gives an empty path.
qint64 PhotoPanel::shownPerson() const {
    bool ok = false;
    const qint64 n = lblNseq_->text().trimmed().toLongLong(&ok);
    return ok ? n : -1;
}

// An empty path means no person number, or an images folder that is unset or empty. Callers treat
// an empty path as nothing to do.
QString PhotoPanel::pathOf(int photo) const {
    const qint64 person = shownPerson();
    const QString folder = imagesFolder ? imagesFolder() : QString();
    if (person < 0 || folder.isEmpty()) return {};
    return frame::Caminho_Foto(folder, person, photo);
}

QString PhotoPanel::currentPhotoPath() const {
    return pathOf(photoNumber());
}

// The tag is kept as a property so areaFor can read it back. The button's text drops the '&'. The
// frame is sized to the full area here; drawWorkPicture may shrink it afterwards.
void PhotoPanel::useArea(PhotoArea area) {
    area_ = area;
    cmdFotoTam_->setProperty("tag", tagFor(area));
    cmdFotoTam_->setText(tagFor(area).remove(QLatin1Char('&')));
    QFrame* use = area == PhotoArea::Large ? picFotoGrande_ : picFoto_;
    QFrame* other = area == PhotoArea::Large ? picFoto_ : picFotoGrande_;
    use->resize(fullSize(area));
    other->hide();
    use->show();
}

// The inner size is the area less the border on each side: the small 137x161 area gives 133x157.
void PhotoPanel::drawWorkPicture() {
    if (area_ == PhotoArea::None) return;
    QFrame* frame = area_ == PhotoArea::Large ? picFotoGrande_ : picFoto_;
    QLabel* label = area_ == PhotoArea::Large ? imgFotoGrande_ : imgFoto_;
    const QSize full = fullSize(area_);
    const QSize inner(full.width() - 2 * kPhotoBorder, full.height() - 2 * kPhotoBorder);
    frame->resize(full);
    label->setGeometry(kPhotoBorder, kPhotoBorder, inner.width(), inner.height());
    label->clear();
    label->setToolTip(QString());
    // A new person, or one shown without passing here, never gets the previous person's photo.
    if (workPerson_ != shownPerson()) {
        work_ = QImage();
        drawn_ = QImage();
        problem_.clear();
    }
    if (work_.isNull()) {
        // An unreadable photo says so inside its empty area.
        if (!problem_.isEmpty()) {
            label->setText(problem_);
            label->setToolTip(problem_);
        }
        return;
    }
    // Rescales only when the inner size or imagem_prop changed, or when nothing is drawn yet.
    // Redrawing the same picture in the same area reuses drawn_.
    if (drawnFor_ != inner || drawnKeep_ != settings_.imagem_prop || drawn_.isNull()) {
        drawn_ = Ajusta_Foto(work_, inner, settings_.imagem_prop);
        drawnFor_ = inner;
        drawnKeep_ = settings_.imagem_prop;
    }
    if (drawn_.isNull()) return;
    label->resize(drawn_.size());
    label->setPixmap(QPixmap::fromImage(drawn_));
    // The area shrinks to the drawing.
    frame->resize(drawn_.width() + 2 * kPhotoBorder, drawn_.height() + 2 * kPhotoBorder);
}

// Setting 3 hides both areas and disables the panel. Numbers below 1 become 1. Editing is enabled
// only when the settings are not read-only.
void PhotoPanel::Mostra_Foto(int photo) {
    if (settings_.foto_peq_grande == 3) {
        picFoto_->hide();
        picFotoGrande_->hide();
        fraFotos_->setEnabled(false);
        area_ = PhotoArea::None;
        return;
    }
    fraFotos_->setEnabled(true);
    if (!settings_.readonly) cmdFotoPeq_->setEnabled(true);
    if (photo < 1) photo = 1;
    lblFotoNum_->setText(QString::number(photo));

    const QString path = pathOf(photo);
    problem_.clear();
    workPerson_ = shownPerson();
    frame::refreshPhoto(path);  // a server registry's photo as the server has it now
    const QFileInfo info(path);
    // -1 marks a missing file. Otherwise the stamp mixes the modification time with the size, so a
    // file rewritten with a different time or size is decoded again.
    const qint64 stamp = info.exists() ? info.lastModified().toMSecsSinceEpoch() ^ info.size() : -1;
    if (path.isEmpty() || stamp < 0) {
        work_ = QImage();
        workPath_.clear();
    } else if (path != workPath_ || stamp != workStamp_ || work_.isNull()) {
        // Decoded once; showing the same file again only draws it.
        const frame::PhotoRead read = frame::readPhoto(path);
        work_ = read.image;
        // The path is kept only after a successful read, so a failed read is tried again at the
        // next showing.
        workPath_ = read.image.isNull() ? QString() : path;
        workStamp_ = stamp;
        drawn_ = QImage();
        if (read.image.isNull())
            problem_ = QStringLiteral("Não foi possível mostrar a foto ") +
                       QFileInfo(path).fileName() + QStringLiteral(": ") + read.error;
    }

    // The picture is read before the area is known; with no area in use, nothing is drawn.
    const PhotoArea area =
        areaFor(settings_.foto_peq_grande, cmdFotoTam_->property("tag").toString());
    if (area == PhotoArea::None) return;
    useArea(area);
    drawWorkPicture();
}

// Clearing the cached path and picture forces a fresh decode even when the path and stamp are
// unchanged.
void PhotoPanel::showAgain(int photo) {
    workPath_.clear();
    work_ = QImage();
    Mostra_Foto(photo);
}

// Photo 1 is the first; the number never goes below it and does not wrap.
void PhotoPanel::cmdFotoAnt() {
    const int k = photoNumber();
    if (k <= 1) return;
    Mostra_Foto(k - 1);
}

// There is no upper limit: a number without a file shows an empty area.
void PhotoPanel::cmdFotoProx() {
    Mostra_Foto(photoNumber() + 1);
}

// With no area in use, the tag decides which size counts as current. When switching to the large
// area, fraFotos_ is raised last so its buttons stay above the large photo and the capture frame.
void PhotoPanel::cmdFotoTam() {
    const bool largeInUse =
        area_ == PhotoArea::Large ||
        (area_ == PhotoArea::None && cmdFotoTam_->property("tag").toString() == kTagLargeInUse);
    if (largeInUse) {
        useArea(PhotoArea::Small);
    } else {
        useArea(PhotoArea::Large);
        picFotoGrande_->raise();
        picMolduraCaptura_->raise();
        fraFotos_->raise();
    }
    drawWorkPicture();
}

// A new person is saved through the hook first; a hook that is unset or returns false stops the
// command. The result is whether a person number is shown now.
bool PhotoPanel::ensureSavedPerson() {
    if (isNewPerson && isNewPerson()) {
        if (!saveNewPerson || !saveNewPerson()) return false;
    }
    return shownPerson() >= 0;
}

// The file is chosen before a new person is saved, so cancelling the dialog saves nothing.
void PhotoPanel::cmdFotoPeq() {
    ui::FileRequest request;
    request.defaultExt = QStringLiteral("jpg");
    request.folder = settings_.pasta_busca_fotos.isEmpty()
                         ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                         : settings_.pasta_busca_fotos;
    request.filter = QStringLiteral("Fotos (*.jpg,*.bmp,*.gif)|*.jpg;*.bmp;*.gif|Todos|*.*");
    const QString chosen = ui_.openFileName(request);
    if (chosen.isEmpty()) return;
    if (!ensureSavedPerson()) return;
    const QString path = currentPhotoPath();
    if (path.isEmpty()) return;

    if (photoChanging) photoChanging(shownPerson(), path);
    const PhotoStoreResult r = includePhotoFile(chosen, path, settings_);
    // The chosen file is the photo itself: nothing was written, so photoChanged is not called.
    if (r.samePhoto) return;
    if (!r.error.isEmpty() || !r.stored) {
        ui_.inform(QStringLiteral("Não foi possível incluir a foto.") + QChar(13) + r.error,
                   QString(), ui::Icon::Exclamation);
        return;
    }
    if (photoChanged) photoChanged(shownPerson(), path);
    // The stored picture is drawn from memory at once. The cached path is cleared so the next
    // Mostra_Foto reads the file from disk.
    work_ = r.picture;
    workPerson_ = shownPerson();
    workPath_.clear();  // the stored file is read again when shown next
    drawn_ = QImage();
    problem_.clear();
    if (area_ == PhotoArea::None)
        area_ = areaFor(settings_.foto_peq_grande, cmdFotoTam_->property("tag").toString());
    if (area_ != PhotoArea::None) {
        useArea(area_);
        drawWorkPicture();
    }
    // The chosen file's folder becomes the next starting folder only when
    // pasta_busca_fotos_lembrar is set.
    if (settings_.pasta_busca_fotos_lembrar)
        settings_.write_pasta_busca_fotos(QFileInfo(chosen).absolutePath());
}

// The confirmation defaults to No. A missing file returns silently. After a deletion,
// photosDeleted empties the cache and both labels.
void PhotoPanel::cmdFotoExcluirPeq() {
    if (!ui_.ask(QStringLiteral("Tem certeza que quer excluir a foto ?"),
                 QStringLiteral("   ") + ui::kProgramTitle, ui::Answer::No))
        return;
    const QString path = currentPhotoPath();
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    QString why;
    if (photoChanging) photoChanging(shownPerson(), path);
    if (!frame::deletePhoto(path, &why)) {
        ui_.inform(QStringLiteral("Não foi possível excluir a foto ") +
                       QDir::toNativeSeparators(path) + QChar(13) + why,
                   QString(), ui::Icon::Exclamation);
        return;
    }
    if (photoChanged) photoChanged(shownPerson(), path);
    photosDeleted();
}

// Clears the cached and drawn pictures and both labels; the photo number and the area in use stay
// as they are.
void PhotoPanel::photosDeleted() {
    work_ = QImage();
    workPath_.clear();
    drawn_ = QImage();
    problem_.clear();
    imgFoto_->clear();
    imgFotoGrande_->clear();
}

// The setting is checked before the device, so the settings message appears even when no camera is
// connected.
bool PhotoPanel::cameraReady() {
    if (!cameraInUse_) {
        ui_.inform(kCameraOff, QString(), ui::Icon::Information);
        return false;
    }
    if (!camera_ || !camera_->available()) {
        ui_.inform(kNoCamera, QString(), ui::Icon::Exclamation);
        return false;
    }
    return true;
}

// isVisibleTo asks about the frame relative to the window, so the answer does not depend on the
// window itself being shown.
bool PhotoPanel::previewOpen() const {
    return picMolduraCaptura_->isVisibleTo(window_);
}

// The preview widget is made once, inside the capture frame. Its size is web_cam_janela_larg x
// web_cam_janela_alt when web_cam_janela is off, otherwise the camera's native size, or 320x240
// when that is unknown. Each side is clamped on its own: a 1920x1080 picture in a 1024x700 client
// becomes 1016x692. A fixed size equal to the small area puts the frame over picFoto_; any other
// size centres it.
void PhotoPanel::Ajusta_Tam_JanelaWeb() {
    if (!camera_) return;
    if (!preview_) preview_ = camera_->preview(picMolduraCaptura_);
    QSize size(settings_.web_cam_janela_larg, settings_.web_cam_janela_alt);
    if (settings_.web_cam_janela) {
        size = camera_->nativeSize();
        if (size.isEmpty()) size = QSize(320, 240);
    }
    // Never larger than the window can show.
    const QWidget* client = picMolduraCaptura_->parentWidget();
    size = size.boundedTo(client->size() - QSize(8, 8)).expandedTo(QSize(8, 8));
    preview_->setGeometry(kPhotoBorder, kPhotoBorder, size.width(), size.height());
    picMolduraCaptura_->resize(size + QSize(2 * kPhotoBorder, 2 * kPhotoBorder));
    if (!settings_.web_cam_janela && size == QSize(kSmallPhotoArea))
        picMolduraCaptura_->move(picFoto_->pos());
    else
        picMolduraCaptura_->move((client->width() - picMolduraCaptura_->width()) / 2,
                                 (client->height() - picMolduraCaptura_->height()) / 2);
}

// Does nothing when the preview is already closed; otherwise it hides the frame, stops the live
// picture and disables the capture buttons.
void PhotoPanel::closePreview() {
    if (!previewOpen()) return;
    picMolduraCaptura_->hide();
    if (camera_) camera_->setLive(false);
    cmdFotoCapturar_->setEnabled(false);
    cmdFotoFonte_->setEnabled(false);
}

// Toggles the preview. The size is set before the frame is shown, and the live picture starts
// after it.
void PhotoPanel::cmdFotoJanela() {
    if (previewOpen()) {
        closePreview();
        return;
    }
    if (!cameraReady()) return;
    Ajusta_Tam_JanelaWeb();
    picMolduraCaptura_->show();
    camera_->setLive(true);
    cmdFotoCapturar_->setEnabled(true);
    cmdFotoFonte_->setEnabled(true);
    picMolduraCaptura_->raise();
    fraFotos_->raise();
}

// The picture is grabbed before a new person is saved, so a camera with no frame yet stores
// nothing and saves nothing. The busy state is cleared on every way out, and the preview closes
// after a successful store.
void PhotoPanel::cmdFotoCapturar() {
    if (!cameraReady()) return;
    ui_.setBusy(true);
    const QImage picture = camera_->grab();
    if (picture.isNull()) {
        // The camera gave nothing yet: nothing to store.
        ui_.setBusy(false);
        return;
    }
    if (!ensureSavedPerson()) {
        ui_.setBusy(false);
        return;
    }
    const QString path = currentPhotoPath();
    if (photoChanging) photoChanging(shownPerson(), path);
    const PhotoStoreResult r = storeCameraPicture(picture, path, settings_);
    if (!r.stored) {
        ui_.setBusy(false);
        ui_.inform(
            QStringLiteral("Não foi possível gravar a foto capturada.") + QChar(13) + r.error,
            QString(), ui::Icon::Exclamation);
        return;
    }
    if (photoChanged) photoChanged(shownPerson(), path);
    work_ = r.picture;
    workPerson_ = shownPerson();
    workPath_.clear();
    drawn_ = QImage();
    problem_.clear();
    if (area_ == PhotoArea::None)
        area_ = areaFor(settings_.foto_peq_grande, cmdFotoTam_->property("tag").toString());
    if (area_ != PhotoArea::None) {
        useArea(area_);
        drawWorkPicture();
    }
    closePreview();
    ui_.setBusy(false);
}

// Only a camera that has a source dialog shows one; for others, nothing happens.
void PhotoPanel::cmdFotoFonte() {
    if (!cameraReady()) return;
    if (camera_->hasSourceDialog()) camera_->showSourceDialog();
}

// An unreadable label passes 0 as the photo number, unlike photoNumber, which gives 1.
void PhotoPanel::cmdEditarFoto() {
    const qint64 person = shownPerson();
    if (person < 0 || !editPhoto) return;
    bool ok = false;
    const int shown = lblFotoNum_->text().trimmed().toInt(&ok);
    editPhoto(person, ok && shown > 0 ? shown : 0);
}

// Gives text such as "640 x 480"; empty when there is no camera or its size is unknown.
QString PhotoPanel::nativeSizeText() {
    if (!camera_ || !camera_->available()) return {};
    const QSize size = camera_->nativeSize();
    if (size.isEmpty()) return {};
    return QString::number(size.width()) + QStringLiteral(" x ") + QString::number(size.height());
}

// Returns the size taken, or an empty size after any refusal or cancel. After a success, the
// preview is resized to match.
QSize PhotoPanel::chooseCameraFormat(QWidget* parent) {
    if (!cameraReady()) return {};
    const QList<QSize> sizes = camera_->formats();
    if (sizes.isEmpty()) {
        ui_.inform(QStringLiteral("A câmera não oferece uma escolha de formatos."), QString(),
                   ui::Icon::Information);
        return {};
    }
    frmFormatoCamera dlg(sizes, camera_->nativeSize(), parent);
    if (ui_.runModal(dlg) != QDialog::Accepted || dlg.chosen().isEmpty()) return {};
    const QSize size = dlg.chosen();
    if (!camera_->setFormat(size)) {
        ui_.inform(QStringLiteral("A câmera não aceitou o formato ") +
                       frmFormatoCamera::sizeText(size) + QLatin1Char('.'),
                   QString(), ui::Icon::Exclamation);
        return {};
    }
    Ajusta_Tam_JanelaWeb();
    return size;
}

// Turning the camera off also closes an open preview.
void PhotoPanel::setCameraInUse(bool on) {
    cameraInUse_ = on;
    if (!on) closePreview();
}

// The old camera is destroyed before its preview widget is deleted. The next Ajusta_Tam_JanelaWeb
// then asks the new camera for a preview.
void PhotoPanel::setCamera(std::unique_ptr<Camera> camera) {
    closePreview();
    std::unique_ptr<Camera> old = std::move(camera_);
    camera_ = std::move(camera);
    old.reset();
    delete preview_;  // the old camera's live picture
    preview_ = nullptr;
}

}  // namespace people
