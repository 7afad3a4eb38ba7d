// Suggested rewordings and the version check: requests and outcomes against the sandbox, and
// every kind of answer through a canned loopback server.

#include "app/service_registry.h"
#include "app/zarvi_error.h"
#include "controllers/suggestion_message_controller.h"
#include "controllers/versions_controller.h"
#include "net/api_client.h"
#include "net/secure_store.h"
#include "sandbox_process.h"
#include "test_support.h"
#include "utils/app_build.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Answers every request with the one canned answer and counts them.
class CannedServer : public QAbstractHttpServer
{
public:
    // Written as the status line of every response; connectToCanned sets it before each test,
    // together with body.
    int status = 200;
    QByteArray body = "{}";
    int received = 0;

    // Port 0 lets the system pick a free loopback port; the chosen port comes back, and
    // initTestCase treats 0 as a failure to listen.
    quint16 start() { return listen(QHostAddress::LocalHost, 0); }

protected:
    // Every request is counted and gets the same current status and body, whatever its path or
    // method, so a test sees its own edits to body on the next request. Returning true marks the
    // request as handled.
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        ++received;
        auto responder = makeResponder(request, socket);
        responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(status));
        responder.writeHeader("Content-Type", "application/json; charset=utf-8");
        // Content-Length is the body's size in bytes, so the client knows where the answer ends.
        responder.writeHeader("Content-Length", QByteArray::number(body.size()));
        responder.writeBody(body);
        return true;
    }
    // Nothing is needed here because handleRequest claims every request.
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}
};

// Warning lines written while it lives.
class LogCapture
{
public:
    // Lines live in a static list because a Qt message handler is a plain function with no object.
    // The list is cleared first, so lines from an earlier capture never leak into this one.
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    // Only warnings are kept. Other message types are dropped, not passed on to the previous
    // handler, while the capture is installed.
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type == QtWarningMsg)
            s_lines << text;
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

} // namespace

class TestSuggestionsVersions : public QObject
{
    Q_OBJECT

private:
    SandboxProcess sandbox;
    // connectTo rebuilds this and cleanup deletes it, so each test starts with a fresh registry.
    ServiceRegistry *registry = nullptr;
    MemorySecureStore *store = nullptr;
    CannedServer *canned = nullptr;
    // This is a real login token for the sandbox, or a fixed string that the canned server never
    // checks.
    QString token;

    // A registry whose ApiClient talks to base.
    void connectTo(const QString &base, const QString &email = QStringLiteral("operador@zarvi.dev"))
    {
        // Deleting the old registry first lets a second call in one test replace the whole set of
        // services.
        delete registry;
        registry = new ServiceRegistry;
        // The same store is registered under its own type and again as SecureStore, so lookups by
        // either type find one object.
        store = registry->put(new MemorySecureStore);
        registry->put<SecureStore>(store);
        // Only the sandbox checks tokens. The email passed here picks which account the sandbox
        // sees, as in suggestionRefusedWithoutPermission.
        token = base == sandbox.baseUrl() ? sandbox.login(email) : QStringLiteral("canned-token");
        QVERIFY(!token.isEmpty());
        // The token write is awaited before the ApiClient is registered, so the store holds the
        // token before any request goes out.
        testsupport::await(store->write(QStringLiteral("token"), token));
        registry->put(new ApiClient(base, store));
    }
    void connectToCanned(int status, const QByteArray &body)
    {
        canned->status = status;
        canned->body = body;
        // The client points at the canned server's first listening port. The status and body are
        // read on every request, so later edits to canned->body apply to the next call.
        connectTo(QStringLiteral("http://127.0.0.1:%1").arg(canned->serverPorts().value(0)));
    }

    // This reads the sandbox's request log from index from onward and skips its /__sandbox control
    // endpoints, so only what the app sent is kept. Taking from as the log size before a call
    // gives exactly that call's requests.
    QJsonArray appRequestsSince(qsizetype from)
    {
        const QJsonArray all = sandbox.requests();
        QJsonArray out;
        for (qsizetype i = from; i < all.size(); ++i)
            if (!all.at(i)[QStringLiteral("path")].toString().startsWith(QLatin1String("/__sandbox")))
                out.append(all.at(i));
        return out;
    }
    // Headers are recorded as name/value pairs. Only three of them are kept, with lowercased
    // names, in recorded order, so the comparison in checkJsonCall also checks their order.
    static QStringList jsonHeaders(const QJsonObject &request)
    {
        QStringList out;
        for (const QJsonValue &h : request.value(QStringLiteral("headers")).toArray()) {
            const QString name = h.toArray().at(0).toString().toLower();
            if (name == QLatin1String("content-type") || name == QLatin1String("accept")
                || name == QLatin1String("authorization"))
                out << name + QLatin1Char('=') + h.toArray().at(1).toString();
        }
        return out;
    }
    void checkJsonCall(const QJsonObject &request, const QString &path, const QJsonObject &body)
    {
        QCOMPARE(request.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
        QCOMPARE(request.value(QStringLiteral("path")).toString(), path);
        QCOMPARE(QJsonDocument::fromJson(request.value(QStringLiteral("body")).toString().toUtf8()).object(), body);
        // The authorization value is expected in its redacted form, never as the raw token.
        QCOMPARE(
            jsonHeaders(request),
            (QStringList{QStringLiteral("content-type=application/json"), QStringLiteral("accept=application/json"),
                         QStringLiteral("authorization=Bearer [redacted]")}));
        QCOMPARE(request.value(QStringLiteral("operator_id")).toInt(), 7); // whose token it was
    }

private Q_SLOTS:
    void initTestCase()
    {
        // If the sandbox fails to start, every test is stopped with the sandbox's own error text.
        QVERIFY2(sandbox.start(), qPrintable(sandbox.error()));
        // One canned server serves all tests and is deleted in cleanupTestCase.
        canned = new CannedServer;
        QVERIFY(canned->start() != 0);
    }
    void cleanupTestCase() { delete canned; }
    // The sandbox is reset before each test, so state left by an earlier test cannot change the
    // answers.
    void init() { QVERIFY(sandbox.reset()); }
    void cleanup()
    {
        delete registry;
        // Nulling the pointer keeps the next connectTo or cleanup from deleting the same registry
        // twice.
        registry = nullptr;
    }

    // ---- build numbers

    void buildTable_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<qint64>("build");
        QTest::newRow("web") << "web" << qint64(1);
        QTest::newRow("ios") << "ios" << qint64(18);
        QTest::newRow("windows") << "windows" << qint64(12);
        QTest::newRow("linux") << "linux" << qint64(1);
        QTest::newRow("mac") << "mac" << qint64(1);
        QTest::newRow("android") << "android" << qint64(54);
        // Both an unknown name and a capitalized known name give 0, so the lookup is an exact,
        // case-sensitive match.
        QTest::newRow("unknown") << "fuchsia" << qint64(0);
        QTest::newRow("case matters") << "Windows" << qint64(0);
    }
    void buildTable()
    {
        QFETCH(QString, platform);
        QFETCH(qint64, build);
        QCOMPARE(AppBuild::buildNumberFor(platform), build);
        // The test binary itself runs as the windows build, 12. compareBuild's 12 and the canned
        // "build":12 answers rely on this.
        QCOMPARE(AppBuild::platform(), QStringLiteral("windows"));
        QCOMPARE(AppBuild::ownBuildNumber(), qint64(12));
    }

    void compareBuild_data()
    {
        QTest::addColumn<qint64>("published");
        QTest::addColumn<int>("expected");
        QTest::newRow("same") << qint64(12) << int(AppBuild::Published::Same);
        QTest::newRow("newer") << qint64(13) << int(AppBuild::Published::Newer);
        QTest::newRow("much newer") << qint64(120) << int(AppBuild::Published::Newer);
        QTest::newRow("older") << qint64(11) << int(AppBuild::Published::Older);
    }
    void compareBuild()
    {
        QFETCH(qint64, published);
        QFETCH(int, expected);
        // Own build 12 against published 13 or 120 both give Newer, so only the direction counts,
        // not the distance.
        QCOMPARE(int(AppBuild::compareBuild(12, published)), expected);
    }

    // ---- version check

    void versionCheckAgainstSandbox()
    {
        connectTo(sandbox.baseUrl());
        VersionsController versions(*registry);
        // Before any check, the name is the placeholder and no latest version is held.
        QCOMPARE(versions.versionName(), QStringLiteral("v?.?.?"));
        QVERIFY(!versions.hasLatestVersion());
        QVERIFY(versions.latestVersionVariant().isNull());
        QSignalSpy name(&versions, &VersionsController::versionNameChanged);
        QSignalSpy latest(&versions, &VersionsController::latestVersionChanged);
        QSignalSpy update(&versions, &VersionsController::updateAvailable);
        // The log size is taken before the call, so appRequestsSince returns only this check's
        // requests.
        const qsizetype before = sandbox.requests().size();
        testsupport::await(versions.checkForUpdate());

        const QJsonArray sent = appRequestsSince(before);
        // One check sends exactly one POST, whose body names only the platform.
        QCOMPARE(sent.size(), 1);
        checkJsonCall(sent.at(0).toObject(), QStringLiteral("/app/latest-version"),
                      QJsonObject{{QStringLiteral("platform"), QStringLiteral("windows")}});
        QCOMPARE(versions.versionName(), QStringLiteral("1.0.12"));
        QVERIFY(versions.hasLatestVersion());
        QCOMPARE(versions.latestVersion()->build, qint64(12));
        QCOMPARE(versions.latestVersionVariant().value<VersionModel>().name, QStringLiteral("1.0.12"));
        QVERIFY(!versions.latestVersion()->releaseNotes.isEmpty());
        // The sandbox publishes build 12, the same as our own, so no update is offered.
        QCOMPARE(update.count(), 0);

        // The same answer again sets the same values: nothing to tell.
        testsupport::await(versions.checkForUpdate());
        QCOMPARE(name.count(), 1);
        QCOMPARE(latest.count(), 1);
    }

    void versionAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("name");  // versionName afterwards
        QTest::addColumn<QString>("notes"); // latestVersion's notes, or "-" for none
        QTest::addColumn<int>("updates");   // updateAvailable signals after two checks
        // The same-build answer is reused by the 404 row, so that row differs only in its status.
        const QByteArray same = "{\"name\":\"2.0\",\"build\":12,\"download_link\":\"https://x/z.exe\"}";
        // With the same build, versionName takes the answer's name, and missing notes become an
        // empty string.
        QTest::newRow("same build, no notes") << 200 << same << "2.0"
                                              << "" << 0;
        QTest::newRow("same build, notes")
            << 200 << QByteArray("{\"name\":\"2.0\",\"build\":12,\"release_notes\":\"n\",\"download_link\":\"l\"}")
            << "2.0"
            << "n" << 0;
        // A newer build leaves the name and the latest version unset, but each check emits
        // updateAvailable again, so two checks give 2.
        QTest::newRow("newer build: a dialog per check")
            << 200 << QByteArray("{\"name\":\"2.1\",\"build\":13,\"download_link\":\"l\"}") << "v?.?.?"
            << "-" << 2;
        QTest::newRow("older build") << 200 << QByteArray("{\"name\":\"1.9\",\"build\":11,\"download_link\":\"l\"}")
                                     << "v?.?.?"
                                     << "-" << 0;
        QTest::newRow("status 404") << 404 << same << "v?.?.?"
                                    << "-" << 0;
        // A missing download_link, a build given as text, a non-JSON body and an array are each
        // rejected as a whole, exactly like a 404.
        QTest::newRow("no download link") << 200 << QByteArray("{\"name\":\"2.0\",\"build\":12}") << "v?.?.?"
                                          << "-" << 0;
        QTest::newRow("build as text") << 200
                                       << QByteArray("{\"name\":\"2.0\",\"build\":\"12\",\"download_link\":\"l\"}")
                                       << "v?.?.?"
                                       << "-" << 0;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "v?.?.?"
                                  << "-" << 0;
        QTest::newRow("an array") << 200 << QByteArray("[]") << "v?.?.?"
                                  << "-" << 0;
    }
    void versionAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, name);
        QFETCH(QString, notes);
        QFETCH(int, updates);
        connectToCanned(status, body);
        VersionsController versions(*registry);
        QSignalSpy update(&versions, &VersionsController::updateAvailable);
        testsupport::await(versions.checkForUpdate());
        // Two checks are run so that updates counts the signals per check and shows that an equal
        // answer stays silent.
        testsupport::await(versions.checkForUpdate());
        QCOMPARE(versions.versionName(), name);
        // The marker "-" in notes means no latest version is expected.
        QCOMPARE(versions.hasLatestVersion(), notes != QLatin1String("-"));
        if (versions.hasLatestVersion())
            QCOMPARE(versions.latestVersion()->releaseNotes, notes);
        QCOMPARE(update.count(), updates);
        if (updates)
            QCOMPARE(update.at(0).at(0).value<VersionModel>().name, QStringLiteral("2.1"));
    }

    void versionCheckWithoutServerEndsQuietly()
    {
        // Nothing is expected to listen on loopback port 1. Because await rethrows task
        // exceptions, this test passing means a failed connection ends the check without throwing
        // and changes nothing.
        connectTo(QStringLiteral("http://127.0.0.1:1"));
        VersionsController versions(*registry);
        testsupport::await(versions.checkForUpdate());
        QCOMPARE(versions.versionName(), QStringLiteral("v?.?.?"));
        QVERIFY(!versions.hasLatestVersion());
    }

    // ---- suggestions

    void suggestionAgainstSandbox()
    {
        connectTo(sandbox.baseUrl());
        SuggestionMessageController suggestions(*registry);
        // A fresh controller holds empty strings everywhere and is not loading.
        QCOMPARE(suggestions.suggestion(), QString(""));
        QCOMPARE(suggestions.sentText(), QString(""));
        QCOMPARE(suggestions.suggestionContext(), QString(""));
        QVERIFY(!suggestions.isLoading());
        const qsizetype before = sandbox.requests().size();
        testsupport::await(
            suggestions.getSuggestionMessage(QStringLiteral("formalize"), QStringLiteral("oi tudo bem")));
        QVERIFY(suggestions.suggestion().startsWith(QStringLiteral("Prezado(a) cliente")));
        QVERIFY(suggestions.hasSuggestion());
        QCOMPARE(suggestions.sentText(), QStringLiteral("oi tudo bem"));
        QCOMPARE(suggestions.suggestionContext(), QStringLiteral("formalize"));

        // "nova tentativa": the same text and kind once more.
        suggestions.retry();
        QTRY_VERIFY_WITH_TIMEOUT(appRequestsSince(before).size() == 2 && !suggestions.isLoading(), 10000);
        const QJsonObject body{{QStringLiteral("message"), QStringLiteral("oi tudo bem")},
                               {QStringLiteral("context"), QStringLiteral("formalize")}};
        // Both requests must carry identical method, path, headers and body.
        for (const QJsonValue &request : appRequestsSince(before))
            checkJsonCall(request.toObject(), QStringLiteral("/app/suggestion-message"), body);
    }

    void suggestionRefusedWithoutPermission()
    {
        // This logs in as a different account, which the sandbox refuses suggestions for.
        connectTo(sandbox.baseUrl(), QStringLiteral("beatriz@zarvi.dev"));
        SuggestionMessageController suggestions(*registry);
        // The capture starts after the controller is built, so only warnings from the request
        // itself are counted.
        LogCapture log;
        testsupport::await(suggestions.getSuggestionMessage(QStringLiteral("fix"), QStringLiteral("ola")));
        // A refusal leaves the "error_api" marker instead of a suggestion and logs exactly one
        // fixed warning.
        QCOMPARE(suggestions.suggestion(), QStringLiteral("error_api"));
        QVERIFY(!suggestions.hasSuggestion());
        QCOMPARE(log.lines(),
                 QStringList{QStringLiteral("Erro ao enviar mensagem: Falha ao enviar mensagem para a API")});
    }

    void suggestionAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("suggestion");
        QTest::addColumn<bool>("logged");
        QTest::newRow("a text") << 200 << QByteArray("{\"message\":\"Bom dia!\"}") << "Bom dia!" << false;
        // A missing or null message gives "error" with no warning. A message of the wrong type, an
        // array, non-JSON or a non-200 status gives "error_api" and one warning.
        QTest::newRow("no message") << 200 << QByteArray("{}") << "error" << false;
        QTest::newRow("null message") << 200 << QByteArray("{\"message\":null}") << "error" << false;
        QTest::newRow("message not a text") << 200 << QByteArray("{\"message\":5}") << "error_api" << true;
        QTest::newRow("an array") << 200 << QByteArray("[\"x\"]") << "error_api" << true;
        QTest::newRow("not JSON") << 200 << QByteArray("oops") << "error_api" << true;
        // A 401 carrying a valid message still fails, so the status is judged before the body.
        QTest::newRow("status 401") << 401 << QByteArray("{\"message\":\"x\"}") << "error_api" << true;
        QTest::newRow("status 500") << 500 << QByteArray("{}") << "error_api" << true;
    }
    void suggestionAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, suggestion);
        QFETCH(bool, logged);
        connectToCanned(status, body);
        SuggestionMessageController suggestions(*registry);
        LogCapture log;
        testsupport::await(suggestions.getSuggestionMessage(QStringLiteral("fix"), QStringLiteral("texto")));
        QCOMPARE(suggestions.suggestion(), suggestion);
        QVERIFY(!suggestions.isLoading());
        const QStringList lines = log.lines();
        QCOMPARE(lines.size(), logged ? 1 : 0);
        if (logged)
            QVERIFY(lines.at(0).startsWith(QStringLiteral("Erro ao enviar mensagem: ")));
        // Every non-200 row is also a logged row, so lines has an entry here; those failures all
        // log the same fixed text.
        if (status != 200)
            QCOMPARE(lines.at(0), QStringLiteral("Erro ao enviar mensagem: Falha ao enviar mensagem para a API"));
    }

    void suggestionWithoutServer()
    {
        connectTo(QStringLiteral("http://127.0.0.1:1"));
        SuggestionMessageController suggestions(*registry);
        LogCapture log;
        testsupport::await(suggestions.getSuggestionMessage(QStringLiteral("fix"), QStringLiteral("texto")));
        QCOMPARE(suggestions.suggestion(), QStringLiteral("error_api"));
        QVERIFY(!suggestions.isLoading());
        // Only lines with the controller's prefix are counted, whatever other warnings the failed
        // connection produces.
        const QStringList ours = log.lines().filter(QRegularExpression(QStringLiteral("^Erro ao")));
        QCOMPARE(ours.size(), 1);
        QVERIFY(ours.at(0).startsWith(QStringLiteral("Erro ao enviar mensagem: ")));
    }

    void previousOutcomeStaysWhileRunning()
    {
        connectToCanned(200, "{\"message\":\"primeira\"}");
        SuggestionMessageController suggestions(*registry);
        testsupport::await(suggestions.getSuggestionMessage(QStringLiteral("fix"), QStringLiteral("um")));
        QCOMPARE(suggestions.suggestion(), QStringLiteral("primeira"));

        // The canned server reads body on each request, so the second call gets the new text.
        canned->body = "{\"message\":\"segunda\"}";
        // The spies are created after the first call, so they count only the second.
        QSignalSpy loading(&suggestions, &SuggestionMessageController::isLoadingChanged);
        QSignalSpy changed(&suggestions, &SuggestionMessageController::suggestionChanged);
        // The task starts but is not awaited yet. Until the event loop runs, the new text and kind
        // are already set and loading is on, while the previous suggestion stays in place.
        auto running = suggestions.getSuggestionMessage(QStringLiteral("friendly"), QStringLiteral("dois"));
        QVERIFY(suggestions.isLoading());
        QCOMPARE(suggestions.sentText(), QStringLiteral("dois"));
        QCOMPARE(suggestions.suggestionContext(), QStringLiteral("friendly"));
        QCOMPARE(suggestions.suggestion(), QStringLiteral("primeira"));
        QVERIFY(suggestions.hasSuggestion()); // "confirmar" stays offered
        testsupport::await(std::move(running));
        QCOMPARE(suggestions.suggestion(), QStringLiteral("segunda"));
        QVERIFY(!suggestions.isLoading());
        // Loading turns on and then off, giving two signals. The suggestion changes once, straight
        // from the old text to the new one.
        QCOMPARE(loading.count(), 2);
        QCOMPARE(changed.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSuggestionsVersions)
#include "test_suggestions_versions.moc"
