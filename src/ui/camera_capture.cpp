/*
 * Takes one photo at a time for QML. The constructor takes the camera from the service registry
 * when one is registered. capture() re-checks availability, marks itself busy and hands the
 * coroutine run() to runDetached, along with a failure handler and a callback that clears busy. A
 * photo's path reaches QML through taken, and an error's text through failed.
 */
#include "camera_capture.h"

#include "app/log_categories.h"
#include "app/service_registry.h"
#include "app/zarvi_error.h"
#include "controllers/camera.h"
#include "controllers/run_detached.h"

#include <optional>

CameraCapture::CameraCapture(QObject *parent) : QObject(parent)
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    if (registry.has<Camera>())
        m_camera = registry.find<Camera>();
    // Sets available once at construction, so QML reads the right value before any capture.
    look();
}

bool CameraCapture::look()
{
    // Availability is re-read on every call, but availableChanged fires only when the value flips.
    const bool now = m_camera && m_camera->available();
    if (now != m_available) {
        m_available = now;
        Q_EMIT availableChanged();
    }
    return now;
}

void CameraCapture::capture()
{
    // A second capture while one is running, or one with no camera, is ignored without any signal.
    if (m_busy || !look())
        return;
    setBusy(true);
    runDetached(
        this, run(), FailureLog(lcImages(), QStringLiteral("Erro ao capturar imagem: ")),
        [this](const std::exception &error) {
            const auto *zarvi = dynamic_cast<const ZarviError *>(&error);
            // A ZarviError carries its own message; any other exception falls back to what(), read
            // as local 8-bit text.
            Q_EMIT failed(zarvi ? zarvi->message() : QString::fromLocal8Bit(error.what()));
        },
        [this] { setBusy(false); });
}

QCoro::Task<void> CameraCapture::run()
{
    const std::optional<QString> path = co_await m_camera->takePhoto();
    // An empty result emits nothing, which is how a cancelled photo ends.
    if (path)
        Q_EMIT taken(*path);
}

void CameraCapture::setBusy(bool value)
{
    // The guard keeps busyChanged from firing when the value has not changed.
    if (m_busy == value)
        return;
    m_busy = value;
    Q_EMIT busyChanged();
}
