// The realtime controller against a real sandbox: channel names on the wire, one connection
// however often it is started, events reaching the handlers, logout; and the desktop
// notification with its downloaded icon.

#include "app/desktop_notifier.h"
#include "app/navigator.h"
#include "app/service_registry.h"
#include "app/settings.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/controllers_setup.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/notification_controller.h"
#include "controllers/pusher_controller.h"
#include "controllers/user_controller.h"
#include "net/api_client.h"
#include "net/secure_store.h"
#include "sandbox_process.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Shown
{
    QString title, body, icon;
};

class RecordingNotifier : public DesktopNotifier
{
public:
    explicit RecordingNotifier(QList<Shown> *log) : m_log(log) {}
    void show(const QString &title, const QString &body, const QString &iconPath) override
    {
        m_log->append({title, body, iconPath});
    }

private:
    QList<Shown> *m_log;
};

} // namespace

class TestPusherController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void channelsOnTheWire();
    void startingAgainWhileConnectedKeepsTheConnection();
    void eventsReachTheHandlers();
    void logoutDisconnects();
    void notificationWithDownloadedIcon();
    void notificationWithoutIconShowsNothing();
    void notificationsSwitchedOffAreOnlyAnnounced();

private:
    QStringList authorisedChannels();
    PusherController *makeController();

    SandboxProcess m_sandbox;
    QTemporaryDir m_dir;
    ServiceRegistry *m_registry = nullptr;
    Navigator *m_navigator = nullptr;
};

void TestPusherController::initTestCase()
{
    QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.error()));
    QVERIFY(m_dir.isValid());
}

void TestPusherController::init()
{
    QVERIFY(m_sandbox.reset());
    m_registry = new ServiceRegistry;
    m_navigator = m_registry->put(new Navigator);
    m_registry->setNavigator(m_navigator);
    auto *store = m_registry->put<SecureStore>(new MemorySecureStore);
    testsupport::await(store->write(QStringLiteral("token"), m_sandbox.login(QStringLiteral("operador@zarvi.dev"))));
    m_registry->put(new ApiClient(m_sandbox.baseUrl(), store, 10));
    registerControllers(*m_registry);
    m_registry->find<NotificationController>()->setAssetUrl(QStringLiteral("http://127.0.0.1:1"));
    m_navigator->push(QStringLiteral("/"));
}

void TestPusherController::cleanup()
{
    delete m_registry;
}

PusherController *TestPusherController::makeController()
{
    Settings settings;
    settings.realtimePort = m_sandbox.realtimePort();
    return m_registry->put(new PusherController(*m_registry, PusherClient::Options::fromSettings(settings)));
}

QStringList TestPusherController::authorisedChannels()
{
    QStringList out;
    for (const QJsonValue &r : m_sandbox.requests()) {
        const QJsonObject o = r.toObject();
        if (o.value(QStringLiteral("path")).toString() != QLatin1String("/broadcasting/auth"))
            continue;
        const QUrlQuery form(o.value(QStringLiteral("body")).toString());
        out << form.queryItemValue(QStringLiteral("channel_name"), QUrl::FullyDecoded);
    }
    return out;
}

void TestPusherController::channelsOnTheWire()
{
    PusherController *pusher = makeController();
    QCOMPARE(pusher->isConnected(), false);
    pusher->start();
    QTRY_VERIFY_WITH_TIMEOUT(pusher->isConnected(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(pusher->companyChannel() && pusher->companyChannel()->isSubscribed(), 5000);

    // Opening a conversation follows it on its own channel.
    auto *chat = m_registry->find<ChatController>();
    testsupport::await(m_registry->find<ActiveSessionsController>()->getActiveSessions());
    chat->setSession(m_registry->find<ActiveSessionsController>()->findSession(101));
    testsupport::await(chat->getChat(101));
    QTRY_VERIFY_WITH_TIMEOUT(pusher->sessionChannel() && pusher->sessionChannel()->isSubscribed(), 5000);

    // The holding list, built twice, subscribes each department once.
    testsupport::await(pusher->holdingSessionsEvents());
    testsupport::await(pusher->holdingSessionsEvents());
    QTRY_COMPARE_WITH_TIMEOUT(pusher->subscribedDepartmentChannels().size(), 3, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(authorisedChannels().size(), 6, 5000);
    QCOMPARE(authorisedChannels(),
             (QStringList{QStringLiteral("private-user.7"), QStringLiteral("private-company.3"),
                          QStringLiteral("private-session.101"), QStringLiteral("private-department.1"),
                          QStringLiteral("private-department.2"), QStringLiteral("private-department.3")}));
}

void TestPusherController::startingAgainWhileConnectedKeepsTheConnection()
{
    PusherController *pusher = makeController();
    pusher->start();
    QTRY_VERIFY_WITH_TIMEOUT(pusher->isConnected(), 5000);
    PusherClient *client = pusher->pusherClient();
    const QString socket = client->socketId();
    for (int i = 0; i < 3; ++i)
        testsupport::await(pusher->initialize());
    QCOMPARE(pusher->pusherClient(), client);
    QCOMPARE(client->socketId(), socket);
}

void TestPusherController::eventsReachTheHandlers()
{
    PusherController *pusher = makeController();
    auto *active = m_registry->find<ActiveSessionsController>();
    testsupport::await(active->getActiveSessions());
    pusher->start();
    QTRY_VERIFY_WITH_TIMEOUT(pusher->userChannel() && pusher->userChannel()->isSubscribed(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(pusher->companyChannel() && pusher->companyChannel()->isSubscribed(), 5000);

    QVERIFY(m_sandbox.emitEvent(QStringLiteral("private-user.7"), QStringLiteral("NotifySessionWasTransferredEvent"),
                                QJsonObject{{QStringLiteral("session"), QJsonObject{{QStringLiteral("id"), 107}}}}));
    QTRY_VERIFY_WITH_TIMEOUT(!active->findSession(107), 5000);

    QSignalSpy notice(pusher->events(), &RealtimeEvents::notice);
    QVERIFY(m_sandbox.emitEvent(QStringLiteral("private-company.3"), QStringLiteral("ChannelDisconnectedEvent"), QJsonObject()));
    QTRY_COMPARE_WITH_TIMEOUT(notice.count(), 1, 5000); // may come while the control call is answered
    QCOMPARE(m_navigator->currentRoute(), QStringLiteral("/"));
}

void TestPusherController::logoutDisconnects()
{
    PusherController *pusher = makeController();
    pusher->start();
    QTRY_VERIFY_WITH_TIMEOUT(pusher->isConnected(), 5000);
    QPointer<PusherController> guard(pusher);
    testsupport::await(m_registry->find<UserController>()->logout());
    // The realtime controller left with the main page, its connection closed first.
    QVERIFY(!m_registry->has<PusherController>());
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(m_navigator->currentRoute(), QStringLiteral("/login"));
}

void TestPusherController::notificationWithDownloadedIcon()
{
    auto *n = m_registry->find<NotificationController>();
    QList<Shown> shown;
    n->setNotifier(std::make_unique<RecordingNotifier>(&shown));
    n->setAssetUrl(m_sandbox.baseUrl());
    n->setSupportDirectory(m_dir.filePath(QStringLiteral("support")));
    QSignalSpy done(n, &NotificationController::notificationShown);
    n->showNotification(QStringLiteral("Novo atendimento em espera!"));
    QVERIFY(done.wait(5000));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).title, QString());
    QCOMPARE(shown.at(0).body, QStringLiteral("Novo atendimento em espera!"));
    const QFileInfo icon(shown.at(0).icon);
    QCOMPARE(icon.absolutePath(), m_dir.filePath(QStringLiteral("support")));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{1,3}\\.png$")).match(icon.fileName()).hasMatch());
    QFile file(icon.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(8).startsWith("\x89PNG"));

    bool credentials = false;
    for (const QJsonValue &r : m_sandbox.requests()) {
        const QJsonObject o = r.toObject();
        if (o.value(QStringLiteral("path")).toString() != NotificationController::iconPath)
            continue;
        for (const QJsonValue &h : o.value(QStringLiteral("headers")).toArray())
            credentials |= h.toArray().at(0).toString().compare(QStringLiteral("authorization"), Qt::CaseInsensitive) == 0;
    }
    QVERIFY(!credentials);
}

void TestPusherController::notificationWithoutIconShowsNothing()
{
    auto *n = m_registry->find<NotificationController>();
    QList<Shown> shown;
    n->setNotifier(std::make_unique<RecordingNotifier>(&shown));
    n->setSupportDirectory(m_dir.filePath(QStringLiteral("unused")));
    QSignalSpy done(n, &NotificationController::notificationShown);
    QSignalSpy asked(n, &NotificationController::notificationRequested);
    n->showNotification(QStringLiteral("texto"), QStringLiteral("título")); // the asset server is unreachable
    QCOMPARE(asked.count(), 1);
    QVERIFY(!done.wait(1500));
    QVERIFY(shown.isEmpty());

    // The download works but the file cannot be written: nothing either.
    n->setAssetUrl(m_sandbox.baseUrl());
    QFile blocker(m_dir.filePath(QStringLiteral("blocked")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    n->setSupportDirectory(m_dir.filePath(QStringLiteral("blocked/inside")));
    n->showNotification(QStringLiteral("texto"));
    QVERIFY(!done.wait(1500));
    QVERIFY(shown.isEmpty());
}

void TestPusherController::notificationsSwitchedOffAreOnlyAnnounced()
{
    auto *n = m_registry->find<NotificationController>();
    QList<Shown> shown;
    n->setNotifier(std::make_unique<RecordingNotifier>(&shown));
    n->setAssetUrl(m_sandbox.baseUrl());
    n->setSupportDirectory(m_dir.filePath(QStringLiteral("off")));
    n->setDesktopNotificationsEnabled(false);
    QSignalSpy done(n, &NotificationController::notificationShown);
    QSignalSpy asked(n, &NotificationController::notificationRequested);
    n->showNotification(QStringLiteral("texto"), QStringLiteral("título"));
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.at(0).at(0).toString(), QStringLiteral("título"));
    QCOMPARE(asked.at(0).at(1).toString(), QStringLiteral("texto"));
    QVERIFY(!done.wait(1500));
    QVERIFY(shown.isEmpty());
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("off"))));
    for (const QJsonValue &r : m_sandbox.requests())
        QVERIFY(r.toObject().value(QStringLiteral("path")).toString() != NotificationController::iconPath);

    // Switched on again, the same call fetches the icon and shows it.
    n->setDesktopNotificationsEnabled(true);
    n->showNotification(QStringLiteral("texto"), QStringLiteral("título"));
    QVERIFY(done.wait(5000));
    QCOMPARE(shown.size(), 1);
}

QTEST_MAIN(TestPusherController)
#include "test_pusher_controller.moc"
