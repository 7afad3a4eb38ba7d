#include "qt_camera.h"

#include "app/log_categories.h"
#include "app/zarvi_error.h"

#include <QCamera>
#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QStandardPaths>
#include <QTimer>
#include <chrono>
#include <memory>

namespace {

// One capture's end: the file written, or why not. Set from the capture's signals; `settled`
// wakes the coroutine.
class Outcome : public QObject
{
    Q_OBJECT
public:
    void settle(bool ok, const QString &text)
    {
        if (done)
            return;
        done = true;
        succeeded = ok;
        reason = text;
        Q_EMIT settled();
    }
    bool done = false;
    bool succeeded = false;
    QString reason;

Q_SIGNALS:
    void settled();
};

// The live parts of one photo session; destroyed together, camera last.
struct Rig
{
    QCamera camera;
    QImageCapture capture;
    QMediaCaptureSession session;
    explicit Rig(const QCameraDevice &device) : camera(device) {}
};

QString noImageReason()
{
    return QStringLiteral("A câmera não entregou a imagem.");
}

} // namespace

QtCamera::QtCamera(QString directory, QObject *parent) : Camera(parent), m_directory(std::move(directory))
{
    if (m_directory.isEmpty())
        m_directory = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

bool QtCamera::available()
{
    return !QMediaDevices::videoInputs().isEmpty();
}

QCameraDevice QtCamera::preferred()
{
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    for (const QCameraDevice &device : inputs)
        if (device.position() == QCameraDevice::BackFace)
            return device;
    const QCameraDevice fallback = QMediaDevices::defaultVideoInput();
    return fallback.isNull() && !inputs.isEmpty() ? inputs.first() : fallback;
}

QCoro::Task<std::optional<QString>> QtCamera::takePhoto()
{
    m_lastAttempts = 0;
    const QCameraDevice device = preferred();
    if (device.isNull())
        throw ZarviError(QStringLiteral("Nenhuma câmera encontrada."));
    if (!QDir().mkpath(m_directory))
        throw ZarviError(QStringLiteral("Não foi possível criar a pasta %1.").arg(m_directory));

    auto rig = std::make_unique<Rig>(device);
    rig->capture.setFileFormat(QImageCapture::JPEG);
    rig->capture.setQuality(QImageCapture::VeryHighQuality);
    rig->session.setCamera(&rig->camera);
    rig->session.setImageCapture(&rig->capture);

    // Ready: the camera runs and the capture can take a picture.
    auto ready = std::make_unique<Outcome>();
    Outcome *readyOutcome = ready.get();
    connect(&rig->capture, &QImageCapture::readyForCaptureChanged, readyOutcome, [readyOutcome](bool isReady) {
        if (isReady)
            readyOutcome->settle(true, QString());
    });
    connect(&rig->camera, &QCamera::errorOccurred, readyOutcome,
            [readyOutcome](QCamera::Error, const QString &text) { readyOutcome->settle(false, text); });
    QTimer readyDeadline;
    readyDeadline.setSingleShot(true);
    connect(&readyDeadline, &QTimer::timeout, readyOutcome,
            [readyOutcome] { readyOutcome->settle(false, QStringLiteral("A câmera não ficou pronta.")); });
    rig->camera.start();
    if (rig->capture.isReadyForCapture())
        readyOutcome->settle(true, QString());
    if (!readyOutcome->done) {
        readyDeadline.start(kReadyTimeoutMs);
        co_await qCoro(readyOutcome, &Outcome::settled);
    }
    if (!readyOutcome->succeeded)
        throw ZarviError(readyOutcome->reason);

    // Qt 6.4 may find no image in a freshly started camera's frame ("received a null image");
    // should a capture then answer nothing, or write nothing, one more is asked for.
    const QString path =
        QDir(m_directory).filePath(QStringLiteral("photo_%1.jpg").arg(QDateTime::currentMSecsSinceEpoch()));
    QString reason;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        m_lastAttempts = attempt;
        auto outcome = std::make_unique<Outcome>();
        Outcome *shot = outcome.get();
        const int id = rig->capture.captureToFile(path);
        connect(&rig->capture, &QImageCapture::imageSaved, shot, [shot, id](int savedId, const QString &) {
            if (savedId == id)
                shot->settle(true, QString());
        });
        connect(&rig->capture, &QImageCapture::errorOccurred, shot,
                [shot, id](int failedId, QImageCapture::Error, const QString &text) {
                    if (failedId == id || failedId == -1)
                        shot->settle(false, text);
                });
        QTimer deadline;
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, shot, [shot] { shot->settle(false, noImageReason()); });
        if (id < 0)
            shot->settle(false, rig->capture.errorString());
        if (!shot->done) {
            deadline.start(kCaptureTimeoutMs);
            co_await qCoro(shot, &Outcome::settled);
        }
        if (shot->succeeded && QFileInfo(path).size() > 0)
            break;
        reason = shot->succeeded ? noImageReason() : shot->reason;
        logLine(lcImages(), QStringLiteral("Captura %1 sem imagem: %2").arg(attempt).arg(reason));
        reason = reason.isEmpty() ? noImageReason() : reason;
    }
    // Qt 6.4's capture branch may still be encoding a frame it let through after the one
    // saved; stopping the camera under it releases that frame's memory (PipeWire's buffers)
    // and the encoder crashed reading it. The camera is given a moment before it stops.
    auto grace = std::make_unique<Outcome>();
    Outcome *graceOutcome = grace.get();
    QTimer graceTimer;
    graceTimer.setSingleShot(true);
    connect(&graceTimer, &QTimer::timeout, graceOutcome, [graceOutcome] { graceOutcome->settle(true, QString()); });
    graceTimer.start(kStopGraceMs);
    co_await qCoro(graceOutcome, &Outcome::settled);
    rig->camera.stop();
    if (QFileInfo(path).size() <= 0)
        throw ZarviError(reason);
    co_return path;
}

#include "qt_camera.moc"
