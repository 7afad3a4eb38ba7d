#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

class Camera;

// The camera sheet's photographer: asks the registry's camera for one photo at a time. Owned
// by the sheet, so a photo that arrives after the sheet closed reaches nobody.
class CameraCapture : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Whether a camera was there at the last look (made, and at each capture).
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit CameraCapture(QObject *parent = nullptr);

    bool available() const { return m_available; }
    bool busy() const { return m_busy; }

    // Takes one photo unless one is being taken: taken(path) follows, or failed(reason), or
    // nothing when the operator cancelled or there is no camera.
    Q_INVOKABLE void capture();

Q_SIGNALS:
    void availableChanged();
    void busyChanged();
    void taken(const QString &path);
    void failed(const QString &reason);

private:
    QCoro::Task<void> run();
    bool look();
    void setBusy(bool value);

    Camera *m_camera = nullptr;
    bool m_available = false;
    bool m_busy = false;
};
