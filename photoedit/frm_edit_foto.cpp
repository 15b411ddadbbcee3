/*
 * A dialog for editing one person's photo: it shows the stored picture in a scroll area, lets the
 * user mark a rectangle by dragging on it or typing its numbers, crop to it, lighten or darken,
 * take another image from disk, reload the file, and save as a bitmap. picture_ is the image on
 * screen and the one saved; work_ holds the result of the last crop or brightness step. The
 * enabled state of the Salvar button is the unsaved-changes flag that changed(), cmdVoltar and
 * cmdOriginal read. filling_ mutes the fields' change handler while code fills them. Every close
 * stores the rectangle and the auto-crop switch in the settings.
 */
#include "photoedit/frm_edit_foto.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>

#include "ground/settings/settings.h"
#include "middle/frame/frame.h"
#include "middle/frame/photo_files.h"
#include "middle/theme/placed.h"
#include "middle/theme/theme.h"
#include "middle/ui/ui.h"
#include "photoedit/photo_edit.h"

namespace photoedit {

namespace {
// Caption and pattern pairs separated by "|", handed unchanged to ui_.openFileName.
const QString kFilter = QStringLiteral("Fotos (*.jpg,*.bmp,*.gif)|*.jpg;*.bmp;*.gif|Todos|*.*");
}  // namespace

// build() must run first: load writes lblMensagem_ and showPicture uses picFoto_ and shp1_. A
// photo index of zero or less stands for photo 1, here and in cmdGravar.
frmEditFoto::frmEditFoto(const EditTarget& target, settings::Settings& settings, ui::Ui& ui,
                         QWidget* parent)
    : QDialog(parent), target_(target), settings_(settings), ui_(ui) {
    setObjectName(QStringLiteral("frmEditFoto"));
    build();
    // 1: the photo of the main window, or nothing.
    file_ = frame::Caminho_Foto(target_.imagesFolder, target_.person,
                                target_.photo > 0 ? target_.photo : 1);
    load(file_);
    // 2-3: the rectangle of the automatic crop.
    filling_ = true;
    txtLargura_->setText(QString::number(settings_.cortar_foto_larg));
    txtAltura_->setText(QString::number(settings_.cortar_foto_alt));
    txtX_->setText(QString::number(settings_.cortar_foto_x));
    txtY_->setText(QString::number(settings_.cortar_foto_y));
    chkCortar_->setChecked(settings_.cortar_foto_autocortar == 1);
    filling_ = false;
    moveOutline();
    shp1_->setVisible(settings_.cortar_foto_larg != 0 && settings_.cortar_foto_alt != 0 &&
                      settings_.cortar_foto_x != 0 && settings_.cortar_foto_y != 0);
    // 4
    setWindowTitle(frame::kProductName + QStringLiteral(" - EDIÇÃO DE FOTOS"));
    theme::Aplica_Cores(this, lblLargura_,
                        theme::Cores::of(settings_.cor_fundo, settings_.cor_frente));
    // Nothing is changed yet; this button's state is what changed() reports.
    cmdGravar_->setEnabled(false);
}

void frmEditFoto::build() {
    // The picture area takes the left 560 pixels; the controls stand in a column from x0 = 580.
    setFixedSize(760, 560);
    scroll_ = theme::placed<QScrollArea>(this, "fraFoto", 8, 8, 560, 544);
    scroll_->setBackgroundRole(QPalette::Dark);
    // The keyboard reaches the picture's frame (its scroll bars move with the arrows).
    scroll_->setAccessibleName(QStringLiteral("Foto da pessoa"));
    picFoto_ = new QLabel;
    picFoto_->setObjectName(QStringLiteral("picFoto"));
    picFoto_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picFoto_->setAccessibleName(QStringLiteral("Foto"));
    picFoto_->setCursor(Qt::CrossCursor);
    // Mouse events on the label come to eventFilter, which turns them into the rectangle.
    picFoto_->installEventFilter(this);
    scroll_->setWidget(picFoto_);
    // A child of the label, so its geometry is in the label's coordinates, which are the image's
    // pixels (the label is sized to the image and aligned top-left). Passing mouse events through
    // lets a press on the outline still reach picFoto_.
    shp1_ = new QFrame(picFoto_);
    shp1_->setObjectName(QStringLiteral("shp1"));
    shp1_->setFrameShape(QFrame::Box);
    shp1_->setLineWidth(1);
    shp1_->setStyleSheet(QStringLiteral("QFrame#shp1 { border: 2px dashed #ffe000; }"));
    shp1_->setAttribute(Qt::WA_TransparentForMouseEvents);
    shp1_->hide();

    const int x0 = 580;
    auto* box = theme::placed<QGroupBox>(this, "fraCortar", x0, 8, 172, 196);
    box->setTitle(QStringLiteral("Recorte"));
    struct Field {
        QLineEdit** edit;
        const char* name;
        const char* label;
        const char* labelName;
    };
    const Field fields[] = {{&txtLargura_, "txtLargura", "largura", "lblLargura"},
                            {&txtAltura_, "txtAltura", "altura", "lblAltura"},
                            {&txtX_, "txtX", "posição X", "lblX"},
                            {&txtY_, "txtY", "posição Y", "lblY"}};
    int y = 24;
    // One validator for the four fields: digits only, at most 6 of them (setMaxLength below).
    auto* digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (const Field& f : fields) {
        auto* l = theme::placed<QLabel>(box, f.labelName, 10, y + 2, 70, 18);
        l->setText(QString::fromUtf8(f.label));
        auto* e = theme::placed<QLineEdit>(box, f.name, 86, y, 72, 22);
        e->setValidator(digits);
        e->setMaxLength(6);
        l->setBuddy(e);
        *f.edit = e;
        if (f.edit == &txtLargura_) lblLargura_ = l;  // the sample of the window's colours
        // Runs for typing in any of the four fields; unlike the constructor, only width and height
        // must be nonzero for the outline to show.
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (filling_) return;
            // The outline follows what is typed, and shows whenever there is a rectangle.
            moveOutline();
            const QRect r = selection();
            shp1_->setVisible(r.width() > 0 && r.height() > 0);
        });
        y += 28;
    }
    chkCortar_ = theme::placed<QCheckBox>(box, "chkCortar", 10, y + 2, 156, 20);
    chkCortar_->setText(QStringLiteral("Cortar Automático"));
    cmdCrop_ = theme::placed<QPushButton>(box, "cmdCrop", 10, y + 28, 148, 26);
    cmdCrop_->setText(QStringLiteral("Cortar"));
    cmdCrop_->setToolTip(QStringLiteral("Cortar parte da imagem"));

    auto* claro = theme::placed<QLabel>(this, "lblClaro", x0 + 4, 216, 70, 18);
    claro->setText(QStringLiteral("Claro"));
    cmdMais_ = theme::placed<QPushButton>(this, "cmdMais", x0 + 80, 212, 40, 26);
    cmdMais_->setText(QStringLiteral("+"));
    cmdMais_->setAccessibleName(QStringLiteral("Claro"));
    cmdMais_->setToolTip(QStringLiteral("Clarear a foto"));
    auto* escuro = theme::placed<QLabel>(this, "lblEscuro", x0 + 4, 248, 70, 18);
    escuro->setText(QStringLiteral("Escuro"));
    cmdMenos_ = theme::placed<QPushButton>(this, "cmdMenos", x0 + 80, 244, 40, 26);
    cmdMenos_->setText(QStringLiteral("−"));
    cmdMenos_->setAccessibleName(QStringLiteral("Escuro"));
    cmdMenos_->setToolTip(QStringLiteral("Escurecer a foto"));

    // Each button is 172 by 28 at the column's left edge; top is its y.
    auto button = [this, x0](const char* name, const char* caption, const char* hint, int top) {
        auto* b = theme::placed<QPushButton>(this, name, x0, top, 172, 28);
        b->setText(QString::fromUtf8(caption));
        b->setToolTip(QString::fromUtf8(hint));
        return b;
    };
    cmdIncluiFoto_ = button("cmdIncluiFoto", "Incluir foto", "Incluir foto a partir do disco", 290);
    cmdOriginal_ = button("cmdOriginal", "Desfazer", "Desfazer todas as alterações", 324);
    cmdGravar_ = button("cmdGravar", "Salvar", "Salvar os dados alterados/incluidos", 374);
    cmdVoltar_ = button("cmdVoltar", "Voltar", "Voltar para tela principal", 408);
    cmdAjuda_ = button("cmdAjuda", "Ajuda", "AJUDA desta tela", 442);
    lblMensagem_ = theme::placed<QLabel>(this, "lblMensagem", x0, 480, 172, 72);
    lblMensagem_->setWordWrap(true);
    lblMensagem_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    connect(cmdCrop_, &QPushButton::clicked, this, &frmEditFoto::cmdCrop);
    connect(cmdMais_, &QPushButton::clicked, this, &frmEditFoto::cmdMais);
    connect(cmdMenos_, &QPushButton::clicked, this, &frmEditFoto::cmdMenos);
    connect(cmdIncluiFoto_, &QPushButton::clicked, this, &frmEditFoto::cmdIncluiFoto);
    connect(cmdOriginal_, &QPushButton::clicked, this, &frmEditFoto::cmdOriginal);
    connect(cmdGravar_, &QPushButton::clicked, this, &frmEditFoto::cmdGravar);
    connect(cmdVoltar_, &QPushButton::clicked, this, &frmEditFoto::cmdVoltar);
    // Keeping these two from becoming the default button means Enter in a field does not save or
    // close through them.
    cmdVoltar_->setAutoDefault(false);
    cmdGravar_->setAutoDefault(false);
}

// A file that exists but cannot be read leaves an empty picture and says why; a missing file
// leaves an empty picture with no message. Any earlier crop or brightness result is dropped.
void frmEditFoto::load(const QString& path) {
    const frame::PhotoRead r = frame::readPhoto(path);
    picture_ = r.image;
    work_ = QImage();
    lblMensagem_->setText(r.image.isNull() && r.exists
                              ? QStringLiteral("Não foi possível ler a foto: ") + r.error
                              : QString());
    showPicture();
}

// Without a picture the label shrinks to 1 by 1; the outline is raised so it stays above the
// label's contents.
void frmEditFoto::showPicture() {
    if (picture_.isNull()) {
        picFoto_->clear();
        picFoto_->resize(1, 1);
    } else {
        picFoto_->setPixmap(QPixmap::fromImage(picture_));
        picFoto_->resize(picture_.size());
    }
    shp1_->raise();
}

// x, y, width, height, in that order, from the four fields.
QRect frmEditFoto::selection() const {
    return {fieldNumber(txtX_->text()), fieldNumber(txtY_->text()),
            fieldNumber(txtLargura_->text()), fieldNumber(txtAltura_->text())};
}

bool frmEditFoto::changed() const {
    return cmdGravar_->isEnabled();
}

// A width or height of 0 still gets a 1-pixel frame, so the outline keeps a geometry.
void frmEditFoto::moveOutline() {
    const QRect r = selection();
    // The outline's own border stands on the rectangle's edge.
    shp1_->setGeometry(r.x(), r.y(), std::max(r.width(), 1), std::max(r.height(), 1));
}

// Fills all four fields with filling_ set, so the handler does not run on half-updated values,
// then moves the outline once. Visibility is left to the caller.
void frmEditFoto::setFields(const QRect& r) {
    filling_ = true;
    txtX_->setText(QString::number(r.x()));
    txtY_->setText(QString::number(r.y()));
    txtLargura_->setText(QString::number(r.width()));
    txtAltura_->setText(QString::number(r.height()));
    filling_ = false;
    moveOutline();
}

// A plain left press (no Shift, Ctrl or Alt) starts a drag at that point with a 1 by 1 rectangle;
// moves with the left button held resize it from the anchor; a release of any button ends the
// drag. Events not taken here go on to QDialog::eventFilter.
bool frmEditFoto::eventFilter(QObject* watched, QEvent* event) {
    if (watched == picFoto_) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(event);
            const auto mods =
                m->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
            if (m->button() == Qt::LeftButton && mods == Qt::NoModifier) {
                anchor_ = m->position().toPoint();
                dragging_ = true;
                setFields(QRect(anchor_, QSize(1, 1)));
                shp1_->show();
                return true;
            }
        } else if (event->type() == QEvent::MouseMove && dragging_) {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->buttons() & Qt::LeftButton) {
                setFields(dragRect(anchor_, m->position().toPoint()));
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            dragging_ = false;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Nothing happens without a picture or with a zero width or height. The outline is hidden because
// its rectangle belongs to the image before the crop.
void frmEditFoto::cmdCrop() {
    const QRect r = selection();
    if (picture_.isNull() || r.width() == 0 || r.height() == 0) return;
    work_ = cut(picture_, r);
    shp1_->hide();
    picture_ = work_;
    showPicture();
    cmdGravar_->setEnabled(true);
}

// The busy state is lifted while the message is shown and set again after it. Whether or not
// Brightness succeeded, the picture is shown again, kept in work_ and counted as a change; the
// outline keeps the visibility it had.
void frmEditFoto::brighten(int step) {
    if (picture_.isNull()) return;
    ui_.setBusy(true);
    const bool outline = shp1_->isVisible();
    shp1_->hide();
    if (!Brightness(picture_, step, step, step)) {
        ui_.setBusy(false);
        ui_.inform(QStringLiteral(
            "Não é possível usar este formato de imagem, somente imagens de 24bit de cores."));
        ui_.setBusy(true);
    }
    showPicture();
    work_ = picture_;
    shp1_->setVisible(outline);
    cmdGravar_->setEnabled(true);
    ui_.setBusy(false);
}

void frmEditFoto::cmdMais() {
    brighten(kBrightnessStep);
}

void frmEditFoto::cmdMenos() {
    brighten(-kBrightnessStep);
}

// Cancelling returns an empty name and changes nothing. A read failure is reported with the file
// name, a carriage return and the reason (or "not found"), leaving the current picture as it was.
// On success file_ becomes the chosen file, so Desfazer reloads that file and not the stored
// photo.
void frmEditFoto::cmdIncluiFoto() {
    ui::FileRequest request;
    request.defaultExt = QStringLiteral("bmp");
    request.folder = settings_.pasta_busca_fotos;
    request.filter = kFilter;
    const QString chosen = ui_.openFileName(request);
    if (chosen.isEmpty()) return;
    const frame::PhotoRead r = frame::readPhoto(chosen);
    if (r.image.isNull()) {
        ui_.inform(QStringLiteral("Não foi possível ler a imagem ") + QFileInfo(chosen).fileName() +
                       QChar(13) + (r.exists ? r.error : QStringLiteral("Arquivo não encontrado.")),
                   QString(), ui::Icon::Exclamation);
        return;
    }
    picture_ = r.image;
    work_ = QImage();
    lblMensagem_->clear();
    showPicture();
    file_ = chosen;
    // Remembered for this run; the main window writes it when it closes.
    if (settings_.pasta_busca_fotos_lembrar)
        settings_.pasta_busca_fotos = QFileInfo(chosen).absolutePath();
    cmdGravar_->setEnabled(true);
}

// Reloading drops every crop and brightness step, while Salvar keeps its state, so an image taken
// from disk still counts as unsaved. Without the file there is nothing to go back to.
void frmEditFoto::cmdOriginal() {
    if (!QFileInfo::exists(file_)) return;
    const bool wasChanged = cmdGravar_->isEnabled();
    load(file_);
    cmdGravar_->setEnabled(wasChanged);
}

// A failed write keeps the dialog open with the old photo in place. With no picture nothing is
// written and photoSaved is not called, but the dialog still closes as accepted; photoSaved gets
// the photo index written.
void frmEditFoto::cmdGravar() {
    const int photo = target_.photo > 0 ? target_.photo : 1;
    if (!picture_.isNull()) {
        const QString path = frame::Caminho_Foto(target_.imagesFolder, target_.person, photo);
        QString error;
        // Always a bitmap, whatever the picture came from; the old photo stays until the new
        // one is whole on disk.
        if (!frame::writePhoto(path, picture_, "BMP", &error)) {
            ui_.inform(QStringLiteral("Não foi possível salvar a foto.") + QChar(13) + error,
                       QString(), ui::Icon::Exclamation);
            return;
        }
        if (photoSaved) photoSaved(photo);
    }
    cmdGravar_->setEnabled(false);
    accept();
}

// Closing with unsaved changes asks first; the default answer is No, which keeps the dialog open.
void frmEditFoto::cmdVoltar() {
    if (cmdGravar_->isEnabled() &&
        !ui_.ask(QStringLiteral("Vai fechar sem Salvar ?"), QString(), ui::Answer::No))
        return;
    reject();
}

// accept and reject both end here, as does closing the window by its frame or Esc; width, height,
// x, y and the switch as 1 or 0 are passed in that order.
void frmEditFoto::done(int result) {
    // Every way out keeps the rectangle and the switch of the automatic crop.
    const QRect r = selection();
    saveCropSettings(settings_,
                     {r.width(), r.height(), r.x(), r.y(), chkCortar_->isChecked() ? 1 : 0});
    QDialog::done(result);
}

}  // namespace photoedit
