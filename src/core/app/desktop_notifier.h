#pragma once

#include <QString>
#include <memory>

// Shows one desktop notification. Linux uses the freedesktop notification service over the
// session bus; a Windows build gives the window's tray-icon toast behind the same interface.
class DesktopNotifier
{
public:
    virtual ~DesktopNotifier() = default;
    // Fire and forget: a missing notification service shows nothing and reports nothing.
    virtual void show(const QString &title, const QString &body, const QString &iconPath) = 0;
};

// org.freedesktop.Notifications.Notify with the application name "Zarvi".
class FreedesktopNotifier : public DesktopNotifier
{
public:
    void show(const QString &title, const QString &body, const QString &iconPath) override;
};
