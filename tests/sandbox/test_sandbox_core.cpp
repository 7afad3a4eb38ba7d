// The sandbox's front door: login, bearer checks, the take race, channel authorisation, the
// control API (events, request log, faults, reset), the limits on heads and bodies, what the
// request log keeps, response headers and the data directory, over real sockets.
// (Plain string literals throughout: moc 6.4 loses the class after some raw strings.)

#include "request_log.h"
#include "sandbox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Holds what call() gathered from one reply. When the timeout ends the wait first, finished stays
// false, and status is 0 if no status line had arrived.
struct Answer
{
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    bool finished = false;
    // Parsing goes through QJsonDocument. A body that is not JSON, or that has the other top-level
    // shape, yields an empty object or array, so checks on it fail instead of crashing.
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
    QJsonArray array() const { return QJsonDocument::fromJson(body).array(); }
};

} // namespace

// init() gives each test function a fresh Sandbox and cleanup() deletes it. The QTemporaryDir
// member lives as long as the test object, so every per-test Sandbox writes into the same data
// directory.
class TestSandboxCore : public QObject
{
    Q_OBJECT

    QTemporaryDir data;
    // Owned here. It is created in init() and deleted in cleanup(), and it is null between tests.
    Sandbox *sandbox = nullptr;
    // One manager serves every call(), so HTTP connections may be reused across requests within a
    // test.
    QNetworkAccessManager nam;

    // Valid only after start() has succeeded, because the port is chosen when the server starts
    // listening.
    QString base() const { return sandbox->baseUrl(); }

    // Sends any verb through a nested event loop that quits on whichever comes first: the reply
    // finishing or the timeout. A default-constructed token is a null QString and adds no
    // Authorization header. An empty but non-null token would still send "Bearer ".
    Answer call(const QByteArray &method, const QString &path, const QByteArray &body = {}, const QString &token = {},
                const QByteArray &contentType = "application/json", int timeoutMs = 10000)
    {
        QNetworkRequest request(QUrl(base() + path));
        request.setRawHeader("content-type", contentType);
        request.setRawHeader("accept", "application/json");
        // Tests the token for null, not empty, so the "none" row and a failed login() both send no
        // header at all.
        if (!token.isNull())
            request.setRawHeader("authorization", "Bearer " + token.toUtf8());
        // sendCustomRequest accepts any method name, which is how the DELETE and plain GET/POST
        // rows share one helper.
        QNetworkReply *reply = nam.sendCustomRequest(request, method, body);
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The timer keeps a hung request from blocking the test. For example, the hang fault below
        // passes 1500 ms and expects an unfinished reply.
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        Answer a;
        // Read before abort(), because aborting a pending reply would mark it finished and hide
        // the timeout.
        a.finished = reply->isFinished();
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.body = reply->readAll();
        a.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        // For a reply still pending after the timeout, abort() drops it so it cannot complete
        // during a later call.
        reply->abort();
        reply->deleteLater();
        return a;
    }

    // Logs in with the fixtures' shared demo password and returns the token text. On any status
    // other than 200 it returns a null QString, which call() then turns into "no Authorization
    // header".
    QString login(const QString &email)
    {
        const Answer a = call("POST", QStringLiteral("/app/sanctum/token"),
                              QJsonDocument(QJsonObject{{QStringLiteral("email"), email},
                                                        {QStringLiteral("password"), QStringLiteral("zarvi-demo")},
                                                        {QStringLiteral("device_name"), QStringLiteral("test")}})
                                  .toJson());
        return a.status == 200 ? QString::fromUtf8(a.body) : QString();
    }

    // Writes bytes on the socket (connecting it first) and reads the answer: its head and as
    // much body as its Content-Length gives, or what came before the timeout.
    QByteArray exchange(QTcpSocket &socket, const QByteArray &bytes, int timeoutMs = 10000)
    {
        // Connects only when unconnected, so one socket can carry several requests in sequence, as
        // chunkedAndFollowingRequestsAreRead needs.
        if (socket.state() == QAbstractSocket::UnconnectedState) {
            socket.connectToHost(QHostAddress::LocalHost, sandbox->httpPort());
            if (!socket.waitForConnected(5000))
                return {};
        }
        socket.write(bytes);
        // Static, so it is compiled once. The match is case-insensitive because servers may write
        // the header name in any case. The leading \r\n ties it to the start of a header line.
        static const QRegularExpression length(QStringLiteral("\r\ncontent-length: *(\\d+)"),
                                               QRegularExpression::CaseInsensitiveOption);
        QByteArray answer;
        QElapsedTimer clock;
        clock.start();
        // Polls every 10 ms. QTest::qWait runs the event loop, which is what lets readAll() see
        // new bytes.
        while (clock.elapsed() < timeoutMs) {
            QTest::qWait(10);
            answer += socket.readAll();
            const qsizetype end = answer.indexOf("\r\n\r\n");
            const auto m = length.match(QString::fromLatin1(answer.left(end)));
            // Stops once the head is complete and the body holds Content-Length bytes. For
            // example, a head ending at index 100 with Content-Length 20 needs 124 bytes. An
            // answer without Content-Length is read until the timeout.
            if (end >= 0 && m.hasMatch() && answer.size() >= end + 4 + m.captured(1).toLongLong())
                break;
        }
        // Empty when the connection failed. Otherwise it is whatever arrived, possibly a partial
        // answer.
        return answer;
    }

private Q_SLOTS:
    // Port 0 for both servers lets the system pick free ports, so tests can run side by side. The
    // fixtures come from the "core" set that every test below relies on.
    void init()
    {
        Sandbox::Options o;
        o.port = 0;
        o.realtimePort = 0;
        o.fixturesDir = QStringLiteral(ZARVI_SANDBOX_TEST_DATA "/core");
        o.dataDir = data.path();
        sandbox = new Sandbox(o);
        QString error;
        QVERIFY2(sandbox->start(&error), qPrintable(error));
    }
    // Deleting the Sandbox closes its listeners before the next init() starts another one.
    void cleanup()
    {
        delete sandbox;
        sandbox = nullptr;
    }

    // Each row gives a request body, the expected status and the key expected under "errors". An
    // empty key on a non-200 row means only a top-level "message" is expected.
    void login_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorKey"); // empty: a token in plain text
        QTest::newRow("demo operator") << QByteArray(
            "{\"email\":\"operador@zarvi.dev\",\"password\":\"zarvi-demo\",\"device_name\":\"x\"}")
                                       << 200 << QString();
        // The address differs from the demo row only in case, so the lookup must ignore case. This
        // row also omits device_name.
        QTest::newRow("e-mail in capitals")
            << QByteArray("{\"email\":\"OPERADOR@zarvi.dev\",\"password\":\"zarvi-demo\"}") << 200 << QString();
        QTest::newRow("wrong password") << QByteArray("{\"email\":\"operador@zarvi.dev\",\"password\":\"nope\"}") << 422
                                        << QStringLiteral("email");
        QTest::newRow("unknown e-mail") << QByteArray("{\"email\":\"x@zarvi.dev\",\"password\":\"zarvi-demo\"}") << 422
                                        << QStringLiteral("email");
        QTest::newRow("no permission") << QByteArray("{\"email\":\"diana@zarvi.dev\",\"password\":\"zarvi-demo\"}")
                                       << 403 << QStringLiteral("no_permission");
        QTest::newRow("missing password")
            << QByteArray("{\"email\":\"operador@zarvi.dev\"}") << 422 << QStringLiteral("password");
        // A body that is not JSON is refused with 400 and a message, not with a per-field
        // validation error.
        QTest::newRow("not json") << QByteArray("email=a") << 400 << QString();
    }

    void login()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, errorKey);
        const Answer a = call("POST", QStringLiteral("/app/sanctum/token"), body);
        QCOMPARE(a.status, status);
        if (status == 200) {
            // A successful login answers in plain text, not JSON. The text must be digits, a bar
            // and exactly 40 letters or digits, for example "12|" followed by 40 characters.
            QVERIFY(a.contentType.startsWith("text/plain"));
            QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\|[A-Za-z0-9]{40}$"))
                        .match(QString::fromUtf8(a.body))
                        .hasMatch());
        } else {
            // Every error answer declares UTF-8 explicitly, whatever its status.
            QVERIFY(a.contentType.contains("charset=utf-8"));
            if (!errorKey.isEmpty())
                QVERIFY2(a.object().value(QStringLiteral("errors")).toObject().contains(errorKey), a.body.constData());
            else
                QVERIFY(a.object().contains(QStringLiteral("message")));
        }
    }

    // The three rows cover no header at all, the literal word "null", and a well-formed token that
    // was never issued.
    void protectedRoutesNeedAKnownToken_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("none") << QString();
        QTest::newRow("null") << QStringLiteral("null");
        QTest::newRow("made up") << QStringLiteral("1|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    }

    // Every protected GET must answer 401. The POST carries a valid body, so its 401 can only come
    // from the missing or unknown token and not from body validation.
    void protectedRoutesNeedAKnownToken()
    {
        QFETCH(QString, token);
        for (const QString &path : {QStringLiteral("/app/user"), QStringLiteral("/app/operator/active-sessions"),
                                    QStringLiteral("/app/operator/holding-sessions")}) {
            const Answer a = call("GET", path, {}, token);
            QCOMPARE(a.status, 401);
        }
        QCOMPARE(call("POST", QStringLiteral("/app/operator/init-session"), "{\"session\":201}", token).status, 401);
    }

    // The expected values come from the core fixtures for operator 7. After logout the same token
    // must be refused with 401, which shows the server forgot it rather than the client.
    void accountAndLogout()
    {
        const QString token = login(QStringLiteral("operador@zarvi.dev"));
        const QJsonObject user = call("GET", QStringLiteral("/app/user"), {}, token).object();
        QCOMPARE(user.value(QStringLiteral("id")).toInteger(), 7);
        QCOMPARE(user.value(QStringLiteral("company_id")).toInteger(), 3);
        QCOMPARE(user.value(QStringLiteral("hash_slug")).toString(), QStringLiteral("op-7-demo"));
        const QJsonObject canStart =
            call("GET", QStringLiteral("/app/start-conversation/can-start"), {}, token).object();
        QCOMPARE(canStart.value(QStringLiteral("can_start")).toBool(), true);
        QCOMPARE(canStart.value(QStringLiteral("channels")).toArray().size(), 2);
        QCOMPARE(call("POST", QStringLiteral("/app/logout"), {}, token).status, 200);
        QCOMPARE(call("GET", QStringLiteral("/app/user"), {}, token).status, 401);
    }

    // Two operators log in, and the second one's queue view is limited to the departments it
    // serves. The order of the two init-session calls decides the race: whoever posts first for
    // session 201 wins.
    void queuesAndTheTakeRace()
    {
        const QString demo = login(QStringLiteral("operador@zarvi.dev"));
        const QString beatriz = login(QStringLiteral("beatriz@zarvi.dev"));
        const QJsonArray active = call("GET", QStringLiteral("/app/operator/active-sessions"), {}, demo).array();
        QCOMPARE(active.size(), 1);
        QCOMPARE(active.first()
                     .toObject()
                     .value(QStringLiteral("last_message"))
                     .toObject()
                     .value(QStringLiteral("id"))
                     .toInteger(),
                 1001);
        const QJsonArray departments =
            call("GET", QStringLiteral("/app/operator/holding-sessions"), {}, beatriz).array();
        QCOMPARE(departments.size(), 2); // Beatriz serves departments 1 and 2 only
        // The second department entry holds exactly one waiting session, the one taken below.
        QCOMPARE(departments.at(1).toObject().value(QStringLiteral("sessions")).toArray().size(), 1);

        // The first taker gets 200 and success true.
        const Answer first = call("POST", QStringLiteral("/app/operator/init-session"), "{\"session\":201}", beatriz);
        QCOMPARE(first.status, 200);
        QCOMPARE(first.object().value(QStringLiteral("success")), QJsonValue(true));
        // The same session, now taken, answers 403 with success false rather than moving to the
        // second operator.
        const Answer second = call("POST", QStringLiteral("/app/operator/init-session"), "{\"session\":201}", demo);
        QCOMPARE(second.status, 403);
        QCOMPARE(second.object().value(QStringLiteral("success")), QJsonValue(false));
        // The winner's active list now holds the taken session.
        QCOMPARE(call("GET", QStringLiteral("/app/operator/active-sessions"), {}, beatriz).array().size(), 1);

        // An unknown session id gives 404, while the id sent as a JSON string is refused with 422,
        // so the type is checked and not coerced.
        QCOMPARE(call("POST", QStringLiteral("/app/operator/init-session"), "{\"session\":999}", demo).status, 404);
        QCOMPARE(call("POST", QStringLiteral("/app/operator/init-session"), "{\"session\":\"201\"}", demo).status, 422);
    }

    void channelAuthorisation_data()
    {
        // Operators of the core desk: 7 serves departments 1-3, 8 serves 1-2, 10 serves 1.
        // Session 101 is operator 7's, active; 201 waits in department 2.
        QTest::addColumn<qint64>("operatorId");
        // Only exact "private-" names for the calling operator's own scope are accepted. Public
        // and presence names, and names with trailing bytes, are refused.
        QTest::addColumn<QString>("channel");
        QTest::addColumn<int>("status");
        QTest::newRow("own user channel") << qint64(7) << QStringLiteral("private-user.7") << 200;
        QTest::newRow("another operator") << qint64(7) << QStringLiteral("private-user.8") << 403;
        QTest::newRow("own company") << qint64(7) << QStringLiteral("private-company.3") << 200;
        QTest::newRow("another company") << qint64(7) << QStringLiteral("private-company.4") << 403;
        QTest::newRow("served department") << qint64(7) << QStringLiteral("private-department.3") << 200;
        QTest::newRow("department not served") << qint64(8) << QStringLiteral("private-department.3") << 403;
        QTest::newRow("unknown department") << qint64(7) << QStringLiteral("private-department.9") << 403;
        QTest::newRow("own active session") << qint64(7) << QStringLiteral("private-session.101") << 200;
        QTest::newRow("someone else's session") << qint64(8) << QStringLiteral("private-session.101") << 403;
        QTest::newRow("waiting in a served department") << qint64(8) << QStringLiteral("private-session.201") << 200;
        QTest::newRow("waiting in another department") << qint64(10) << QStringLiteral("private-session.201") << 403;
        QTest::newRow("unknown session") << qint64(7) << QStringLiteral("private-session.5") << 403;
        // The name would match except for the trailing line feed, so the comparison must use the
        // whole name and not trim it.
        QTest::newRow("line feed after the name") << qint64(7) << QStringLiteral("private-user.7\n") << 403;
        QTest::newRow("public name") << qint64(7) << QStringLiteral("user.7") << 403;
        QTest::newRow("presence") << qint64(7) << QStringLiteral("presence-user.7") << 403;
    }

    void channelAuthorisation()
    {
        QFETCH(qint64, operatorId);
        QFETCH(QString, channel);
        QFETCH(int, status);
        // The token is issued straight from the store, so any fixture operator can be tested
        // without a login request.
        const QString token = sandbox->store().issueToken(operatorId);
        // The channel is percent-encoded so that characters such as the line feed arrive intact in
        // the form body.
        const Answer a = call("POST", QStringLiteral("/broadcasting/auth"),
                              "socket_id=123.456&channel_name=" + QUrl::toPercentEncoding(channel), token,
                              "application/x-www-form-urlencoded");
        QCOMPARE(a.status, status);
        // The expected signature is computed by the realtime server for the same socket id and
        // channel name, so both sides must agree.
        if (status == 200)
            QCOMPARE(a.object().value(QStringLiteral("auth")).toString(),
                     sandbox->realtime().authSignature(QStringLiteral("123.456"), channel));
    }

    // A subscriber authorised through the HTTP endpoint receives what the control API emits.
    void eventsReachAuthorisedSubscribers()
    {
        // The flow must happen in order: connect, read the socket id, authorise it over HTTP,
        // subscribe, wait for the confirmation, then emit.
        const QString token = login(QStringLiteral("operador@zarvi.dev"));
        QWebSocket ws;
        QStringList received;
        connect(&ws, &QWebSocket::textMessageReceived, this, [&](const QString &m) { received << m; });
        ws.open(QUrl(
            QStringLiteral("ws://127.0.0.1:%1/app/zarvisandbox00000001?protocol=7").arg(sandbox->realtime().port())));
        QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), 10000);
        const QJsonObject established = QJsonDocument::fromJson(received.takeFirst().toUtf8()).object();
        // The established event's data is itself a JSON string, so it is parsed a second time to
        // reach socket_id.
        const QString socketId = QJsonDocument::fromJson(established.value(QStringLiteral("data")).toString().toUtf8())
                                     .object()
                                     .value(QStringLiteral("socket_id"))
                                     .toString();
        QVERIFY(!socketId.isEmpty());
        // Signs the real socket id just received. A signature for any other id would not match on
        // subscribe.
        const Answer auth = call("POST", QStringLiteral("/broadcasting/auth"),
                                 "socket_id=" + socketId.toUtf8() + "&channel_name=private-user.7", token,
                                 "application/x-www-form-urlencoded");
        QCOMPARE(auth.status, 200);
        ws.sendTextMessage(QString::fromUtf8(
            QJsonDocument(
                QJsonObject{{QStringLiteral("event"), QStringLiteral("pusher:subscribe")},
                            {QStringLiteral("data"),
                             QJsonObject{{QStringLiteral("channel"), QStringLiteral("private-user.7")},
                                         {QStringLiteral("auth"), auth.object().value(QStringLiteral("auth"))}}}})
                .toJson(QJsonDocument::Compact)));
        // The server counts the subscription before its answer reaches us: wait for the answer,
        // or it would arrive among the events below.
        QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), 10000);
        QCOMPARE(
            QJsonDocument::fromJson(received.takeFirst().toUtf8()).object().value(QStringLiteral("event")).toString(),
            QStringLiteral("pusher_internal:subscription_succeeded"));

        // The control API needs no token. delivered counts the subscribers that got the event, and
        // 1 here is this test's socket.
        const Answer emitted = call(
            "POST", QStringLiteral("/__sandbox/events"),
            "{\"channel\":\"private-user.7\",\"event\":\"NewActiveMessageEvent\",\"data\":{\"message\":{\"id\":5}}}");
        QCOMPARE(emitted.status, 200);
        QCOMPARE(emitted.object().value(QStringLiteral("delivered")).toInt(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), 10000);
        const QJsonObject event = QJsonDocument::fromJson(received.takeFirst().toUtf8()).object();
        QCOMPARE(event.value(QStringLiteral("event")).toString(), QStringLiteral("NewActiveMessageEvent"));
        // The data object is forwarded as a compact JSON string, not as a nested object.
        QCOMPARE(event.value(QStringLiteral("data")).toString(), QStringLiteral("{\"message\":{\"id\":5}}"));

        // Malformed data is passed through as it stands.
        call("POST", QStringLiteral("/__sandbox/events"),
             "{\"channel\":\"private-user.7\",\"event\":\"X\",\"data\":\"{not json\"}");
        // Waits for the event with undecodable data, which must still arrive and carry its text
        // unchanged.
        QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), 10000);
        QCOMPARE(
            QJsonDocument::fromJson(received.takeFirst().toUtf8()).object().value(QStringLiteral("data")).toString(),
            QStringLiteral("{not json"));
    }

    // Covers the request log, one-shot and counted faults, and reset. Each step depends on the
    // state left by the previous one.
    void requestLogFaultsAndReset()
    {
        const QString token = login(QStringLiteral("operador@zarvi.dev"));
        call("GET", QStringLiteral("/app/user?x=1"), {}, token);
        const QJsonArray log = call("GET", QStringLiteral("/__sandbox/requests")).array();
        QCOMPARE(log.size(), 2); // the login and the account; the control call itself is not logged
        const QJsonObject last = log.last().toObject();
        QCOMPARE(last.value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
        QCOMPARE(last.value(QStringLiteral("path")).toString(), QStringLiteral("/app/user"));
        // The log splits the target into path and query: "/app/user?x=1" is stored as path
        // "/app/user" and query "x=1".
        QCOMPARE(last.value(QStringLiteral("query")).toString(), QStringLiteral("x=1"));

        // With count 2 the fault answers exactly the next two matching requests with 500. The
        // third request reaches the real handler and gets 200.
        QCOMPARE(
            call("POST", QStringLiteral("/__sandbox/faults"), "{\"path\":\"/app/user\",\"status\":500,\"count\":2}")
                .status,
            200);
        QCOMPARE(call("GET", QStringLiteral("/app/user"), {}, token).status, 500);
        QCOMPARE(call("GET", QStringLiteral("/app/user"), {}, token).status, 500);
        QCOMPARE(call("GET", QStringLiteral("/app/user"), {}, token).status, 200);

        // A hang fault leaves the matching request unanswered. call() gives up after 1500 ms and
        // aborts it.
        QCOMPARE(call("POST", QStringLiteral("/__sandbox/faults"), "{\"path\":\"/app/user\",\"hang\":true,\"count\":1}")
                     .status,
                 200);
        const Answer hung = call("GET", QStringLiteral("/app/user"), {}, token, "application/json", 1500);
        QVERIFY(!hung.finished);
        // A fault with path "nowhere" and count 0 is refused with 422.
        QCOMPARE(call("POST", QStringLiteral("/__sandbox/faults"), "{\"path\":\"nowhere\",\"count\":0}").status, 422);

        // Reset empties the request log and drops issued tokens, so the earlier login no longer
        // works.
        QCOMPARE(call("POST", QStringLiteral("/__sandbox/reset")).status, 200);
        QCOMPARE(call("GET", QStringLiteral("/__sandbox/requests")).array().size(), 0);
        QCOMPARE(call("GET", QStringLiteral("/app/user"), {}, token).status, 401); // tokens go with a reset
    }

    // The control API wants a loopback Host too: a rebound DNS name reaches the port but not it.
    void controlApiRefusesForeignHosts()
    {
        // A raw socket is used because QNetworkAccessManager always sets Host from the URL, and
        // this test needs a foreign Host header.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, sandbox->httpPort());
        QVERIFY(socket.waitForConnected(5000));
        socket.write("GET /__sandbox/requests HTTP/1.1\r\nHost: rebound.example:8000\r\nConnection: close\r\n\r\n");
        QByteArray answer;
        // Reads until the end of the head; only the status line matters here.
        QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()).contains("\r\n\r\n"), 10000);
        QVERIFY2(answer.startsWith("HTTP/1.1 403"), answer.constData());
        QCOMPARE(call("GET", QStringLiteral("/__sandbox/requests")).status, 200); // Host: 127.0.0.1:<port>
    }

    void baseUrlForBinds_data()
    {
        QTest::addColumn<QString>("bind");
        QTest::addColumn<QString>("host");
        QTest::newRow("any IPv4") << QStringLiteral("0.0.0.0") << QStringLiteral("127.0.0.1");
        QTest::newRow("loopback") << QStringLiteral("127.0.0.1") << QStringLiteral("127.0.0.1");
        QTest::newRow("IPv6 loopback") << QStringLiteral("::1") << QStringLiteral("[::1]");
    }

    // A second Sandbox with no data directory set. The test is skipped where the address cannot be
    // bound, for example on a host without IPv6.
    void baseUrlForBinds()
    {
        QFETCH(QString, bind);
        QFETCH(QString, host);
        Sandbox::Options o;
        o.port = 0;
        o.realtimePort = 0;
        o.bind = QHostAddress(bind);
        o.fixturesDir = QStringLiteral(ZARVI_SANDBOX_TEST_DATA "/core");
        Sandbox other(o);
        QString error;
        if (!other.start(&error))
            QSKIP(qPrintable(QStringLiteral("cannot listen on %1 here: %2").arg(bind, error)));
        QCOMPARE(other.baseUrl(), QStringLiteral("http://%1:%2").arg(host).arg(other.httpPort()));
    }

    // The limit is lowered to 1024 bytes, so 4096 spaces plus "{}" (4098 bytes) is refused with
    // 413 and a JSON message. An unknown path gives 404, while a known path with the wrong verb
    // gives 405.
    void oversizedBodiesAndUnknownPaths()
    {
        sandbox->http().setMaxBodyBytes(1024);
        const QString token = login(QStringLiteral("operador@zarvi.dev"));
        const Answer big =
            call("POST", QStringLiteral("/app/operator/init-session"), QByteArray(4096, ' ') + "{}", token);
        QCOMPARE(big.status, 413);
        QVERIFY(big.object().contains(QStringLiteral("message")));
        QCOMPARE(call("GET", QStringLiteral("/app/nothing-here"), {}, token).status, 404);
        QCOMPARE(call("DELETE", QStringLiteral("/app/user"), {}, token).status, 405);
    }

    // Each refusal comes from the head alone: the body is never sent, so an answer at all shows
    // that nothing waited for it (or buffered it).
    void requestsRefusedFromTheirHead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        // The shared head has no closing blank line. Each row appends its own framing headers and
        // a blank line.
        const QByteArray head =
            "POST /app/message/text HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
        // A declared length far past the limit must be refused before any body bytes are read.
        QTest::newRow("declared length past the limit") << head + "Content-Length: 314572800\r\n\r\n" << 413;
        // A length that overflows 64-bit integers must still be refused as too large (413), not
        // misparsed.
        QTest::newRow("length past 64 bits") << head + "Content-Length: 123456789012345678901234567890\r\n\r\n" << 413;
        // The chunk size line is hexadecimal per HTTP. A first chunk past the limit is refused on
        // that line alone.
        QTest::newRow("chunk past the limit") << head + "Transfer-Encoding: chunked\r\n\r\n12C00000\r\n" << 413;
        // The head never ends: 70 KiB of one header line without a blank line must be refused with
        // 431.
        QTest::newRow("head past its limit")
            << "GET /app/user HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: " + QByteArray(70 * 1024, 'a') << 431;
        // Two lengths, or a length together with chunking, leave the framing ambiguous and are
        // refused with 400.
        QTest::newRow("two lengths") << head + "Content-Length: 2\r\nContent-Length: 300\r\n\r\n" << 400;
        QTest::newRow("length and chunks") << head + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n" << 400;
    }

    // After the refusal, 256 KiB more is written, and the server must close the connection instead
    // of leaving it open.
    void requestsRefusedFromTheirHead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QTcpSocket socket;
        const QByteArray answer = exchange(socket, bytes);
        QVERIFY2(answer.startsWith("HTTP/1.1 " + QByteArray::number(status) + ' '), answer.left(200).constData());
        // What the peer still sends is read and dropped, and the connection ends.
        socket.write(QByteArray(256 * 1024, 'x'));
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 10000);
    }

    // The watch over a connection follows its requests one after another, chunked or not.
    void chunkedAndFollowingRequestsAreRead()
    {
        const QByteArray login = "{\"email\":\"operador@zarvi.dev\",\"password\":\"zarvi-demo\"}";
        const QByteArray head =
            "POST /app/sanctum/token HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
        // The first chunk's size "a" is 10 in hex, matching login.left(10). The second chunk's
        // size is the remainder in hex with a ";note=1" extension. A zero chunk and a trailer
        // header close the body, and the parser must skip both.
        const QByteArray chunked = head + "Transfer-Encoding: chunked\r\n\r\na\r\n" + login.left(10) + "\r\n"
            + QByteArray::number(login.size() - 10, 16) + ";note=1\r\n" + login.mid(10)
            + "\r\n0\r\nX-Trailer: 1\r\n\r\n";
        QTcpSocket socket;
        // The same socket then sends a Content-Length request, so the server must have consumed
        // the whole chunked body, trailer included, before reading the next head.
        QVERIFY(exchange(socket, chunked).startsWith("HTTP/1.1 200 "));
        const QByteArray plain = head + "Content-Length: " + QByteArray::number(login.size()) + "\r\n\r\n" + login;
        QVERIFY(exchange(socket, plain).startsWith("HTTP/1.1 200 "));
    }

    // Every row is sent with an operator's bearer token, which must not be kept either; who
    // called is kept as the operator id.
    void requestLogHoldsNoCredentials_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("secrets");
        QTest::addColumn<QStringList>("kept");
        const QByteArray json = "application/json";
        const QByteArray form = "application/x-www-form-urlencoded";
        // 64 hex characters, shaped like a channel signature.
        const QByteArray digest = QByteArray("0123456789abcdef").repeated(4);
        // Each row lists secrets that must be absent from the logged entry and parts that must
        // remain. In the next row, the prefix {"note":" is 9 characters and ","password":" is 14,
        // so the password starts at 9 + (kBodyBytes − 28) + 14 = kBodyBytes − 5, and only its
        // first five characters, cut-s, fall inside the stored body.
        QTest::newRow("login") << QByteArray("POST") << QStringLiteral("/app/sanctum/token") << json
                               << QByteArray("{\"email\":\"operador@zarvi.dev\",\"password\":\"s3cret-word\"}")
                               << QStringList{QStringLiteral("s3cret-word")}
                               << QStringList{QStringLiteral("operador@zarvi.dev")};
        // Cut by the body limit five characters into the password.
        QTest::newRow("password cut by the limit")
            << QByteArray("POST") << QStringLiteral("/app/sanctum/token") << json
            << "{\"note\":\"" + QByteArray(RequestLog::kBodyBytes - 28, 'x') + "\",\"password\":\"cut-secret-word\"}"
            << QStringList{QStringLiteral("cut-s")} << QStringList{QStringLiteral("xxxxxxxx")};
        // The signature and token parameters are removed, while the other parameters stay in their
        // original order.
        QTest::newRow("query") << QByteArray(
            "GET") << QStringLiteral("/maps/api/staticmap?center=1&size=2&signature=sig-1234&token=tok-5678")
                               << json << QByteArray()
                               << QStringList{QStringLiteral("sig-1234"), QStringLiteral("tok-5678")}
                               << QStringList{QStringLiteral("center=1&size=2")};
        QTest::newRow("form field") << QByteArray("POST") << QStringLiteral("/forgot-password") << form
                                    << QByteArray("email=a%40zarvi.dev&password=pw-9876")
                                    << QStringList{QStringLiteral("pw-9876")}
                                    << QStringList{QStringLiteral("email=a%40zarvi.dev")};
        // Only the auth value is removed. socket_id and channel_name stay readable.
        QTest::newRow("channel signature")
            << QByteArray("POST") << QStringLiteral("/broadcasting/auth") << form
            << "socket_id=1.2&channel_name=private-user.7&auth=zarvisandbox00000001:" + digest
            << QStringList{QString::fromLatin1(digest)}
            << QStringList{QStringLiteral("socket_id=1.2&channel_name=private-user.7")};
        // In multipart bodies the field name is kept but its value is removed.
        QTest::newRow("multipart field") << QByteArray("POST") << QStringLiteral("/app/message/text")
                                         << QByteArray("multipart/form-data; boundary=b")
                                         << QByteArray(
                                                "--b\r\nContent-Disposition: form-data; name=\"password\"\r\n\r\n"
                                                "mp-secret\r\n--b--\r\n")
                                         << QStringList{QStringLiteral("mp-secret")}
                                         << QStringList{QStringLiteral("password")};
    }

    void requestLogHoldsNoCredentials()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, secrets);
        QFETCH(QStringList, kept);
        // The token comes straight from the store, so the log holds only the request under test
        // and no login entry.
        const QString token = sandbox->store().issueToken(7);
        call(method, path, body, token, contentType);
        const QJsonArray log = call("GET", QStringLiteral("/__sandbox/requests")).array();
        QCOMPARE(log.size(), 1);
        const QJsonObject entry = log.first().toObject();
        const QString text = QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact));
        QCOMPARE(entry.value(QStringLiteral("operator_id")).toInteger(), 7);
        // Besides the row's secrets, neither the full token nor its part after the bar may appear
        // anywhere in the serialised entry.
        for (const QString &secret : secrets + QStringList{token, token.section(QLatin1Char('|'), 1)})
            QVERIFY2(!text.contains(secret), qPrintable(secret + QStringLiteral(" in ") + text));
        for (const QString &part : kept)
            QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral(" missing from ") + text));
    }

    // Exercises RequestLog directly. The loop appends kEntries + 1 entries, so the oldest, "/n/0",
    // is dropped and "/n/1" comes first. Each 64 KiB body is stored cut to under kBodyBytes plus
    // 64 characters.
    void requestLogIsBounded()
    {
        RequestLog log;
        HttpRequest request;
        request.method = "POST";
        request.body = QByteArray(64 * 1024, 'x');
        for (qsizetype i = 0; i <= RequestLog::kEntries; ++i) {
            request.path = QStringLiteral("/n/%1").arg(i);
            log.append(request, 0);
        }
        const QJsonArray entries = log.entries();
        QCOMPARE(entries.size(), RequestLog::kEntries);
        QCOMPARE(entries.first().toObject().value(QStringLiteral("path")).toString(), QStringLiteral("/n/1"));
        QVERIFY(entries.last().toObject().value(QStringLiteral("body")).toString().size()
                < RequestLog::kBodyBytes + 64);
    }

    // An encoded line feed in the path makes the download unknown (404). A header value carrying
    // CR LF from the query makes the whole reply fail with 500.
    void lineBreaksNeverReachResponseHeaders_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::newRow("download named with a line feed") << QByteArray("/downloads/zarvi.exe%0A") << 404;
        QTest::newRow("handler copying the query") << QByteArray("/echo?value=a%0D%0AX-Injected:%20yes") << 500;
    }

    void lineBreaksNeverReachResponseHeaders()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        // A careless handler: it copies the request into a header.
        sandbox->http().route("GET", QStringLiteral("/echo"), HttpServer::Access::Public, [](HttpRequest &req) {
            HttpReply reply = HttpReply::text("echo");
            reply.headers.append(
                {"X-Echo", req.query.queryItemValue(QStringLiteral("value"), QUrl::FullyDecoded).toUtf8()});
            return reply;
        });
        QTcpSocket socket;
        const QByteArray answer = exchange(socket, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QVERIFY2(answer.startsWith("HTTP/1.1 " + QByteArray::number(status) + ' '), answer.constData());
        const QByteArray head = answer.left(answer.indexOf("\r\n\r\n"));
        // Every line feed and every carriage return in the head must belong to a CR LF pair, so no
        // bare line break can split a header.
        QCOMPARE(head.count('\n'), head.count("\r\n"));
        QCOMPARE(head.count('\r'), head.count("\r\n"));
        QVERIFY(!head.contains("X-Injected"));
    }

    // The default data directory (privateDataDir) is the user's own, whatever stood at its path.
    void privateDataDirectory_data()
    {
        // Rows give the state at the data path before start: absent, a folder with the octal mode
        // named in the row, a symbolic link to an own folder, or a folder owned by another uid.
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("nothing") << QStringLiteral("nothing") << true;
        QTest::newRow("own folder others may read") << QStringLiteral("0755") << true;
        QTest::newRow("own folder others may write") << QStringLiteral("0777") << false;
        QTest::newRow("own folder its group may write") << QStringLiteral("0770") << false;
        QTest::newRow("link to an own folder") << QStringLiteral("link") << false;
        QTest::newRow("another user's folder") << QStringLiteral("foreign") << false;
    }

    // Each row works in its own temporary parent, so a leftover link or changed owner cannot
    // affect other rows.
    void privateDataDirectory()
    {
        QFETCH(QString, before);
        QFETCH(bool, accepted);
        QTemporaryDir parent;
        const QString path = parent.filePath(QStringLiteral("data"));
        const QByteArray native = QFile::encodeName(path);
        if (before == QLatin1String("link")) {
            QVERIFY(QDir().mkdir(parent.filePath(QStringLiteral("elsewhere"))));
            QVERIFY(QFile::link(parent.filePath(QStringLiteral("elsewhere")), path));
        } else if (before != QLatin1String("nothing")) {
            QVERIFY(QDir().mkdir(path));
            // The row name is parsed as octal, so "0755" becomes mode 0755. The foreign row first
            // sets 0700, then changes the owner.
            QCOMPARE(::chmod(native.constData(), before == QLatin1String("foreign") ? 0700 : before.toUInt(nullptr, 8)),
                     0);
            // Changing the owner works only as root. Elsewhere the row is skipped rather than
            // failed.
            if (before == QLatin1String("foreign") && ::chown(native.constData(), 65534, 65534) != 0)
                QSKIP("only root can give a folder to another user");
        }
        Sandbox::Options o;
        o.port = 0;
        o.realtimePort = 0;
        o.fixturesDir = QStringLiteral(ZARVI_SANDBOX_TEST_DATA "/core");
        o.dataDir = path;
        o.privateDataDir = true;
        Sandbox other(o);
        QString error;
        // start() either accepts the path or refuses it with an error that names the path.
        QCOMPARE(other.start(&error), accepted);
        if (accepted) {
            struct stat st = {};
            // lstat does not follow links, so the path itself must be a directory. Its mode must
            // be exactly 0700, which means an accepted 0755 folder was tightened.
            QCOMPARE(::lstat(native.constData(), &st), 0);
            QVERIFY(S_ISDIR(st.st_mode));
            QCOMPARE(st.st_mode & 07777, mode_t(0700));
        } else {
            QVERIFY2(error.contains(path), qPrintable(error));
        }
    }
};

// QTEST_GUILESS_MAIN runs the tests with an event loop but without a GUI application. The moc
// include is required because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSandboxCore)
#include "test_sandbox_core.moc"
