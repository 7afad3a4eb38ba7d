#pragma once

#include <QString>

// The count on the application's launcher or dock entry, where the desktop offers one: the
// LauncherEntry D-Bus signal on Linux (docks and task managers that read it show the count on
// the entry of the desktop file named here). Elsewhere, nothing.
class LauncherBadge
{
public:
    explicit LauncherBadge(QString desktopFile = QStringLiteral("zarvi.desktop"));
    // Sends only when the count changed; 0 hides the badge.
    void setCount(int count);
    int count() const { return m_count; }

    static const QString objectPath; // "/dev/zarvi/LauncherEntry"

private:
    QString m_appUri;
    int m_count = 0;
};
