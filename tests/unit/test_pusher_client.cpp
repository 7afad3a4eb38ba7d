// The realtime protocol client: against the real sandbox for connection, channel authorisation,
// events and reconnection, and against a small in-process server for what the sandbox never
// does (close codes, bad frames, missing pongs, its own pings).

#include "app/settings.h"
#include "net/api_client.h"
#include "net/pusher_client.h"
#include "net/secure_store.h"
#include "sandbox_process.h"
#include "test_support.h"
#include "utils/json_reader.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString kKey = QStringLiteral("zarvisandbox00000001");

QString compact(const QJsonValue &value)
{
    // QJsonDocument writes only arrays and objects, so the value is wrapped in a one-element array
    // and the brackets are cut off again. For example, 42 becomes "[42]" and then "42", and the
    // string hello comes back quoted as "\"hello\"".
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// A document's root in Qt's writing, to compare with what a QJsonValue listener got.
QString compact(const JsonDocument &doc)
{
    // Only integer and object roots are expected from the frames these tests send.
    const JsonValueView root = doc.root();
    // A scalar data text such as "42" arrives here as an integer root and is written as plain
    // digits.
    if (root.isInteger())
        return QString::number(root.toInteger());
    // Any other root yields a marker text, so a mismatch shows up in the comparison instead of
    // aborting the test.
    if (!root.isObject())
        return QStringLiteral("(neither an object nor an integer)");
    // The raw object text is minified and then reread and rewritten by Qt, so key order and number
    // spelling match what the QJsonValue listener's compact() produced for the same frame.
    const std::string text = simdjson::minify(root.toObject().raw());
    return compact(QJsonDocument::fromJson(QByteArray::fromStdString(text)).object());
}

// Every connection-level event the client reports, in order.
struct Recorder
{
    // Event names in arrival order, parallel to data: entry i of one belongs with entry i of the
    // other.
    QStringList names;
    // Each event's data as an object; data that is not an object is stored as an empty object.
    QList<QJsonObject> data;

    explicit Recorder(PusherClient &client)
    {
        // The four connection-level events these tests inspect: established, connection errors,
        // protocol errors and disconnection.
        for (const char *name : {"pusher:connection_established", "connection_error", "pusher:error", "disconnected"}) {
            const QString event = QLatin1String(name);
            // Each binding captures its own event name, so one lambda shape serves all four
            // events.
            client.bind(event, [this, event](const QJsonValue &value) {
                names << event;
                data << value.toObject();
            });
        }
    }
    int count(const QString &event) const { return int(names.count(event)); }
    // Scans from the end so the most recent occurrence wins, for example the third "disconnected"
    // after a give-up.
    QJsonObject last(const QString &event) const
    {
        for (qsizetype i = names.size() - 1; i >= 0; --i)
            if (names.at(i) == event)
                return data.at(i);
        // An event that never came gives an empty object, whose value() lookups read as 0, false
        // or empty.
        return {};
    }
};

// A bare protocol peer: announces each connection with a socket id and records what it gets.
class FakeRealtimeServer
{
public:
    // Sent as activity_timeout in the established data; zero or less leaves the field out
    // entirely.
    int activityTimeoutSeconds = 120;
    // When set, each pusher:ping from the client gets a pusher:pong back; tests flip it to make
    // the client keep or drop a connection.
    bool answerPings = false;
    // Every accepted connection in arrival order; its size counts connection attempts, so a second
    // entry is how tests see a reconnection.
    QList<QWebSocket *> sockets;
    // Each text frame from the client parsed as an object; text that is not a JSON object becomes
    // an empty object.
    QList<QJsonObject> received;
    // Counts server-side disconnections, for example after the client's own close or its
    // activity-timeout close.
    int closedCount = 0;

    FakeRealtimeServer()
    {
        // newConnection may cover several pending sockets, so the loop drains them all.
        QObject::connect(&m_server, &QWebSocketServer::newConnection, &m_server, [this] {
            while (QWebSocket *socket = m_server.nextPendingConnection()) {
                sockets << socket;
                // The server is the context object, so these handlers go away with it.
                QObject::connect(socket, &QWebSocket::disconnected, &m_server, [this] { ++closedCount; });
                QObject::connect(
                    socket, &QWebSocket::textMessageReceived, &m_server, [this, socket](const QString &text) {
                        const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
                        received << frame;
                        // Only a ping gets a reply, and only while answering is switched on at the
                        // moment the ping arrives.
                        if (answerPings
                            && frame.value(QStringLiteral("event")).toString() == QLatin1String("pusher:ping"))
                            socket->sendTextMessage(QStringLiteral("{\"event\":\"pusher:pong\",\"data\":\"{}\"}"));
                    });
                QJsonObject established;
                // The socket id is "1." plus the connection count, so the first connection is
                // "1.1" and a reconnection is "1.2", which matches the digits-dot-digits form the
                // sandbox test checks.
                established.insert(QStringLiteral("socket_id"), QStringLiteral("1.%1").arg(sockets.size()));
                if (activityTimeoutSeconds > 0)
                    established.insert(QStringLiteral("activity_timeout"), activityTimeoutSeconds);
                QJsonObject frame;
                frame.insert(QStringLiteral("event"), QStringLiteral("pusher:connection_established"));
                // As in the real protocol, the established data travels as a JSON text inside a
                // string, not as a nested object.
                frame.insert(QStringLiteral("data"), compact(established));
                socket->sendTextMessage(compact(frame));
            }
        });
    }

    // Port 0 lets the system pick a free local port; port() is only meaningful after this
    // succeeds.
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }
    // Writes to the newest connection, so at least one client must have connected first.
    void send(const QString &text) { sockets.last()->sendTextMessage(text); }
    // Closes the newest connection with the given close code so the client's reaction to that code
    // can be checked.
    void closeLast(int code) { sockets.last()->close(QWebSocketProtocol::CloseCode(code), QStringLiteral("bye")); }
    QList<QJsonObject> receivedEvents(const QString &event) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &frame : received)
            if (frame.value(QStringLiteral("event")).toString() == event)
                out << frame;
        return out;
    }

private:
    QWebSocketServer m_server{QStringLiteral("fake"), QWebSocketServer::NonSecureMode};
};

// A message handler is a plain function pointer and cannot capture, so the captured lines live in
// a function-local static. They persist across tests until cleared.
QStringList &capturedLog()
{
    static QStringList lines;
    return lines;
}

// Keeps only the message text and ignores its type and source location.
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedLog() << message;
}

// Default settings with only the port replaced. The 50 ms gap keeps the reconnection tests short.
PusherClient::Options localOptions(quint16 port)
{
    Settings settings;
    settings.realtimePort = port;
    PusherClient::Options options = PusherClient::Options::fromSettings(settings);
    options.reconnectGap = 50ms;
    return options;
}

} // namespace

class TestPusherClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void connectionAddress_data();
    void connectionAddress();
    void privateChannelNames_data();
    void privateChannelNames();

    void connectsToTheSandbox();
    void subscribesWithTheChannelAuthorisationAndReceivesEvents();
    void refusedAuthorisation_data();
    void refusedAuthorisation();
    void theChannelSignatureIsNeverLogged();
    void resubscribesAfterTheServerDropsTheConnection();
    void reconnectionStopsAfterSixFailedAttemptsInARow();

    void incomingFrames_data();
    void incomingFrames();
    void oversizeFrameClosesAndReconnects();
    void closeCodes_data();
    void closeCodes();
    void disconnectDoesNotReconnect();
    void activityTimeoutIsTheSmallerOfBoth_data();
    void activityTimeoutIsTheSmallerOfBoth();
    void pingWithoutPongReportsActivityTimeoutAndReconnects();
    void answeredPingsKeepTheConnection();
    void trafficPutsThePingOff();
    void serverPingIsAnsweredWithTheSameData_data();
    void serverPingIsAnsweredWithTheSameData();

private:
    // Default-constructed options are recognised by their empty key and replaced with sandbox
    // options.
    PusherClient *sandboxClient(const QString &token, PusherClient::Options options = {});
    // Drives the sandbox's realtime server (start, stop, drop) and reports whether it answered
    // with HTTP status 200.
    bool realtimeControl(const char *action)
    {
        return m_sandbox.post(QStringLiteral("/__sandbox/realtime/") + QLatin1String(action), {}).first == 200;
    }
    // The port in the given options is always overwritten with the fake server's port.
    PusherClient *fakeClient(FakeRealtimeServer &server, PusherClient::Options options);

    // Started once for the whole run, then reset before every test.
    SandboxProcess m_sandbox;
    // Recreated for every test, together with the ApiClient that uses it.
    MemorySecureStore *m_store = nullptr;
    ApiClient *m_api = nullptr;
    QString m_token;
};

void TestPusherClient::initTestCase()
{
    // Without a running sandbox no later test can pass, so a failure here stops the whole run.
    QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.error()));
}

void TestPusherClient::init()
{
    // A fresh sandbox state and a running realtime server for every test; some tests stop or drop
    // that server.
    QVERIFY(m_sandbox.reset());
    QVERIFY(realtimeControl("start"));
    // The token is later written to the store by sandboxClient, which the ApiClient reads from.
    m_token = m_sandbox.login(QStringLiteral("operador@zarvi.dev"));
    QVERIFY(!m_token.isEmpty());
    m_store = new MemorySecureStore;
    // Every client built in these tests uses this ApiClient and is parented to it.
    m_api = new ApiClient(m_sandbox.baseUrl(), m_store, 10);
}

void TestPusherClient::cleanup()
{
    // Clients are children of the ApiClient in these tests.
    delete m_api;
    // The store is deleted after the ApiClient, which was handed a pointer to it.
    delete m_store;
    m_api = nullptr;
    m_store = nullptr;
}

PusherClient *TestPusherClient::sandboxClient(const QString &token, PusherClient::Options options)
{
    // The token is written, and the write awaited, before the client exists, so its later channel
    // authorisation request can find it.
    testsupport::await(m_store->write(QStringLiteral("token"), token));
    if (options.key.isEmpty()) {
        options = localOptions(m_sandbox.realtimePort());
    }
    // m_api is both the client's ApiClient and its parent, so cleanup() deleting m_api also
    // deletes the client.
    return new PusherClient(options, m_api, m_api);
}

PusherClient *TestPusherClient::fakeClient(FakeRealtimeServer &server, PusherClient::Options options)
{
    // Must run after server.listen(); before that, port() has no bound port to report.
    options.port = server.port();
    return new PusherClient(options, m_api, m_api);
}

// ---- settings

void TestPusherClient::connectionAddress_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("expected");

    // The same fixed query is expected after the application path for every host.
    const QString query = QStringLiteral("?protocol=7&client=zarvi-qt&version=1.0.0&flash=false");
    QTest::newRow("sandbox") << QStringLiteral("127.0.0.1") << 6001 << false
                             << QStringLiteral("ws://127.0.0.1:6001/app/zarvisandbox00000001") + query;
    QTest::newRow("production") << QStringLiteral("realtime.example.com") << 443 << true
                                << QStringLiteral("wss://realtime.example.com:443/app/zarvisandbox00000001") + query;
    // An empty host falls back to the cluster's default host, keeping the given port and scheme.
    QTest::newRow("no host: the cluster's")
        << QString() << 443 << true << QStringLiteral("wss://ws-us2.pusher.com:443/app/zarvisandbox00000001") + query;
}

void TestPusherClient::connectionAddress()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, tls);
    QFETCH(QString, expected);

    Settings settings;
    settings.realtimeHost = host;
    settings.realtimePort = port;
    settings.realtimeTls = tls;
    // Constructed without a parent, so this client lives on the stack and never connects.
    const PusherClient client(PusherClient::Options::fromSettings(settings), m_api);
    QCOMPARE(client.url().toString(QUrl::FullyEncoded), expected);
    QCOMPARE(client.isConnected(), false);
}

void TestPusherClient::privateChannelNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fullName");
    // A plain name gets the private- prefix once.
    QTest::newRow("plain") << QStringLiteral("user.7") << QStringLiteral("private-user.7");
    // A name that already carries the prefix is kept as it is, not prefixed twice.
    QTest::newRow("already private") << QStringLiteral("private-company.3") << QStringLiteral("private-company.3");
}

void TestPusherClient::privateChannelNames()
{
    QFETCH(QString, name);
    QFETCH(QString, fullName);
    PusherClient client(localOptions(1), m_api);
    PusherChannel *channel = client.privateChannel(name);
    QCOMPARE(channel->name(), fullName);
    // Asking again, by the short or the full name, returns the same object, and only one channel
    // is registered.
    QCOMPARE(client.privateChannel(name), channel);
    QCOMPARE(client.privateChannel(fullName), channel);
    QCOMPARE(client.channels().size(), 1);
}

// ---- against the sandbox

void TestPusherClient::connectsToTheSandbox()
{
    PusherClient *client = sandboxClient(m_token);
    Recorder events(*client);
    QSignalSpy connectedChanges(client, &PusherClient::isConnectedChanged);
    client->connect();
    QTRY_VERIFY_WITH_TIMEOUT(client->isConnected(), 10000);
    // Exactly one change means connected was reported once, with no flapping on the way.
    QCOMPARE(connectedChanges.size(), 1);
    // The sandbox issues socket ids as two dot-separated numbers.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+$")).match(client->socketId()).hasMatch());
    QCOMPARE(events.names, QStringList{QStringLiteral("pusher:connection_established")});
    QCOMPARE(events.last(QStringLiteral("pusher:connection_established")).value(QStringLiteral("socket_id")).toString(),
             client->socketId());
    // The timeout is reported in milliseconds: 120 s here.
    QCOMPARE(client->activityTimeout().count(), 120000);
}

void TestPusherClient::subscribesWithTheChannelAuthorisationAndReceivesEvents()
{
    PusherClient *client = sandboxClient(m_token);
    // Subscribed before the connection exists: done once it is established.
    PusherChannel *channel = client->privateChannel(QStringLiteral("user.7"));
    QStringList calls;
    // Two listeners on one event are both called, in the order they were bound.
    channel->bind(QStringLiteral("NewMessage"),
                  [&calls](const QJsonValue &data) { calls << QStringLiteral("first ") + compact(data); });
    channel->bind(QStringLiteral("NewMessage"),
                  [&calls](const QJsonValue &data) { calls << QStringLiteral("second ") + compact(data); });
    channel->subscribe();
    client->connect();
    // Subscribing needs a socket id, so it can only complete after the connection is established.
    QTRY_VERIFY_WITH_TIMEOUT(channel->isSubscribed(), 10000);

    // The sandbox records every HTTP request it gets; only those to the channel authorisation
    // endpoint are kept.
    QList<QJsonObject> auths;
    for (const QJsonValue &r : m_sandbox.requests())
        if (r.toObject().value(QStringLiteral("path")).toString() == QLatin1String("/broadcasting/auth"))
            auths << r.toObject();
    // One subscription leads to exactly one authorisation request.
    QCOMPARE(auths.size(), 1);
    QCOMPARE(auths[0].value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    QHash<QString, QString> headers;
    for (const QJsonValue &h : auths[0].value(QStringLiteral("headers")).toArray())
        headers.insert(h.toArray().at(0).toString(), h.toArray().at(1).toString());
    QCOMPARE(headers.value(QStringLiteral("Accept")), QStringLiteral("application/json"));
    // The sandbox's log shows the bearer scheme but replaces the token itself.
    QCOMPARE(headers.value(QStringLiteral("Authorization")), QStringLiteral("Bearer [redacted]"));
    QCOMPARE(auths[0].value(QStringLiteral("operator_id")).toInt(), 7); // the log keeps no token, only whose it was
    QVERIFY(!headers.contains(QStringLiteral("authorization")));        // the capitalised names, as sent
    // The form body names the full channel and the current socket id, in that order.
    QCOMPARE(auths[0].value(QStringLiteral("body")).toString(),
             QStringLiteral("channel_name=private-user.7&socket_id=") + client->socketId());

    QJsonObject data;
    data.insert(QStringLiteral("id"), 5);
    data.insert(QStringLiteral("text"), QStringLiteral("olá"));
    // The sandbox publishes this object on the private channel as if the backend had broadcast it.
    QVERIFY(m_sandbox.emitEvent(QStringLiteral("private-user.7"), QStringLiteral("NewMessage"), data));
    // Both listeners must have run before their order and payload are compared.
    QTRY_COMPARE_WITH_TIMEOUT(calls.size(), 2, 10000);
    QCOMPARE(calls,
             (QStringList{QStringLiteral("first {\"id\":5,\"text\":\"olá\"}"),
                          QStringLiteral("second {\"id\":5,\"text\":\"olá\"}")}));
}

void TestPusherClient::refusedAuthorisation_data()
{
    QTest::addColumn<bool>("goodToken");
    QTest::addColumn<QString>("channelName");
    QTest::addColumn<int>("status");
    // A token the sandbox rejects gives 401.
    QTest::newRow("bad token") << false << QStringLiteral("user.7") << 401;
    // A valid token asking for another operator's channel gives 403.
    QTest::newRow("another operator's channel") << true << QStringLiteral("user.8") << 403;
}

void TestPusherClient::refusedAuthorisation()
{
    QFETCH(bool, goodToken);
    QFETCH(QString, channelName);
    QFETCH(int, status);

    PusherClient *client = sandboxClient(goodToken ? m_token : QStringLiteral("not-a-token"));
    client->connect();
    QTRY_VERIFY_WITH_TIMEOUT(client->isConnected(), 10000);
    // Subscribed while connected.
    PusherChannel *channel = client->privateChannel(channelName);
    QList<QJsonObject> errors;
    channel->bind(QStringLiteral("pusher:subscription_error"),
                  [&errors](const QJsonValue &data) { errors << data.toObject(); });
    // The signal carries the error text and is checked alongside the channel's stored error.
    QSignalSpy failures(channel, &PusherChannel::subscriptionError);
    channel->subscribe();
    // wait() returns false on timeout, which fails the test instead of hanging.
    QVERIFY(failures.wait(10000));

    const QString expected =
        QStringLiteral("Unable to authenticate channel private-%1, status code: %2").arg(channelName).arg(status);
    QCOMPARE(failures.first().first().toString(), expected);
    QCOMPARE(channel->error(), expected);
    QCOMPARE(channel->isSubscribed(), false);
    QCOMPARE(errors.size(), 1);
    // The listener's data carries the HTTP status that the message text also quotes.
    QCOMPARE(errors[0].value(QStringLiteral("status")).toInt(), status);
    QVERIFY(client->isConnected()); // a refused channel leaves the connection alone
}

void TestPusherClient::theChannelSignatureIsNeverLogged()
{
    // Enables this program's logging categories so the client actually writes log lines to
    // capture.
    QLoggingCategory::setFilterRules(QStringLiteral("zarvi.*=true"));
    capturedLog().clear();
    // The previous handler is kept so it can be put back before any check runs.
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);

    // A real subscription, then a server error quoting a signature back.
    PusherClient *client = sandboxClient(m_token);
    PusherChannel *channel = client->privateChannel(QStringLiteral("user.7"));
    channel->subscribe();
    client->connect();
    // qWaitFor is used instead of QTRY_ here because a failing QTRY_ returns at once and would
    // leave the capturing handler and filter rules in place for later tests.
    const bool subscribed = QTest::qWaitFor([channel] { return channel->isSubscribed(); }, 10000);

    // The sandbox never sends such an error frame, so a second client talks to the in-process
    // peer.
    FakeRealtimeServer server;
    const bool listening = server.listen();
    PusherClient *other = fakeClient(server, localOptions(0));
    Recorder events(*other);
    other->connect();
    const bool connected = QTest::qWaitFor([other] { return other->isConnected(); }, 10000);
    // A signature as a server would quote it: the key, a colon and 64 hex digits, which the log
    // check below looks for.
    const QString quoted = kKey + QLatin1Char(':') + QString(64, QLatin1Char('a'));
    // send() needs a connection, so nothing is sent if the client never connected; the combined
    // check below then fails.
    if (connected)
        server.send(
            QStringLiteral("{\"event\":\"pusher:error\",\"data\":{\"code\":4009,\"message\":\"Invalid signature: got ")
            + quoted + QStringLiteral("\"}}"));
    const bool reported =
        QTest::qWaitFor([&events] { return events.count(QStringLiteral("pusher:error")) == 1; }, 10000);
    // Restored before the first QVERIFY, since any failed check ends the test function.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    QVERIFY(subscribed);
    QVERIFY(listening && connected && reported);
    // The listener still gets the full message with the signature; only the log output is checked
    // for it.
    QVERIFY(events.last(QStringLiteral("pusher:error")).value(QStringLiteral("message")).toString().endsWith(quoted));
    // More than five lines proves logging was active, so the digest check below is not passing
    // vacuously.
    QVERIFY(capturedLog().size() > 5);
    // Any run of 64 hex digits on any captured line counts as a leaked signature.
    static const QRegularExpression digest(QStringLiteral("[0-9a-fA-F]{64}"));
    for (qsizetype i = 0; i < capturedLog().size(); ++i)
        QVERIFY2(!digest.match(capturedLog().at(i)).hasMatch(), qPrintable(QStringLiteral("log line %1").arg(i)));
}

void TestPusherClient::resubscribesAfterTheServerDropsTheConnection()
{
    PusherClient *client = sandboxClient(m_token);
    Recorder events(*client);
    PusherChannel *channel = client->privateChannel(QStringLiteral("user.7"));
    QStringList received;
    channel->bind(QStringLiteral("NewMessage"), [&received](const QJsonValue &data) { received << compact(data); });
    channel->subscribe();
    client->connect();
    QTRY_VERIFY_WITH_TIMEOUT(channel->isSubscribed(), 10000);
    // Kept to check that the authorisation is redone with a new socket id.
    const QString firstSocket = client->socketId();

    // The sandbox drops the connection without a close frame.
    QVERIFY(realtimeControl("drop"));
    // A second established event means the client reconnected by itself.
    QTRY_COMPARE_WITH_TIMEOUT(events.count(QStringLiteral("pusher:connection_established")), 2, 10000);
    // A single disconnected event: the drop is reported once, not once per reconnection step.
    QCOMPARE(events.count(QStringLiteral("disconnected")), 1);
    QCOMPARE(events.last(QStringLiteral("disconnected")).value(QStringLiteral("reconnecting")).toBool(), true);
    QCOMPARE(events.last(QStringLiteral("disconnected")).value(QStringLiteral("code")).toInt(), 1006); // no close frame
    // A new connection gets a new socket id from the sandbox.
    QVERIFY(client->socketId() != firstSocket);
    // The resubscription follows the new connection, so it is awaited separately.
    QTRY_VERIFY_WITH_TIMEOUT(channel->isSubscribed(), 10000);

    QStringList bodies;
    for (const QJsonValue &r : m_sandbox.requests())
        if (r.toObject().value(QStringLiteral("path")).toString() == QLatin1String("/broadcasting/auth"))
            bodies << r.toObject().value(QStringLiteral("body")).toString();
    // Two authorisation requests, one per socket id, because the channel is authorised again for
    // each connection.
    QCOMPARE(bodies,
             (QStringList{QStringLiteral("channel_name=private-user.7&socket_id=") + firstSocket,
                          QStringLiteral("channel_name=private-user.7&socket_id=") + client->socketId()}));

    QVERIFY(m_sandbox.emitEvent(QStringLiteral("private-user.7"), QStringLiteral("NewMessage"),
                                QJsonObject{{QStringLiteral("id"), 1}}));
    // The event arrives exactly once, so resubscribing did not duplicate the channel's listener.
    QTRY_COMPARE_WITH_TIMEOUT(received, QStringList{QStringLiteral("{\"id\":1}")}, 10000);
}

void TestPusherClient::reconnectionStopsAfterSixFailedAttemptsInARow()
{
    PusherClient::Options options = localOptions(m_sandbox.realtimePort());
    options.reconnectGap = 300ms; // long enough to restart the server between two attempts
    PusherClient *client = sandboxClient(m_token, options);
    Recorder events(*client);
    int attempts = 0;
    // Counts each entry into Connecting, one per connection attempt.
    QObject::connect(client, &PusherClient::stateChanged, client, [&attempts, client] {
        if (client->state() == PusherClient::State::Connecting)
            ++attempts;
    });
    client->connect();
    QTRY_VERIFY_WITH_TIMEOUT(client->isConnected(), 10000);

    // A few failures, then a success: the count starts again.
    attempts = 0;
    QVERIFY(realtimeControl("stop"));
    // At least two failed attempts before the server comes back.
    QTRY_VERIFY_WITH_TIMEOUT(attempts >= 2, 10000);
    QVERIFY(realtimeControl("start"));
    QTRY_VERIFY_WITH_TIMEOUT(client->isConnected(), 10000);
    // Failed attempts while reconnecting do not each report disconnected; only the drop itself
    // did.
    QCOMPARE(events.count(QStringLiteral("disconnected")), 1);

    attempts = 0;
    // Errors from the first outage are left out of the count below.
    const int errorsBefore = events.count(QStringLiteral("connection_error"));
    QVERIFY(realtimeControl("stop"));
    // Three disconnected events in all: the first drop, the second drop, and the final give-up.
    QTRY_COMPARE_WITH_TIMEOUT(events.count(QStringLiteral("disconnected")), 3, 20000);
    QCOMPARE(events.last(QStringLiteral("disconnected")).value(QStringLiteral("reason")).toString(),
             QStringLiteral("Max reconnection attempts reached"));
    QCOMPARE(events.last(QStringLiteral("disconnected")).value(QStringLiteral("reconnecting")).toBool(), false);
    // Exactly six attempts after the second drop, showing the count restarted after the success;
    // the earlier failures would otherwise have used some of the six up.
    QCOMPARE(attempts, 6);
    QVERIFY(events.count(QStringLiteral("connection_error")) - errorsBefore >= 6); // each refused attempt
    // Having given up, the client rests in Idle with no timer pending.
    QCOMPARE(client->state(), PusherClient::State::Idle);
    QCOMPARE(client->isConnected(), false);

    // Stopped for good, until asked again.
    QVERIFY(realtimeControl("start"));
    // An explicit connect() starts over even after giving up.
    client->connect();
    QTRY_VERIFY_WITH_TIMEOUT(client->isConnected(), 10000);
}

// ---- against an in-process peer

void TestPusherClient::incomingFrames_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QStringList>("delivered");

    // Each delivered frame reaches a QJsonValue listener, then a listener of the undecoded data.
    const QString head = QStringLiteral("{\"event\":\"TestEvent\",\"channel\":\"private-c\",\"data\":");
    // Data sent as a string holding JSON is decoded: {"a":[1,2]} is delivered as that array-valued
    // object.
    QTest::newRow("data as a JSON text") << head + QStringLiteral("\"{\\\"a\\\":[1,2]}\"}")
                                         << QStringList{QStringLiteral("{\"a\":[1,2]}"),
                                                        QStringLiteral("document {\"a\":[1,2]}")};
    // Data sent as a nested object is delivered as the same object.
    QTest::newRow("data as an object") << head + QStringLiteral("{\"a\":1}}")
                                       << QStringList{QStringLiteral("{\"a\":1}"),
                                                      QStringLiteral("document {\"a\":1}")};
    // The text "42" decodes to the number 42, and the document's root is an integer.
    QTest::newRow("data as a JSON scalar text")
        << head + QStringLiteral("\"42\"}") << QStringList{QStringLiteral("42"), QStringLiteral("document 42")};
    // Text that is not JSON reaches the QJsonValue listener as the string itself, and the data
    // listener gets no document.
    QTest::newRow("data text that is not JSON") << head
            + QStringLiteral("\"hello\"}") << QStringList{QStringLiteral("\"hello\""), QStringLiteral("no document")};
    // Past 64 bits the fast reader gives up and Qt reads the frame; both forms still agree.
    const QString big = compact(QJsonDocument::fromJson("{\"a\":123456789012345678901234567890}").object());
    QTest::newRow("an integer past 64 bits") << head + QStringLiteral("{\"a\":123456789012345678901234567890}}")
                                             << QStringList{big, QStringLiteral("document ") + big};
    // With no data field, the QJsonValue listener gets an undefined value, recorded as an empty
    // string.
    QTest::newRow("no data") << QStringLiteral("{\"event\":\"TestEvent\",\"channel\":\"private-c\"}")
                             << QStringList{QString(), QStringLiteral("no document")};
    // The frame lacks its closing brace, so it cannot be parsed and nothing is delivered.
    QTest::newRow("truncated JSON") << head + QStringLiteral("\"{}\"") << QStringList();
    QTest::newRow("not an object") << QStringLiteral("[\"TestEvent\"]") << QStringList();
    QTest::newRow("no event name") << QStringLiteral("{\"channel\":\"private-c\",\"data\":\"{}\"}") << QStringList();
    QTest::newRow("event name not a text")
        << QStringLiteral("{\"event\":5,\"channel\":\"private-c\"}") << QStringList();
    // A frame for a channel the client never made is dropped as well.
    QTest::newRow("a channel never made")
        << QStringLiteral("{\"event\":\"TestEvent\",\"channel\":\"private-x\",\"data\":\"{}\"}") << QStringList();
}

void TestPusherClient::incomingFrames()
{
    QFETCH(QString, frame);
    QFETCH(QStringList, delivered);

    // Each row gets its own peer, so the socket count starts from nothing.
    FakeRealtimeServer server;
    QVERIFY(server.listen());
    PusherClient *client = fakeClient(server, localOptions(0));
    PusherChannel *channel = client->privateChannel(QStringLiteral("c"));
    QStringList seen;
    // Set by a second frame that only ever arrives after the frame under test.
    bool sentinel = false;
    channel->bind(QStringLiteral("TestEvent"),
                  [&seen](const QJsonValue &data) { seen << (data.isUndefined() ? QString() : compact(data)); });
    channel->bindData(QStringLiteral("TestEvent"), [&seen](const PusherEventData &data) {
        // The document may be absent, for example when the data text is not JSON.
        const std::shared_ptr<const JsonDocument> doc = data.document();
        seen << (doc ? QStringLiteral("document ") + compact(*doc) : QStringLiteral("no document"));
    });
    channel->bind(QStringLiteral("Sentinel"), [&sentinel](const QJsonValue &) { sentinel = true; });
    client->connect();
    QTRY_VERIFY_WITH_TIMEOUT(client->isConnected(), 10000);

    server.send(frame);
    // Frames keep their order: once the next one is in, the one under test was handled.
    server.send(QStringLiteral("{\"event\":\"Sentinel\",\"channel\":\"private-c\",\"data\":\"{}\"}"));
    QTRY_VERIFY_WITH_TIMEOUT(sentinel, 10000);
    QCOMPARE(seen, delivered);
    QCOMPARE(server.sockets.size(), 1); // bad frames are dropped, the connection kept
    QVERIFY(client->isConnected());
}

void TestPusherClient::oversizeFrameClosesAndReconnects()
{
    FakeRealtimeServer server;
    QVERIFY(server.listen());
    PusherClient *client = fakeClient(server, localOptions(0));
    PusherChannel *channel = client->privateChannel(QStringLiteral("c"));
    QList<int> sizes;
    channel->bind(QStringLiteral("TestEvent"),
                  [&sizes](const QJsonValue &data) { sizes << int(data.toString().size()); });
    client->connect();
    QTRY_VERIFY_WITH_TIMEOUT(client->isConnected(), 10000);

    // Builds a frame exactly total characters long by padding the data string with x characters.
    // All characters are ASCII, so characters and bytes agree.
    const auto frameOf = [](qsizetype total) {
        const QString head = QStringLiteral("{\"event\":\"TestEvent\",\"channel\":\"private-c\",\"data\":\"");
        const QString tail = QStringLiteral("\"}");
        return head + QString(total - head.size() - tail.size(), QLatin1Char('x')) + tail;
    };
    // 1 MiB, that is 1048576 characters.
    const qsizetype limit = 1024 * 1024;
    server.send(frameOf(limit)); // at the limit: delivered
    QTRY_COMPARE_WITH_TIMEOUT(sizes.size(), 1, 10000);
    // One character over the limit: the client closes, reconnects, and the peer sees a second
    // socket.
    server.send(frameOf(limit + 1));
    QTRY_COMPARE_WITH_TIMEOUT(server.sockets.size(), 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(client->isConnected(), 10000);
    // The oversize frame was never delivered; only the frame at the limit was.
    QCOMPARE(sizes.size(), 1);
}

void TestPusherClient::closeCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<PusherClient::State>("stateAfter");
    QTest::addColumn<bool>("reconnectsAtOnce");

    // 4001 ends the connection for good, without reconnecting.
    QTest::newRow("4001: never again") << 4001 << PusherClient::State::Idle << false;
    // 4100 reconnects only after the gap, so the client stays waiting here.
    QTest::newRow("4100: after the gap") << 4100 << PusherClient::State::WaitingToReconnect << false;
    // 4201 reconnects at once, without waiting for the gap.
    QTest::newRow("4201: at once") << 4201 << PusherClient::State::Connected << true;
    // An ordinary 1000 close is treated like 4100, waiting for the gap.
    QTest::newRow("1000: after the gap") << 1000 << PusherClient::State::WaitingToReconnect << false;
}

void TestPusherClient::closeCodes()
{
    QFETCH(int, code);
    QFETCH(PusherClient::State, stateAfter);
    QFETCH(bool, reconnectsAtOnce);

    FakeRealtimeServer server;
    QVERIFY(server.listen());
    PusherClient::Options options = localOptions(0);
    options.reconnectGap = 10min; // a test that waits for the gap cannot pass
    PusherClient *client = fakeClient(server, options);
    Recorder events(*client);
    client->connect();
    QTRY_VERIFY_WITH_TIMEOUT(client->isConnected(), 10000);

    server.closeLast(code);
    // One disconnected event whose data repeats the server's close code.
    QTRY_COMPARE_WITH_TIMEOUT(events.count(QStringLiteral("disconnected")), 1, 10000);
    QCOMPARE(events.last(QStringLiteral("disconnected")).value(QStringLiteral("code")).toInt(), code);
    // The reconnecting flag is true for every code except the one that leaves the client Idle.
    QCOMPARE(events.last(QStringLiteral("disconnected")).value(QStringLiteral("reconnecting")).toBool(),
             stateAfter != PusherClient::State::Idle);
    if (reconnectsAtOnce)
        QTRY_COMPARE_WITH_TIMEOUT(server.sockets.size(), 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(client->state(), stateAfter, 10000);
}

void TestPusherClient::disconnectDoesNotReconnect()
{
    FakeRealtimeServer server;
    QVERIFY(server.listen());
    PusherClient *client = fakeClient(server, localOptions(0));
    Recorder events(*client);
    client->connect();
    QTRY_VERIFY_WITH_TIMEOUT(client->isConnected(), 10000);

    // The state is checked right away, so disconnect() must leave Idle synchronously.
    client->disconnect();
    QCOMPARE(client->state(), PusherClient::State::Idle);
    QCOMPARE(client->isConnected(), false);
    QCOMPARE(events.last(QStringLiteral("disconnected")).value(QStringLiteral("reconnecting")).toBool(), false);
    QTRY_COMPARE_WITH_TIMEOUT(server.closedCount, 1, 10000); // a clean close reached the server
    // About four 50 ms gaps pass, enough for a reconnection to have shown up.
    QTest::qWait(200);                                       // several reconnection gaps
    QCOMPARE(server.sockets.size(), 1);
    QCOMPARE(client->state(), PusherClient::State::Idle);
}

void TestPusherClient::activityTimeoutIsTheSmallerOfBoth_data()
{
    QTest::addColumn<int>("oursMs");
    QTest::addColumn<int>("serverSeconds");
    QTest::addColumn<int>("expectedMs");
    // The smaller of 120000 ms and 30 s times 1000, which is 30000 ms.
    QTest::newRow("the server's") << 120000 << 30 << 30000;
    // 300 s is 300000 ms, more than 120000 ms, so ours is kept.
    QTest::newRow("ours") << 120000 << 300 << 120000;
    // With 0 the peer omits activity_timeout, and the client keeps its own value.
    QTest::newRow("server names none") << 120000 << 0 << 120000;
}

void TestPusherClient::activityTimeoutIsTheSmallerOfBoth()
{
    QFETCH(int, oursMs);
    QFETCH(int, serverSeconds);
    QFETCH(int, expectedMs);
    FakeRealtimeServer server;
    server.activityTimeoutSeconds = serverSeconds;
    QVERIFY(server.listen());
    PusherClient::Options options = localOptions(0);
    options.activityTimeout = std::chrono::milliseconds(oursMs);
    PusherClient *client = fakeClient(server, options);
    client->connect();
    QTRY_VERIFY_WITH_TIMEOUT(client->isConnected(), 10000);
    QCOMPARE(client->activityTimeout().count(), qint64(expectedMs));
}

void TestPusherClient::pingWithoutPongReportsActivityTimeoutAndReconnects()
{
    FakeRealtimeServer server;
    QVERIFY(server.listen());
    PusherClient::Options options = localOptions(0);
    // After 100 ms of quiet the client pings, then waits 200 ms for a pong that never comes,
    // because answerPings is off.
    options.activityTimeout = 100ms;
    options.pongTimeout = 200ms;
    PusherClient *client = fakeClient(server, options);
    Recorder events(*client);
    client->connect();

    QTRY_COMPARE_WITH_TIMEOUT(events.count(QStringLiteral("pusher:error")), 1, 10000);
    // A missing pong is reported through pusher:error with this message.
    QCOMPARE(events.last(QStringLiteral("pusher:error")).value(QStringLiteral("message")).toString(),
             QStringLiteral("Activity timeout"));
    // A single ping on the silent connection before it was given up.
    QCOMPARE(server.receivedEvents(QStringLiteral("pusher:ping")).size(), 1);
    server.answerPings = true;                               // the next connection stays
    QTRY_COMPARE_WITH_TIMEOUT(server.closedCount, 1, 10000); // the silent connection was closed
    QTRY_COMPARE_WITH_TIMEOUT(server.sockets.size(), 2, 10000);
    // The second connection gets its pong answered and stays connected.
    QTRY_VERIFY_WITH_TIMEOUT(client->isConnected(), 10000);
}

void TestPusherClient::answeredPingsKeepTheConnection()
{
    FakeRealtimeServer server;
    server.answerPings = true;
    QVERIFY(server.listen());
    PusherClient::Options options = localOptions(0);
    // A 50 ms quiet spell before each ping; the 2 s pong wait is never reached because each ping
    // is answered.
    options.activityTimeout = 50ms;
    options.pongTimeout = 2s;
    PusherClient *client = fakeClient(server, options);
    Recorder events(*client);
    client->connect();

    // Each pong starts the next quiet spell, so the pings go on.
    QTRY_VERIFY_WITH_TIMEOUT(server.receivedEvents(QStringLiteral("pusher:ping")).size() >= 3, 10000);
    // No activity-timeout error and no second socket: answered pings never end the connection.
    QCOMPARE(events.count(QStringLiteral("pusher:error")), 0);
    QCOMPARE(server.sockets.size(), 1);
    QVERIFY(client->isConnected());
}

void TestPusherClient::trafficPutsThePingOff()
{
    FakeRealtimeServer server;
    server.answerPings = true;
    QVERIFY(server.listen());
    PusherClient::Options options = localOptions(0);
    // A quiet spell of 1.5 s, much longer than the 100 ms between the frames below.
    options.activityTimeout = 1500ms;
    PusherClient *client = fakeClient(server, options);
    client->connect();
    QTRY_VERIFY_WITH_TIMEOUT(client->isConnected(), 10000);

    // A frame every 100 ms for three seconds: the connection is never quiet for long.
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() < 3000) {
        // A frame with no channel or data still counts as traffic for the timer.
        server.send(QStringLiteral("{\"event\":\"noise\"}"));
        QTest::qWait(100);
    }
    // Three seconds passed, twice the timeout, without a ping, so incoming frames restarted the
    // quiet spell.
    QCOMPARE(server.receivedEvents(QStringLiteral("pusher:ping")).size(), 0);
    // Quiet from now on: the ping comes.
    QTRY_COMPARE_WITH_TIMEOUT(server.receivedEvents(QStringLiteral("pusher:ping")).size(), 1, 10000);
    QVERIFY(client->isConnected());
}

void TestPusherClient::serverPingIsAnsweredWithTheSameData_data()
{
    QTest::addColumn<QString>("data");
    // A row whose data is a string holding JSON; the pong must echo it as that same string.
    QTest::newRow("a JSON text") << QStringLiteral("\"{\\\"n\\\":1}\"");
    QTest::newRow("an object") << QStringLiteral("{\"n\":1}");
    // An empty row sends a ping with no data field at all.
    QTest::newRow("none") << QString();
}

void TestPusherClient::serverPingIsAnsweredWithTheSameData()
{
    QFETCH(QString, data);
    FakeRealtimeServer server;
    QVERIFY(server.listen());
    PusherClient *client = fakeClient(server, localOptions(0));
    client->connect();
    QTRY_VERIFY_WITH_TIMEOUT(client->isConnected(), 10000);

    server.send(data.isEmpty() ? QStringLiteral("{\"event\":\"pusher:ping\"}")
                               : QStringLiteral("{\"event\":\"pusher:ping\",\"data\":") + data + QLatin1Char('}'));
    QTRY_COMPARE_WITH_TIMEOUT(server.receivedEvents(QStringLiteral("pusher:pong")).size(), 1, 10000);
    const QJsonObject pong = server.receivedEvents(QStringLiteral("pusher:pong")).first();
    // With no data, the pong should carry none either, and QJsonObject::value gives Undefined for
    // a missing key. Otherwise the value is parsed inside an array so that strings and objects
    // both read.
    const QJsonValue sent = data.isEmpty()
        ? QJsonValue(QJsonValue::Undefined)
        : QJsonDocument::fromJson(QStringLiteral("[%1]").arg(data).toUtf8()).array().first();
    // Comparing as JSON values means a string stays a string and an object stays an object.
    QCOMPARE(pong.value(QStringLiteral("data")), sent);
}

// The tests need an event loop but no GUI.
QTEST_GUILESS_MAIN(TestPusherClient)
#include "test_pusher_client.moc"
