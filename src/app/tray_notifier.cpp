/*
 * Shows each notification as a tray balloon; a click on a balloon passes the target from the
 * latest show call to activated.
 */
#include "tray_notifier.h"

TrayIconNotifier::TrayIconNotifier(const QIcon &applicationIcon)
{
    m_tray.setIcon(applicationIcon);
    m_tray.setToolTip(QStringLiteral("Zarvi"));
    QObject::connect(&m_tray, &QSystemTrayIcon::messageClicked, &m_tray, [this] { activated(m_lastTarget); });
}

void TrayIconNotifier::show(const QString &title, const QString &body, const QString &iconPath, const QString &target)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return; // like a missing notification service: nothing shown, nothing reported
    // Kept before the balloon appears, so a click reports this balloon's target; any earlier
    // target is overwritten.
    m_lastTarget = target;
    m_tray.setVisible(true);
    m_tray.showMessage(title, body, QIcon(iconPath), 5000);
}
