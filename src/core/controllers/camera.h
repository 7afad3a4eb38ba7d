#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

// The platform's camera as the camera sheet needs it: whether there is one, and one photo at a
// time written to a file. The client registers the platform's one, the screen tests a fake; a
// registry without one has no camera. The desktop has no camera permission model: a camera
// that is there may be used.
class Camera : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Looks again each time: a camera may be plugged in or out while the client runs.
    virtual bool available() = 0;
    // One photo at full quality; its file's path, or nothing when the operator cancelled.
    // Throws ZarviError with the reason when no photo could be taken.
    virtual QCoro::Task<std::optional<QString>> takePhoto() = 0;
};
