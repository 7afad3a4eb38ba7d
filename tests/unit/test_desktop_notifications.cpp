// The freedesktop notifier against a stand-in notification service on a private session bus,
// and the push-messaging layer that subscribes to nothing.

#include "app/desktop_notifier.h"
#include "app/launcher_badge.h"
#include "app/service_registry.h"
#include "app/settings.h"
#include "controllers/notification_controller.h"
#include "controllers/push_messaging.h"
#include "fake_notification_service.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QtTest>

// Exercises FreedesktopNotifier against FakeNotificationService, published through
// FakeNotificationBus, along with the launcher badge updates driven by NotificationController and
// the PushMessaging setup. Each bus test skips unless the environment flag set by the test scripts
// is on and the fake could take the service name, so a plain run shows them as skipped. The fake
// records each Notify call with its app name, summary, body, icon, hints and actions, counts
// capability queries, and invoke() plays a user action on a given id. Calls go out asynchronously,
// so results are polled with QTRY.
class TestDesktopNotifications : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freedesktopNotify();
    void bodyIsTextWhateverTheServiceReads_data();
    void bodyIsTextWhateverTheServiceReads();
    void pushMessagingSubscribesToNothing();
    void aClickOpensOnlyOurOwnTarget();
    void theBadgeFollowsTheUnreadCount();
};

void TestDesktopNotifications::freedesktopNotify()
{
    if (qEnvironmentVariable("ZARVI_KEYRING") != QLatin1String("1"))
        QSKIP("needs the private session bus scripts/test provides");
    FakeNotificationService service;
    FakeNotificationBus bus(&service);
    if (!bus.ok())
        QSKIP("the notification service name is not available on this bus");

    FreedesktopNotifier notifier;
    notifier.show(QStringLiteral("Maria"), QStringLiteral("Bom dia"), QStringLiteral("/tmp/123.png"));
    QTRY_COMPARE(service.calls.size(), 1);
    const auto &call = service.calls.at(0);
    QCOMPARE(call.appName, QStringLiteral("Zarvi"));
    QCOMPARE(call.summary, QStringLiteral("Maria"));
    QCOMPARE(call.body, QStringLiteral("Bom dia"));
    QCOMPARE(call.icon, QStringLiteral("/tmp/123.png"));
    // The icon path is sent both as the icon argument and as the image-path hint.
    QCOMPARE(call.hints.value(QStringLiteral("image-path")).toString(), QStringLiteral("/tmp/123.png"));
    // The desktop's own message sound; no target, nothing to click.
    QCOMPARE(call.hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-instant"));
    QVERIFY(call.actions.isEmpty());
}

// Each row gives the capabilities the fake advertises and the body the notifier must send for
// them: HTML-escaped when the service parses markup, raw when it shows plain text.
void TestDesktopNotifications::bodyIsTextWhateverTheServiceReads_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("sent");
    // Must match the body in the test function character for character, since the expected value
    // is built from it.
    const QString hostile =
        QStringLiteral("<a href=\"http://x.example/\">Oi</a> <b>&</b> <img src=\"http://x.example/p.png\">");
    QTest::newRow("reads markup") << QStringList{QStringLiteral("body"), QStringLiteral("body-markup")}
                                  << hostile.toHtmlEscaped();
    QTest::newRow("plain text only") << QStringList{QStringLiteral("body")} << hostile;
}

// A customer's tags never render in a notification, and "&" shows as "&" either way.
void TestDesktopNotifications::bodyIsTextWhateverTheServiceReads()
{
    if (qEnvironmentVariable("ZARVI_KEYRING") != QLatin1String("1"))
        QSKIP("needs the private session bus scripts/test provides");
    QFETCH(QStringList, capabilities);
    QFETCH(QString, sent);
    FakeNotificationService service;
    service.capabilities = capabilities;
    FakeNotificationBus bus(&service);
    if (!bus.ok())
        QSKIP("the notification service name is not available on this bus");

    FreedesktopNotifier notifier;
    const QString body =
        QStringLiteral("<a href=\"http://x.example/\">Oi</a> <b>&</b> <img src=\"http://x.example/p.png\">");
    // The summary carries tags too, to show it goes out raw whatever the capabilities.
    notifier.show(QStringLiteral("<b>Maria</b>"), body, QString());
    // A body with no special characters passes through unchanged in both rows.
    notifier.show(QStringLiteral("Maria"), QStringLiteral("segunda"), QString());
    QTRY_COMPARE(service.calls.size(), 2);
    QCOMPARE(service.calls.at(0).body, sent);
    QCOMPARE(service.calls.at(0).summary, QStringLiteral("<b>Maria</b>")); // the summary is never markup
    QCOMPARE(service.calls.at(1).body, QStringLiteral("segunda"));
    notifier.show(QStringLiteral("Maria"), QStringLiteral("terceira"), QString());
    QTRY_COMPARE(service.calls.size(), 3);
    // One capability query across three shows, so the notifier asks once and reuses the answer.
    QCOMPARE(service.capabilityQuestions, 1);
}

// The default action (a click) of a notification this client showed opens its target; other
// ids, other actions and notifications that name nothing open nothing.
void TestDesktopNotifications::aClickOpensOnlyOurOwnTarget()
{
    if (qEnvironmentVariable("ZARVI_KEYRING") != QLatin1String("1"))
        QSKIP("needs the private session bus scripts/test provides");
    FakeNotificationService service;
    FakeNotificationBus bus(&service);
    if (!bus.ok())
        QSKIP("the notification service name is not available on this bus");
    FreedesktopNotifier notifier;
    QStringList opened;
    // The handler receives the target string given to show(); collecting the values shows which
    // clicks opened something and in what order.
    notifier.setActivationHandler([&opened](const QString &target) { opened << target; });

    notifier.show(QStringLiteral("Maria"), QStringLiteral("Oi"), QString(), QStringLiteral("session:101"));
    notifier.show(QStringLiteral("Fila"), QStringLiteral("Novo"), QString(), QStringLiteral("queue:210"));
    notifier.show(QStringLiteral("Aviso"), QStringLiteral("Nada"), QString());
    QTRY_COMPARE(service.calls.size(), 3);
    // A notification with a target offers the default action with an open label; one without a
    // target offers none.
    QCOMPARE(service.calls.at(0).actions, (QStringList{QStringLiteral("default"), QStringLiteral("Abrir")}));
    QVERIFY(service.calls.at(2).actions.isEmpty());
    // The ids come back asynchronously: wait until the notifier knows them.
    QTest::qWait(200);

    // Called with only an id, this acts as a click, and the second notification's target opens.
    FakeNotificationService::invoke(service.calls.at(1).id);
    QTRY_COMPARE(opened, QStringList{QStringLiteral("queue:210")});
    // The next three invocations open nothing: a non-default action, a notification shown without
    // a target, and an id this notifier never got back. The fourth, a click on the first
    // notification, brings the list to 2.
    FakeNotificationService::invoke(service.calls.at(0).id, QStringLiteral("other"));
    FakeNotificationService::invoke(service.calls.at(2).id);
    FakeNotificationService::invoke(99999);
    FakeNotificationService::invoke(service.calls.at(0).id);
    QTRY_COMPARE(opened.size(), 2);
    QCOMPARE(opened.last(), QStringLiteral("session:101"));
}

// Collects each Update signal the badge emits, both the launcher URI and the property map, for the
// badge test to read.
class LauncherListener : public QObject
{
    Q_OBJECT
public:
    QList<QVariantMap> updates;
    QStringList uris;
public Q_SLOTS:
    void update(const QString &uri, const QVariantMap &properties)
    {
        uris << uri;
        updates << properties;
    }
};

void TestDesktopNotifications::theBadgeFollowsTheUnreadCount()
{
    if (qEnvironmentVariable("ZARVI_KEYRING") != QLatin1String("1"))
        QSKIP("needs the private session bus scripts/test provides");
    LauncherListener listener;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Only this process's own signals: other tests on the bus have badges too.
    QVERIFY(bus.connect(bus.baseService(), LauncherBadge::objectPath,
                        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"), &listener,
                        SLOT(update(QString, QVariantMap))));
    ServiceRegistry registry;
    NotificationController notifications(registry);
    // Three increments over two sessions give an unread count of 3 and one Update per change.
    notifications.incrementNotification(101);
    notifications.incrementNotification(101);
    notifications.incrementNotification(103);
    QCOMPARE(notifications.unreadCount(), 3);
    QTRY_COMPARE(listener.updates.size(), 3);
    QCOMPARE(listener.uris.last(), QStringLiteral("application://zarvi.desktop"));
    QCOMPARE(listener.updates.last().value(QStringLiteral("count")).toLongLong(), 3);
    QCOMPARE(listener.updates.last().value(QStringLiteral("count-visible")).toBool(), true);
    // Marking each session seen sends one update apiece, ending at count 0 with the badge hidden.
    notifications.markSessionAsSeen(101);
    notifications.markSessionAsSeen(103);
    QTRY_COMPARE(listener.updates.size(), 5);
    QCOMPARE(listener.updates.last().value(QStringLiteral("count")).toLongLong(), 0);
    QCOMPARE(listener.updates.last().value(QStringLiteral("count-visible")).toBool(), false);
    notifications.markSessionAsSeen(101); // no change, no signal
    // Waits so that a stray signal would have time to arrive before the count is checked.
    QTest::qWait(100);
    QCOMPARE(listener.updates.size(), 5);
}

void TestDesktopNotifications::pushMessagingSubscribesToNothing()
{
    // Only the three push fields are set; configFrom carries them into the config read back below.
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
    // Initialising subscribes to nothing, so the count stays at 0.
    QCOMPARE(push.subscriptionCount(), 0);

    ServiceRegistry registry;
    // A NotificationController is registered when the registry has none, whatever the payload.
    PushMessaging::handleBackgroundMessage(registry, QByteArrayLiteral("{\"anything\":1}"));
    QVERIFY(registry.has<NotificationController>());
    NotificationController *first = registry.find<NotificationController>();
    // A second call, here with an empty payload, reuses the same controller and leaves its unseen
    // count at 0.
    PushMessaging::handleBackgroundMessage(registry, QByteArray());
    QCOMPARE(registry.find<NotificationController>(), first);
    QCOMPARE(first->sessionsWithUnseenMessagesCount(), 0);
}

QTEST_MAIN(TestDesktopNotifications)
#include "moc_fake_notification_service.cpp"
#include "test_desktop_notifications.moc"
