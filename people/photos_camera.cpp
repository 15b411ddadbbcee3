/*
 * Implements the Camera interface on Qt Multimedia's default video input. The capture session is
 * made on first use. The QCamera is made only when the live picture is first switched on, on
 * whatever device is the default at that moment, with the chosen format if one was set. The
 * preview widget's video sink copies every frame into last_, and grab converts that frame, so a
 * capture takes what was last displayed. makeSystemCamera hands out a new instance each time.
 */
#include "people/photos_camera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <algorithm>

namespace people {

namespace {

class SystemCamera : public Camera {
  public:
    // The session is told to drop the camera before the camera is destroyed, and the camera goes
    // before the session, so the session never points at a destroyed camera. The preview widget is
    // not deleted here: its parent owns it.
    ~SystemCamera() override {
        if (session_) session_->setCamera(nullptr);
        camera_.reset();
        session_.reset();
    }

    // True when the system lists any video input at all, not necessarily the default one.
    bool available() override { return !QMediaDevices::videoInputs().isEmpty(); }

    // Only the first call makes the widget; later calls return the same widget whatever parent
    // they pass. The frame hook uses widget_ as its context, so it stops when the widget is
    // destroyed.
    QWidget* preview(QWidget* parent) override {
        if (!widget_) {
            widget_ = new QVideoWidget(parent);
            widget_->setObjectName(QStringLiteral("ezVidCap1"));
            widget_->setAspectRatioMode(Qt::IgnoreAspectRatio);
            session().setVideoOutput(widget_);
            // Keep the last frame shown: it is the picture a capture takes.
            QObject::connect(widget_->videoSink(), &QVideoSink::videoFrameChanged, widget_,
                             [this](const QVideoFrame& frame) { last_ = frame; });
        }
        return widget_;
    }

    // Switching on when no camera exists creates one; with no default device it does nothing.
    // Switching off before any camera was made returns at the next check. Stopping clears last_,
    // so a grab after a stop is null rather than an old frame.
    void setLive(bool on) override {
        if (on && !camera_) {
            const QCameraDevice device = QMediaDevices::defaultVideoInput();
            if (device.isNull()) return;
            camera_ = std::make_unique<QCamera>(device);
            if (!chosen_.isNull()) camera_->setCameraFormat(chosen_);
            session().setCamera(camera_.get());
        }
        if (!camera_) return;
        if (on) {
            camera_->start();
        } else {
            camera_->stop();
            last_ = QVideoFrame();
        }
    }

    // Order of preference: the running camera's format, then the user's choice, then the first
    // format the default device lists. The result is empty when there is no device or it lists no
    // formats.
    QSize nativeSize() override {
        if (camera_ && !camera_->cameraFormat().isNull())
            return camera_->cameraFormat().resolution();
        if (!chosen_.isNull()) return chosen_.resolution();
        const QCameraDevice device = QMediaDevices::defaultVideoInput();
        if (device.isNull() || device.videoFormats().isEmpty()) return {};
        return device.videoFormats().first().resolution();
    }

    // Formats that differ only in pixel format or frame rate share a resolution and are kept once.
    // They are sorted by pixel count, largest first, so 1920x1080 (2073600) comes before 1280x720.
    QList<QSize> formats() override {
        QList<QSize> sizes;
        for (const QCameraFormat& f : QMediaDevices::defaultVideoInput().videoFormats())
            if (!f.resolution().isEmpty() && !sizes.contains(f.resolution()))
                sizes << f.resolution();
        std::sort(sizes.begin(), sizes.end(), [](const QSize& a, const QSize& b) {
            return qint64(a.width()) * a.height() > qint64(b.width()) * b.height();
        });
        return sizes;
    }

    // The choice is remembered even before any camera exists; setLive applies it when the camera
    // is made.
    bool setFormat(const QSize& size) override {
        // Of the device's formats of that size, the one with the most pictures a second.
        QCameraFormat best;
        for (const QCameraFormat& f : QMediaDevices::defaultVideoInput().videoFormats())
            if (f.resolution() == size && (best.isNull() || f.maxFrameRate() > best.maxFrameRate()))
                best = f;
        if (best.isNull()) return false;
        chosen_ = best;
        if (camera_) camera_->setCameraFormat(best);
        return true;
    }

    // Null until the first frame arrives, and again after a stop.
    QImage grab() override {
        if (!last_.isValid()) return {};
        return last_.toImage();
    }

  private:
    // Made on first use: the media back end starts only when someone wants the camera.
    QMediaCaptureSession& session() {
        if (!session_) session_ = std::make_unique<QMediaCaptureSession>();
        return *session_;
    }

    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QCamera> camera_;
    QVideoWidget* widget_ = nullptr;
    QVideoFrame last_;
    // Null until setFormat succeeds.
    QCameraFormat chosen_;  // the user's choice; the device's own when null
};

}  // namespace

std::unique_ptr<Camera> makeSystemCamera() {
    return std::make_unique<SystemCamera>();
}

}  // namespace people
