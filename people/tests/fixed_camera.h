/*
 * A Camera for tests that serves one fixed picture. The test fills sizes and may set refuse before
 * the code under test runs, then reads live, liveChanges and chosen to see what was asked. Frames
 * come only while live is on.
 */
#pragma once
// A camera that always shows one fixed picture: the tests' stand-in for the system's camera.
#include <QLabel>
#include <QPixmap>

#include "people/photos_camera.h"

class FixedCamera : public people::Camera {
  public:
    explicit FixedCamera(QImage picture, bool present = true)
        : picture_(std::move(picture)), present_(present) {}

    bool available() override { return present_; }
    QWidget* preview(QWidget* parent) override {
        // The label is made on the first call only; later calls return that same label and ignore
        // the parent they pass.
        if (!label_) {
            label_ = new QLabel(parent);
            label_->setObjectName(QStringLiteral("ezVidCap1"));
            label_->setScaledContents(true);
            label_->setPixmap(QPixmap::fromImage(picture_));
        }
        return label_;
    }
    void setLive(bool on) override {
        live = on;
        ++liveChanges;
    }
    // Until setFormat accepts a size, the native size is the picture's own size.
    QSize nativeSize() override { return chosen.isEmpty() ? picture_.size() : chosen; }
    QList<QSize> formats() override { return sizes; }
    bool setFormat(const QSize& size) override {
        // A size is accepted only if it is among the offered sizes and refuse is off; a refused
        // size leaves chosen unchanged.
        if (refuse || !sizes.contains(size)) return false;
        chosen = size;
        return true;
    }
    // While not live, grab returns a null image.
    QImage grab() override { return live ? picture_ : QImage(); }

    bool live = false;
    int liveChanges = 0;
    QList<QSize> sizes;   // the formats offered
    bool refuse = false;  // setFormat refuses every size
    QSize chosen;

  private:
    QImage picture_;
    bool present_;
    QLabel* label_ = nullptr;
};
