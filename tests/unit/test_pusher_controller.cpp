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
#include "fake_notification_service.h"
#include "models/reaction.h"
#include "net/api_client.h"
#include "net/secure_store.h"
#include "sandbox_process.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs a PusherController against a sandbox server process and checks which private channels it
// authorises, that starting again keeps one client, that events the sandbox emits change the
// session, holding and notification controllers, that an outage or a dropped connection
// resubscribes, and that logout removes the controller. Each test gets a fresh ServiceRegistry
// from init: a login token in a memory store, an ApiClient aimed at the sandbox, and every
// registered controller. cleanup deletes that registry. authorisedChannels reads the sandbox's
// request log, so its counts grow through a test and are compared against totals or against a
// baseline taken first. The notification tests swap in RecordingNotifier, which appends each
// title, body and icon path it is given to a list the test owns.
struct Shown
{
    QString title, body, icon;
};

// Takes the place of the desktop notifier so a test can read what would have been shown. It keeps
// only a pointer to the test's list and ignores the fourth argument.
class RecordingNotifier : public DesktopNotifier
{
public:
    explicit RecordingNotifier(QList<Shown> *log) : m_log(log) {}
    void show(const QString &title, const QString &body, const QString &iconPath, const QString &) override
    {
        m_log->append({title, body, iconPath});
    }

private:
    QList<Shown> *m_log;
};

} // namespace

// The sandbox is started once in initTestCase and reset before every test. The registry, and
// everything put into it, is rebuilt in init and dropped in cleanup.
class TestPusherController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void channelsOnTheWire();
    void startingAgainWhileConnectedKeepsTheConnection();
    void theQueuesAskedForWhileConnectingKeepEveryChannel();
    void eventsReachTheHandlers();
    void everyEventOverTheWire();
    void malformedFramesChangeNothing();
    void outageOfFiveSecondsResubscribesEverything();
    void aShiftOfConversationsKeepsOneChannelAndOneListener();
    void logoutDisconnects();
    void notificationWithDownloadedIcon();
    void notificationWithoutIconShowsNothing();
    void notificationsSwitchedOffAreOnlyAnnounced();

private:
    // Returns the channel_name of every logged /broadcasting/auth request, in the order the
    // sandbox received them.
    QStringList authorisedChannels();
    // Returns the sandbox's full JSON for one session, which tests then edit and send back as
    // event payloads.
    QJsonObject sessionJson(qint64 id);
    // Builds a controller and brings it to the state described by its comment. It returns only
    // after six authorisations and the session and department.3 subscriptions.
    PusherController *connectedWithConversation(qint64 openId);
    PusherController *makeController();

    // One server process for the whole run. init resets it before each test.
    SandboxProcess m_sandbox;
    // Scratch directory shared by all tests. Icons are written into different subdirectories of
    // it.
    QTemporaryDir m_dir;
    // Created in init and deleted in cleanup.
    ServiceRegistry *m_registry = nullptr;
    // Held by the registry. It is kept here to push the starting route and read the current one.
    Navigator *m_navigator = nullptr;
};

void TestPusherController::initTestCase()
{
    // Every test needs the server, so the sandbox's own error text is reported if it fails to
    // start.
    QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.error()));
    QVERIFY(m_dir.isValid());
}

void TestPusherController::init()
{
    // Restores the sandbox's data before each test, so the fixed ids used below (101, 107, 205 and
    // others) are back in their starting lists.
    QVERIFY(m_sandbox.reset());
    m_registry = new ServiceRegistry;
    m_navigator = m_registry->put(new Navigator);
    m_registry->setNavigator(m_navigator);
    // The token must be written before the ApiClient is built on this same store. The write is
    // asynchronous, hence the await.
    auto *store = m_registry->put<SecureStore>(new MemorySecureStore);
    testsupport::await(store->write(QStringLiteral("token"), m_sandbox.login(QStringLiteral("operador@zarvi.dev"))));
    m_registry->put(new ApiClient(m_sandbox.baseUrl(), store, 10));
    registerControllers(*m_registry);
    // Points icon downloads at a loopback port where nothing listens. A notification then gets no
    // icon and reaches no desktop, unless a test points the URL at the sandbox.
    m_registry->find<NotificationController>()->setAssetUrl(QStringLiteral("http://127.0.0.1:1"));
    // Starts on the main route. eventsReachTheHandlers and logoutDisconnects compare the current
    // route against it.
    m_navigator->push(QStringLiteral("/"));
}

void TestPusherController::cleanup()
{
    // Ends what init built. The next init builds a new registry, so no controller state carries
    // across tests.
    delete m_registry;
}

PusherController *TestPusherController::makeController()
{
    // Uses default Settings except for the realtime port, which comes from the sandbox. The
    // controller is created here but not started.
    Settings settings;
    settings.realtimePort = m_sandbox.realtimePort();
    return m_registry->put(new PusherController(*m_registry, PusherClient::Options::fromSettings(settings)));
}

QJsonObject TestPusherController::sessionJson(qint64 id)
{
    // Logs in again to get a token for the HTTP call. If the reply is not valid JSON, fromJson
    // gives a null document and object() returns an empty object.
    const QString token = m_sandbox.login(QStringLiteral("operador@zarvi.dev"));
    return QJsonDocument::fromJson(
               m_sandbox.post(QStringLiteral("/app/operator/session"), QJsonObject{{QStringLiteral("id"), id}}, token)
                   .second)
        .object();
}

// Connected, the lists loaded, a conversation open and every channel subscribed.
PusherController *TestPusherController::connectedWithConversation(qint64 openId)
{
    // The active list is loaded before start, because findSession(openId) below can only find the
    // session once that list is there.
    PusherController *pusher = makeController();
    auto *active = m_registry->find<ActiveSessionsController>();
    auto *chat = m_registry->find<ChatController>();
    testsupport::await(active->getActiveSessions());
    testsupport::await(m_registry->find<HoldingSessionsController>()->getHoldingSessions());
    pusher->start();
    // The QTRY macros return from the enclosing function when they fail. Wrapping each one in an
    // immediately called lambda keeps that return out of this function, which returns a pointer.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(pusher->companyChannel() && pusher->companyChannel()->isSubscribed(), 5000); }();
    // Opening a conversation makes the controller follow it on its session channel, as
    // channelsOnTheWire checks.
    chat->setSession(active->findSession(openId));
    testsupport::await(chat->getChat(openId));
    // Subscribes one channel per holding department. holdingSessionEvent is also called, as
    // theQueuesAskedForWhileConnectingKeepEveryChannel does.
    testsupport::await(pusher->holdingSessionsEvents());
    pusher->holdingSessionEvent();
    // Six means user, company, the open session and departments 1 to 3, the same set
    // channelsOnTheWire lists.
    [&] { QTRY_COMPARE_WITH_TIMEOUT(authorisedChannels().size(), 6, 5000); }();
    [&] {
        // An authorisation request alone does not mean subscribed, so the session channel and
        // department.3 are awaited as well.
        QTRY_VERIFY_WITH_TIMEOUT(
            pusher->sessionChannel()->isSubscribed()
                && pusher->pusherClient()->privateChannel(QStringLiteral("department.3"))->isSubscribed(),
            5000);
    }();
    return pusher;
}

QStringList TestPusherController::authorisedChannels()
{
    QStringList out;
    // Every logged request is an object carrying at least a path and a body. Only auth requests
    // are kept.
    for (const QJsonValue &r : m_sandbox.requests()) {
        const QJsonObject o = r.toObject();
        if (o.value(QStringLiteral("path")).toString() != QLatin1String("/broadcasting/auth"))
            continue;
        // The auth body is form-encoded. FullyDecoded undoes the percent escapes so names compare
        // as plain text, such as private-user.7.
        const QUrlQuery form(o.value(QStringLiteral("body")).toString());
        out << form.queryItemValue(QStringLiteral("channel_name"), QUrl::FullyDecoded);
    }
    return out;
}

void TestPusherController::channelsOnTheWire()
{
    PusherController *pusher = makeController();
    // Before start there is no connection.
    QCOMPARE(pusher->isConnected(), false);
    pusher->start();
    QTRY_VERIFY_WITH_TIMEOUT(pusher->isConnected(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(pusher->companyChannel() && pusher->companyChannel()->isSubscribed(), 5000);

    // Opening a conversation follows it on its own channel.
    auto *chat = m_registry->find<ChatController>();
    // The active list has to be loaded before findSession(101) can return the session to open.
    testsupport::await(m_registry->find<ActiveSessionsController>()->getActiveSessions());
    chat->setSession(m_registry->find<ActiveSessionsController>()->findSession(101));
    testsupport::await(chat->getChat(101));
    QTRY_VERIFY_WITH_TIMEOUT(pusher->sessionChannel() && pusher->sessionChannel()->isSubscribed(), 5000);

    // The holding list, built twice, subscribes each department once.
    testsupport::await(pusher->holdingSessionsEvents());
    testsupport::await(pusher->holdingSessionsEvents());
    // Building the holding list twice still leaves three department channels, not six.
    QTRY_COMPARE_WITH_TIMEOUT(pusher->subscribedDepartmentChannels().size(), 3, 5000);
    // Waits for the count first, so the exact comparison below does not race the last
    // authorisation.
    QTRY_COMPARE_WITH_TIMEOUT(authorisedChannels().size(), 6, 5000);
    // The order follows the order of subscription: user and company on start, then the opened
    // session 101, then departments 1 to 3.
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
    // The socket id names the live connection. The same id after three more initialize calls shows
    // that no reconnection took place.
    const QString socket = client->socketId();
    for (int i = 0; i < 3; ++i)
        testsupport::await(pusher->initialize());
    // The client object itself is also the same, not a new one.
    QCOMPARE(pusher->pusherClient(), client);
    QCOMPARE(client->socketId(), socket);
}

// The waiting list asks for its channels while the connection is still coming up (the main
// page starts both at once): the client on its way is kept, and every channel reaches the
// server once it connects, the holding deletion event included.
void TestPusherController::theQueuesAskedForWhileConnectingKeepEveryChannel()
{
    // The user and the holding list are loaded before the controller exists, so the department
    // channels can be asked for straight after start.
    testsupport::await(m_registry->find<UserController>()->refreshUser());
    testsupport::await(m_registry->find<HoldingSessionsController>()->getHoldingSessions());
    PusherController *pusher = makeController();
    pusher->start();
    // start returns with a client already made but not yet connected. The requests below are made
    // in that window.
    QVERIFY(pusher->pusherClient());
    QVERIFY(!pusher->isConnected());
    PusherClient *client = pusher->pusherClient();
    pusher->holdingSessionEvent();
    testsupport::await(pusher->holdingSessionsEvents());
    // Asking for channels while connecting did not replace the pending client.
    QCOMPARE(pusher->pusherClient(), client);
    // Five means user, company and three departments. No conversation is open in this test, so
    // there is no session channel.
    QTRY_COMPARE_WITH_TIMEOUT(authorisedChannels().size(), 5, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(pusher->userChannel() && pusher->userChannel()->isSubscribed(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(client->privateChannel(QStringLiteral("department.1"))->isSubscribed(), 5000);

    auto *holding = m_registry->find<HoldingSessionsController>();
    // The count is taken before the colleague acts, so the final check is relative to it.
    const int queued = holding->getDepartmentById(1)->sessions()->size();
    // A colleague puts her conversation back in the queue; the server tells the department.
    const QString colleague = m_sandbox.login(QStringLiteral("beatriz@zarvi.dev"));
    // Session 121 is put on hold through the HTTP API, using another operator's token. The change
    // can only reach this client as a realtime event.
    QCOMPARE(
        m_sandbox
            .post(QStringLiteral("/app/operator/put-on-hold"), QJsonObject{{QStringLiteral("session"), 121}}, colleague)
            .first,
        200);
    // One more session waiting in department 1 shows that the channel requested while connecting
    // delivers events.
    QTRY_COMPARE_WITH_TIMEOUT(holding->getDepartmentById(1)->sessions()->size(), queued + 1, 5000);
}

void TestPusherController::eventsReachTheHandlers()
{
    PusherController *pusher = makeController();
    auto *active = m_registry->find<ActiveSessionsController>();
    // Loaded first, so session 107 is in the active list and its removal can be seen.
    testsupport::await(active->getActiveSessions());
    pusher->start();
    QTRY_VERIFY_WITH_TIMEOUT(pusher->userChannel() && pusher->userChannel()->isSubscribed(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(pusher->companyChannel() && pusher->companyChannel()->isSubscribed(), 5000);

    // Sent through the sandbox, so the event crosses the real socket under its channel name.
    QVERIFY(m_sandbox.emitEvent(QStringLiteral("private-user.7"), QStringLiteral("NotifySessionWasTransferredEvent"),
                                QJsonObject{{QStringLiteral("session"), QJsonObject{{QStringLiteral("id"), 107}}}}));
    QTRY_VERIFY_WITH_TIMEOUT(!active->findSession(107), 5000);

    // The spy is attached before the event is emitted, so a notice that arrives early is still
    // counted.
    QSignalSpy notice(pusher->events(), &RealtimeEvents::notice);
    QVERIFY(m_sandbox.emitEvent(QStringLiteral("private-company.3"), QStringLiteral("ChannelDisconnectedEvent"),
                                QJsonObject()));
    QTRY_COMPARE_WITH_TIMEOUT(notice.count(), 1, 5000); // may come while the control call is answered
    // The test starts on "/" and is still there after the disconnect notice.
    QCOMPARE(m_navigator->currentRoute(), QStringLiteral("/"));
}

void TestPusherController::everyEventOverTheWire()
{
    // FakeNotificationService records desktop calls in daemon.calls. The bus that exposes it is
    // only created when the environment variable checked below is "1", so the desktop checks at
    // the end are optional.
    FakeNotificationService daemon;
    std::unique_ptr<FakeNotificationBus> bus;
    if (qEnvironmentVariable("ZARVI_KEYRING") == QLatin1String("1"))
        bus = std::make_unique<FakeNotificationBus>(&daemon);
    auto *notifications = m_registry->find<NotificationController>();
    // Icons are fetched from the sandbox and written under the scratch directory, so notifications
    // in this test can reach the desktop.
    notifications->setAssetUrl(m_sandbox.baseUrl());
    notifications->setSupportDirectory(m_dir.filePath(QStringLiteral("icons")));
    // Counts every notification asked for, whether or not it is then shown on the desktop.
    QSignalSpy asked(notifications, &NotificationController::notificationRequested);

    // The returned controller is not used. The state the events change is read through the
    // controllers looked up below.
    connectedWithConversation(101);
    auto *active = m_registry->find<ActiveSessionsController>();
    auto *holding = m_registry->find<HoldingSessionsController>();
    auto *chat = m_registry->find<ChatController>();
    // The open session is held so its messages can be read after each event.
    const QSharedPointer<Session> open = chat->session();
    const QString user = QStringLiteral("private-user.7");
    const QString company = QStringLiteral("private-company.3");
    // Searches every department's waiting sessions for an id. It returns a null pointer when the
    // id is not waiting anywhere.
    auto queued = [&](qint64 id) {
        for (const auto &d : *holding->departments())
            for (const auto &s : *d->sessions())
                if (s->id() == id)
                    return s;
        return QSharedPointer<Session>();
    };
    // Copies a session's first stored message and replaces its id, session id and text, so every
    // other field in the payload is real data from the sandbox.
    auto messageOf = [&](qint64 sessionId, qint64 id, const QString &text) {
        QJsonObject m = sessionJson(sessionId).value(QStringLiteral("messages")).toArray().at(0).toObject();
        m.insert(QStringLiteral("id"), id);
        m.insert(QStringLiteral("chat_session_id"), sessionId);
        m.insert(QStringLiteral("message"), text);
        return m;
    };

    // The user channel.
    QVERIFY(m_sandbox.emitEvent(user, QStringLiteral("NewActiveMessageEvent"),
                                QJsonObject{{QStringLiteral("message"), messageOf(105, 91001, QStringLiteral("oi"))}}));
    // A message for 105, which is not the open conversation 101, counts one unseen for 105. This
    // is the first notification asked for.
    QTRY_COMPARE_WITH_TIMEOUT(notifications->unseenMessages()->count(105), 1, 5000);

    // The open conversation's first message is the target of the edit, the reaction and the
    // deletion that follow.
    const QSharedPointer<Message> first = open->messages()->at(0);
    QVERIFY(m_sandbox.emitEvent(user, QStringLiteral("EditedMessageEvent"),
                                QJsonObject{{QStringLiteral("message"),
                                             QJsonObject{{QStringLiteral("id"), first->id()},
                                                         {QStringLiteral("message"), QStringLiteral("*novo*")}}}}));
    QTRY_VERIFY_WITH_TIMEOUT(first->isEdited(), 5000);

    QVERIFY(m_sandbox.emitEvent(user, QStringLiteral("ReactionEvent"),
                                QJsonObject{{QStringLiteral("reaction"),
                                             QJsonObject{{QStringLiteral("reaction"), QStringLiteral("👍")},
                                                         {QStringLiteral("user_id"), 7},
                                                         {QStringLiteral("chat_message"),
                                                          QJsonObject{{QStringLiteral("id"), first->id()}}}}}}));
    QTRY_VERIFY_WITH_TIMEOUT(first->hasReactions(), 5000);
    // The reaction just sent is the last one in the message's list.
    QCOMPARE(first->reactions()->last().reaction, QStringLiteral("👍"));

    QVERIFY(m_sandbox.emitEvent(
        user, QStringLiteral("MessageDeletedEvent"),
        QJsonObject{{QStringLiteral("chatMessage"),
                     QJsonObject{{QStringLiteral("id"), first->id()}, {QStringLiteral("chat_session_id"), 101}}}}));
    // Deleting a message sets its status to "5". The message stays in the list.
    QTRY_COMPARE_WITH_TIMEOUT(first->status(), QStringLiteral("5"), 5000);

    QVERIFY(m_sandbox.emitEvent(user, QStringLiteral("NotifySessionWasTransferredEvent"),
                                QJsonObject{{QStringLiteral("session"), QJsonObject{{QStringLiteral("id"), 107}}}}));
    QTRY_VERIFY_WITH_TIMEOUT(!active->findSession(107), 5000);

    // A transfer carries the full session JSON of 201 and puts it at the top of the active list.
    // This is the second notification asked for.
    QVERIFY(m_sandbox.emitEvent(user, QStringLiteral("TransferSessionEvent"),
                                QJsonObject{{QStringLiteral("session"), sessionJson(201)}}));
    QTRY_COMPARE_WITH_TIMEOUT(active->sessions()->at(0)->id(), 201, 5000);

    // The company channel.
    const QSharedPointer<Message> second = open->messages()->at(1);
    // A status update on the company channel sets the second message to "3".
    QVERIFY(m_sandbox.emitEvent(company, QStringLiteral("MessageStatusUpdateEvent"),
                                QJsonObject{{QStringLiteral("chatMessage"),
                                             QJsonObject{{QStringLiteral("id"), second->id()},
                                                         {QStringLiteral("chat_session_id"), 101},
                                                         {QStringLiteral("status"), QStringLiteral("3")}}}}));
    QTRY_COMPARE_WITH_TIMEOUT(second->status(), QStringLiteral("3"), 5000);

    const int count = open->messages()->size();
    QVERIFY(
        m_sandbox.emitEvent(company, QStringLiteral("NewMessageEvent"),
                            QJsonObject{{QStringLiteral("message"), messageOf(101, 91002, QStringLiteral("nova"))}}));
    // A new message for the open conversation, sent on the company channel, is appended to it.
    QTRY_COMPARE_WITH_TIMEOUT(open->messages()->size(), count + 1, 5000);

    QJsonObject mine = sessionJson(202);
    // operator_id 7 is this user's id, the same number as in private-user.7. The session therefore
    // joins the active list and is not left in any queue.
    mine.insert(QStringLiteral("operator_id"), 7);
    QVERIFY(m_sandbox.emitEvent(company, QStringLiteral("NewActiveSession"),
                                QJsonObject{{QStringLiteral("session"), mine}}));
    QTRY_VERIFY_WITH_TIMEOUT(active->findSession(202), 5000);
    QVERIFY(!queued(202));

    QVERIFY(m_sandbox.emitEvent(company, QStringLiteral("FinishActiveSessionEvent"),
                                QJsonObject{{QStringLiteral("session"), sessionJson(108)}}));
    QTRY_VERIFY_WITH_TIMEOUT(!active->findSession(108), 5000);

    QVERIFY(m_sandbox.emitEvent(company, QStringLiteral("EndSessionEvent"),
                                QJsonObject{{QStringLiteral("session"), sessionJson(110)}}));
    QTRY_VERIFY_WITH_TIMEOUT(!active->findSession(110), 5000);

    // Session 205 is waiting in a queue and has a last message. Deleting that message is checked
    // through the holding list.
    const QSharedPointer<Session> waiting = queued(205);
    QVERIFY(waiting && waiting->lastMessage());
    QVERIFY(m_sandbox.emitEvent(company, QStringLiteral("HoldingSessionMessageDeletedEvent"),
                                QJsonObject{{QStringLiteral("chatMessage"),
                                             QJsonObject{{QStringLiteral("id"), waiting->lastMessage()->id()},
                                                         {QStringLiteral("chat_session_id"), 205}}}}));
    QTRY_COMPARE_WITH_TIMEOUT(waiting->lastMessage()->status(), QStringLiteral("5"), 5000);

    // The department channels.
    const QSharedPointer<Department> sales = holding->getDepartmentById(1);
    const int queuedBefore = sales->sessions()->size();
    // Session 109 is sent back to department 1 and leaves the active list. This is the third
    // notification asked for.
    QJsonObject back = sessionJson(109);
    back.insert(QStringLiteral("department_id"), 1);
    QVERIFY(m_sandbox.emitEvent(QStringLiteral("private-department.1"), QStringLiteral("NewHoldingSessionEvent"),
                                QJsonObject{{QStringLiteral("session"), back}}));
    QTRY_COMPARE_WITH_TIMEOUT(sales->sessions()->size(), queuedBefore + 1, 5000);
    QVERIFY(!active->findSession(109));

    QVERIFY(m_sandbox.emitEvent(QStringLiteral("private-department.1"), QStringLiteral("FinishHoldingSessionEvent"),
                                QJsonObject{{QStringLiteral("session"), sessionJson(203)}}));
    QTRY_VERIFY_WITH_TIMEOUT(!queued(203), 5000);

    const QSharedPointer<Session> inQueue = queued(204);
    // The holding message carries its session's id and department id, and is sent on that
    // department's channel. This is the fourth notification asked for.
    QJsonObject held = messageOf(204, 91003, QStringLiteral("ainda aqui"));
    held.insert(QStringLiteral("session"),
                QJsonObject{{QStringLiteral("id"), 204}, {QStringLiteral("department_id"), inQueue->departmentId()}});
    QVERIFY(m_sandbox.emitEvent(QStringLiteral("private-department.%1").arg(inQueue->departmentId()),
                                QStringLiteral("NewHoldingMessageEvent"),
                                QJsonObject{{QStringLiteral("message"), held}}));
    QTRY_COMPARE_WITH_TIMEOUT(notifications->unseenHoldingMessages()->count(204), 1, 5000);

    // Notifications: a new message elsewhere, a transfer, a new waiting session, a waiting
    // message; each reaches the desktop when a notification service runs.
    QCOMPARE(asked.count(), 4);
    // Argument 1 of the signal is the body text.
    QCOMPARE(asked.at(1).at(1).toString(), QStringLiteral("Um novo atendimento foi transferido para você."));
    QCOMPARE(asked.at(2).at(1).toString(), QStringLiteral("Novo atendimento em espera!"));
    // When the bus could not be set up, the desktop side is skipped and only the requests above
    // are checked.
    if (bus && bus->ok()) {
        QTRY_COMPARE_WITH_TIMEOUT(daemon.calls.size(), 4, 5000);
        for (const auto &call : daemon.calls) {
            // Every desktop call carries the application name and a path to an icon file that
            // exists on disk.
            QCOMPARE(call.appName, QStringLiteral("Zarvi"));
            QVERIFY(QFileInfo::exists(call.icon));
        }
    }
}

void TestPusherController::malformedFramesChangeNothing()
{
    PusherController *pusher = connectedWithConversation(101);
    auto *active = m_registry->find<ActiveSessionsController>();
    auto *notifications = m_registry->find<NotificationController>();
    const QSharedPointer<Session> open = m_registry->find<ChatController>()->session();
    // Baselines taken before the bad frames are sent.
    const int rows = active->sessions()->size();
    const int count = open->messages()->size();
    const QString user = QStringLiteral("private-user.7");

    // A body that is not JSON at all.
    QVERIFY(m_sandbox.emitEvent(user, QStringLiteral("NewActiveMessageEvent"), QStringLiteral("{not json")));
    // Valid JSON with no message key.
    QVERIFY(m_sandbox.emitEvent(user, QStringLiteral("NewActiveMessageEvent"),
                                QJsonObject{{QStringLiteral("nothing"), 1}}));
    // A session id sent as text matches no session, so 105 stays in the list (checked below).
    QVERIFY(m_sandbox.emitEvent(
        user, QStringLiteral("NotifySessionWasTransferredEvent"),
        QJsonObject{{QStringLiteral("session"), QJsonObject{{QStringLiteral("id"), QStringLiteral("105")}}}}));
    // A message id sent as text, with status "9". The check further down shows the status is not
    // applied.
    QVERIFY(m_sandbox.emitEvent(
        QStringLiteral("private-company.3"), QStringLiteral("MessageStatusUpdateEvent"),
        QJsonObject{{QStringLiteral("chatMessage"),
                     QJsonObject{{QStringLiteral("id"), QString::number(open->messages()->at(0)->id())},
                                 {QStringLiteral("chat_session_id"), 101},
                                 {QStringLiteral("status"), QStringLiteral("9")}}}}));
    // A last, well-formed event proves the earlier ones were handled (and ignored) by now.
    QVERIFY(m_sandbox.emitEvent(user, QStringLiteral("NotifySessionWasTransferredEvent"),
                                QJsonObject{{QStringLiteral("session"), QJsonObject{{QStringLiteral("id"), 107}}}}));
    // Only the final, well-formed transfer of 107 removed a row.
    QTRY_COMPARE_WITH_TIMEOUT(active->sessions()->size(), rows - 1, 5000);
    QVERIFY(active->findSession(105));
    QCOMPARE(open->messages()->size(), count);
    QVERIFY(open->messages()->at(0)->status() != QLatin1String("9"));
    // No bad message was counted as unseen for any session.
    QCOMPARE(notifications->sessionsWithUnseenMessagesCount(), 0);
    // None of the bad frames closed the connection.
    QVERIFY(pusher->isConnected());
}

void TestPusherController::outageOfFiveSecondsResubscribesEverything()
{
    PusherController *pusher = connectedWithConversation(101); // the real 2-second gap
    PusherClient *client = pusher->pusherClient();
    QList<qint64> attempts;
    QElapsedTimer clock;
    clock.start();
    QObject scope; // the listener ends with this test, before the client does
    // Records the elapsed time each time the client enters Connecting, which is once per
    // reconnection attempt.
    connect(client, &PusherClient::stateChanged, &scope, [&] {
        if (client->state() == PusherClient::State::Connecting)
            attempts << clock.elapsed();
    });
    // Stops only the realtime server. The HTTP side still answers, as the 200 of the next post
    // shows.
    QCOMPARE(m_sandbox.post(QStringLiteral("/__sandbox/realtime/stop"), QJsonObject()).first, 200);
    QTRY_VERIFY_WITH_TIMEOUT(!pusher->isConnected(), 5000);
    // Five seconds down leaves room for at least two failed attempts at the 2-second spacing.
    QTest::qWait(5000);
    QCOMPARE(m_sandbox.post(QStringLiteral("/__sandbox/realtime/start"), QJsonObject()).first, 200);
    // Baseline taken after the restart. Authorisations from before the outage stay in the log.
    const qsizetype authorised = authorisedChannels().size();

    // Back within the next gap, every channel again, on the same client.
    QTRY_VERIFY_WITH_TIMEOUT(pusher->isConnected(), 3000);
    // Six new authorisations, one for each channel the client held before the outage.
    QTRY_COMPARE_WITH_TIMEOUT(authorisedChannels().size(), authorised + 6, 3000);
    QCOMPARE(pusher->pusherClient(), client);
    for (const char *name : {"user.7", "company.3", "session.101", "department.1", "department.2", "department.3"})
        QTRY_VERIFY_WITH_TIMEOUT(client->privateChannel(QLatin1String(name))->isSubscribed(), 3000);
    // 1900 ms allows 100 ms of timer slack on the 2-second gap between attempts.
    QVERIFY(attempts.size() >= 2);
    for (qsizetype i = 1; i < attempts.size(); ++i)
        QVERIFY2(attempts.at(i) - attempts.at(i - 1) >= 1900, "attempts come 2 s apart");
}

// Conversations opened one after another over a shift: only the open one keeps its channel
// (a reconnection authorises it alone), and a status event is handled once, not once per
// conversation opened; one that changes nothing redraws nothing.
void TestPusherController::aShiftOfConversationsKeepsOneChannelAndOneListener()
{
    PusherController *pusher = connectedWithConversation(101);
    PusherClient *client = pusher->pusherClient();
    auto *active = m_registry->find<ActiveSessionsController>();
    auto *chat = m_registry->find<ChatController>();
    // Opens 102, 103, 101 and then 103, including a return to a session already opened. Only the
    // last one, 103, should keep a channel.
    for (const qint64 id : {102, 103, 101, 103}) {
        chat->setSession(active->findSession(id));
        testsupport::await(chat->getChat(id));
    }
    QTRY_VERIFY_WITH_TIMEOUT(pusher->sessionChannel() && pusher->sessionChannel()->isSubscribed(), 5000);
    QStringList sessionChannels;
    // Collects the session channels the client still holds, whether or not they are subscribed.
    for (PusherChannel *channel : client->channels())
        if (channel->name().startsWith(QLatin1String("private-session.")))
            sessionChannels << channel->name();
    QCOMPARE(sessionChannels, QStringList{QStringLiteral("private-session.103")});

    const QSharedPointer<Session> open = chat->session();
    const QSharedPointer<Message> first = open->messages()->at(0);
    // Counts changed signals from the open conversation's message list over the three events
    // below.
    QSignalSpy redrawn(open->messages(), &ObservableListBase::changed);
    // Picks a status that differs from the current one, so the first event is a real change: a
    // current "3" gives "4", anything else gives "3".
    const QString next = first->status() == QLatin1String("3") ? QStringLiteral("4") : QStringLiteral("3");
    const auto status = [&](const QString &value) {
        return QJsonObject{{QStringLiteral("chatMessage"),
                            QJsonObject{{QStringLiteral("id"), first->id()},
                                        {QStringLiteral("chat_session_id"), 103},
                                        {QStringLiteral("status"), value}}}};
    };
    QVERIFY(m_sandbox.emitEvent(QStringLiteral("private-company.3"), QStringLiteral("MessageStatusUpdateEvent"),
                                status(next)));
    QTRY_COMPARE_WITH_TIMEOUT(first->status(), next, 5000);
    // The same value a second time. It is already applied when it arrives.
    QVERIFY(m_sandbox.emitEvent(QStringLiteral("private-company.3"), QStringLiteral("MessageStatusUpdateEvent"),
                                status(next)));
    // A frame sent after both proves both were handled.
    QVERIFY(m_sandbox.emitEvent(
        QStringLiteral("private-user.7"), QStringLiteral("MessageDeletedEvent"),
        QJsonObject{{QStringLiteral("chatMessage"),
                     QJsonObject{{QStringLiteral("id"), first->id()}, {QStringLiteral("chat_session_id"), 103}}}}));
    QTRY_COMPARE_WITH_TIMEOUT(first->status(), QStringLiteral("5"), 5000);
    // One changed signal in all, even though session 103 was opened twice and the status event was
    // sent twice.
    QCOMPARE(redrawn.count(), 1);

    // Leaving the conversation leaves its channel; a reconnection asks for the others alone.
    chat->resetChat();
    // Resetting the chat leaves the session channel, so the controller holds none.
    QVERIFY(!pusher->sessionChannel());
    // The sandbox drops the live connection. The client reconnects without being told to, and the
    // new authorisations show it.
    QCOMPARE(m_sandbox.post(QStringLiteral("/__sandbox/realtime/drop"), QJsonObject()).first, 200);
    const qsizetype authorised = authorisedChannels().size();
    QTRY_COMPARE_WITH_TIMEOUT(authorisedChannels().size(), authorised + 5, 5000);
    // Waits a little longer so a late sixth authorisation, if one came, would be caught by the
    // checks below.
    QTest::qWait(200);
    const QStringList again = authorisedChannels().mid(authorised);
    QCOMPARE(again.size(), 5);
    // None of the new authorisations is for a session channel.
    QVERIFY(!again.join(QLatin1Char(' ')).contains(QLatin1String("session.")));
}

void TestPusherController::logoutDisconnects()
{
    PusherController *pusher = makeController();
    pusher->start();
    QTRY_VERIFY_WITH_TIMEOUT(pusher->isConnected(), 5000);
    // The QPointer becomes null once the controller object is deleted.
    QPointer<PusherController> guard(pusher);
    testsupport::await(m_registry->find<UserController>()->logout());
    // The realtime controller left with the main page, its connection closed first.
    QVERIFY(!m_registry->has<PusherController>());
    // Deletion may come after logout's await returns, so the check polls until it happens.
    QTRY_VERIFY(guard.isNull());
    // Logout ends on the login route.
    QCOMPARE(m_navigator->currentRoute(), QStringLiteral("/login"));
}

void TestPusherController::notificationWithDownloadedIcon()
{
    auto *n = m_registry->find<NotificationController>();
    QList<Shown> shown;
    // The controller takes ownership of the recorder. The recorder fills shown whenever the
    // controller shows a notification.
    n->setNotifier(std::make_unique<RecordingNotifier>(&shown));
    n->setAssetUrl(m_sandbox.baseUrl());
    n->setSupportDirectory(m_dir.filePath(QStringLiteral("support")));
    QSignalSpy done(n, &NotificationController::notificationShown);
    // Called with the body only. The title comes out empty, as checked below.
    n->showNotification(QStringLiteral("Novo atendimento em espera!"));
    // notificationShown is emitted only after the icon has been downloaded and written, so waiting
    // for it covers both steps.
    QVERIFY(done.wait(5000));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).title, QString());
    QCOMPARE(shown.at(0).body, QStringLiteral("Novo atendimento em espera!"));
    const QFileInfo icon(shown.at(0).icon);
    QCOMPARE(icon.absolutePath(), m_dir.filePath(QStringLiteral("support")));
    // The icon file is named with one to three digits followed by .png.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{1,3}\\.png$")).match(icon.fileName()).hasMatch());
    QFile file(icon.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file begins with the PNG signature, so real image bytes were saved.
    QVERIFY(file.read(8).startsWith("\x89PNG"));

    // The test requires that no request for the icon path carried an authorization header. Each
    // logged header is a [name, value] pair, and names are compared ignoring case.
    bool credentials = false;
    for (const QJsonValue &r : m_sandbox.requests()) {
        const QJsonObject o = r.toObject();
        if (o.value(QStringLiteral("path")).toString() != NotificationController::iconPath)
            continue;
        for (const QJsonValue &h : o.value(QStringLiteral("headers")).toArray())
            credentials |=
                h.toArray().at(0).toString().compare(QStringLiteral("authorization"), Qt::CaseInsensitive) == 0;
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
    // The arguments are body then title. notificationRequested reports them as title then body
    // (see notificationsSwitchedOffAreOnlyAnnounced).
    n->showNotification(QStringLiteral("texto"), QStringLiteral("título")); // the asset server is unreachable
    // The request is signalled straight away, before any download is tried.
    QCOMPARE(asked.count(), 1);
    // No notificationShown within 1.5 s is taken to mean nothing was shown.
    QVERIFY(!done.wait(1500));
    QVERIFY(shown.isEmpty());

    // The download works but the file cannot be written: nothing either.
    n->setAssetUrl(m_sandbox.baseUrl());
    // A plain file named "blocked" means "blocked/inside" cannot be created as a directory, so
    // writing the icon fails after the download succeeds.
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
    // With desktop notifications off, a call is still announced inside the app.
    n->setDesktopNotificationsEnabled(false);
    QSignalSpy done(n, &NotificationController::notificationShown);
    QSignalSpy asked(n, &NotificationController::notificationRequested);
    n->showNotification(QStringLiteral("texto"), QStringLiteral("título"));
    // Announced once, with the title and body in that order.
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.at(0).at(0).toString(), QStringLiteral("título"));
    QCOMPARE(asked.at(0).at(1).toString(), QStringLiteral("texto"));
    QVERIFY(!done.wait(1500));
    QVERIFY(shown.isEmpty());
    // No icon directory is created and no icon is requested from the sandbox.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("off"))));
    for (const QJsonValue &r : m_sandbox.requests())
        QVERIFY(r.toObject().value(QStringLiteral("path")).toString() != NotificationController::iconPath);

    // Switched on again, the same call fetches the icon and shows it.
    n->setDesktopNotificationsEnabled(true);
    // After switching back on, the same arguments lead to a shown notification.
    n->showNotification(QStringLiteral("texto"), QStringLiteral("título"));
    QVERIFY(done.wait(5000));
    QCOMPARE(shown.size(), 1);
}

QTEST_MAIN(TestPusherController)
#include "moc_fake_notification_service.cpp"
#include "test_pusher_controller.moc"
