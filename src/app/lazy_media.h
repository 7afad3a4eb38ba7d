#pragma once

#include "controllers/audio_recorder.h"
#include "controllers/camera.h"

#include <QString>

// Stand-ins registered at start-up for the camera and the recorder of the media module: the
// module is loaded the first time either is used. When it cannot be loaded there is no camera,
// and a recording fails to start with the loader's reason.
namespace LazyMedia {

// Loads the module from directory (by default the application's folder) once; an empty string
// when it is loaded, otherwise the reason it could not be.
QString load(const QString &directory = QString());

} // namespace LazyMedia

class LazyCamera : public Camera
{
    Q_OBJECT
public:
    explicit LazyCamera(QString directory = QString(), QObject *parent = nullptr);

    bool available() override;
    QCoro::Task<std::optional<QString>> takePhoto() override;

private:
    Camera *target();

    QString m_directory;
    Camera *m_target = nullptr;
};

class LazyRecorderFactory : public AudioRecorderFactory
{
    Q_OBJECT
public:
    explicit LazyRecorderFactory(QString directory = QString(), QObject *parent = nullptr);

    std::unique_ptr<AudioRecorder> make() override;
    QString documentsDirectory() const override;

private:
    AudioRecorderFactory *target();

    QString m_directory;
    AudioRecorderFactory *m_target = nullptr;
};
