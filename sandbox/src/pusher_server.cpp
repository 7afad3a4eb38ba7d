/*
 * Runs a WebSocket server that speaks the pusher:* event protocol, so a client's realtime code can
 * be exercised against it. Each accepted socket gets a Connection record in m_connections, keyed
 * by the socket, holding its socket id, its channels and two single-shot timers. The record lives
 * from onNewConnection until the socket's disconnected signal, or the destructor, removes and
 * deletes it. Incoming text is parsed in onTextMessage and dispatched to ping, subscribe and
 * unsubscribe handling, while publish() pushes events to open connections on a channel. Refusals
 * are told with a pusher:error event and, where fatal, a close through closeConnection.
 */
#include "pusher_server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lcRealtime, "sandbox.realtime")

namespace {

// These codes go to clients. 4001, 4007, 4009 and 4201 are close codes for a bad path or key,
// protocol, signature and missing pong. 4301 is only the code inside the pusher:error event that
// refuses client- events, which does not close.
constexpr int kCloseAppKey = 4001;
constexpr int kCloseProtocol = 4007;
constexpr int kCloseSignature = 4009;
constexpr int kClosePongTimeout = 4201;
constexpr int kErrorClientEvents = 4301;
constexpr int kSupportedProtocol = 7;
// A peer that never answers our close frame is cut off after this long.
constexpr int kCloseGraceMs = 5000;

// Compares every byte whatever the first difference, so the time taken tells nothing about
// how much of a guessed signature was right.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // A difference in length alone already sets diff. The shorter side reads as zeros, so the loop
    // still runs over the full longer length.
    const qsizetype n = std::max(a.size(), b.size());
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (qsizetype i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a.at(i) : 0);
        const auto y = static_cast<unsigned char>(i < b.size() ? b.at(i) : 0);
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Clients send "data" either as an object or as a JSON text holding one; both are read.
bool readDataObject(const QJsonValue &data, QJsonObject &out)
{
    if (data.isObject()) {
        out = data.toObject();
        return true;
    }
    if (data.isString()) {
        QJsonParseError error{};
        // A text that parses to anything but an object, such as an array, is refused just like a
        // text that is not JSON.
        const QJsonDocument doc = QJsonDocument::fromJson(data.toString().toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && doc.isObject()) {
            out = doc.object();
            return true;
        }
    }
    return false;
}

} // namespace

struct PusherServer::Connection
{
    // Two random numbers joined by '.', unique among live connections when it is assigned.
    QString socketId;
    // Cleared when the connection starts closing, so publish() and isSubscribed() stop counting it
    // at once.
    QSet<QString> channels;
    QTimer *activityTimer = nullptr; // fires after a quiet spell: we send pusher:ping
    QTimer *pongTimer = nullptr;     // fires when the ping went unanswered: we close
    bool established = false;        // refused connections never announce themselves, nor their end
    // Set only by closeConnection. Handlers and timers check it so nothing more is sent after our
    // close frame.
    bool closing = false;
};

PusherServer::PusherServer(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)),
      m_server(new QWebSocketServer(QStringLiteral("zarvi-sandbox"), QWebSocketServer::NonSecureMode, this))
{
    connect(m_server, &QWebSocketServer::newConnection, this, &PusherServer::onNewConnection);
}

PusherServer::~PusherServer()
{
    // No clientDisconnected() from a server that is going away.
    const auto sockets = m_connections.keys();
    // disconnect(this) keeps the disconnected lambda from taking the record a second time. The
    // record is deleted here instead, and then the socket.
    for (QWebSocket *socket : sockets) {
        socket->disconnect(this);
        Connection *connection = m_connections.take(socket);
        delete connection;
        socket->abort();
        delete socket;
    }
}

bool PusherServer::listen(const QHostAddress &address, quint16 port)
{
    // A second listen() replaces the earlier listener rather than failing.
    if (m_server->isListening())
        m_server->close();
    if (!m_server->listen(address, port)) {
        qCWarning(lcRealtime) << "cannot listen on" << address << port << ":" << m_server->errorString();
        return false;
    }
    // The address and the real port are remembered (the real port is the one chosen when 0 was
    // asked). This lets start() listen again on the same port after stop().
    m_address = address;
    m_port = m_server->serverPort();
    qCInfo(lcRealtime) << "listening on" << address << m_port;
    return true;
}

quint16 PusherServer::port() const
{
    // After stop(), this still reports the last port, so a test knows where a restart will listen.
    return m_server->isListening() ? m_server->serverPort() : m_port;
}

bool PusherServer::isListening() const
{
    return m_server->isListening();
}

QString PusherServer::authSignature(const QString &socketId, const QString &channelName,
                                    const QString &channelData) const
{
    // The signed text is the socket id, the channel and, only when given, the channel data, joined
    // by ':'. For socket 12.34 on private-a it is "12.34:private-a". The result has the form
    // "<appKey>:<hex digest>", which a client sends as auth.
    QString text = socketId + QLatin1Char(':') + channelName;
    if (!channelData.isEmpty())
        text += QLatin1Char(':') + channelData;
    const QByteArray digest =
        QMessageAuthenticationCode::hash(text.toUtf8(), m_options.appSecret, QCryptographicHash::Sha256).toHex();
    return m_options.appKey + QLatin1Char(':') + QString::fromLatin1(digest);
}

int PusherServer::publish(const QString &channel, const QString &event, const QString &data)
{
    int count = 0;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        // Closing connections are skipped. The data goes out as the JSON text given, placed as a
        // string in the event.
        if (it.value()->closing || !it.value()->channels.contains(channel))
            continue;
        sendEvent(it.key(), event, data, channel);
        ++count;
    }
    qCDebug(lcRealtime) << "published" << event << "on" << channel << "to" << count << "connection(s)";
    return count;
}

QSet<QString> PusherServer::subscribedChannels() const
{
    QSet<QString> all;
    // A channel held by several connections appears once in the union.
    for (const Connection *connection : m_connections)
        all.unite(connection->channels);
    return all;
}

bool PusherServer::isSubscribed(const QString &channel) const
{
    for (const Connection *connection : m_connections) {
        if (connection->channels.contains(channel))
            return true;
    }
    return false;
}

int PusherServer::connectionCount() const
{
    return int(m_connections.size());
}

void PusherServer::dropAll()
{
    // abort() can report the disconnection synchronously, which edits m_connections.
    const auto sockets = m_connections.keys();
    // The contains() check skips a socket whose record an earlier abort in this loop already
    // removed.
    for (QWebSocket *socket : sockets) {
        if (m_connections.contains(socket))
            socket->abort();
    }
}

void PusherServer::stop()
{
    // The listener is closed before the drop, so no new connection can arrive while the existing
    // ones are being aborted.
    m_server->close();
    dropAll();
    qCInfo(lcRealtime) << "stopped";
}

bool PusherServer::start()
{
    if (m_server->isListening())
        return true;
    // m_port stays 0 until some listen() has succeeded, which tells start() there is no port to
    // return to.
    if (m_port == 0) {
        qCWarning(lcRealtime) << "start() before any successful listen()";
        return false;
    }
    return listen(m_address, m_port);
}

void PusherServer::onNewConnection()
{
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        // The socket becomes a child of this object. It is deleted through deleteLater on
        // disconnection, or by the destructor.
        socket->setParent(this);
        if (m_options.maxFrameBytes > 0) {
            // Qt closes with 1009 itself when a frame or a whole message is larger.
            socket->setMaxAllowedIncomingFrameSize(quint64(m_options.maxFrameBytes));
            socket->setMaxAllowedIncomingMessageSize(quint64(m_options.maxFrameBytes));
        }

        auto *connection = new Connection;
        // bounded(1, INT_MAX) never yields 0. An id is drawn again until no live connection shares
        // it. The new record is not yet in m_connections, so it is never compared with itself.
        do {
            const auto bounded = [] {
                return QString::number(QRandomGenerator::global()->bounded(1, std::numeric_limits<int>::max()));
            };
            connection->socketId = bounded() + QLatin1Char('.') + bounded();
        } while (std::any_of(m_connections.cbegin(), m_connections.cend(),
                             [&](const Connection *c) { return c->socketId == connection->socketId; }));

        // The timers are children of the socket, so they are destroyed with it and never fire for
        // a socket that is gone.
        connection->activityTimer = new QTimer(socket);
        connection->activityTimer->setSingleShot(true);
        connection->pongTimer = new QTimer(socket);
        connection->pongTimer->setSingleShot(true);
        // The record is inserted before any of the checks below, so even a refused socket stays
        // tracked until its disconnected signal removes it.
        m_connections.insert(socket, connection);

        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &message) { onTextMessage(socket, message); });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray &) {
            closeConnection(socket, QWebSocketProtocol::CloseCodeDatatypeNotSupported,
                            QStringLiteral("Binary frames are not supported"));
        });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            // take() returns null when the record was already removed, so a second disconnected
            // does nothing.
            Connection *gone = m_connections.take(socket);
            if (!gone)
                return;
            qCInfo(lcRealtime) << "disconnected" << gone->socketId << "close code" << socket->closeCode();
            const QString id = gone->socketId;
            const bool announced = gone->established;
            delete gone;
            socket->deleteLater();
            // Only connections that received connection_established are announced as gone, which
            // pairs each clientDisconnected with a clientConnected.
            if (announced)
                Q_EMIT clientDisconnected(id);
        });
        connect(connection->activityTimer, &QTimer::timeout, this, [this, socket] {
            Connection *c = m_connections.value(socket);
            if (!c || c->closing)
                return;
            sendEvent(socket, QStringLiteral("pusher:ping"), QStringLiteral("{}"));
            // The ping arms the pong timer, and any incoming message stops it through touch(). A
            // negative pongTimeoutSeconds is clamped to 0, so the timer fires on the next
            // event-loop pass.
            c->pongTimer->start(std::chrono::seconds(std::max(0, m_options.pongTimeoutSeconds)));
        });
        connect(connection->pongTimer, &QTimer::timeout, this, [this, socket] {
            closeConnection(socket, kClosePongTimeout, QStringLiteral("Pong reply not received"));
        });

        // The handshake is over before we see the socket, so a refused key or protocol is told
        // with an error event and a close code, as the reference clients expect.
        const QUrl url = socket->requestUrl();
        const QString path = url.path();
        const QString prefix = QStringLiteral("/app/");
        // The path must be "/app/<key>" with a non-empty key and no further slash. /app/k passes,
        // while /app/ and /app/k/x are refused.
        if (!path.startsWith(prefix) || path.size() == prefix.size()
            || path.indexOf(QLatin1Char('/'), prefix.size()) >= 0) {
            qCInfo(lcRealtime) << "refused path" << path;
            sendError(socket, kCloseAppKey, QStringLiteral("Unknown path %1").arg(path));
            closeConnection(socket, kCloseAppKey, QStringLiteral("Unknown path"));
            // continue leaves the record in m_connections, closing and never established, until
            // the peer or the grace abort ends the socket.
            continue;
        }
        const QString key = path.mid(prefix.size());
        if (key != m_options.appKey) {
            qCInfo(lcRealtime) << "refused app key" << key;
            sendError(
                socket, kCloseAppKey,
                QStringLiteral("App key %1 not in this cluster. Did you forget to specify the cluster?").arg(key));
            closeConnection(socket, kCloseAppKey, QStringLiteral("App key not in this cluster"));
            continue;
        }
        const QUrlQuery query(url);
        bool numeric = false;
        // A missing or non-numeric protocol makes toInt fail and is refused just like a wrong
        // number; only 7 is accepted.
        const int protocol = query.queryItemValue(QStringLiteral("protocol")).toInt(&numeric);
        if (!numeric || protocol != kSupportedProtocol) {
            qCInfo(lcRealtime) << "refused protocol" << query.queryItemValue(QStringLiteral("protocol"));
            sendError(socket, kCloseProtocol, QStringLiteral("Unsupported protocol version"));
            closeConnection(socket, kCloseProtocol, QStringLiteral("Unsupported protocol version"));
            continue;
        }

        qCInfo(lcRealtime) << "connected" << connection->socketId << "client"
                           << query.queryItemValue(QStringLiteral("client"))
                           << query.queryItemValue(QStringLiteral("version"));
        QJsonObject established;
        established.insert(QStringLiteral("socket_id"), connection->socketId);
        // activity_timeout tells the client how long a quiet spell may last before a ping. It is
        // the same value touch() arms the activity timer with.
        established.insert(QStringLiteral("activity_timeout"), m_options.activityTimeoutSeconds);
        sendEvent(socket, QStringLiteral("pusher:connection_established"), compact(established));
        connection->established = true;
        touch(socket);
        Q_EMIT clientConnected(connection->socketId);
    }
}

void PusherServer::touch(QWebSocket *socket)
{
    Connection *connection = m_connections.value(socket);
    if (!connection || connection->closing)
        return;
    // Any sign of life stops a pending pong timer. With activityTimeoutSeconds at 0 or below, the
    // activity timer is never started, so no ping is ever sent.
    connection->pongTimer->stop();
    if (m_options.activityTimeoutSeconds > 0)
        connection->activityTimer->start(std::chrono::seconds(m_options.activityTimeoutSeconds));
}

void PusherServer::onTextMessage(QWebSocket *socket, const QString &message)
{
    Connection *connection = m_connections.value(socket);
    // A closing connection ignores input, so a late message cannot subscribe it again.
    if (!connection || connection->closing)
        return;
    // Any message at all proves the peer is alive.
    touch(socket);

    // Qt enforces the limit on frames already; this also covers a message Qt let through.
    const QByteArray utf8 = message.toUtf8();
    // An oversized message closes the connection with 1009, unlike a parse error, which only earns
    // a pusher:error.
    if (m_options.maxFrameBytes > 0 && utf8.size() > m_options.maxFrameBytes) {
        closeConnection(socket, QWebSocketProtocol::CloseCodeTooMuchData, QStringLiteral("Message too large"));
        return;
    }

    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &parseError);
    // Parse and shape errors get an error event with a null code and leave the connection open.
    if (parseError.error != QJsonParseError::NoError) {
        sendError(socket, std::nullopt, QStringLiteral("Malformed JSON: %1").arg(parseError.errorString()));
        return;
    }
    if (!doc.isObject()) {
        sendError(socket, std::nullopt, QStringLiteral("A message must be a JSON object"));
        return;
    }
    const QJsonObject object = doc.object();
    const QJsonValue eventValue = object.value(QStringLiteral("event"));
    if (!eventValue.isString() || eventValue.toString().isEmpty()) {
        sendError(socket, std::nullopt, QStringLiteral("A message must have an \"event\" text"));
        return;
    }
    const QString event = eventValue.toString();
    const QJsonValue data = object.value(QStringLiteral("data"));
    qCDebug(lcRealtime) << "from" << connection->socketId << "event" << event;

    // A pusher:ping from the client is answered at once. It touches no timer beyond the touch()
    // above.
    if (event == QLatin1String("pusher:ping")) {
        sendEvent(socket, QStringLiteral("pusher:pong"), QStringLiteral("{}"));
    } else if (event == QLatin1String("pusher:pong")) {
        // The timers were reset above; nothing else to do.
    } else if (event == QLatin1String("pusher:subscribe")) {
        onSubscribe(socket, data);
    } else if (event == QLatin1String("pusher:unsubscribe")) {
        QJsonObject body;
        // Unsubscribing from a channel that is not held does nothing, and no event confirms any
        // unsubscribe.
        if (!readDataObject(data, body) || !body.value(QStringLiteral("channel")).isString()) {
            sendError(socket, std::nullopt, QStringLiteral("pusher:unsubscribe needs data with a \"channel\" text"));
            return;
        }
        const QString channel = body.value(QStringLiteral("channel")).toString();
        connection->channels.remove(channel);
        qCDebug(lcRealtime) << connection->socketId << "unsubscribed from" << channel;
    } else if (event.startsWith(QLatin1String("client-"))) {
        // Client events are refused with 4301, but the connection stays open.
        sendError(socket, kErrorClientEvents, QStringLiteral("Client events are not enabled"));
    } else {
        sendError(socket, std::nullopt, QStringLiteral("Unsupported event %1").arg(event));
    }
}

void PusherServer::onSubscribe(QWebSocket *socket, const QJsonValue &data)
{
    // This is reached only from onTextMessage after its null and closing checks, so connection is
    // non-null here.
    Connection *connection = m_connections.value(socket);
    QJsonObject body;
    if (!readDataObject(data, body)) {
        sendError(socket, std::nullopt, QStringLiteral("pusher:subscribe needs an object as data"));
        return;
    }
    const QJsonValue channelValue = body.value(QStringLiteral("channel"));
    if (!channelValue.isString() || channelValue.toString().isEmpty()) {
        sendError(socket, std::nullopt, QStringLiteral("pusher:subscribe needs a \"channel\" text"));
        return;
    }
    const QString channel = channelValue.toString();
    const QJsonValue authValue = body.value(QStringLiteral("auth"));
    const QJsonValue channelDataValue = body.value(QStringLiteral("channel_data"));
    // An absent auth or channel_data reads below as empty text; a present one must be a string.
    if ((!authValue.isUndefined() && !authValue.isString())
        || (!channelDataValue.isUndefined() && !channelDataValue.isString())) {
        sendError(socket, std::nullopt, QStringLiteral("\"auth\" and \"channel_data\" must be texts"));
        return;
    }

    const bool isPresence = channel.startsWith(QLatin1String("presence-"));
    // Only private- and presence- channels are signed; any other name subscribes without auth. A
    // missing auth compares as empty text, and the expected value always holds at least the ':'
    // after the key, so it fails.
    if (channel.startsWith(QLatin1String("private-")) || isPresence) {
        const QString auth = authValue.toString();
        // Only presence signatures cover channel_data; a private channel ignores it.
        const QString channelData = isPresence ? channelDataValue.toString() : QString();
        const QString expected = authSignature(connection->socketId, channel, channelData);
        if (!constantTimeEquals(auth.toUtf8(), expected.toUtf8())) {
            // The message names what was signed and echoes the client's own value; the expected
            // digest is derived from the secret and never leaves the sandbox. Neither is logged.
            qCInfo(lcRealtime) << connection->socketId << "refused subscription to" << channel << "(bad signature)";
            // The signed text is rebuilt the same way authSignature() builds it, so the client
            // sees what its signer should have covered.
            QString signedText = connection->socketId + QLatin1Char(':') + channel;
            if (!channelData.isEmpty())
                signedText += QLatin1Char(':') + channelData;
            sendError(socket, kCloseSignature,
                      QStringLiteral("Invalid signature: Expected HMAC SHA256 hex digest of %1, but got %2")
                          .arg(signedText, auth));
            closeConnection(socket, kCloseSignature, QStringLiteral("Invalid signature"));
            return;
        }
    }

    // A second subscribe to the same channel leaves the set unchanged but still sends
    // subscription_succeeded and emits subscribed again.
    connection->channels.insert(channel);
    qCInfo(lcRealtime) << connection->socketId << "subscribed to" << channel;
    sendEvent(socket, QStringLiteral("pusher_internal:subscription_succeeded"), QStringLiteral("{}"), channel);
    Q_EMIT subscribed(connection->socketId, channel);
}

void PusherServer::closeConnection(QWebSocket *socket, int code, const QString &reason)
{
    Connection *connection = m_connections.value(socket);
    if (!connection || connection->closing)
        return;
    // The flag is set first, so this runs once per connection and no timer or handler acts on it
    // afterwards.
    connection->closing = true;
    // The channels are dropped so publish() and isSubscribed() ignore the connection even though
    // its record stays until disconnection.
    connection->channels.clear();
    connection->activityTimer->stop();
    connection->pongTimer->stop();
    qCInfo(lcRealtime) << "closing" << connection->socketId << "with" << code << reason;
    socket->close(QWebSocketProtocol::CloseCode(code), reason);
    // If the peer never completes the close handshake, the socket is aborted after the grace
    // period. Using the socket as context cancels this when the socket goes first.
    QTimer::singleShot(kCloseGraceMs, socket, [socket] { socket->abort(); });
}

void PusherServer::sendEvent(QWebSocket *socket, const QString &event, const QString &data, const QString &channel)
{
    QJsonObject object;
    object.insert(QStringLiteral("event"), event);
    // An empty channel leaves the key out, as for connection-level events such as pusher:ping.
    if (!channel.isEmpty())
        object.insert(QStringLiteral("channel"), channel);
    // data is stored as a string, so a JSON payload travels as JSON text inside the event.
    object.insert(QStringLiteral("data"), data);
    socket->sendTextMessage(compact(object));
}

void PusherServer::sendError(QWebSocket *socket, std::optional<int> code, const QString &message)
{
    // pusher:error is the one event whose data is an object rather than a JSON text.
    QJsonObject data;
    // A missing code is sent as an explicit null rather than left out.
    data.insert(QStringLiteral("code"), code ? QJsonValue(*code) : QJsonValue(QJsonValue::Null));
    data.insert(QStringLiteral("message"), message);
    QJsonObject object;
    object.insert(QStringLiteral("event"), QStringLiteral("pusher:error"));
    object.insert(QStringLiteral("data"), data);
    socket->sendTextMessage(compact(object));
}
