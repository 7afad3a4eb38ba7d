#pragma once

#include "app/desktop_notifier.h"

#include <QIcon>
#include <QSystemTrayIcon>

// The Windows side of desktop notifications: the window's tray icon shows the toast, with the
// downloaded icon in place of the application's; a click on the toast opens its target (the
// tray shows one toast at a time, so the last one's). Needs a QApplication.
class TrayIconNotifier : public DesktopNotifier
{
public:
    explicit TrayIconNotifier(const QIcon &applicationIcon);
    void show(const QString &title, const QString &body, const QString &iconPath,
              const QString &target = QString()) override;

private:
    QSystemTrayIcon m_tray;
    QString m_lastTarget;
};
