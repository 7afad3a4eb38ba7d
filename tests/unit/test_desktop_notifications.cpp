// The freedesktop notifier against a stand-in notification service on a private session bus,
// and the push-messaging layer that subscribes to nothing.

#include "app/desktop_notifier.h"
#include "app/push_messaging.h"
#include "app/service_registry.h"
#include "app/settings.h"
#include "controllers/notification_controller.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QtTest>

// Answers Notify like a notification daemon and keeps what it was given.
class FakeNotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call
    {
        QString appName, icon, summary, body;
        QVariantMap hints;
        int timeout = 0;
    };
    QList<Call> calls;

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        Q_UNUSED(replacesId)
        Q_UNUSED(actions)
        calls.append({appName, icon, summary, body, hints, timeout});
        return uint(calls.size());
    }
};

class TestDesktopNotifications : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freedesktopNotify();
    void pushMessagingSubscribesToNothing();
};

void TestDesktopNotifications::freedesktopNotify()
{
    if (qEnvironmentVariable("ZARVI_KEYRING") != QLatin1String("1"))
        QSKIP("needs the private session bus scripts/test provides");
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY(bus.isConnected());
    FakeNotificationService service;
    QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service, QDBusConnection::ExportAllSlots));
    if (!bus.registerService(QStringLiteral("org.freedesktop.Notifications")))
        QSKIP("a notification service already runs on this bus");

    FreedesktopNotifier notifier;
    notifier.show(QStringLiteral("Maria"), QStringLiteral("Bom dia"), QStringLiteral("/tmp/123.png"));
    QTRY_COMPARE(service.calls.size(), 1);
    const auto &call = service.calls.at(0);
    QCOMPARE(call.appName, QStringLiteral("Zarvi"));
    QCOMPARE(call.summary, QStringLiteral("Maria"));
    QCOMPARE(call.body, QStringLiteral("Bom dia"));
    QCOMPARE(call.icon, QStringLiteral("/tmp/123.png"));
    QCOMPARE(call.hints.value(QStringLiteral("image-path")).toString(), QStringLiteral("/tmp/123.png"));
    bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
}

void TestDesktopNotifications::pushMessagingSubscribesToNothing()
{
    Settings settings;
    settings.pushApiKey = QStringLiteral("k");
    settings.pushProjectId = QStringLiteral("p");
    settings.pushMeasurementId = QStringLiteral("m");
    PushMessaging push;
    QVERIFY(!push.isInitialized());
    push.initialize(PushMessaging::configFrom(settings));
    QVERIFY(push.isInitialized());
    QCOMPARE(push.config().apiKey, QStringLiteral("k"));
    QCOMPARE(push.config().projectId, QStringLiteral("p"));
    QCOMPARE(push.config().measurementId, QStringLiteral("m"));
    QCOMPARE(push.subscriptionCount(), 0);

    ServiceRegistry registry;
    PushMessaging::handleBackgroundMessage(registry, QByteArrayLiteral("{\"anything\":1}"));
    QVERIFY(registry.has<NotificationController>());
    NotificationController *first = registry.find<NotificationController>();
    PushMessaging::handleBackgroundMessage(registry, QByteArray());
    QCOMPARE(registry.find<NotificationController>(), first);
    QCOMPARE(first->sessionsWithUnseenMessagesCount(), 0);
}

QTEST_MAIN(TestDesktopNotifications)
#include "test_desktop_notifications.moc"
