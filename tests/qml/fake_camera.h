#pragma once

#include "app/zarvi_error.h"
#include "controllers/camera.h"

#include <QFile>
#include <QTemporaryDir>

// The screen tests' camera; the test chooses what the next photos turn out to be ("photo": a
// real JPEG under a fresh name; "none": there is no camera; "cancel": the operator closed the
// camera; "fail": the camera gave an error).
class FakeCamera : public Camera
{
    Q_OBJECT
public:
    QString outcome = QStringLiteral("photo");
    int taken = 0;

    bool available() override { return outcome != QLatin1String("none"); }

    QCoro::Task<std::optional<QString>> takePhoto() override
    {
        if (outcome == QLatin1String("fail"))
            throw ZarviError(QStringLiteral("A câmera está em uso por outro programa."));
        if (outcome != QLatin1String("photo"))
            co_return std::nullopt;
        const QString path = m_folder.filePath(QStringLiteral("photo_%1.jpg").arg(++taken));
        QFile::remove(path);
        if (!QFile::copy(QStringLiteral(ZARVI_SOURCE_DIR "/sandbox/media/demo/comprovante-pix.jpg"), path))
            throw ZarviError(QStringLiteral("Não foi possível gravar a foto."));
        co_return path;
    }

private:
    QTemporaryDir m_folder;
};
