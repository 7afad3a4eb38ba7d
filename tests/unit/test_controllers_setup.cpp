// The start-up registration of the controllers and the main page's own controllers.

#include "app/navigator.h"
#include "app/service_registry.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/controllers_setup.h"
#include "controllers/delete_message_controller.h"
#include "controllers/edit_message_controller.h"
#include "controllers/fix_session_controller.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/image_sender_controller.h"
#include "controllers/notification_controller.h"
#include "controllers/pusher_controller.h"
#include "controllers/reaction_controller.h"
#include "controllers/schedule_message_controller.h"
#include "controllers/suggestion_message_controller.h"
#include "controllers/tags_controller.h"
#include "controllers/user_controller.h"
#include "controllers/versions_controller.h"
#include "net/api_client.h"
#include "net/secure_store.h"
#include "sandbox_process.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QtTest>

// Checks registerControllers() and registerMainPageControllers() on a registry wired to the
// sandbox by makeRegistry(): a navigator, an in-memory secure store holding a login token, and an
// ApiClient. The first test expects the long-lived controllers to be present right after
// registration, with the two page controllers still absent. It also expects their start hooks to
// reach the server without being awaited and the controllers to survive navigation. The second
// test expects the page controllers to appear only after registerMainPageControllers(), to be
// dropped and destroyed when the navigator clears to the login route, and to register again for
// the next main page.
class TestControllersSetup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyControllerRegisteredAndStarted();
    void mainPageControllersLeaveWithThePage();

private:
    // Returns a registry the caller owns and hands out its navigator through the reference. The
    // navigator is stored as a service and also set as the registry's navigator, and each call
    // logs in afresh.
    ServiceRegistry *makeRegistry(Navigator *&navigator);
    SandboxProcess m_sandbox;
};

void TestControllersSetup::initTestCase()
{
    QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.error()));
}

ServiceRegistry *TestControllersSetup::makeRegistry(Navigator *&navigator)
{
    auto *registry = new ServiceRegistry;
    navigator = registry->put(new Navigator);
    registry->setNavigator(navigator);
    auto *store = registry->put<SecureStore>(new MemorySecureStore);
    testsupport::await(store->write(QStringLiteral("token"), m_sandbox.login(QStringLiteral("operador@zarvi.dev"))));
    registry->put(new ApiClient(m_sandbox.baseUrl(), store, 10));
    return registry;
}

void TestControllersSetup::everyControllerRegisteredAndStarted()
{
    // Reset so the request list checked below holds only this test's calls.
    QVERIFY(m_sandbox.reset());
    Navigator *navigator = nullptr;
    std::unique_ptr<ServiceRegistry> registry(makeRegistry(navigator));
    registerControllers(*registry);

    QVERIFY(registry->has<UserController>() && registry->has<HoldingSessionsController>()
            && registry->has<ActiveSessionsController>() && registry->has<NotificationController>()
            && registry->has<ChatController>() && registry->has<TagsController>() && registry->has<ReactionController>()
            && registry->has<DeleteMessageController>() && registry->has<EditMessageController>()
            && registry->has<SuggestionMessageController>() && registry->has<ScheduleMessageController>()
            && registry->has<FixSessionController>() && registry->has<ImageSenderController>());
    // The page controllers are left for registerMainPageControllers().
    QVERIFY(!registry->has<VersionsController>() && !registry->has<PusherController>());

    // The start hooks run without being awaited: the account reload and the scheduling
    // controller's operator list reach the server.
    auto *user = registry->find<UserController>();
    // Polled rather than awaited, because registration starts the reload and returns; 7 is the id
    // the sandbox gives the logged-in operator.
    QTRY_VERIFY_WITH_TIMEOUT(user->user() && user->user()->id() == 7, 5000);
    auto *chat = registry->find<ChatController>();
    // The operator list fetched at start ends up on the chat controller.
    QTRY_VERIFY_WITH_TIMEOUT(!chat->operators()->isEmpty(), 5000);
    QStringList paths;
    for (const QJsonValue &r : m_sandbox.requests())
        paths << r.toObject().value(QStringLiteral("path")).toString();
    QVERIFY(paths.contains(QStringLiteral("/app/user")));
    QVERIFY(paths.contains(QStringLiteral("/app/operator/get-operators-manager")));

    // Registered before any page: they outlive every page.
    navigator->push(QStringLiteral("/"));
    // Even a clear to the login route keeps them.
    navigator->clearAndOpen(QStringLiteral("/login"));
    QVERIFY(registry->has<ChatController>() && registry->has<UserController>());
}

void TestControllersSetup::mainPageControllersLeaveWithThePage()
{
    QVERIFY(m_sandbox.reset());
    Navigator *navigator = nullptr;
    std::unique_ptr<ServiceRegistry> registry(makeRegistry(navigator));
    registerControllers(*registry);

    navigator->push(QStringLiteral("/"));
    registerMainPageControllers(*registry);
    // QPointer becomes null once the controller object is deleted, which the check after logout
    // relies on.
    QPointer<VersionsController> first = registry->find<VersionsController>();
    QVERIFY(first);

    navigator->clearAndOpen(QStringLiteral("/login")); // a logout
    QVERIFY(!registry->has<VersionsController>() && !registry->has<PusherController>());
    // QTRY because the deletion may happen only once the event loop runs.
    QTRY_VERIFY(first.isNull());

    navigator->clearAndOpen(QStringLiteral("/")); // the next login
    // A second registration after the clear brings VersionsController back.
    registerMainPageControllers(*registry);
    QVERIFY(registry->has<VersionsController>());
}

QTEST_MAIN(TestControllersSetup)
#include "test_controllers_setup.moc"
