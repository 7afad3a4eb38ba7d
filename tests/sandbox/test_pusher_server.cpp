// The sandbox's realtime server, driven by a real WebSocket client in the same process: the
// frames on the wire are checked, not the server's internals.

#include "pusher_server.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QWebSocket>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

// Runs the realtime server on a loopback port for each test and talks to it through real
// QWebSocket clients, or through a raw QTcpSocket where the bytes on the wire matter. The tests
// check JSON frames, close codes, signals and the counts that PusherServer reports. Client keeps
// an inbox of parsed frames that next() consumes in arrival order, and drainWithPing uses the
// server's in-order handling to prove that nothing else was sent. A global message handler
// collects every line logged under the server's category. cleanup() destroys the server and then
// checks that this log holds no app secret and no 64-digit hex digest. Each *_data function
// supplies the rows for the test of the same name.
constexpr int kWaitMs = 10000;
// connectClient and the default url() only reach connection_established if this equals the app key
// in the default PusherServer::Options.
const QString kKey = QStringLiteral("zarvisandbox00000001");

// HMAC-SHA256 written out from RFC 2104 over a plain hash, so the server's signatures are checked
// against a computation that does not share its code path.
QByteArray referenceHmacSha256(const QByteArray &key, const QByteArray &text)
{
    // SHA-256 works on 64-byte blocks, so the key is padded to, or hashed down from, that size.
    constexpr int block = 64;
    // A key longer than a block is replaced by its 32-byte SHA-256 digest. A shorter key is used
    // as it is, so "a secret" stays 8 bytes.
    QByteArray k = key.size() > block ? QCryptographicHash::hash(key, QCryptographicHash::Sha256) : key;
    // Zero-padding brings any key to exactly 64 bytes; for example, the 8-byte "a secret" gets 56
    // zero bytes.
    k.append(QByteArray(block - k.size(), '\0'));
    QByteArray inner(block, '\0');
    QByteArray outer(block, '\0');
    // Builds the inner and outer pads by XOR-ing each key byte with the two fixed HMAC constants.
    for (int i = 0; i < block; ++i) {
        inner[i] = char(k.at(i) ^ 0x36);
        outer[i] = char(k.at(i) ^ 0x5c);
    }
    // The inner hash covers the inner pad followed by the message.
    const QByteArray innerHash = QCryptographicHash::hash(inner + text, QCryptographicHash::Sha256);
    // The outer hash covers the outer pad followed by the 32-byte inner digest. It is returned as
    // 64 lower-case hex characters, the same form the server puts after "key:".
    return QCryptographicHash::hash(outer + innerHash, QCryptographicHash::Sha256).toHex();
}

// Invalid JSON, or JSON that is not an object, yields an empty QJsonObject. Callers therefore
// cannot tell such a frame apart from "nothing arrived".
QJsonObject parseObject(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Compact form, used both for outgoing frames and for the "data as JSON text" variant, where a
// data object is sent as a string.
QString json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Every line the server logs, captured so each test can check that no secret-derived value
// reached the log. Other categories go to the test's own output.
QStringList g_serverLog;
// Whatever handler was installed before initTestCase. Every line outside the server's category is
// forwarded to it, and cleanupTestCase puts it back.
QtMessageHandler g_previousHandler = nullptr;

// Matches only the exact category name, so a child category such as "sandbox.realtime.x" would go
// to the previous handler.
void captureServerLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A null category is not captured and goes to the previous handler.
    if (context.category && QLatin1String(context.category) == QLatin1String("sandbox.realtime"))
        g_serverLog.append(message);
    else if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// One WebSocket client with an inbox of decoded frames.
class Client : public QObject
{
public:
    // Each text frame is stored twice: raw in log, so later checks can search the exact bytes, and
    // parsed in inbox, for next() to consume.
    Client()
    {
        // Binary frames have no handler here, so they never reach inbox or log.
        connect(&ws, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
            log.append(text);
            inbox.append(parseObject(text));
        });
        // closed is set once and never reset, so a Client cannot be reused after a disconnect.
        connect(&ws, &QWebSocket::disconnected, this, [this] { closed = true; });
    }

    // Returns false both when the connection closes before the handshake completes and when
    // kWaitMs passes. The final state check separates success from a close.
    bool open(const QUrl &url)
    {
        ws.open(url);
        // qWaitFor spins the event loop, which is what lets the socket and the in-process server
        // make progress.
        return QTest::qWaitFor([this] { return ws.state() == QAbstractSocket::ConnectedState || closed; }, kWaitMs)
            && ws.state() == QAbstractSocket::ConnectedState;
    }

    // The next frame, or an empty object when none arrives in time.
    QJsonObject next()
    {
        // Waits up to kWaitMs for the first frame, spinning the event loop meanwhile; frames are
        // taken in arrival order.
        if (!QTest::qWaitFor([this] { return !inbox.isEmpty(); }, kWaitMs))
            return {};
        return inbox.takeFirst();
    }

    bool waitClosed()
    {
        return QTest::qWaitFor([this] { return closed; }, kWaitMs);
    }

    void send(const QString &text) { ws.sendTextMessage(text); }
    void send(const QJsonObject &object) { send(json(object)); }

    // Sends a ping and returns every frame that arrived before its pong: the server handles a
    // connection's messages in order, so this shows what an earlier message did or did not cause.
    QList<QJsonObject> drainWithPing()
    {
        // Data is sent as an object, one of the forms clientPingGetsPong shows the server accepts.
        send(QStringLiteral(R"({"event":"pusher:ping","data":{}})"));
        QList<QJsonObject> before;
        for (;;) {
            const QJsonObject frame = next();
            // An empty frame means a timeout, or a frame that was not a JSON object.
            if (frame.isEmpty()) {
                // A missing pong must fail the caller's comparison with an empty list.
                before.append(QJsonObject{{QStringLiteral("event"), QStringLiteral("(no pong)")}});
                return before;
            }
            // The first pong ends the drain, and everything collected before it is returned.
            // Frames after the pong stay in inbox.
            if (frame.value(QStringLiteral("event")).toString() == QLatin1String("pusher:pong"))
                return before;
            // Non-pong frames here are ones the earlier message, or a publish, caused before the
            // ping was handled.
            before.append(frame);
        }
    }

    // Public so that tests can open it without waiting, send binary frames, or read closeCode and
    // closeReason.
    QWebSocket ws;
    // Frames not yet taken by next(), oldest first.
    QList<QJsonObject> inbox;
    QStringList log; // every frame received, kept
    // Becomes true on the socket's disconnected signal, whether the close was clean or an abort.
    bool closed = false;
};

// Frames a server sent (unmasked), parsed from the raw bytes after the handshake. The Qt client
// reports an aborted connection as a normal close, so an abort is checked on the wire.
struct WireFrame
{
    // Low four bits of the first frame byte: 1 is a text frame and 8 is a close frame.
    int opcode = 0;
    QByteArray payload;
};

// Walks the frames one after another. A 7-bit length of 126 means a 2-byte big-endian length
// follows, and 127 means an 8-byte one. For example, bytes 0x7e 0x01 0x00 give length 256 with a
// 4-byte header. No masking key is read, because server frames are unmasked. The FIN and reserved
// bits are ignored.
QList<WireFrame> parseServerFrames(QByteArray bytes)
{
    QList<WireFrame> frames;
    while (bytes.size() >= 2) {
        const int opcode = static_cast<unsigned char>(bytes.at(0)) & 0x0f;
        // Bit 0x80 is the mask flag, dropped here.
        quint64 length = static_cast<unsigned char>(bytes.at(1)) & 0x7f;
        int header = 2;
        if (length == 126 || length == 127) {
            const int extra = length == 126 ? 2 : 8;
            // A header that is cut off ends the parse and keeps the frames read so far.
            if (bytes.size() < 2 + extra)
                break;
            length = 0;
            for (int i = 0; i < extra; ++i)
                length = (length << 8) | static_cast<unsigned char>(bytes.at(2 + i));
            header += extra;
        }
        // The same goes for a payload shorter than its declared length: a partial trailing frame
        // is not returned.
        if (quint64(bytes.size() - header) < length)
            break;
        frames.append({opcode, bytes.mid(header, qsizetype(length))});
        // Consumes the frame just read, so the loop continues with the next one.
        bytes.remove(0, header + qsizetype(length));
    }
    return frames;
}

// A null auth or channelData leaves its key out of data; any non-null value, even an empty one, is
// inserted. The "missing" and "empty" rows of badSignatureIsRefused rely on this.
QJsonObject subscribeMessage(const QString &channel, const QString &auth = {}, const QString &channelData = {})
{
    QJsonObject data{{QStringLiteral("channel"), channel}};
    if (!auth.isNull())
        data.insert(QStringLiteral("auth"), auth);
    if (!channelData.isNull())
        data.insert(QStringLiteral("channel_data"), channelData);
    return {{QStringLiteral("event"), QStringLiteral("pusher:subscribe")}, {QStringLiteral("data"), data}};
}

} // namespace

class TestPusherServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<PusherServer> m_server;

    // Replacing m_server destroys the previous server. Port 0 lets the system choose a free port,
    // which url() later reads back. If listening fails, qFatal ends the whole run rather than just
    // this test.
    PusherServer &makeServer(PusherServer::Options options = {})
    {
        m_server = std::make_unique<PusherServer>(options);
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            qFatal("the test server cannot listen");
        return *m_server;
    }

    // A null argument selects the default path, with kKey and protocol=7. Any non-null argument,
    // even an empty one, is used as the path and query verbatim. The host is the IPv4 loopback
    // address, matching the address the server listens on.
    QUrl url(const QString &pathAndQuery = {}) const
    {
        const QString rest = pathAndQuery.isNull()
            ? QStringLiteral("/app/%1?protocol=7&client=zarvi-test&version=0.1&flash=false").arg(kKey)
            : pathAndQuery;
        return QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(m_server->port()).arg(rest));
    }

    // Connects a client and reads its connection_established; returns its socket id.
    QString connectClient(Client &client)
    {
        if (!client.open(url()))
            return {};
        const QJsonObject frame = client.next();
        if (frame.value(QStringLiteral("event")).toString() != QLatin1String("pusher:connection_established"))
            return {};
        // In connection_established, data is itself a JSON text, so it is parsed a second time to
        // read socket_id.
        return parseObject(frame.value(QStringLiteral("data")).toString())
            .value(QStringLiteral("socket_id"))
            .toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Turns on the server's debug lines so its log is not empty. Otherwise the secret and
        // digest checks in cleanup would pass trivially.
        QLoggingCategory::setFilterRules(QStringLiteral("sandbox.realtime.debug=true"));
        g_previousHandler = qInstallMessageHandler(captureServerLog);
    }

    void cleanupTestCase() { qInstallMessageHandler(g_previousHandler); }

    // The server is destroyed first so that anything it logs while shutting down is also checked.
    // The two exempt tests never start a listening server, so an empty log is expected there.
    void cleanup()
    {
        m_server.reset();
        const QString log = g_serverLog.join(QLatin1Char('\n'));
        g_serverLog.clear();
        QVERIFY2(!log.isEmpty() || QTest::currentTestFunction() == QLatin1String("signatureMatchesIndependentHmac")
                     || QTest::currentTestFunction() == QLatin1String("startBeforeListenFails"),
                 "the server logs nothing: the check below would prove nothing");
        const PusherServer::Options defaults;
        // The check uses the default secret, which is the one every server made through
        // makeServer() carries.
        QVERIFY2(!log.contains(QString::fromUtf8(defaults.appSecret)), "the app secret was logged");
        // 64 hex digits is the length of a SHA-256 hex digest, such as the signature part of an
        // auth string. None may appear anywhere in the log.
        static const QRegularExpression digest(QStringLiteral("[0-9a-fA-F]{64}"));
        QVERIFY2(!digest.match(log).hasMatch(), qPrintable(log));
    }

    void connectionEstablishedShapeAndUniqueIds()
    {
        PusherServer::Options options;
        options.activityTimeoutSeconds = 77;
        makeServer(options);
        QSignalSpy connected(m_server.get(), &PusherServer::clientConnected);
        // Two positive decimal integers without leading zeros, joined by a dot, e.g. "1234.5678".
        const QRegularExpression idPattern(QStringLiteral("^([1-9][0-9]*)\\.([1-9][0-9]*)$"));

        Client clients[5];
        QSet<QString> ids;
        for (Client &client : clients) {
            QVERIFY(client.open(url()));
            const QJsonObject frame = client.next();
            QCOMPARE(frame.value(QStringLiteral("event")).toString(), QStringLiteral("pusher:connection_established"));
            // connection_established is not tied to any channel.
            QVERIFY(!frame.contains(QStringLiteral("channel")));
            QVERIFY2(frame.value(QStringLiteral("data")).isString(), "data must be a JSON text");
            const QJsonObject data = parseObject(frame.value(QStringLiteral("data")).toString());
            QCOMPARE(data.value(QStringLiteral("activity_timeout")).toInt(), 77);
            const QString id = data.value(QStringLiteral("socket_id")).toString();
            QVERIFY2(idPattern.match(id).hasMatch(), qPrintable(id));
            ids.insert(id);
        }
        // Five distinct ids in the set prove that no id was handed out twice.
        QCOMPARE(ids.size(), 5);
        QCOMPARE(m_server->connectionCount(), 5);
        QCOMPARE(connected.size(), 5);
        // clientConnected carries the socket id as its first argument, and it must be one of the
        // ids the clients saw.
        QVERIFY(ids.contains(connected.at(2).at(0).toString()));
    }

    void refusedConnections_data()
    {
        QTest::addColumn<QString>("pathAndQuery");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // Wrong key, foreign paths and extra path segments all give 4001. A missing, old or
        // non-numeric protocol gives 4007. An empty message means the text is not compared.
        QTest::newRow("wrong key")
            << QStringLiteral("/app/otherkey000000001?protocol=7") << 4001
            << QStringLiteral("App key otherkey000000001 not in this cluster. Did you forget to specify the cluster?");
        QTest::newRow("other path") << QStringLiteral("/socket?protocol=7") << 4001 << QString();
        QTest::newRow("key with extra path") << QStringLiteral("/app/%1/x?protocol=7").arg(kKey) << 4001 << QString();
        QTest::newRow("old protocol") << QStringLiteral("/app/%1?protocol=4").arg(kKey) << 4007
                                      << QStringLiteral("Unsupported protocol version");
        QTest::newRow("no protocol") << QStringLiteral("/app/%1").arg(kKey) << 4007
                                     << QStringLiteral("Unsupported protocol version");
        QTest::newRow("protocol not a number") << QStringLiteral("/app/%1?protocol=seven").arg(kKey) << 4007
                                               << QStringLiteral("Unsupported protocol version");
    }

    void refusedConnections()
    {
        QFETCH(QString, pathAndQuery);
        QFETCH(int, code);
        QFETCH(QString, message);
        makeServer();
        QSignalSpy connected(m_server.get(), &PusherServer::clientConnected);
        QSignalSpy gone(m_server.get(), &PusherServer::clientDisconnected);
        Client client;
        // Opened directly rather than through open(), because the socket may close right after the
        // handshake. next() does the waiting.
        client.ws.open(url(pathAndQuery));
        const QJsonObject frame = client.next();
        QCOMPARE(frame.value(QStringLiteral("event")).toString(), QStringLiteral("pusher:error"));
        const QJsonObject data = frame.value(QStringLiteral("data")).toObject();
        QCOMPARE(data.value(QStringLiteral("code")).toInt(), code);
        if (!message.isEmpty())
            QCOMPARE(data.value(QStringLiteral("message")).toString(), message);
        QVERIFY(client.waitClosed());
        // The WebSocket close code must equal the code in the pusher:error frame sent before it.
        QCOMPARE(int(client.ws.closeCode()), code);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->connectionCount(), 0, kWaitMs);
        QCOMPARE(connected.size(), 0);
        QCOMPARE(gone.size(), 0); // never announced, so no end is announced either
    }

    void clientPingGetsPong_data()
    {
        QTest::addColumn<QString>("ping");
        // The server must answer all three forms of the data field: object, JSON text, or missing.
        QTest::newRow("data object") << QStringLiteral(R"({"event":"pusher:ping","data":{}})");
        QTest::newRow("data text") << QStringLiteral(R"({"event":"pusher:ping","data":"{}"})");
        QTest::newRow("no data") << QStringLiteral(R"({"event":"pusher:ping"})");
    }

    void clientPingGetsPong()
    {
        QFETCH(QString, ping);
        makeServer();
        Client client;
        QVERIFY(!connectClient(client).isEmpty());
        client.send(ping);
        const QJsonObject frame = client.next();
        QCOMPARE(frame.value(QStringLiteral("event")).toString(), QStringLiteral("pusher:pong"));
        // The pong's data is the JSON text "{}", not an object.
        QCOMPARE(frame.value(QStringLiteral("data")).toString(), QStringLiteral("{}"));
        QVERIFY(!frame.contains(QStringLiteral("channel")));
    }

    void serverPingsAndClosesWithoutPong()
    {
        PusherServer::Options options;
        // One second of silence triggers a ping, and one more second without an answer closes the
        // connection. Each next() waits up to kWaitMs, well beyond these delays.
        options.activityTimeoutSeconds = 1;
        options.pongTimeoutSeconds = 1;
        makeServer(options);
        QSignalSpy gone(m_server.get(), &PusherServer::clientDisconnected);
        Client client;
        const QString id = connectClient(client);
        QVERIFY(!id.isEmpty());

        // First quiet spell: the server pings; a pong keeps the connection.
        QJsonObject frame = client.next();
        QCOMPARE(frame.value(QStringLiteral("event")).toString(), QStringLiteral("pusher:ping"));
        QCOMPARE(frame.value(QStringLiteral("data")).toString(), QStringLiteral("{}"));
        // Data is sent as an object; the test only needs the server to see some reply.
        client.send(QStringLiteral(R"({"event":"pusher:pong","data":{}})"));

        // Second: any message counts as a sign of life, not only a pong.
        frame = client.next();
        QCOMPARE(frame.value(QStringLiteral("event")).toString(), QStringLiteral("pusher:ping"));
        QVERIFY(!client.closed);
        // The subscription is a public channel, so no auth is needed, and it doubles as the sign
        // of life.
        client.send(subscribeMessage(QStringLiteral("lobby")));
        QCOMPARE(client.next().value(QStringLiteral("event")).toString(),
                 QStringLiteral("pusher_internal:subscription_succeeded"));

        // Third: silence after the ping ends the connection.
        frame = client.next();
        QCOMPARE(frame.value(QStringLiteral("event")).toString(), QStringLiteral("pusher:ping"));
        QVERIFY(client.waitClosed());
        // 4201 is the close code this server uses for a missing pong, with the reason text checked
        // next.
        QCOMPARE(int(client.ws.closeCode()), 4201);
        QCOMPARE(client.ws.closeReason(), QStringLiteral("Pong reply not received"));
        QTRY_COMPARE_WITH_TIMEOUT(gone.size(), 1, kWaitMs);
        // The disconnect signal carries the same socket id that connection_established gave.
        QCOMPARE(gone.at(0).at(0).toString(), id);
        // Closing the connection also ends its channel subscriptions.
        QVERIFY(!m_server->isSubscribed(QStringLiteral("lobby")));
    }

    void signatureMatchesIndependentHmac_data()
    {
        QTest::addColumn<QString>("socketId");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("channelData");
        // Private rows sign without channel data and presence rows sign with it. The non-ASCII row
        // checks that the text is hashed as UTF-8.
        QTest::newRow("private") << QStringLiteral("1234.5678") << QStringLiteral("private-user.7") << QString();
        QTest::newRow("presence") << QStringLiteral("99.1") << QStringLiteral("presence-room")
                                  << QStringLiteral(R"({"user_id":"7","user_info":{"name":"Ana"}})");
        QTest::newRow("non-ascii channel data")
            << QStringLiteral("5.6") << QStringLiteral("presence-x") << QStringLiteral(R"({"user_id":"é"})");
    }

    void signatureMatchesIndependentHmac()
    {
        QFETCH(QString, socketId);
        QFETCH(QString, channel);
        QFETCH(QString, channelData);
        // The reference itself first, against the published HMAC-SHA256 example.
        QCOMPARE(referenceHmacSha256("key", "The quick brown fox jumps over the lazy dog"),
                 QByteArray("f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8"));

        PusherServer::Options options;
        options.appKey = QStringLiteral("appkey");
        options.appSecret = "a secret";
        // A server that never listens: authSignature needs only the options, and cleanup exempts
        // this test from the non-empty log rule.
        PusherServer server(options);
        // The signed text is "socketId:channel", plus ":channelData" only when channel data is
        // present, e.g. "99.1:presence-room:{...}".
        QString text = socketId + QLatin1Char(':') + channel;
        if (!channelData.isEmpty())
            text += QLatin1Char(':') + channelData;
        // The expected form is the app key, a colon, then the lower-case hex digest.
        const QString expected =
            QStringLiteral("appkey:") + QString::fromLatin1(referenceHmacSha256("a secret", text.toUtf8()));
        QCOMPARE(server.authSignature(socketId, channel, channelData), expected);
    }

    void privateSubscriptionReceivesEvents()
    {
        makeServer();
        QSignalSpy subscribed(m_server.get(), &PusherServer::subscribed);
        Client client;
        const QString id = connectClient(client);
        QVERIFY(!id.isEmpty());
        const QString channel = QStringLiteral("private-user.7");
        // The auth is made by the server's own authSignature for this socket id. The HMAC test
        // above shows that function agrees with the reference.
        client.send(subscribeMessage(channel, m_server->authSignature(id, channel)));

        QJsonObject frame = client.next();
        QCOMPARE(frame.value(QStringLiteral("event")).toString(),
                 QStringLiteral("pusher_internal:subscription_succeeded"));
        QCOMPARE(frame.value(QStringLiteral("channel")).toString(), channel);
        // The success frame for a private channel carries the JSON text "{}" as data.
        QCOMPARE(frame.value(QStringLiteral("data")).toString(), QStringLiteral("{}"));
        QCOMPARE(subscribed.size(), 1);
        QCOMPARE(subscribed.at(0).at(0).toString(), id);
        QCOMPARE(subscribed.at(0).at(1).toString(), channel);
        QVERIFY(m_server->isSubscribed(channel));

        // Data with escaped quotes, a newline and non-ASCII text, which must arrive as the same
        // string character for character.
        const QString data = QStringLiteral("{\"message\":{\"id\":1,\"text\":\"a \\\"quoted\\\" line\\nand ção\"}}");
        // publish returns how many connections the event was sent to; here that is the single
        // subscriber.
        QCOMPARE(m_server->publish(channel, QStringLiteral("NewActiveMessageEvent"), data), 1);
        frame = client.next();
        QCOMPARE(frame.value(QStringLiteral("event")).toString(), QStringLiteral("NewActiveMessageEvent"));
        QCOMPARE(frame.value(QStringLiteral("channel")).toString(), channel);
        QVERIFY2(frame.value(QStringLiteral("data")).isString(), "event data must be a JSON text");
        // The published text is carried as a JSON string and must come back unchanged after the
        // frame is decoded.
        QCOMPARE(frame.value(QStringLiteral("data")).toString(), data);
        QCOMPARE(parseObject(data).value(QStringLiteral("message")).toObject().value(QStringLiteral("id")).toInt(), 1);
    }

    void publishRawTextIsEscaped()
    {
        makeServer();
        Client client;
        QVERIFY(!connectClient(client).isEmpty());
        client.send(subscribeMessage(QStringLiteral("public")));
        QVERIFY(!client.next().isEmpty());
        // Not valid JSON, with a quote, a backslash, a tab and an open brace. next() only returns
        // it if the server escaped it into a valid string field.
        const QString data = QStringLiteral("not json \" \\ \t {");
        QCOMPARE(m_server->publish(QStringLiteral("public"), QStringLiteral("Broken"), data), 1);
        QCOMPARE(client.next().value(QStringLiteral("data")).toString(), data);
    }

    void badSignatureIsRefused_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("kind");
        // Each kind names how the auth is spoiled in badSignatureIsRefused. Two rows use a
        // different channel: a private channel signed for another one, and a presence channel.
        QTest::newRow("wrong digest") << QStringLiteral("private-user.7") << QStringLiteral("digest");
        QTest::newRow("missing auth") << QStringLiteral("private-user.7") << QStringLiteral("missing");
        QTest::newRow("empty auth") << QStringLiteral("private-user.7") << QStringLiteral("empty");
        QTest::newRow("signed for another channel") << QStringLiteral("private-company.3") << QStringLiteral("channel");
        QTest::newRow("signed for another socket") << QStringLiteral("private-user.7") << QStringLiteral("socket");
        QTest::newRow("wrong key prefix") << QStringLiteral("private-user.7") << QStringLiteral("key");
        QTest::newRow("upper-case digest") << QStringLiteral("private-user.7") << QStringLiteral("upper");
        QTest::newRow("presence without channel data signed")
            << QStringLiteral("presence-room") << QStringLiteral("presence");
    }

    void badSignatureIsRefused()
    {
        QFETCH(QString, channel);
        QFETCH(QString, kind);
        makeServer();
        Client client;
        const QString id = connectClient(client);
        QVERIFY(!id.isEmpty());
        const QString good = m_server->authSignature(id, channel);
        // The text after the first colon, i.e. the correct hex digest on its own.
        const QString digest = good.section(QLatin1Char(':'), 1);
        QString auth;
        QString channelData;
        // "missing" matches no branch, so auth stays null and subscribeMessage omits the field.
        // "channel" signs private-user.7 while subscribing to the row's private-company.3. "key"
        // keeps the right digest under a wrong prefix. "upper" shows the digest is compared
        // case-sensitively.
        if (kind == QLatin1String("digest"))
            auth = kKey + QLatin1Char(':') + QString(64, QLatin1Char('0'));
        else if (kind == QLatin1String("empty"))
            auth = QLatin1String("");
        else if (kind == QLatin1String("channel"))
            auth = m_server->authSignature(id, QStringLiteral("private-user.7"));
        else if (kind == QLatin1String("socket"))
            auth = m_server->authSignature(QStringLiteral("1.2"), channel);
        else if (kind == QLatin1String("key"))
            auth = QStringLiteral("otherkey:") + digest;
        else if (kind == QLatin1String("upper"))
            auth = kKey + QLatin1Char(':') + digest.toUpper();
        else if (kind == QLatin1String("presence")) {
            channelData = QStringLiteral(R"({"user_id":"7"})");
            // The digest signs the socket and channel only, while channel data is also sent, so
            // the server's expected text includes data the signature did not cover.
            auth = good; // signed without the channel data that is sent
        }
        client.send(subscribeMessage(channel, auth, channelData));

        const QJsonObject frame = client.next();
        QCOMPARE(frame.value(QStringLiteral("event")).toString(), QStringLiteral("pusher:error"));
        const QJsonObject data = frame.value(QStringLiteral("data")).toObject();
        QCOMPARE(data.value(QStringLiteral("code")).toInt(), 4009);
        const QString message = data.value(QStringLiteral("message")).toString();
        // The error quotes the socket id and channel that should have been signed, then echoes the
        // auth received. For a null auth that echo is empty.
        QVERIFY2(message.startsWith(
                     QStringLiteral("Invalid signature: Expected HMAC SHA256 hex digest of %1:%2").arg(id, channel)),
                 qPrintable(message));
        QVERIFY2(message.endsWith(QStringLiteral(", but got ") + auth), qPrintable(message));
        // The right answer, in any case, never leaves the server.
        const QString expected = m_server->authSignature(id, channel, channelData).section(QLatin1Char(':'), 1);
        // Skipped when the sent auth already contains the correct digest, as in the "key" row,
        // because the error legitimately echoes it back.
        if (!auth.contains(expected))
            QVERIFY2(!client.log.join(QLatin1Char('\n')).contains(expected),
                     qPrintable(client.log.join(QLatin1Char('\n'))));
        QVERIFY(client.waitClosed());
        // The signature error both reports 4009 and closes the connection with that same code.
        QCOMPARE(int(client.ws.closeCode()), 4009);
        QVERIFY(!m_server->isSubscribed(channel));
    }

    void publicChannelNeedsNoAuth()
    {
        makeServer();
        Client client;
        QVERIFY(!connectClient(client).isEmpty());
        // A name without a private- or presence- prefix is subscribed with no auth field at all.
        client.send(subscribeMessage(QStringLiteral("announcements")));
        const QJsonObject frame = client.next();
        QCOMPARE(frame.value(QStringLiteral("event")).toString(),
                 QStringLiteral("pusher_internal:subscription_succeeded"));
        QCOMPARE(frame.value(QStringLiteral("channel")).toString(), QStringLiteral("announcements"));
        QCOMPARE(m_server->publish(QStringLiteral("announcements"), QStringLiteral("Hello"), QStringLiteral("{}")), 1);
        QCOMPARE(client.next().value(QStringLiteral("event")).toString(), QStringLiteral("Hello"));
    }

    void subscribeAndUnsubscribeDataForms_data()
    {
        QTest::addColumn<bool>("asText");
        // Both subscribe and unsubscribe are sent with their data as an object, or as that object
        // serialised to a JSON string.
        QTest::newRow("data as object") << false;
        QTest::newRow("data as JSON text") << true;
    }

    void subscribeAndUnsubscribeDataForms()
    {
        QFETCH(bool, asText);
        makeServer();
        Client client;
        const QString id = connectClient(client);
        QVERIFY(!id.isEmpty());
        const QString channel = QStringLiteral("private-session.42");
        QJsonObject subscribe = subscribeMessage(channel, m_server->authSignature(id, channel));
        QJsonObject unsubscribe{{QStringLiteral("event"), QStringLiteral("pusher:unsubscribe")},
                                {QStringLiteral("data"), QJsonObject{{QStringLiteral("channel"), channel}}}};
        if (asText) {
            // Replaces each data object with its compact JSON text.
            subscribe.insert(QStringLiteral("data"), json(subscribe.value(QStringLiteral("data")).toObject()));
            unsubscribe.insert(QStringLiteral("data"), json(unsubscribe.value(QStringLiteral("data")).toObject()));
        }

        client.send(subscribe);
        QCOMPARE(client.next().value(QStringLiteral("event")).toString(),
                 QStringLiteral("pusher_internal:subscription_succeeded"));
        QCOMPARE(m_server->publish(channel, QStringLiteral("E1"), QStringLiteral("{}")), 1);
        QCOMPARE(client.next().value(QStringLiteral("event")).toString(), QStringLiteral("E1"));

        client.send(unsubscribe);
        // An empty list means the unsubscribe was handled before the ping and produced no frame.
        QCOMPARE(client.drainWithPing(), QList<QJsonObject>{}); // the unsubscribe is handled, silently
        QVERIFY(!m_server->isSubscribed(channel));
        // Zero recipients once the only subscriber has left.
        QCOMPARE(m_server->publish(channel, QStringLiteral("E2"), QStringLiteral("{}")), 0);
        QCOMPARE(client.drainWithPing(), QList<QJsonObject>{});
        QVERIFY(!client.closed);
    }

    void subscribingTwiceIsHarmless()
    {
        makeServer();
        Client client;
        const QString id = connectClient(client);
        QVERIFY(!id.isEmpty());
        const QString channel = QStringLiteral("private-company.3");
        // Each repeated subscribe is answered with its own success frame.
        for (int i = 0; i < 2; ++i) {
            client.send(subscribeMessage(channel, m_server->authSignature(id, channel)));
            QCOMPARE(client.next().value(QStringLiteral("event")).toString(),
                     QStringLiteral("pusher_internal:subscription_succeeded"));
        }
        // Still one recipient: a second subscribe does not add the connection twice, and
        // drainWithPing shows only one frame arrives.
        QCOMPARE(m_server->publish(channel, QStringLiteral("Once"), QStringLiteral("{}")), 1);
        const QList<QJsonObject> frames = client.drainWithPing();
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames.at(0).value(QStringLiteral("event")).toString(), QStringLiteral("Once"));
    }

    void badMessagesKeepTheConnection_data()
    {
        QTest::addColumn<QString>("message");
        // The first fifteen rows expect a null code; only the client-event row expects 4301.
        QTest::addColumn<int>("code"); // -1: the error's code is null
        QTest::newRow("not JSON") << QStringLiteral("hello") << -1;
        QTest::newRow("truncated JSON") << QStringLiteral(R"({"event":"pusher:ping")") << -1;
        // Sends a zero-length text frame.
        QTest::newRow("empty text") << QString() << -1;
        QTest::newRow("array") << QStringLiteral("[1,2]") << -1;
        QTest::newRow("null") << QStringLiteral("null") << -1;
        QTest::newRow("no event") << QStringLiteral(R"({"data":{}})") << -1;
        QTest::newRow("event not text") << QStringLiteral(R"({"event":5})") << -1;
        QTest::newRow("subscribe data number") << QStringLiteral(R"({"event":"pusher:subscribe","data":5})") << -1;
        QTest::newRow("subscribe data broken text")
            << QStringLiteral("{\"event\":\"pusher:subscribe\",\"data\":\"{\\\"channel\\\"\"}") << -1;
        QTest::newRow("subscribe channel number")
            << QStringLiteral(R"({"event":"pusher:subscribe","data":{"channel":7}})") << -1;
        QTest::newRow("subscribe no channel") << QStringLiteral(R"({"event":"pusher:subscribe","data":{}})") << -1;
        QTest::newRow("subscribe auth number")
            << QStringLiteral(R"({"event":"pusher:subscribe","data":{"channel":"private-a","auth":5}})") << -1;
        QTest::newRow("unsubscribe without data") << QStringLiteral(R"({"event":"pusher:unsubscribe"})") << -1;
        QTest::newRow("unknown event") << QStringLiteral(R"({"event":"pusher:whatever","data":{}})") << -1;
        QTest::newRow("client event") << QStringLiteral(R"({"event":"client-typing","channel":"private-a","data":{}})")
                                      << 4301;
    }

    void badMessagesKeepTheConnection()
    {
        QFETCH(QString, message);
        QFETCH(int, code);
        makeServer();
        Client client;
        QVERIFY(!connectClient(client).isEmpty());
        client.send(message);
        const QJsonObject frame = client.next();
        QCOMPARE(frame.value(QStringLiteral("event")).toString(), QStringLiteral("pusher:error"));
        // Unlike connection_established, an error's data arrives as a JSON object.
        const QJsonObject data = frame.value(QStringLiteral("data")).toObject();
        if (code < 0)
            QVERIFY(data.value(QStringLiteral("code")).isNull());
        else
            QCOMPARE(data.value(QStringLiteral("code")).toInt(), code);
        QVERIFY(!data.value(QStringLiteral("message")).toString().isEmpty());
        // No further frame follows the error, the pong still comes back, and the connection stays
        // open.
        QCOMPARE(client.drainWithPing(), QList<QJsonObject>{});
        QVERIFY(!client.closed);
        QCOMPARE(m_server->connectionCount(), 1);
    }

    void frameSizeLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("kept");
        // The limit is inclusive: 1024 bytes is accepted and 1025 is not.
        QTest::newRow("at the limit") << 1024 << true;
        QTest::newRow("one byte over") << 1025 << false;
        QTest::newRow("far over") << 100000 << false;
    }

    void frameSizeLimit()
    {
        QFETCH(int, size);
        QFETCH(bool, kept);
        PusherServer::Options options;
        options.maxFrameBytes = 1024;
        makeServer(options);
        Client client;
        QVERIFY(!connectClient(client).isEmpty());
        // A valid ping padded to exactly `size` bytes.
        const QString head = QStringLiteral(R"({"event":"pusher:ping","data":")");
        const QString tail = QStringLiteral(R"("})");
        client.send(head + QString(size - head.size() - tail.size(), QLatin1Char('x')) + tail);
        if (kept) {
            QCOMPARE(client.next().value(QStringLiteral("event")).toString(), QStringLiteral("pusher:pong"));
            QVERIFY(!client.closed);
        } else {
            // Frames over the limit close the connection with the standard "too much data" code.
            QVERIFY(client.waitClosed());
            QCOMPARE(client.ws.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
        }
    }

    void binaryFrameCloses()
    {
        makeServer();
        Client client;
        QVERIFY(!connectClient(client).isEmpty());
        // Valid JSON, but sent as a binary frame. The server closes with the "unsupported data
        // type" code.
        client.ws.sendBinaryMessage(QByteArray(R"({"event":"pusher:ping","data":{}})"));
        QVERIFY(client.waitClosed());
        QCOMPARE(client.ws.closeCode(), QWebSocketProtocol::CloseCodeDatatypeNotSupported);
    }

    void publishCountsSubscribers()
    {
        makeServer();
        Client a, b, other;
        const QString channel = QStringLiteral("private-department.5");
        for (Client *client : {&a, &b}) {
            const QString id = connectClient(*client);
            QVERIFY(!id.isEmpty());
            client->send(subscribeMessage(channel, m_server->authSignature(id, channel)));
            QCOMPARE(client->next().value(QStringLiteral("event")).toString(),
                     QStringLiteral("pusher_internal:subscription_succeeded"));
        }
        QVERIFY(!connectClient(other).isEmpty());
        other.send(subscribeMessage(QStringLiteral("elsewhere")));
        QVERIFY(!other.next().isEmpty());
        // Reports the channels that currently have a subscriber, across all connections.
        QCOMPARE(m_server->subscribedChannels(), (QSet<QString>{channel, QStringLiteral("elsewhere")}));

        // Two recipients: a and b, not other.
        QCOMPARE(m_server->publish(channel, QStringLiteral("HoldingSessionEvent"), QStringLiteral(R"({"id":3})")), 2);
        for (Client *client : {&a, &b}) {
            const QJsonObject frame = client->next();
            QCOMPARE(frame.value(QStringLiteral("event")).toString(), QStringLiteral("HoldingSessionEvent"));
            QCOMPARE(frame.value(QStringLiteral("data")).toString(), QStringLiteral(R"({"id":3})"));
        }
        // The client on another channel receives nothing.
        QCOMPARE(other.drainWithPing(), QList<QJsonObject>{});
        // Publishing to a channel nobody joined reaches zero connections.
        QCOMPARE(m_server->publish(QStringLiteral("private-nobody"), QStringLiteral("X"), QStringLiteral("{}")), 0);
    }

    void dropAllDisconnectsAbruptly()
    {
        makeServer();
        QSignalSpy gone(m_server.get(), &PusherServer::clientDisconnected);
        Client a, b;
        QVERIFY(!connectClient(a).isEmpty());
        QVERIFY(!connectClient(b).isEmpty());
        a.send(subscribeMessage(QStringLiteral("lobby")));
        QVERIFY(!a.next().isEmpty());
        // Drops every connection but keeps listening, as the fresh connection at the end proves.
        m_server->dropAll();
        QVERIFY(a.waitClosed());
        QVERIFY(b.waitClosed());
        QVERIFY(a.inbox.isEmpty()); // no error event either: the wire-level check is abortSendsNoCloseFrame
        QTRY_COMPARE_WITH_TIMEOUT(m_server->connectionCount(), 0, kWaitMs);
        // Each dropped connection is announced once, and the subscriptions of every dropped
        // connection are cleared.
        QCOMPARE(gone.size(), 2);
        QVERIFY(m_server->subscribedChannels().isEmpty());
        QVERIFY(m_server->isListening());
        Client again;
        QVERIFY(!connectClient(again).isEmpty());
    }

    void abortSendsNoCloseFrame_data()
    {
        QTest::addColumn<QString>("action");
        // 0 means no close frame may arrive. Otherwise the close frame's status code must equal
        // this value.
        QTest::addColumn<int>("closeCode"); // 0: no close frame may arrive
        QTest::newRow("dropAll") << QStringLiteral("dropAll") << 0;
        QTest::newRow("stop") << QStringLiteral("stop") << 0;
        // The control case: a refusal does send a close frame, and the reading below sees it.
        QTest::newRow("refused key") << QStringLiteral("wrong key") << 4001;
    }

    void abortSendsNoCloseFrame()
    {
        QFETCH(QString, action);
        QFETCH(int, closeCode);
        makeServer();
        QTcpSocket tcp;
        QByteArray received;
        // Collects every byte the server sends, including the handshake response.
        connect(&tcp, &QTcpSocket::readyRead, this, [&] { received += tcp.readAll(); });
        tcp.connectToHost(QHostAddress::LocalHost, m_server->port());
        QVERIFY(tcp.waitForConnected(kWaitMs));
        // The "wrong key" row asks for an unknown key to provoke the refusal path.
        const QString key = action == QLatin1String("wrong key") ? QStringLiteral("otherkey") : kKey;
        // A hand-written client handshake, so no client library sits between the test and the
        // wire.
        tcp.write(QStringLiteral("GET /app/%1?protocol=7 HTTP/1.1\r\nHost: 127.0.0.1:%2\r\nUpgrade: websocket\r\n"
                                 "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                 "Sec-WebSocket-Version: 13\r\n\r\n")
                      .arg(key)
                      .arg(m_server->port())
                      .toLatin1());
        // Waits for the server's first text frame, which for a refusal is the error frame rather
        // than connection_established.
        QTRY_VERIFY_WITH_TIMEOUT(
            received.contains(action == QLatin1String("wrong key") ? "pusher:error" : "connection_established"),
            kWaitMs);
        if (action == QLatin1String("dropAll"))
            m_server->dropAll();
        else if (action == QLatin1String("stop"))
            m_server->stop();
        // Waits until the server has closed the TCP connection, then collects any bytes still
        // buffered.
        QTRY_COMPARE_WITH_TIMEOUT(tcp.state(), QAbstractSocket::UnconnectedState, kWaitMs);
        received += tcp.readAll();

        // Frames start after the blank line ending the 101 response headers.
        const qsizetype headEnd = received.indexOf("\r\n\r\n");
        QVERIFY(headEnd > 0);
        QVERIFY2(received.startsWith("HTTP/1.1 101"), received.left(headEnd).constData());
        const QList<WireFrame> frames = parseServerFrames(received.mid(headEnd + 4));
        // Exactly one text frame, plus a close frame only in the refusal case.
        QCOMPARE(frames.size(), closeCode ? 2 : 1);
        QCOMPARE(frames.at(0).opcode, 1);
        if (closeCode) {
            QCOMPARE(frames.at(1).opcode, 8);
            QVERIFY(frames.at(1).payload.size() >= 2);
            // A close payload starts with a big-endian status code, e.g. 4001 arrives as bytes
            // 0x0f 0xa1.
            QCOMPARE((static_cast<unsigned char>(frames.at(1).payload.at(0)) << 8)
                         | static_cast<unsigned char>(frames.at(1).payload.at(1)),
                     closeCode);
        }
    }

    void stopAndStartOnTheSamePort()
    {
        makeServer();
        const quint16 port = m_server->port();
        QVERIFY(port != 0);
        Client first;
        QVERIFY(!connectClient(first).isEmpty());

        // stop() closes the listener and the open connection.
        m_server->stop();
        QVERIFY(!m_server->isListening());
        QVERIFY(first.waitClosed());
        Client refused;
        // With nothing listening, the handshake cannot complete.
        QVERIFY(!refused.open(url()));

        // start() listens again on the same port that was used before stop().
        QVERIFY(m_server->start());
        QVERIFY(m_server->isListening());
        QCOMPARE(m_server->port(), port);
        Client second;
        QVERIFY(!connectClient(second).isEmpty());
        // Only the new connection counts; the first one ended with stop().
        QCOMPARE(m_server->connectionCount(), 1);
    }

    void startBeforeListenFails()
    {
        // Constructed without listen(), so start() has no earlier port to reuse and returns false.
        PusherServer server(PusherServer::Options{});
        QVERIFY(!server.start());
        QVERIFY(!server.isListening());
    }
};

// QTEST_GUILESS_MAIN runs the tests under QCoreApplication. The moc output is included because the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestPusherServer)
#include "test_pusher_server.moc"
