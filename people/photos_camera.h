#pragma once
// The camera of the photo panel: what the panel asks of a video-capture device and nothing more.
// The program uses the system's camera through Qt Multimedia; tests use a camera that always
// shows one fixed picture.
#include <QImage>
#include <QList>
#include <QSize>
#include <memory>

class QWidget;

namespace people {

class Camera {
  public:
    virtual ~Camera() = default;
    // A camera is connected.
    virtual bool available() = 0;
    // The widget that shows the live picture, made once inside parent (owned by parent).
    virtual QWidget* preview(QWidget* parent) = 0;
    // Starts or stops the live picture.
    virtual void setLive(bool on) = 0;
    // The size of the camera's own picture (empty when unknown).
    virtual QSize nativeSize() = 0;
    // The picture of this moment; null when the camera gives none.
    virtual QImage grab() = 0;
    // The picture sizes the device offers, largest first, each once; empty when it offers none.
    virtual QList<QSize> formats() { return {}; }
    // Takes one of formats() for the live picture from now on; false when the device refuses.
    virtual bool setFormat(const QSize& size) {
        (void)size;
        return false;
    }
    // A dialog of the device's own to choose its video source.
    virtual bool hasSourceDialog() { return false; }
    virtual void showSourceDialog() {}
};

// The system's default camera (Qt Multimedia). Nothing is opened until the preview starts.
std::unique_ptr<Camera> makeSystemCamera();

}  // namespace people
