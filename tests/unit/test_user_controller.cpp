// The account controller against a real sandbox: wire format, reloads, channels, logout,
// contact search and the debounce.

#include "app/navigator.h"
#include "app/service_registry.h"
#include "app/zarvi_error.h"
#include "controllers/user_controller.h"
#include "net/api_client.h"
#include "net/secure_store.h"
#include "sandbox_process.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QtTest>

class TestUserController : public QObject
{
    Q_OBJECT

private:
    // Started once for the whole run and reset before each test; every wire assertion reads the
    // requests this sandbox recorded.
    SandboxProcess sandbox;
    // Built fresh in init and deleted in cleanup, so each test gets its own store, client and
    // navigator; the services put into it are not deleted separately here.
    ServiceRegistry *registry = nullptr;
    // Kept as the concrete type so tests can write entries directly and inspect everything stored
    // through entries().
    MemorySecureStore *store = nullptr;
    Navigator *navigator = nullptr;
    // Issued by the sandbox login in init; besides going into the store, it lets tests query the
    // sandbox directly for the values they expect.
    QString token;

    // A controller that is not registered, so no load starts on its own.
    std::unique_ptr<UserController> makeController() { return std::make_unique<UserController>(*registry); }

    // Copies the recorded requests from index from onward, so a test that notes the count first
    // sees only its own traffic: with 5 recorded before and 2 added, from = 5 yields those 2.
    QJsonArray requestsSince(qsizetype from)
    {
        const QJsonArray all = sandbox.requests();
        QJsonArray out;
        for (qsizetype i = from; i < all.size(); ++i)
            out.append(all.at(i));
        return out;
    }
    // Headers are name/value pairs matched by exact, case-sensitive name, which is why callers
    // pass lowercase names; a missing header yields "<absent>" so the comparison fails with a
    // readable value.
    static QString header(const QJsonObject &request, const QString &name)
    {
        for (const QJsonValue &h : request.value(QStringLiteral("headers")).toArray())
            if (h.toArray().at(0).toString() == name)
                return h.toArray().at(1).toString();
        return QStringLiteral("<absent>");
    }

private Q_SLOTS:
    // A sandbox that will not start aborts the run with its own error text.
    void initTestCase() { QVERIFY2(sandbox.start(), qPrintable(sandbox.error())); }

    void init()
    {
        // Reset before login, so the fresh token and every recorded index start from a clean
        // sandbox.
        QVERIFY(sandbox.reset());
        token = sandbox.login(QStringLiteral("operador@zarvi.dev"));
        QVERIFY(!token.isEmpty());
        registry = new ServiceRegistry;
        store = registry->put(new MemorySecureStore);
        // The same store is registered a second time under the SecureStore interface, so whatever
        // reads that interface sees the entries these tests write.
        registry->put<SecureStore>(store);
        // The token is in place before the client is registered, so the first request already
        // finds it.
        testsupport::await(store->write(QStringLiteral("token"), token));
        registry->put(new ApiClient(sandbox.baseUrl(), store));
        navigator = registry->put(new Navigator);
        // Every test starts at "/", so navigation checks compare against "/" (nothing happened) or
        // "/login".
        navigator->clearAndOpen(QStringLiteral("/"));
    }
    void cleanup()
    {
        delete registry;
        registry = nullptr;
    }

    // Each row names a controller operation and the method, path and body the sandbox must record
    // for it; only the contact filter sends a body, built from the "Ana" that wire passes.
    void wire_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::newRow("account") << "refreshUser"
                                 << "GET"
                                 << "/app/user"
                                 << "";
        QTest::newRow("can-start") << "fetchChannels"
                                   << "GET"
                                   << "/app/start-conversation/can-start"
                                   << "";
        QTest::newRow("contacts") << "filterContacts"
                                  << "POST"
                                  << "/app/start-conversation/contact/filter"
                                  << "{\"search\":\"Ana\"}";
        QTest::newRow("logout") << "logout"
                                << "POST"
                                << "/app/logout"
                                << "";
    }
    void wire()
    {
        QFETCH(QString, operation);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, body);
        auto controller = makeController();
        const qsizetype before = sandbox.requests().size();
        // Dispatch by row name; the final branch covers logout.
        if (operation == QLatin1String("refreshUser"))
            testsupport::await(controller->refreshUser());
        else if (operation == QLatin1String("fetchChannels"))
            testsupport::await(controller->fetchChannels());
        else if (operation == QLatin1String("filterContacts"))
            testsupport::await(controller->filterContacts(QStringLiteral("Ana")));
        else
            testsupport::await(controller->logout());
        // Waiting until loading ends lets follow-on calls, such as the can-start request after an
        // account reload, finish before the registry is deleted.
        QTRY_VERIFY_WITH_TIMEOUT(!controller->isLoading(), 10000);

        // The account reload also starts the can-start call; the first request is the one asked for.
        const QJsonObject request = requestsSince(before).at(0).toObject();
        QCOMPARE(request.value(QStringLiteral("method")).toString(), method);
        QCOMPARE(request.value(QStringLiteral("path")).toString(), path);
        QCOMPARE(request.value(QStringLiteral("body")).toString(), body);
        // Both JSON headers are expected on every request, including those with an empty body.
        QCOMPARE(header(request, QStringLiteral("content-type")), QStringLiteral("application/json"));
        QCOMPARE(header(request, QStringLiteral("accept")), QStringLiteral("application/json"));
        QCOMPARE(header(request, QStringLiteral("authorization")), QStringLiteral("Bearer [redacted]"));
        QCOMPARE(request.value(QStringLiteral("operator_id")).toInt(), 7); // whose token it was
    }

    // A user id of 0 means no account is loaded; onInit(false) loads only then, while onInit(true)
    // reloads anyway.
    void onInitLoadsOnlyWhenNeeded()
    {
        auto controller = makeController();
        const auto accountCalls = [this](qsizetype from) {
            int n = 0;
            for (const QJsonValue &r : requestsSince(from))
                n += r.toObject().value(QStringLiteral("path")).toString() == QLatin1String("/app/user");
            return n;
        };
        QCOMPARE(controller->user()->id(), 0);
        QSignalSpy updated(controller.get(), &UserController::updated);
        qsizetype before = sandbox.requests().size();
        testsupport::await(controller->onInit(false));
        QCOMPARE(controller->user()->id(), 7);
        QCOMPARE(controller->user()->name(), QStringLiteral("Operador Demo"));
        QCOMPARE(updated.count(), 1);
        QCOMPARE(accountCalls(before), 1);

        // One baseline covers the next two calls: the unforced one adds 0 and the forced one 1, so
        // the total after both is 1.
        before = sandbox.requests().size();
        testsupport::await(controller->onInit(false));
        QCOMPARE(accountCalls(before), 0);
        testsupport::await(controller->onInit(true));
        QCOMPARE(accountCalls(before), 1);
        // The forced reload also starts the can-start call; waiting for it keeps it from outliving
        // the test.
        QTRY_VERIFY_WITH_TIMEOUT(!controller->isLoading(), 10000);
    }

    // A refused account reload does not throw here: the route is replaced by "/login" with depth
    // 1, the stored token stays as written and the user stays empty.
    void refusedReloadOpensLoginAndKeepsToken()
    {
        testsupport::await(store->write(QStringLiteral("token"), QStringLiteral("not-a-token")));
        auto controller = makeController();
        testsupport::await(controller->refreshUser());
        QCOMPARE(navigator->currentRoute(), QStringLiteral("/login"));
        QCOMPARE(navigator->depth(), 1);
        QCOMPARE(store->entries().value(QStringLiteral("token")), QStringLiteral("not-a-token"));
        QCOMPARE(controller->user()->id(), 0);
    }

    // Any call refused with 401 signs the operator out here, once, with the reason; a refusal
    // of a token that is no longer the stored one (an answer from before a new login) does not.
    void refusedTokenSignsOutOnce()
    {
        auto controller = makeController();
        testsupport::await(controller->refreshUser());
        QCOMPARE(controller->user()->id(), 7);
        QSignalSpy revoked(controller.get(), &UserController::sessionRevoked);
        QSignalSpy signedOut(controller.get(), &UserController::signedOut);

        // A refusal reported for a token other than the stored one must be ignored; the short wait
        // gives any queued handling time to run.
        Q_EMIT registry->find<ApiClient>()->unauthenticated(QStringLiteral("99|an-earlier-token"));
        QTest::qWait(100);
        QCOMPARE(revoked.count(), 0);

        // Revoking every sandbox token makes the stored one refused; the two calls go through the
        // client directly, not through the controller.
        QVERIFY(sandbox.revokeTokens());
        // Two calls refused at once: one sign-out.
        testsupport::await(registry->find<ApiClient>()->get(QStringLiteral("/app/user")));
        testsupport::await(registry->find<ApiClient>()->get(QStringLiteral("/app/user")));
        QTRY_COMPARE(revoked.count(), 1);
        QCOMPARE(revoked.at(0).at(0).toString(), QStringLiteral("Sua sessão foi encerrada. Entre novamente."));
        QCOMPARE(signedOut.count(), 1);
        QCOMPARE(navigator->currentRoute(), QStringLiteral("/login"));
        // A second wait confirms that no late sign-out follows the first.
        QTest::qWait(100);
        QCOMPARE(revoked.count(), 1);
    }

    void otherReloadFailuresPassOn()
    {
        // A 500 on the account path must surface as an exception, with no navigation and no user
        // loaded.
        QVERIFY(sandbox.fault(QStringLiteral("/app/user"), 500));
        auto controller = makeController();
        QVERIFY_THROWS_EXCEPTION(ZarviError, testsupport::await(controller->refreshUser()));
        QCOMPARE(navigator->currentRoute(), QStringLiteral("/"));
        QCOMPARE(controller->user()->id(), 0);
    }

    void reloadFillsChannelsAndCanStart()
    {
        // Registering hands the controller to the registry, unlike makeController, and the load
        // starts without any call from the test.
        auto controller = registry->put(new UserController(*registry)); // registering starts the load
        QTRY_VERIFY_WITH_TIMEOUT(controller->channels().count() > 0 && !controller->isLoading(), 10000);
        QVERIFY(controller->user()->canStart());
        // The expected channels are the sandbox's own can-start answer for the same token,
        // compared entry by entry in order by id and token.
        const QJsonObject expected =
            QJsonDocument::fromJson(sandbox.get(QStringLiteral("/app/start-conversation/can-start"), token)).object();
        const QJsonArray channels = expected.value(QStringLiteral("channels")).toArray();
        QCOMPARE(controller->channels().count(), channels.size());
        for (int i = 0; i < channels.size(); ++i) {
            QCOMPARE(controller->channels().at(i).id, channels.at(i)[QStringLiteral("id")].toInteger());
            QCOMPARE(controller->channels().at(i).token, channels.at(i)[QStringLiteral("token")].toString());
        }
    }

    // A failed can-start must keep the previously loaded channels and canStart, and clear the
    // loading flag.
    void failedCanStartKeepsPreviousValues()
    {
        auto controller = makeController();
        testsupport::await(controller->fetchChannels());
        const int count = controller->channels().count();
        QVERIFY(count > 0);
        QVERIFY(controller->user()->canStart());
        QVERIFY(sandbox.fault(QStringLiteral("/app/start-conversation/can-start"), 500));
        // try/catch is used instead of the throws macro so the message prefix can be checked.
        try {
            testsupport::await(controller->fetchChannels());
            QFAIL("a refused can-start must fail");
        } catch (const ZarviError &e) {
            QVERIFY(e.message().startsWith(QStringLiteral("Erro ao buscar canais: ")));
        }
        QCOMPARE(controller->channels().count(), count);
        QVERIFY(controller->user()->canStart());
        QVERIFY(!controller->isLoading());
    }

    void logout_data()
    {
        QTest::addColumn<bool>("closeAfter");
        QTest::newRow("from the panel") << false;
        QTest::newRow("closing the window") << true;
    }
    void logout()
    {
        QFETCH(bool, closeAfter);
        // An unrelated entry lets the test prove that a successful logout empties the whole store,
        // not only the token.
        testsupport::await(store->write(QStringLiteral("other"), QStringLiteral("x")));
        auto controller = makeController();
        QSignalSpy close(controller.get(), &UserController::closeRequested);
        testsupport::await(controller->logout(closeAfter));
        QVERIFY(store->entries().isEmpty());
        QVERIFY(!controller->isLoading());
        // Closing emits closeRequested once and leaves the route at "/"; logging out from the
        // panel opens "/login" instead.
        QCOMPARE(close.count(), closeAfter ? 1 : 0);
        QCOMPARE(navigator->currentRoute(), closeAfter ? QStringLiteral("/") : QStringLiteral("/login"));
        // The server revoked the token.
        QVERIFY(!sandbox.get(QStringLiteral("/app/user"), token).contains("operador@zarvi.dev"));
    }

    // When the server refuses the logout, only the token entry is removed: other entries stay, the
    // route stays "/" and the error carries its prefix.
    void failedLogoutStaysWithTokenDeleted()
    {
        testsupport::await(store->write(QStringLiteral("other"), QStringLiteral("x")));
        QVERIFY(sandbox.fault(QStringLiteral("/app/logout"), 500));
        auto controller = makeController();
        try {
            testsupport::await(controller->logout());
            QFAIL("a refused logout must fail");
        } catch (const ZarviError &e) {
            QVERIFY(e.message().startsWith(QStringLiteral("Erro durante o logout ")));
        }
        QVERIFY(!store->entries().contains(QStringLiteral("token")));
        QVERIFY(store->entries().contains(QStringLiteral("other")));
        QCOMPARE(navigator->currentRoute(), QStringLiteral("/"));
        QVERIFY(!controller->isLoading());
    }

    void filterContacts()
    {
        auto controller = makeController();
        // An empty search returns every contact; the expected list is the "data" array of the
        // sandbox's own answer to the same body.
        testsupport::await(controller->filterContacts(QString()));
        const QJsonArray all =
            QJsonDocument::fromJson(sandbox
                                        .post(QStringLiteral("/app/start-conversation/contact/filter"),
                                              QJsonObject{{QStringLiteral("search"), QString()}}, token)
                                        .second)
                .object()
                .value(QStringLiteral("data"))
                .toArray();
        QVERIFY(!all.isEmpty());
        QCOMPARE(controller->contacts().count(), all.size());
        QCOMPARE(controller->contacts().at(0).name, all.at(0)[QStringLiteral("name")].toString());

        // A failed search must leave the previous list in place.
        QVERIFY(sandbox.fault(QStringLiteral("/app/start-conversation/contact/filter"), 500));
        QVERIFY_THROWS_EXCEPTION(ZarviError, testsupport::await(controller->filterContacts(QStringLiteral("x"))));
        QCOMPARE(controller->contacts().count(), all.size());
        QVERIFY(!controller->isLoading());
    }

    // Three requests in a row; none runs at once, and after the first one that runs, a further
    // wait of two debounce periods shows no earlier request runs late, so only the third ever ran.
    void debounceRunsOnlyTheLast()
    {
        auto controller = makeController();
        QList<int> ran;
        for (int i = 1; i <= 3; ++i)
            controller->debounceFilter([&ran, i] { ran.append(i); });
        QVERIFY(ran.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!ran.isEmpty(), 10000);
        QTest::qWait(2 * UserController::kDebounceMs);
        QCOMPARE(ran, QList<int>{3});
    }
};

QTEST_GUILESS_MAIN(TestUserController)
#include "test_user_controller.moc"
