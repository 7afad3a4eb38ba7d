// What each realtime event does to the queues and the open conversation, with the state
// loaded from a real sandbox and the events given as their decoded data.

#include "app/navigator.h"
#include "app/service_registry.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/controllers_setup.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/notification_controller.h"
#include "controllers/realtime_events.h"
#include "controllers/user_controller.h"
#include "net/api_client.h"
#include "net/secure_store.h"
#include "sandbox_process.h"
#include "test_support.h"
#include "utils/json_reader.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

// Checks what each RealtimeEvents handler does to the active list, the waiting queues, the open
// chat, unseen counts and notification requests. The tests call the handlers directly with JSON
// they build from real sandbox data, instead of sending it over a socket. init loads the user and
// both lists from a freshly reset sandbox, builds RealtimeEvents over the registry, and spies on
// notificationRequested, whose arguments are title, body and a click target such as "session:103".
// Handlers returning a future are awaited and the rest are called plainly, and checks follow at
// once in both cases. The helpers fetch session JSON, derive message payloads from a session's
// first message, open a session in the chat, and search the queues.
class TestRealtimeEvents : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void newActiveMessageForTheOpenConversation();
    void newActiveMessageForAnotherSession();
    void newActiveMessageForAnUnknownSessionChangesNothing();
    void messagesWaitingForTheListKeepTheirOwnData();
    void bothMessageEventsShowTheMessageOnce_data();
    void bothMessageEventsShowTheMessageOnce();
    void newActiveSession();
    void newActiveSessionFetchesAMissingCostumer();
    void transferAndEndEvents();
    void anEndAndItsEventInEitherOrder_data();
    void anEndAndItsEventInEitherOrder();
    void statusAndDeletion_data();
    void statusAndDeletion();
    void editsAndReactionsFindTheirOwnMessage_data();
    void editsAndReactionsFindTheirOwnMessage();
    void newHoldingSession();
    void newHoldingMessage();
    void finishHoldingSession();
    void channelDisconnected();

private:
    QJsonObject sessionJson(qint64 id);
    QJsonObject messageJson(qint64 sessionId, qint64 id, const QString &text);
    void open(qint64 id);
    QSharedPointer<Session> queued(qint64 id) const;

    SandboxProcess m_sandbox;
    // Token of the logged-in operator, reused by sessionJson and by the separate registry in
    // messagesWaitingForTheListKeepTheirOwnData.
    QString m_token;
    ServiceRegistry *m_registry = nullptr;
    Navigator *m_navigator = nullptr;
    ActiveSessionsController *m_active = nullptr;
    HoldingSessionsController *m_holding = nullptr;
    ChatController *m_chat = nullptr;
    NotificationController *m_notifications = nullptr;
    RealtimeEvents *m_events = nullptr;
    // Created in init after both lists are loaded, and deleted in cleanup before the registry that
    // holds the controller it watches.
    QSignalSpy *m_shown = nullptr;
};

void TestRealtimeEvents::initTestCase()
{
    QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.error()));
}

void TestRealtimeEvents::init()
{
    QVERIFY(m_sandbox.reset());
    // A single login per test. Every later sandbox call reuses this token.
    m_token = m_sandbox.login(QStringLiteral("operador@zarvi.dev"));
    m_registry = new ServiceRegistry;
    m_navigator = m_registry->put(new Navigator);
    auto *store = m_registry->put<SecureStore>(new MemorySecureStore);
    testsupport::await(store->write(QStringLiteral("token"), m_token));
    m_registry->put(new ApiClient(m_sandbox.baseUrl(), store, 10));
    registerControllers(*m_registry);
    // The user, then the active and holding lists, are loaded before any event is handled.
    testsupport::await(m_registry->find<UserController>()->refreshUser());
    m_active = m_registry->find<ActiveSessionsController>();
    m_holding = m_registry->find<HoldingSessionsController>();
    m_chat = m_registry->find<ChatController>();
    m_notifications = m_registry->find<NotificationController>();
    m_notifications->setAssetUrl(QStringLiteral("http://127.0.0.1:1")); // nothing is shown here
    testsupport::await(m_active->getActiveSessions());
    testsupport::await(m_holding->getHoldingSessions());
    // Built after the lists are loaded, so events here apply at once instead of waiting for the
    // list, which is the case messagesWaitingForTheListKeepTheirOwnData covers.
    m_events = new RealtimeEvents(*m_registry, m_registry);
    m_shown = new QSignalSpy(m_notifications, &NotificationController::notificationRequested);
    m_navigator->push(QStringLiteral("/"));
}

void TestRealtimeEvents::cleanup()
{
    // The spy watches a controller owned by the registry, so the spy is deleted first.
    delete m_shown;
    delete m_registry;
}

QJsonObject TestRealtimeEvents::sessionJson(qint64 id)
{
    return QJsonDocument::fromJson(
               m_sandbox.post(QStringLiteral("/app/operator/session"), QJsonObject{{QStringLiteral("id"), id}}, m_token)
                   .second)
        .object();
}

QJsonObject TestRealtimeEvents::messageJson(qint64 sessionId, qint64 id, const QString &text)
{
    // Copies the session's first stored message and sets a new id, session id and text. reply_to
    // is set to null.
    QJsonObject m = sessionJson(sessionId).value(QStringLiteral("messages")).toArray().at(0).toObject();
    m.insert(QStringLiteral("id"), id);
    m.insert(QStringLiteral("chat_session_id"), sessionId);
    m.insert(QStringLiteral("message"), text);
    m.insert(QStringLiteral("reply_to"), QJsonValue::Null);
    return m;
}

void TestRealtimeEvents::open(qint64 id)
{
    // Looks in the active list first, then in the waiting queues. A session found in neither is
    // passed on as a null pointer.
    QSharedPointer<Session> listed = m_active->findSession(id);
    if (!listed)
        listed = queued(id);
    m_chat->setSession(listed);
    testsupport::await(m_chat->getChat(id));
}

QSharedPointer<Session> TestRealtimeEvents::queued(qint64 id) const
{
    for (const auto &d : *m_holding->departments())
        for (const auto &s : *d->sessions())
            if (s->id() == id)
                return s;
    return {};
}

void TestRealtimeEvents::newActiveMessageForTheOpenConversation()
{
    open(103);
    // With the window active, a message for the open conversation is neither counted as unseen nor
    // notified.
    m_notifications->setWindowActive(true);
    const int count = m_chat->session()->messages()->size();
    testsupport::await(m_events->newActiveMessage(
        QJsonObject{{QStringLiteral("message"), messageJson(103, 90001, QStringLiteral("oi"))}}));
    QCOMPARE(m_chat->session()->messages()->size(), count + 1);
    QCOMPARE(m_chat->session()->messages()->last()->id(), 90001);
    QCOMPARE(m_notifications->unseenMessages()->count(103), 0);
    QCOMPARE(m_shown->count(), 0); // the operator is looking at it

    // The window in the background: the open conversation's message is notified too, and a
    // click on it opens that session.
    m_notifications->setWindowActive(false);
    testsupport::await(m_events->newActiveMessage(
        QJsonObject{{QStringLiteral("message"), messageJson(103, 90002, QStringLiteral("ainda aí?"))}}));
    QCOMPARE(m_shown->count(), 1);
    // The third argument is the click target, which names the session.
    QCOMPARE(m_shown->at(0).at(2).toString(), QStringLiteral("session:103"));
    // Still not counted as unseen, because the conversation is open, even though it was notified.
    QCOMPARE(m_notifications->unseenMessages()->count(103), 0);
}

void TestRealtimeEvents::newActiveMessageForAnotherSession()
{
    open(103);
    const QSharedPointer<Session> other = m_active->findSession(105);
    const int count = other->messages()->size();
    testsupport::await(m_events->newActiveMessage(
        QJsonObject{{QStringLiteral("message"), messageJson(105, 90002, QStringLiteral("alô"))}}));
    QCOMPARE(other->messages()->size(), count + 1);
    QVERIFY(other->hasNewMessages());
    QCOMPARE(other->lastMessage()->id(), 90002);
    // A message for a session other than the open one counts one unseen and is notified, with the
    // customer's name as the title and the text as the body.
    QCOMPARE(m_notifications->unseenMessages()->count(105), 1);
    QCOMPARE(m_shown->count(), 1);
    QCOMPARE(m_shown->at(0).at(0).toString(), other->costumer()->name());
    QCOMPARE(m_shown->at(0).at(1).toString(), QStringLiteral("alô"));
    // The newest message puts 105 first after the pinned sessions.
    int firstUnpinned = 0;
    // Pinned (fixed) sessions keep the top rows. The first unpinned row is found by skipping them.
    while (m_active->sessions()->at(firstUnpinned)->isFixed())
        ++firstUnpinned;
    QCOMPARE(m_active->sessions()->at(firstUnpinned)->id(), 105);
}

void TestRealtimeEvents::newActiveMessageForAnUnknownSessionChangesNothing()
{
    open(103);
    const int count = m_chat->session()->messages()->size();
    QJsonObject m = messageJson(103, 90003, QStringLiteral("x"));
    // An id that is in no list.
    m.insert(QStringLiteral("chat_session_id"), 424242);
    testsupport::await(m_events->newActiveMessage(QJsonObject{{QStringLiteral("message"), m}}));
    // An id sent as text matches nothing either.
    m.insert(QStringLiteral("chat_session_id"), QStringLiteral("103"));
    testsupport::await(m_events->newActiveMessage(QJsonObject{{QStringLiteral("message"), m}}));
    // Not an object at all.
    testsupport::await(m_events->newActiveMessage(QJsonValue(QStringLiteral("garbage"))));
    // None of the three calls added a message, asked for a notification or counted anything
    // unseen.
    QCOMPARE(m_chat->session()->messages()->size(), count);
    QCOMPARE(m_shown->count(), 0);
    QCOMPARE(m_notifications->sessionsWithUnseenMessagesCount(), 0);
}

// The realtime controller's entry: with the active list not loaded yet, each event waits for
// it holding its own data while the next one is read through the same parsers; once the list
// is loaded an event is applied at once.
void TestRealtimeEvents::messagesWaitingForTheListKeepTheirOwnData()
{
    // A separate registry whose active list is never loaded, so the events arrive before the list
    // exists.
    ServiceRegistry registry;
    registry.put(new Navigator);
    auto *store = registry.put<SecureStore>(new MemorySecureStore);
    testsupport::await(store->write(QStringLiteral("token"), m_token));
    registry.put(new ApiClient(m_sandbox.baseUrl(), store, 10));
    registerControllers(registry);
    testsupport::await(registry.find<UserController>()->refreshUser());
    auto *active = registry.find<ActiveSessionsController>();
    auto *notifications = registry.find<NotificationController>();
    notifications->setAssetUrl(QStringLiteral("http://127.0.0.1:1"));
    QVERIFY(!active->sessionsLoaded());
    RealtimeEvents events(registry);
    QSignalSpy shown(notifications, &NotificationController::notificationRequested);
    // One parser pool shared by all three events, so a later event is read with the same parsers
    // while earlier ones wait.
    const auto parsers = JsonParserPool::create();
    const auto eventData = [&](qint64 session, qint64 id, const QString &text) {
        QJsonObject data;
        data.insert(QStringLiteral("message"), messageJson(session, id, text));
        return PusherEventData(QJsonDocument(data).toJson(QJsonDocument::Compact), true, parsers);
    };

    // Made first: the sandbox's answers run the event loop.
    const PusherEventData first = eventData(105, 90010, QStringLiteral("primeiro"));
    const PusherEventData second = eventData(104, 90011, QStringLiteral("segundo"));
    const PusherEventData third = eventData(103, 90012, QStringLiteral("terceiro"));
    QVERIFY(!active->sessionsLoaded());

    // Neither event is applied during the call. The list then loads without being asked, and both
    // are notified.
    events.handleNewActiveMessage(first);
    events.handleNewActiveMessage(second);
    QCOMPARE(shown.count(), 0);
    QTRY_COMPARE(shown.count(), 2);
    QVERIFY(active->sessionsLoaded());
    QHash<QString, QString> titleOf;
    // Titles are keyed by body text, so the check does not depend on which waiting event finished
    // first.
    for (const QList<QVariant> &args : shown)
        titleOf.insert(args.at(1).toString(), args.at(0).toString());
    QCOMPARE(titleOf.value(QStringLiteral("primeiro")), active->findSession(105)->costumer()->name());
    QCOMPARE(titleOf.value(QStringLiteral("segundo")), active->findSession(104)->costumer()->name());

    // With the list loaded, the third event is applied and notified before the call returns.
    events.handleNewActiveMessage(third);
    QCOMPARE(shown.count(), 3);
    QCOMPARE(shown.last().at(1).toString(), QStringLiteral("terceiro"));
    const QSharedPointer<Session> session = active->findSession(103);
    QCOMPARE(session->lastMessage()->id(), 90012);
    QCOMPARE(session->messages()->last()->message(), QStringLiteral("terceiro"));
    QCOMPARE(notifications->unseenMessages()->count(103), 1);
    // A malformed event is dropped without a trace.
    events.handleNewActiveMessage(PusherEventData(QByteArray("{not json"), true, parsers));
    // A message whose id is text.
    events.handleNewActiveMessage(PusherEventData(QByteArray("{\"message\":{\"id\":\"x\"}}"), true, parsers));
    QCOMPARE(shown.count(), 3);
}

void TestRealtimeEvents::bothMessageEventsShowTheMessageOnce_data()
{
    QTest::addColumn<bool>("companyFirst");
    QTest::newRow("user channel first") << false;
    QTest::newRow("company channel first") << true;
}

void TestRealtimeEvents::bothMessageEventsShowTheMessageOnce()
{
    QFETCH(bool, companyFirst);
    open(104);
    const int count = m_chat->session()->messages()->size();
    const QJsonObject data{{QStringLiteral("message"), messageJson(104, 90004, QStringLiteral("uma vez"))}};
    // The same message through newMessage and newActiveMessage, in either order, is added to the
    // conversation only once.
    if (companyFirst)
        m_events->newMessage(data);
    testsupport::await(m_events->newActiveMessage(data));
    if (!companyFirst)
        m_events->newMessage(data);
    QCOMPARE(m_chat->session()->messages()->size(), count + 1);
}

void TestRealtimeEvents::newActiveSession()
{
    // Another operator's session that is open here: closed, with the notice.
    open(201);
    QJsonObject elsewhere = sessionJson(201);
    // operator_id 8 is another operator, while this user's own sessions use 7.
    elsewhere.insert(QStringLiteral("operator_id"), 8);
    elsewhere.insert(QStringLiteral("status"), QStringLiteral("active"));
    testsupport::await(m_events->newActiveSession(QJsonObject{{QStringLiteral("session"), elsewhere}}));
    QVERIFY(!queued(201));
    // A chat session id of 0 means no conversation is open.
    QCOMPARE(m_chat->session()->id(), 0);
    QCOMPARE(m_shown->count(), 1);
    QCOMPARE(m_shown->at(0).at(1).toString(),
             QStringLiteral("O Atendimento de João Pereira foi iniciado por outro atendente."));

    // Ours, twice: added once, at the top.
    QJsonObject mine = sessionJson(202);
    mine.insert(QStringLiteral("operator_id"), 7);
    mine.insert(QStringLiteral("status"), QStringLiteral("active"));
    const int rows = m_active->sessions()->size();
    // The same session twice. It is added only once, at row 0.
    for (int i = 0; i < 2; ++i)
        testsupport::await(m_events->newActiveSession(QJsonObject{{QStringLiteral("session"), mine}}));
    QCOMPARE(m_active->sessions()->size(), rows + 1);
    QCOMPARE(m_active->sessions()->at(0)->id(), 202);
    QVERIFY(!queued(202));

    // No session: nothing.
    testsupport::await(m_events->newActiveSession(QJsonObject{{QStringLiteral("session"), QJsonValue::Null}}));
    QCOMPARE(m_active->sessions()->size(), rows + 1);
}

void TestRealtimeEvents::newActiveSessionFetchesAMissingCostumer()
{
    QJsonObject mine = sessionJson(203);
    const qint64 costumerId = mine.value(QStringLiteral("costumer_id")).toInteger();
    const QString name = mine.value(QStringLiteral("costumer")).toObject().value(QStringLiteral("name")).toString();
    // Without the customer object the handler has to fetch it by costumer_id. The fetched id and
    // name must match the sandbox's.
    mine.remove(QStringLiteral("costumer"));
    mine.insert(QStringLiteral("operator_id"), 7);
    testsupport::await(m_events->newActiveSession(QJsonObject{{QStringLiteral("session"), mine}}));
    const QSharedPointer<Session> added = m_active->findSession(203);
    QVERIFY(added);
    QCOMPARE(added->costumer()->id(), costumerId);
    QCOMPARE(added->costumer()->name(), name);

    // A failed fetch: out of the queue, not added.
    QJsonObject other = sessionJson(204);
    other.remove(QStringLiteral("costumer"));
    other.insert(QStringLiteral("operator_id"), 7);
    // Makes the customer endpoint answer 500 for the next fetch.
    QVERIFY(m_sandbox.fault(QStringLiteral("/app/costumer"), 500));
    testsupport::await(m_events->newActiveSession(QJsonObject{{QStringLiteral("session"), other}}));
    QVERIFY(!queued(204));
    QVERIFY(!m_active->findSession(204));
}

void TestRealtimeEvents::transferAndEndEvents()
{
    open(106);
    // Pushed so the check below can show that the transfer closed the conversation page.
    m_navigator->push(QStringLiteral("/chat"));
    const QJsonObject data{{QStringLiteral("session"), sessionJson(106)}};
    testsupport::await(m_events->transferSession(data));
    QCOMPARE(m_navigator->currentRoute(), QStringLiteral("/")); // the conversation page closed
    QCOMPARE(m_chat->session()->id(), 0);
    QCOMPARE(m_active->sessions()->at(0)->id(), 106); // a second copy at the very top
    QCOMPARE(m_shown->count(), 1);
    // The body is the handler's own transferred text.
    QCOMPARE(m_shown->at(0).at(1).toString(), RealtimeEvents::transferredText);

    // One unseen for 107, which the first transfer notice clears along with the row.
    m_notifications->incrementNotification(107);
    m_events->notifySessionWasTransferred(
        QJsonObject{{QStringLiteral("session"), QJsonObject{{QStringLiteral("id"), 107}}}});
    QVERIFY(!m_active->findSession(107));
    QCOMPARE(m_notifications->unseenMessages()->count(107), 0);
    m_notifications->incrementNotification(107);
    // A second notice for an id no longer listed leaves the freshly added unseen count alone.
    m_events->notifySessionWasTransferred(
        QJsonObject{{QStringLiteral("session"), QJsonObject{{QStringLiteral("id"), 107}}}});
    QCOMPARE(m_notifications->unseenMessages()->count(107), 1); // nothing removed, nothing marked

    open(108);
    m_events->endSession(QJsonObject{{QStringLiteral("session"), sessionJson(108)}});
    QVERIFY(!m_active->findSession(108));
    QCOMPARE(m_chat->session()->id(), 0);
    QCOMPARE(m_shown->count(), 1); // no notification for an end
}

void TestRealtimeEvents::statusAndDeletion_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("openIt");
    QTest::addColumn<QString>("status");
    QTest::newRow("status, open") << "status" << true << "3";
    // An empty expected status means the message must keep whatever status it had before.
    QTest::newRow("status, not open") << "status" << false << "";
    QTest::newRow("deleted, open") << "deleted" << true << "5";
    QTest::newRow("deleted, not open") << "deleted" << false << "";
    QTest::newRow("waiting message deleted, open") << "holding-deleted" << true << "5";
}

void TestRealtimeEvents::statusAndDeletion()
{
    QFETCH(QString, event);
    QFETCH(bool, openIt);
    QFETCH(QString, status);
    // A waiting-message deletion targets queued session 201. The other rows target active session
    // 109.
    const qint64 sessionId = event == QLatin1String("holding-deleted") ? 201 : 109;
    if (openIt)
        open(sessionId);
    else
        open(110);
    const QSharedPointer<Session> target = openIt ? m_chat->session() : m_active->findSession(sessionId);
    const QSharedPointer<Message> message =
        target->messages()->isEmpty() ? target->lastMessage() : target->messages()->at(0);
    const QString before = message->status();
    QJsonObject chatMessage{{QStringLiteral("id"), message->id()}, {QStringLiteral("chat_session_id"), sessionId}};
    if (event == QLatin1String("status")) {
        // A status event always sends "3". For a session that is not open, the expected value is
        // the unchanged old status.
        chatMessage.insert(QStringLiteral("status"), status.isEmpty() ? QStringLiteral("3") : status);
        m_events->messageStatusUpdate(QJsonObject{{QStringLiteral("chatMessage"), chatMessage}});
    } else if (event == QLatin1String("deleted")) {
        m_events->messageDeleted(QJsonObject{{QStringLiteral("chatMessage"), chatMessage}});
    } else {
        m_events->holdingSessionMessageDeleted(QJsonObject{{QStringLiteral("chatMessage"), chatMessage}});
    }
    QCOMPARE(message->status(), status.isEmpty() ? before : status);

    // An id sent as text matches nothing.
    chatMessage.insert(QStringLiteral("id"), QString::number(message->id()));
    message->setStatus(QStringLiteral("1"));
    m_events->messageDeleted(QJsonObject{{QStringLiteral("chatMessage"), chatMessage}});
    QCOMPARE(message->status(), QStringLiteral("1"));
}

void TestRealtimeEvents::editsAndReactionsFindTheirOwnMessage_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("target"); // "sent": the open conversation's message; "pending": an upload, id 0
    QTest::addColumn<qint64>("sessionId");
    QTest::addColumn<bool>("applies");
    for (const char *event : {"edit", "reaction"}) {
        const QString e = QLatin1String(event);
        QTest::addRow("%s, its own session", event) << e << "sent" << qint64(103) << true;
        QTest::addRow("%s, another session's message of the same id", event) << e << "sent" << qint64(109) << false;
        QTest::addRow("%s, a pending upload's id 0", event) << e << "pending" << qint64(103) << false;
        QTest::addRow("%s, negative id", event) << e << "negative" << qint64(103) << false;
    }
}

void TestRealtimeEvents::editsAndReactionsFindTheirOwnMessage()
{
    QFETCH(QString, event);
    QFETCH(QString, target);
    QFETCH(qint64, sessionId);
    QFETCH(bool, applies);
    open(103);
    const QSharedPointer<Message> sent = m_chat->session()->messages()->at(0);
    const QDateTime now = QDateTime::currentDateTime();
    // Builds an unsent text message in session 103 with the given id, status "uploading" and text
    // "antes".
    const auto local = [&](qint64 id) {
        return QSharedPointer<Message>::create(Message::Fields{.id = id,
                                                               .chatSessionId = 103,
                                                               .token = QStringLiteral("local-1"),
                                                               .from = QStringLiteral("user"),
                                                               .type = QStringLiteral("text"),
                                                               .message = QStringLiteral("antes"),
                                                               .status = QStringLiteral("uploading"),
                                                               .createdAt = now,
                                                               .updatedAt = now,
                                                               .humanDate = QString()});
    };
    const QSharedPointer<Message> pending = local(0);
    const QSharedPointer<Message> negative = local(-4);
    // Added to the open conversation next to the sent message, so a wrong match by id would change
    // one of them.
    m_chat->addMessage(pending);
    m_chat->addMessage(negative);
    const QSharedPointer<Message> aimed = target == QLatin1String("sent") ? sent
        : target == QLatin1String("pending")                              ? pending
                                                                          : negative;
    const QString text = aimed->message();
    const qint64 id = aimed->id();
    if (event == QLatin1String("edit")) {
        m_events->editedMessage(QJsonObject{{QStringLiteral("message"),
                                             QJsonObject{{QStringLiteral("id"), id},
                                                         {QStringLiteral("chat_session_id"), sessionId},
                                                         {QStringLiteral("message"), QStringLiteral("mudou")}}}});
    } else {
        m_events->reaction(QJsonObject{
            {QStringLiteral("reaction"),
             QJsonObject{{QStringLiteral("id"), 77},
                         {QStringLiteral("chat_message_id"), id},
                         {QStringLiteral("user_id"), 8},
                         {QStringLiteral("token"), QStringLiteral("op-8")},
                         {QStringLiteral("reaction"), QStringLiteral("H")},
                         {QStringLiteral("chat_message"),
                          QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("chat_session_id"), sessionId}}}}}});
    }
    // Only the aimed message changes, and only in the rows where applies is true. Every other
    // message is left as it was.
    for (const QSharedPointer<Message> &m : {sent, pending, negative}) {
        const bool hit = applies && m == aimed;
        if (event == QLatin1String("edit")) {
            QCOMPARE(m->isEdited(), hit);
            if (m == aimed)
                QCOMPARE(m->message(), hit ? QStringLiteral("mudou") : text);
        } else {
            QCOMPARE(m->reactions()->size() > 0, hit);
        }
    }
}

void TestRealtimeEvents::anEndAndItsEventInEitherOrder_data()
{
    QTest::addColumn<bool>("eventFirst");
    QTest::newRow("the event first") << true;
    QTest::newRow("the answer first") << false;
}

// The operator ends the open session on the narrow layout: the server's answer and its event
// each close the conversation only if it is still open, so the page is left once, the dialog
// closes by its own overlay, and the main page stays whichever comes first.
void TestRealtimeEvents::anEndAndItsEventInEitherOrder()
{
    QFETCH(bool, eventFirst);
    // The narrow layout, where the conversation is a page of its own on the stack.
    m_chat->setDesktopLayout(false);
    open(104);
    m_navigator->push(QStringLiteral("/chat"));
    const int dialog = m_navigator->openOverlay(Navigator::Dialog, QStringLiteral("finishChat"));
    const QJsonObject event{{QStringLiteral("session"), sessionJson(104)}};
    QSignalSpy finished(m_chat, &ChatController::sessionActionFinished);
    if (eventFirst)
        QVERIFY(m_sandbox.delay(QStringLiteral("/app/operator/end-session"), 300));
    // Starts ending session 104 from the dialog opened above.
    m_chat->startFinish(104, dialog);
    if (eventFirst) {
        m_events->endSession(event);
        QCOMPARE(m_navigator->currentRoute(), QStringLiteral("/"));
        QCOMPARE(m_navigator->overlayCount(), 1); // the dialog waits for its answer
        QVERIFY(finished.isEmpty());
    }
    QTRY_COMPARE(finished.count(), 1);
    // The second argument of the finished signal is true.
    QVERIFY(finished.at(0).at(1).toBool());
    if (!eventFirst)
        m_events->endSession(event);
    // Depth 1: the conversation page was left once, not twice.
    QCOMPARE(m_navigator->depth(), 1);
    QCOMPARE(m_navigator->currentRoute(), QStringLiteral("/"));
    QCOMPARE(m_navigator->overlayCount(), 0);
    QVERIFY(!m_active->findSession(104));
    QVERIFY(!m_chat->session() || m_chat->session()->id() == 0);
}

void TestRealtimeEvents::newHoldingSession()
{
    // The first department. The test checks its queue size and order.
    const QSharedPointer<Department> sales = m_holding->departments()->at(0);
    const qint64 departmentId = sales->id();
    const int count = sales->sessions()->size();

    // Already waiting: nothing added, the notification all the same.
    const qint64 waiting = sales->sessions()->at(0)->id();
    testsupport::await(
        m_events->newHoldingSession(departmentId, QJsonObject{{QStringLiteral("session"), sessionJson(waiting)}}));
    QCOMPARE(sales->sessions()->size(), count);
    // A session already waiting is not added again, but the notification is still asked for, with
    // the fixed waiting text.
    QCOMPARE(m_shown->count(), 1);
    QCOMPARE(m_shown->at(0).at(1).toString(), RealtimeEvents::newHoldingText);

    // An active session sent back to the queue, open here: closed, out of the active list,
    // queued in creation order.
    open(110);
    QJsonObject back = sessionJson(110);
    // The session comes back with status "hold" and this department's id.
    back.insert(QStringLiteral("status"), QStringLiteral("hold"));
    back.insert(QStringLiteral("department_id"), departmentId);
    testsupport::await(m_events->newHoldingSession(departmentId, QJsonObject{{QStringLiteral("session"), back}}));
    QVERIFY(!m_active->findSession(110));
    QCOMPARE(m_chat->session()->id(), 0);
    QCOMPARE(sales->sessions()->size(), count + 1);
    // The queue stays sorted by creation time, oldest first.
    for (int i = 1; i < sales->sessions()->size(); ++i)
        QVERIFY(sales->sessions()->at(i - 1)->createdAt() <= sales->sessions()->at(i)->createdAt());

    // A department this operator does not see: nothing more.
    testsupport::await(m_events->newHoldingSession(999, QJsonObject{{QStringLiteral("session"), sessionJson(111)}}));
    // Department 999 adds no notification. The two so far are the duplicate and the session sent
    // back.
    QCOMPARE(m_shown->count(), 2);
}

void TestRealtimeEvents::newHoldingMessage()
{
    const QSharedPointer<Department> sales = m_holding->departments()->at(0);
    const QSharedPointer<Session> waiting = sales->sessions()->at(0);
    // Builds a waiting message whose session object gives the session and department ids the
    // handler looks up.
    auto event = [&](qint64 sessionId, qint64 departmentId, qint64 id) {
        QJsonObject m = messageJson(waiting->id(), id, QStringLiteral("ainda aguardando"));
        m.insert(QStringLiteral("session"),
                 QJsonObject{{QStringLiteral("id"), sessionId}, {QStringLiteral("department_id"), departmentId}});
        return QJsonObject{{QStringLiteral("message"), m}};
    };

    m_events->newHoldingMessage(event(waiting->id(), sales->id(), 90010));
    QCOMPARE(waiting->lastMessage()->id(), 90010);
    QVERIFY(waiting->hasNewMessages());
    QCOMPARE(m_notifications->unseenHoldingMessages()->count(waiting->id()), 1);
    QCOMPARE(m_shown->count(), 1);
    QCOMPARE(m_shown->at(0).at(0).toString(), waiting->costumer()->name());

    // An unknown session, and then a department not in the lists: neither is applied nor notified.
    m_events->newHoldingMessage(event(424242, sales->id(), 90011)); // not in the lists
    m_events->newHoldingMessage(event(waiting->id(), 999, 90012));
    QCOMPARE(m_shown->count(), 1);
    QCOMPARE(waiting->lastMessage()->id(), 90010);

    // The click target of a waiting message names the waiting session.
    QCOMPARE(m_shown->at(0).at(2).toString(), QStringLiteral("waiting:%1").arg(waiting->id()));

    open(waiting->id());
    m_notifications->setWindowActive(true);
    const int count = m_chat->session()->messages()->size();
    // Opened and in front: the message is appended to the chat and not notified. Once the window
    // is in the background, it is notified.
    m_events->newHoldingMessage(event(waiting->id(), sales->id(), 90013));
    QCOMPARE(m_chat->session()->messages()->size(), count + 1);
    QCOMPARE(m_shown->count(), 1);
    m_notifications->setWindowActive(false);
    m_events->newHoldingMessage(event(waiting->id(), sales->id(), 90014));
    QCOMPARE(m_shown->count(), 2);
}

void TestRealtimeEvents::finishHoldingSession()
{
    // Taken by another operator while open here: closed with the notice.
    open(205);
    // Another operator took 205 while it was open here, so the chat is closed and the notice is
    // asked for.
    m_events->finishHoldingSession(QJsonObject{{QStringLiteral("session"), sessionJson(205)}});
    QVERIFY(!queued(205));
    QCOMPARE(m_chat->session()->id(), 0);
    QCOMPARE(m_shown->count(), 1);

    // Taken here: the event reaches this client too, and the conversation stays open.
    const QSharedPointer<Session> mine = queued(206);
    m_chat->setSession(mine);
    // Taken by this operator: initSession succeeds and the session becomes active before the event
    // arrives.
    QVERIFY(testsupport::await(m_holding->initSession(mine)));
    mine->setStatus(QStringLiteral("active"));
    m_events->finishHoldingSession(QJsonObject{{QStringLiteral("session"), sessionJson(206)}});
    // The same session object stays open and nothing more is notified.
    QCOMPARE(m_chat->session(), mine);
    QCOMPARE(m_shown->count(), 1);
}

void TestRealtimeEvents::channelDisconnected()
{
    // Pushed, so the route change caused by the disconnect notice can be seen.
    m_navigator->push(QStringLiteral("/chat"));
    QSignalSpy notice(m_events, &RealtimeEvents::notice);
    // A null payload is enough to trigger the notice.
    m_events->channelDisconnected(QJsonValue());
    QCOMPARE(notice.count(), 1);
    QCOMPARE(notice.at(0).at(0).toString(), QStringLiteral("Erro"));
    QCOMPARE(notice.at(0).at(1).toString(), QStringLiteral("O bot está desconectado! A mensagem não foi enviada!"));
    // The third argument is 15000.
    QCOMPARE(notice.at(0).at(2).toInt(), 15000);
    QCOMPARE(m_navigator->currentRoute(), QStringLiteral("/"));
    QCOMPARE(m_navigator->depth(), 2); // replaced, not popped
}

QTEST_MAIN(TestRealtimeEvents)
#include "test_realtime_events.moc"
