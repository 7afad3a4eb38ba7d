#pragma once

#include "controllers/camera.h"

#include <QCameraDevice>
#include <QString>

// The camera through Qt Multimedia: QMediaDevices' video inputs (on Linux, GStreamer's device
// monitor: V4L2 devices and PipeWire's video sources), a QCamera and a QImageCapture writing
// JPEG at the highest quality. A back-facing camera is taken when one says so, otherwise the
// system's default. Each photo opens the camera and closes it again, so the light stays off
// between photos.
class QtCamera : public Camera
{
    Q_OBJECT
public:
    static constexpr int kReadyTimeoutMs = 10000;
    static constexpr int kCaptureTimeoutMs = 5000;
    static constexpr int kStopGraceMs = 500;

    // Photos are written to directory ("photo_" + milliseconds + ".jpg"), by default the
    // system's temporary folder.
    explicit QtCamera(QString directory = QString(), QObject *parent = nullptr);

    bool available() override;
    QCoro::Task<std::optional<QString>> takePhoto() override;

    // The camera a photo is taken with; a null device when there is none.
    static QCameraDevice preferred();
    // How many captures the last photo needed (1, or 2 when the first gave no image).
    int lastAttempts() const { return m_lastAttempts; }

private:
    QString m_directory;
    int m_lastAttempts = 0;
};
