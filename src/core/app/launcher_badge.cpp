/*
 * Remembers the last count asked for and, on Linux, broadcasts a LauncherEntry `Update` signal
 * from `objectPath`, carrying the application URI and that count, each time it changes.
 */
#include "app/launcher_badge.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

const QString LauncherBadge::objectPath = QStringLiteral("/dev/zarvi/LauncherEntry");

LauncherBadge::LauncherBadge(QString desktopFile) : m_appUri(QStringLiteral("application://") + desktopFile) {}

void LauncherBadge::setCount(int count)
{
    // Negative counts clamp to 0, so -3 becomes 0 and hides the badge.
    count = qMax(0, count);
    if (count == m_count)
        return;
    // Stored even when no signal can be sent, so `count()` reports the last value asked for.
    m_count = count;
#ifdef Q_OS_LINUX
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage update = QDBusMessage::createSignal(objectPath, QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    // "count-visible" false hides the badge; the count is sent as a 64-bit integer.
    const QVariantMap properties{{QStringLiteral("count"), qint64(count)},
                                 {QStringLiteral("count-visible"), count > 0}};
    update << m_appUri << properties;
    bus.send(update);
#endif
}
