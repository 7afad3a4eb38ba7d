// Opening a conversation from a row of the sessions panel or a result of the session search,
// with the lists loaded from a real sandbox.

#include "app/navigator.h"
#include "app/service_registry.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/notification_controller.h"
#include "controllers/session_opening.h"
#include "controllers/session_search.h"
#include "controllers/user_controller.h"
#include "net/api_client.h"
#include "net/secure_store.h"
#include "sandbox_process.h"
#include "test_support.h"

#include <QtTest>

// Each test starts from a freshly reset sandbox with the operator logged in. A new registry wires
// the controllers over an ApiClient pointed at the sandbox. The active and waiting lists are
// loaded, and the navigator holds a single page at "/".
class TestSessionOpening : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void rowOpensAndMarksSeen_data();
    void rowOpensAndMarksSeen();
    void searchResultOpens_data();
    void searchResultOpens();
    void nothingToOpenChangesNothing();

private:
    // Returns the first session of the first department whose queue is not empty, or a null
    // pointer when every queue is empty. init() fails the test in that case, so the tests may
    // dereference it.
    QSharedPointer<Session> firstWaiting() const;
    // Both unseen counters of the session at 1, so a test sees which one was cleared.
    void markUnseen(qint64 sessionId);

    // Started once for the whole case and reset before each test, so one test's removals and marks
    // don't carry into the next.
    SandboxProcess m_sandbox;
    // Built in init() and deleted in cleanup(); the controller pointers below come from its put()
    // and are never deleted on their own.
    ServiceRegistry *m_registry = nullptr;
    Navigator *m_navigator = nullptr;
    ActiveSessionsController *m_active = nullptr;
    HoldingSessionsController *m_holding = nullptr;
    NotificationController *m_notifications = nullptr;
    ChatController *m_chat = nullptr;
};

void TestSessionOpening::initTestCase()
{
    // A sandbox that fails to start stops the whole case, with the sandbox's own error as the
    // message.
    QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.error()));
}

void TestSessionOpening::init()
{
    QVERIFY(m_sandbox.reset());
    // An empty token means the login failed, and every request below would then run
    // unauthenticated, so the test stops here.
    const QString token = m_sandbox.login(QStringLiteral("operador@zarvi.dev"));
    QVERIFY(!token.isEmpty());
    m_registry = new ServiceRegistry;
    m_navigator = m_registry->put(new Navigator);
    auto *store = m_registry->put<SecureStore>(new MemorySecureStore);
    // The token is in the store before the ApiClient is built over that store and before the user
    // is refreshed.
    testsupport::await(store->write(QStringLiteral("token"), token));
    m_registry->put(new ApiClient(m_sandbox.baseUrl(), store, 10));
    auto *user = m_registry->put(new UserController(*m_registry));
    testsupport::await(user->refreshUser());
    m_holding = m_registry->put(new HoldingSessionsController(*m_registry));
    m_active = m_registry->put(new ActiveSessionsController(*m_registry));
    m_notifications = m_registry->put(new NotificationController(*m_registry));
    m_chat = m_registry->put(new ChatController(*m_registry));
    // Both lists are loaded before any test runs. The tests use active rows 0 and 1 and the first
    // waiting session, so both checks below guard those indices.
    testsupport::await(m_active->getActiveSessions());
    testsupport::await(m_holding->getHoldingSessions());
    QVERIFY(m_active->sessions()->count() > 2);
    QVERIFY(firstWaiting());
    // The single starting page, so a test can compare the route with "/" and
    // nothingToOpenChangesNothing can expect a depth of exactly 1.
    m_navigator->push(QStringLiteral("/"));
}

void TestSessionOpening::cleanup()
{
    delete m_registry;
    m_registry = nullptr;
}

QSharedPointer<Session> TestSessionOpening::firstWaiting() const
{
    for (const QSharedPointer<Department> &department : *m_holding->departments())
        if (!department->sessions()->isEmpty())
            return department->sessions()->at(0);
    return {};
}

void TestSessionOpening::markUnseen(qint64 sessionId)
{
    m_notifications->unseenMessages()->set(sessionId, 1);
    m_notifications->unseenHoldingMessages()->set(sessionId, 1);
}

void TestSessionOpening::rowOpensAndMarksSeen_data()
{
    QTest::addColumn<bool>("holding");
    QTest::addColumn<bool>("desktop");
    QTest::newRow("active row, wide window") << false << true;
    QTest::newRow("active row, narrow window") << false << false;
    QTest::newRow("waiting row, wide window") << true << true;
    QTest::newRow("waiting row, narrow window") << true << false;
}

void TestSessionOpening::rowOpensAndMarksSeen()
{
    QFETCH(bool, holding);
    QFETCH(bool, desktop);
    const QSharedPointer<Session> session = holding ? firstWaiting() : m_active->sessions()->at(1);
    m_chat->setDesktopLayout(desktop);
    // Loaded is set beforehand so the test can see opening reset it. The new-messages flag and
    // both unseen counters are raised for the same reason.
    m_chat->setChatLoaded(true);
    session->setHasNewMessages(true);
    markUnseen(session->id());

    // The second argument tells openRow which list the row came from; it decides which unseen
    // counter is cleared.
    SessionOpening(*m_registry).openRow(session.data(), holding);

    QCOMPARE(m_chat->sessionPtr(), session.data());
    QVERIFY(!m_chat->chatLoaded()); // the conversation is fetched again
    QVERIFY(!session->hasNewMessages());
    // Seen in the counter of the list the row belongs to, and only there.
    QCOMPARE(m_notifications->unseenMessages()->count(session->id()), holding ? 1 : 0);
    QCOMPARE(m_notifications->unseenHoldingMessages()->count(session->id()), holding ? 0 : 1);
    // A wide window keeps the route at "/"; a narrow one pushes "/chat". Only in the narrow case
    // is there a new top page whose arguments carry the session.
    QCOMPARE(m_navigator->currentRoute(), desktop ? QStringLiteral("/") : QStringLiteral("/chat"));
    if (!desktop) {
        const QVariantMap page = m_navigator->pageAt(m_navigator->depth() - 1);
        QCOMPARE(page.value(QStringLiteral("arguments")).toMap().value(QStringLiteral("session")).value<Session *>(),
                 session.data());
    }
}

void TestSessionOpening::searchResultOpens_data()
{
    QTest::addColumn<bool>("page");
    QTest::addColumn<bool>("openBefore");
    QTest::addColumn<bool>("leftQueue");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("newMessagesAfter");

    // The dialog shows the result only in place of an open conversation; the page always opens
    // "/chat" with it and leaves the mark to the page.
    QTest::newRow("dialog, nothing open") << false << false << false << false << false;
    // With another conversation open, the dialog replaces it and clears the new-messages flag. The
    // page opens the result even when nothing was open, and leaves the flag set.
    QTest::newRow("dialog, another open") << false << true << false << true << false;
    QTest::newRow("dialog, result left its queue") << false << true << true << true << false;
    QTest::newRow("page") << true << false << false << true << true;
    QTest::newRow("page, result left its queue") << true << true << true << true << true;
}

void TestSessionOpening::searchResultOpens()
{
    QFETCH(bool, page);
    QFETCH(bool, openBefore);
    QFETCH(bool, leftQueue);
    QFETCH(bool, opens);
    QFETCH(bool, newMessagesAfter);
    SessionSearch search(*m_registry);
    const QSharedPointer<Session> waiting = firstWaiting();
    // The result row is found by pointer identity with the queued session, so the search must list
    // the very object the holding controller holds.
    const int row = search.results()->indexOf([&](const QSharedPointer<Session> &s) { return s == waiting; });
    QVERIFY(row >= 0);
    if (openBefore)
        m_chat->openSession(m_active->sessions()->at(0).data());
    if (leftQueue)
        m_holding->removeHoldingSession(waiting->id());
    Session *before = m_chat->sessionPtr();
    m_chat->setChatLoaded(true);
    waiting->setHasNewMessages(true);
    markUnseen(waiting->id());

    SessionOpening(*m_registry).openSearchResult(&search, row, page);

    // In the "nothing open" row, before is null and stays null. The loaded flag is still expected
    // false in every row, including that one.
    QCOMPARE(m_chat->sessionPtr(), opens ? waiting.data() : before);
    QVERIFY(!m_chat->chatLoaded());
    QCOMPARE(waiting->hasNewMessages(), newMessagesAfter);
    // A search marks nothing as seen.
    QCOMPARE(m_notifications->unseenMessages()->count(waiting->id()), 1);
    QCOMPARE(m_notifications->unseenHoldingMessages()->count(waiting->id()), 1);
    QCOMPARE(m_navigator->currentRoute(), page ? QStringLiteral("/chat") : QStringLiteral("/"));
    if (page) {
        const QVariantMap shown = m_navigator->pageAt(m_navigator->depth() - 1);
        QCOMPARE(shown.value(QStringLiteral("arguments")).toMap().value(QStringLiteral("session")).value<Session *>(),
                 waiting.data());
    }
}

void TestSessionOpening::nothingToOpenChangesNothing()
{
    SessionSearch search(*m_registry);
    const int results = search.results()->count();
    QVERIFY(results > 0);
    m_chat->setDesktopLayout(false);
    m_chat->setChatLoaded(true);
    SessionOpening opening(*m_registry);

    // Four inputs that name no session: a null row, a null search, index -1 and index equal to the
    // result count (one past the last). None of them may touch the chat or the navigator.
    opening.openRow(nullptr, false);
    opening.openSearchResult(nullptr, 0, true);
    opening.openSearchResult(&search, -1, true);
    opening.openSearchResult(&search, results, true);

    QVERIFY(!m_chat->hasSession());
    QVERIFY(m_chat->chatLoaded());
    QCOMPARE(m_navigator->depth(), 1);
}

QTEST_GUILESS_MAIN(TestSessionOpening)

#include "test_session_opening.moc"
