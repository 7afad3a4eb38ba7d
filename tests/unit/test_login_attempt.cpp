// The login attempt against a real sandbox, and against a canned server for answers the
// sandbox never gives.

#include "app/navigator.h"
#include "app/service_registry.h"
#include "app/zarvi_error.h"
#include "controllers/login_attempt.h"
#include "controllers/user_controller.h"
#include "net/api_client.h"
#include "net/secure_store.h"
#include "sandbox_process.h"
#include "test_support.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

namespace {

// Answers every request with one fixed status, content type and body.
class CannedServer : public QAbstractHttpServer
{
public:
    // Set before start; every request receives these same values.
    int status = 200;
    QByteArray contentType;
    QByteArray body;

    // Port 0 lets the system pick a free port, and the port actually bound is returned; the test
    // treats 0 as failure.
    quint16 start() { return listen(QHostAddress::LocalHost, 0); }

protected:
    // Answers any method and path; returning true marks every request as handled.
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        auto responder = makeResponder(request, socket);
        responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(status));
        responder.writeHeader("Content-Type", contentType);
        responder.writeHeader("Content-Length", QByteArray::number(body.size()));
        responder.writeBody(body);
        return true;
    }
    // Left empty because handleRequest never declines a request.
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}
};

const QString kStoreFailure = QStringLiteral("<the store's own message>");

} // namespace

class TestLoginAttempt : public QObject
{
    Q_OBJECT

private:
    // One sandbox serves every slot: started once in initTestCase and reset before each test in
    // init.
    SandboxProcess sandbox;

    // The sandbox log stores headers as [name, value] pairs; names are matched exactly and the
    // first match wins. "<absent>" keeps a missing header apart from an empty one.
    static QString header(const QJsonObject &request, const QString &name)
    {
        for (const QJsonValue &h : request.value(QStringLiteral("headers")).toArray())
            if (h.toArray().at(0).toString() == name)
                return h.toArray().at(1).toString();
        return QStringLiteral("<absent>");
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(sandbox.start(), qPrintable(sandbox.error())); }
    void init() { QVERIFY(sandbox.reset()); }

    // sandboxFault is a status the sandbox returns on the token route; a nonzero cannedStatus
    // sends every request to CannedServer instead. tokenStored says whether a token must be in the
    // store afterwards.
    void outcomes_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("sandboxFault"); // 0: none
        QTest::addColumn<int>("cannedStatus"); // 0: talk to the sandbox
        QTest::addColumn<QByteArray>("cannedBody");
        QTest::addColumn<bool>("storeWritable");
        QTest::addColumn<bool>("holdingFails");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("tokenStored");

        using O = LoginAttempt::Outcome;
        const QString op = QStringLiteral("operador@zarvi.dev");
        const QString pw = QStringLiteral("zarvi-demo");
        const QString bad = QStringLiteral("Não foi possível entrar: resposta inesperada do servidor (código %1).");
        QTest::newRow("good credentials")
            << op << pw << 0 << 0 << QByteArray() << true << false << int(O::LoggedIn) << QString() << true;
        QTest::newRow("wrong password") << op << QStringLiteral("nope") << 0 << 0 << QByteArray() << true << false
                                        << int(O::WrongCredentials) << LoginAttempt::kWrongCredentials << false;
        QTest::newRow("no permission") << QStringLiteral("diana@zarvi.dev") << pw << 0 << 0 << QByteArray() << true
                                       << false << int(O::NoPermission) << LoginAttempt::kNoPermission << false;
        // A sandbox 500 and a canned HTML 500 must both give BadAnswer with code 500.
        QTest::newRow("server error") << op << pw << 500 << 0 << QByteArray() << true << false << int(O::BadAnswer)
                                      << bad.arg(500) << false;
        QTest::newRow("html error page") << op << pw << 0 << 500 << QByteArray("<html><body>Server Error</body></html>")
                                         << true << false << int(O::BadAnswer) << bad.arg(500) << false;
        // A 200 answer holding only a token key, or only unknown errors, is still a bad answer.
        QTest::newRow("object without errors") << op << pw << 0 << 200 << QByteArray("{\"token\":\"abc\"}") << true
                                               << false << int(O::BadAnswer) << bad.arg(200) << false;
        QTest::newRow("only unknown errors") << op << pw << 0 << 200 << QByteArray("{\"errors\":{\"device\":[\"x\"]}}")
                                             << true << false << int(O::BadAnswer) << bad.arg(200) << false;
        // When the errors object holds both an email entry and no_permission, wrong credentials is
        // reported.
        QTest::newRow("email wins over no_permission")
            << op << pw << 0 << 422 << QByteArray("{\"errors\":{\"email\":[\"x\"],\"no_permission\":true}}") << true
            << false << int(O::WrongCredentials) << LoginAttempt::kWrongCredentials << false;
        QTest::newRow("empty body") << op << pw << 0 << 200 << QByteArray() << true << false << int(O::BadAnswer)
                                    << bad.arg(200) << false;
        QTest::newRow("store cannot write")
            << op << pw << 0 << 0 << QByteArray() << false << false << int(O::StoreFailed) << kStoreFailure << false;
        // A failing holding-queue load gives LoadFailed with no message, yet the token stays
        // stored.
        QTest::newRow("holding queue fails")
            << op << pw << 0 << 0 << QByteArray() << true << true << int(O::LoadFailed) << QString() << true;
    }
    void outcomes()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(int, sandboxFault);
        QFETCH(int, cannedStatus);
        QFETCH(QByteArray, cannedBody);
        QFETCH(bool, storeWritable);
        QFETCH(bool, holdingFails);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        QFETCH(bool, tokenStored);

        // Created for every row but only started when the row has a canned status.
        CannedServer canned;
        QString base = sandbox.baseUrl();
        if (cannedStatus) {
            canned.status = cannedStatus;
            canned.body = cannedBody;
            // The content type follows the body's first byte: '<' means HTML; anything else, an
            // empty body included, is sent as JSON.
            canned.contentType = cannedBody.startsWith('<') ? "text/html" : "application/json";
            const quint16 port = canned.start();
            QVERIFY(port);
            base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        }
        if (sandboxFault)
            QVERIFY(sandbox.fault(QStringLiteral("/app/sanctum/token"), sandboxFault));

        ServiceRegistry registry;
        // The same MemorySecureStore is registered as itself and as SecureStore, so the test can
        // inspect and control what the client writes.
        auto *store = registry.put(new MemorySecureStore);
        registry.put<SecureStore>(store);
        registry.put(new ApiClient(base, store));
        auto *navigator = registry.put(new Navigator);
        navigator->clearAndOpen(QStringLiteral("/login"));
        auto *user = new UserController(registry);
        registry.put(user);
        // With no token stored the UserController's first load is refused; waiting up to 10 s
        // keeps it from overlapping the attempt.
        QTRY_VERIFY_WITH_TIMEOUT(!user->isLoading(), 10000); // the registration load is refused: no token
        // The stack is reset to /login alone, so the route and depth checked afterwards come from
        // the login.
        navigator->clearAndOpen(QStringLiteral("/login"));
        store->setAvailable(storeWritable);
        // For that row the expected message becomes what a MemorySecureStore made unavailable
        // throws on write, and it must differ from kStoreFailure.
        if (message == kStoreFailure) {
            MemorySecureStore broken;
            broken.setAvailable(false);
            try {
                testsupport::await(broken.write(QStringLiteral("token"), QStringLiteral("x")));
            } catch (const ZarviError &e) {
                message = e.message();
            }
            QVERIFY(message != kStoreFailure);
        }

        // The two loaders record their call order, and the first also records the token stored
        // when it runs.
        QStringList loads;
        LoginAttempt attempt(registry);
        attempt.setSessionLoaders(
            [&loads, store]() -> QCoro::Task<void> {
                // The token is there before any queue is loaded.
                loads << QStringLiteral("active:") + store->entries().value(QStringLiteral("token"));
                co_return;
            },
            [&loads, holdingFails]() -> QCoro::Task<void> {
                loads << QStringLiteral("holding");
                if (holdingFails)
                    throw ZarviError(QStringLiteral("Erro ao buscar sessões em espera"));
                co_return;
            });
        QSignalSpy started(&attempt, &LoginAttempt::started);
        QSignalSpy busy(&attempt, &LoginAttempt::busyChanged);

        // The coroutine is driven to completion by testsupport::await.
        const auto result = testsupport::await(attempt.login(email, password, QStringLiteral("Estação 1")));
        QCOMPARE(int(result.outcome), outcome);
        QCOMPARE(result.message, message);
        QCOMPARE(attempt.message(), message);
        // Every outcome emits started once and busyChanged twice, ending not busy.
        QCOMPARE(started.count(), 1);
        QCOMPARE(busy.count(), 2);
        QVERIFY(!attempt.busy());

        const QString token = store->entries().value(QStringLiteral("token"));
        QCOMPARE(!token.isEmpty(), tokenStored);
        // The loaders run only on LoggedIn or LoadFailed, active first and then holding.
        const bool loaded =
            outcome == int(LoginAttempt::Outcome::LoggedIn) || outcome == int(LoginAttempt::Outcome::LoadFailed);
        const QStringList expectedLoads =
            loaded ? QStringList{QStringLiteral("active:") + token, QStringLiteral("holding")} : QStringList();
        QCOMPARE(loads, expectedLoads);
        // Only a successful login moves to "/"; otherwise the route stays "/login", with a stack
        // depth of 1 either way.
        QCOMPARE(navigator->currentRoute(),
                 outcome == int(LoginAttempt::Outcome::LoggedIn) ? QStringLiteral("/") : QStringLiteral("/login"));
        QCOMPARE(navigator->depth(), 1);
        if (tokenStored) {
            // The stored text is a real token, and the forced account reload ran with it.
            QVERIFY(sandbox.get(QStringLiteral("/app/user"), token).contains("operador@zarvi.dev"));
            // The account reload must finish with this token and set the user.
            QTRY_COMPARE_WITH_TIMEOUT(user->user()->id(), 7, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!user->isLoading(), 10000);
        }
    }

    // An old token is stored first; the login request must still go out without an authorization
    // header.
    void loginRequestOnTheWire()
    {
        ServiceRegistry registry;
        auto *store = registry.put(new MemorySecureStore);
        registry.put<SecureStore>(store);
        testsupport::await(store->write(QStringLiteral("token"), QStringLiteral("old")));
        registry.put(new ApiClient(sandbox.baseUrl(), store));
        registry.put(new Navigator);
        auto *user = registry.put(new UserController(registry));
        QTRY_VERIFY_WITH_TIMEOUT(!user->isLoading(), 10000);
        LoginAttempt attempt(registry);
        // Only requests made after this index are searched, and the last one to the token path is
        // kept.
        const qsizetype before = sandbox.requests().size();
        const LoginAttempt::Result result = testsupport::await(attempt.login(
            QStringLiteral("operador@zarvi.dev"), QStringLiteral(" zarvi-demo"), QStringLiteral("Estação 1")));
        QJsonObject request;
        const QJsonArray log = sandbox.requests();
        for (qsizetype i = before; i < log.size(); ++i)
            if (const QJsonObject r = log.at(i).toObject();
                r.value(QStringLiteral("path")).toString() == QLatin1String("/app/sanctum/token"))
                request = r;
        QCOMPARE(request.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
        QCOMPARE(header(request, QStringLiteral("content-type")), QStringLiteral("application/json"));
        QCOMPARE(header(request, QStringLiteral("accept")), QStringLiteral("application/json"));
        QCOMPARE(header(request, QStringLiteral("accept-language")),
                 QStringLiteral("pt-BR,pt;q=0.8,en-US;q=0.5,en;q=0.3"));
        QCOMPARE(header(request, QStringLiteral("authorization")), QStringLiteral("<absent>"));
        // The sandbox logs the request body with the password replaced by "[redacted]".
        const QJsonObject body =
            QJsonDocument::fromJson(request.value(QStringLiteral("body")).toString().toUtf8()).object();
        QCOMPARE(body,
                 (QJsonObject{{QStringLiteral("email"), QStringLiteral("operador@zarvi.dev")},
                              {QStringLiteral("password"), QStringLiteral("[redacted]")},
                              {QStringLiteral("device_name"), QStringLiteral("Estação 1")}}));
        // The log keeps no password; the sandbox compares it exactly, so a refusal shows the
        // leading space was sent as typed.
        QCOMPARE(result.outcome, LoginAttempt::Outcome::WrongCredentials);
    }

    void requiredFields()
    {
        // Empty input gives the required-field message, but spaces alone count as filled, so the
        // field is not trimmed.
        QCOMPARE(LoginAttempt::fieldError(QString()), LoginAttempt::kRequiredField);
        QCOMPARE(LoginAttempt::fieldError(QStringLiteral("   ")), QString());
        // A device name is always offered.
        QVERIFY(!LoginAttempt::deviceName().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLoginAttempt)
#include "test_login_attempt.moc"
