#pragma once

#include "controllers/pusher_controller.h"
#include "controllers/versions_controller.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

// The main page's own controllers (realtime, versions), registered while that page is shown
// and removed with it: null before the page is made and after it leaves.
class MainPage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(PusherController *realtime READ realtime NOTIFY controllersChanged)
    Q_PROPERTY(VersionsController *versions READ versions NOTIFY controllersChanged)

public:
    explicit MainPage(QObject *parent = nullptr);

    PusherController *realtime() const;
    VersionsController *versions() const;

    // The main page's making: registers its controllers (kept when already registered).
    // Always true, so a page can call it from a property's initial value.
    Q_INVOKABLE bool make();
    // The main page's building: account reload, realtime, version check, first load.
    Q_INVOKABLE void build();
    // The realtime controller subscribes the operator's own channels unless it has already.
    Q_INVOKABLE void followOperatorChannels();

Q_SIGNALS:
    void controllersChanged();
};
