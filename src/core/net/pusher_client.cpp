/*
 * Keeps one websocket connection to a realtime channel server. openSocket() connects, and the
 * server's connection_established frame moves the state from Open to Connected, records the socket
 * id and activity timeout, and asks for every wanted channel. Private channels are authorised by
 * posting the channel name and socket id through ApiClient. The returned signature goes out in a
 * subscribe frame, and stale answers are dropped by comparing socket ids. An activity timer pings
 * after a quiet spell, and a pong timer drops the connection if nothing comes back. Closes and
 * errors go through connectionLost(), which picks a reconnection from the close code and the
 * attempt count; client listeners hear connection events through emitEvent().
 */
#include "net/pusher_client.h"

#include "app/log_categories.h"
#include "app/logging.h"
#include "app/settings.h"
#include "net/api_client.h"
#include "utils/pusher_frame.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

namespace {

// Both texts reach listeners: the first as the reason of a disconnected event, the second as the
// message of a pusher:error event.
const char *const kMaxAttemptsReached = "Max reconnection attempts reached";
const char *const kActivityTimeout = "Activity timeout";
// A peer that never answers our close frame is cut off after this long.
constexpr int kCloseGraceMs = 5000;

QJsonObject eventData(const char *firstKey, const QJsonValue &first, const char *secondKey, const QJsonValue &second)
{
    QJsonObject data;
    data.insert(QLatin1String(firstKey), first);
    data.insert(QLatin1String(secondKey), second);
    return data;
}

// reconnecting tells listeners whether another attempt is already scheduled.
QJsonObject closeData(int code, const QString &reason, bool reconnecting)
{
    QJsonObject data = eventData("code", code, "reason", reason);
    data.insert(QStringLiteral("reconnecting"), reconnecting);
    return data;
}

QueryItems authFields(const QString &channelName, const QString &socketId)
{
    QueryItems fields;
    fields.append({QStringLiteral("channel_name"), channelName});
    fields.append({QStringLiteral("socket_id"), socketId});
    return fields;
}

void logAuthTransportFailure(const QString &channel, const char *what)
{
    qCWarning(lcRealtime) << "channel authorisation of" << channel << "failed:" << what;
}

} // namespace

PusherClient::Options PusherClient::Options::fromSettings(const Settings &settings)
{
    Options options;
    options.key = settings.realtimeKey;
    options.host = settings.realtimeHost;
    options.cluster = settings.realtimeCluster;
    options.port = settings.realtimePort;
    options.tls = settings.realtimeTls;
    return options;
}

// m_activityTimeout starts at the configured value and may be lowered for each connection in
// onEstablished().
PusherClient::PusherClient(Options options, ApiClient *api, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_api(api), m_activityTimeout(m_options.activityTimeout),
      m_activityTimer(new QTimer(this)), m_pongTimer(new QTimer(this)), m_reconnectTimer(new QTimer(this)),
      m_reader(std::make_unique<PusherFrameReader>())
{
    // All three timers are single shot, so each fires once per explicit start and never repeats on
    // its own.
    for (QTimer *timer : {m_activityTimer, m_pongTimer, m_reconnectTimer})
        timer->setSingleShot(true);
    QObject::connect(m_activityTimer, &QTimer::timeout, this, &PusherClient::onActivityTimeout);
    QObject::connect(m_pongTimer, &QTimer::timeout, this, &PusherClient::onPongTimeout);
    QObject::connect(m_reconnectTimer, &QTimer::timeout, this, &PusherClient::openSocket);
}

// Disconnecting first keeps the socket's error and disconnected signals, raised by abort(), from
// reaching a client being destroyed.
PusherClient::~PusherClient()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

QString PusherClient::clientName()
{
    return QStringLiteral("zarvi-qt");
}

QString PusherClient::clientVersion()
{
    return QStringLiteral("1.0.0");
}

QUrl PusherClient::url() const
{
    QUrl url;
    url.setScheme(m_options.tls ? QStringLiteral("wss") : QStringLiteral("ws"));
    // With no host set, the cluster picks the host name; e.g. cluster eu gives ws-eu.pusher.com.
    url.setHost(m_options.host.isEmpty() ? QStringLiteral("ws-%1.pusher.com").arg(m_options.cluster) : m_options.host);
    url.setPort(m_options.port);
    // The key is a setting, but nothing in it may change the path.
    url.setPath(QStringLiteral("/app/") + QString::fromLatin1(QUrl::toPercentEncoding(m_options.key)),
                QUrl::TolerantMode);
    QUrlQuery query;
    // The query tells the server the protocol version (7) and this client's name and version.
    query.addQueryItem(QStringLiteral("protocol"), QStringLiteral("7"));
    query.addQueryItem(QStringLiteral("client"), clientName());
    query.addQueryItem(QStringLiteral("version"), clientVersion());
    query.addQueryItem(QStringLiteral("flash"), QStringLiteral("false"));
    url.setQuery(query);
    return url;
}

void PusherClient::connect()
{
    // Works only from Idle, so a call while connecting, connected or waiting to reconnect does
    // nothing. m_attempts restarts at 0 for a fresh series.
    if (m_state != State::Idle)
        return;
    m_attempts = 0;
    openSocket();
}

void PusherClient::disconnect()
{
    m_reconnectTimer->stop();
    m_activityTimer->stop();
    m_pongTimer->stop();
    // The timers are stopped even when already Idle, so a pending reconnect cannot reopen a socket
    // after this call.
    if (m_state == State::Idle)
        return;
    if (QWebSocket *socket = std::exchange(m_socket, nullptr)) {
        socket->disconnect(this);
        // A connected socket is closed with code 1000 and deleted once it reports disconnected, or
        // after kCloseGraceMs if the peer never answers. The single shot is tied to the socket, so
        // it is dropped if the socket goes first.
        if (socket->state() == QAbstractSocket::ConnectedState) {
            // A clean close, so the server forgets the connection at once.
            QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(kCloseGraceMs, socket, [socket] {
                socket->abort();
                socket->deleteLater();
            });
            socket->close(QWebSocketProtocol::CloseCodeNormal);
        } else {
            socket->abort();
            socket->deleteLater();
        }
    }
    qCInfo(lcRealtime) << "disconnected by the client";
    // Channels keep m_wanted, so a later connect() subscribes them again once established.
    forgetConnection();
    m_attempts = 0;
    setState(State::Idle);
    // Listeners hear code 1000 with reconnecting false, by which point the state is already Idle.
    emitEvent(QStringLiteral("disconnected"), closeData(QWebSocketProtocol::CloseCodeNormal, QString(), false));
}

void PusherClient::bind(const QString &event, PusherListener listener)
{
    if (listener)
        m_listeners[event].append(std::move(listener));
}

PusherChannel *PusherClient::privateChannel(const QString &name)
{
    static const QString prefix = QStringLiteral("private-");
    // Accepts the name with or without the prefix: foo and private-foo give the same channel
    // object, created once and owned by the client.
    const QString fullName = name.startsWith(prefix) ? name : prefix + name;
    PusherChannel *&channel = m_channels[fullName];
    if (!channel)
        channel = new PusherChannel(fullName, this);
    return channel;
}

void PusherClient::unsubscribe(const QString &fullName)
{
    PusherChannel *channel = m_channels.take(fullName);
    if (!channel)
        return;
    // Asked for on this connection (answered or not): the server is told to stop sending.
    if (m_state == State::Connected && (channel->isSubscribed() || channel->m_pendingSocketId == m_socketId))
        send(QStringLiteral("pusher:unsubscribe"), QJsonObject{{QStringLiteral("channel"), fullName}});
    channel->deleteLater(); // an authorisation still on its way holds it by a guarded pointer
}

void PusherClient::openSocket()
{
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Qt closes the connection (1009) on anything larger, before it is buffered.
    socket->setMaxAllowedIncomingFrameSize(quint64(m_options.maxIncomingBytes));
    socket->setMaxAllowedIncomingMessageSize(quint64(m_options.maxIncomingBytes));
    m_socket = socket;
    // m_lastError is cleared for each attempt, so reportConnectionError() reports the first
    // failure of every socket.
    m_lastError.clear();
    QObject::connect(socket, &QWebSocket::connected, this, &PusherClient::onSocketOpen);
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, &PusherClient::onText);
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, this,
                     [](const QByteArray &) { qCWarning(lcRealtime) << "dropped a binary frame"; });
    // Each lambda captures its own socket, so the handlers can ignore signals from a socket that
    // is no longer m_socket.
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this, socket] { onSocketError(socket); });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] { onSocketClosed(socket); });
    setState(State::Connecting);
    qCInfo(lcRealtime) << "connecting to" << url().host() << url().port() << "attempt" << m_attempts;
    socket->open(url());
}

void PusherClient::onSocketOpen()
{
    setState(State::Open);
}

void PusherClient::onSocketError(QWebSocket *socket)
{
    // Errors of a socket already dropped or replaced are ignored.
    if (socket != m_socket)
        return;
    const QString message = socket->errorString();
    reportConnectionError(message);
    if (socket != m_socket) // a listener called disconnect()
        return;
    // While connecting, an error ends the attempt at once. On an open connection, only a socket
    // that is already unconnected is dropped here.
    if (socket->state() == QAbstractSocket::UnconnectedState || m_state == State::Connecting) {
        dropSocket();
        connectionLost(QWebSocketProtocol::CloseCodeAbnormalDisconnection, message, Retry::Gap);
    }
    // Otherwise the socket is still closing and reports its end with disconnected().
}

void PusherClient::onSocketClosed(QWebSocket *socket)
{
    if (socket != m_socket)
        return;
    if (m_state == State::Connecting) {
        // A connection that never opened: Qt reports the cause (refused, unreachable) right
        // after this, so the error handler gets the first word.
        QTimer::singleShot(0, this, [this, socket] {
            if (socket != m_socket)
                return;
            reportConnectionError(socket->errorString());
            if (socket != m_socket)
                return;
            dropSocket();
            connectionLost(QWebSocketProtocol::CloseCodeAbnormalDisconnection, m_lastError, Retry::Gap);
        });
        return;
    }
    // Without a close frame (the peer vanished) Qt still says 1000; the protocol says 1006.
    const bool abnormal = !m_lastError.isEmpty() && socket->closeCode() == QWebSocketProtocol::CloseCodeNormal;
    const int code = abnormal ? int(QWebSocketProtocol::CloseCodeAbnormalDisconnection) : int(socket->closeCode());
    const QString reason = abnormal ? m_lastError : socket->closeReason();
    qCInfo(lcRealtime) << "connection closed with" << code << reason;
    dropSocket();
    connectionLost(code, reason, Retry::Gap);
}

void PusherClient::reportConnectionError(const QString &message)
{
    // Qt may report one failure twice (an error, then the end of the socket).
    if (!m_lastError.isEmpty())
        return;
    // An empty text from Qt becomes "Connection failed", so a non-empty m_lastError marks that
    // this attempt's error was already reported.
    m_lastError = message.isEmpty() ? QStringLiteral("Connection failed") : message;
    qCWarning(lcRealtime) << "connection error:" << m_lastError;
    emitEvent(QStringLiteral("connection_error"),
              eventData("type", QStringLiteral("WebSocketError"), "message", m_lastError));
}

void PusherClient::dropSocket()
{
    if (QWebSocket *socket = std::exchange(m_socket, nullptr)) {
        socket->disconnect(this);
        // Deletion is deferred because this may run inside one of the socket's own signal
        // handlers.
        socket->abort();
        socket->deleteLater();
    }
}

void PusherClient::forgetConnection()
{
    m_activityTimer->stop();
    m_pongTimer->stop();
    m_socketId.clear();
    for (PusherChannel *channel : std::as_const(m_channels)) {
        channel->m_pendingSocketId.clear();
        channel->setSubscribed(false);
    }
}

void PusherClient::connectionLost(int code, const QString &reason, Retry retry)
{
    // This is read before forgetConnection() and setState() change anything, because disconnected
    // is announced only for a connection that had opened.
    const bool wasOpen = m_state == State::Open || m_state == State::Connected;
    forgetConnection();
    // Server close codes in the 4000s choose the retry: 4000 to 4099 never, 4100 to 4199 after the
    // gap, 4200 to 4299 at once; other codes keep the caller's choice. E.g. a 4201 close
    // reconnects immediately.
    if (code >= 4000 && code <= 4099)
        retry = Retry::Never;
    else if (code >= 4100 && code <= 4199)
        retry = Retry::Gap;
    else if (code >= 4200 && code <= 4299)
        retry = Retry::AtOnce;

    QString why = reason;
    // Once m_attempts reaches maxReconnectAttempts, e.g. 3 of 3, the next loss stops for good, and
    // listeners see this reason instead of the close reason.
    if (retry != Retry::Never && m_attempts >= m_options.maxReconnectAttempts) {
        retry = Retry::Never;
        why = QLatin1String(kMaxAttemptsReached);
        qCWarning(lcRealtime) << kMaxAttemptsReached;
    }
    if (retry == Retry::Never) {
        setState(State::Idle);
        emitEvent(QStringLiteral("disconnected"), closeData(code, why, false));
        return;
    }
    // m_attempts counts scheduled reconnections and is reset only by connect(), disconnect() or an
    // established connection.
    ++m_attempts;
    setState(State::WaitingToReconnect);
    // When it fires, the timer calls openSocket() directly; the state stays WaitingToReconnect
    // until then.
    m_reconnectTimer->start(retry == Retry::AtOnce ? std::chrono::milliseconds(0) : m_options.reconnectGap);
    if (wasOpen)
        emitEvent(QStringLiteral("disconnected"), closeData(code, why, true));
}

void PusherClient::setState(State state)
{
    if (m_state == state)
        return;
    // isConnectedChanged fires only when isConnected() actually changes, not on every state step.
    const bool wasConnected = isConnected();
    m_state = state;
    Q_EMIT stateChanged();
    if (wasConnected != isConnected())
        Q_EMIT isConnectedChanged();
}

void PusherClient::onText(const QString &message)
{
    // Traffic counts only once Connected, since the activity timer is first started in
    // onEstablished().
    if (m_state == State::Connected)
        noteTraffic(); // any traffic proves the connection alive

    const std::optional<PusherFrame> frame = m_reader->read(message);
    if (!frame) {
        qCWarning(lcRealtime) << "dropped a malformed frame of" << message.size() << "characters";
        return;
    }
    const QString &event = frame->event;
    const QString &channelName = frame->channel;
    const PusherEventData &data = frame->data;
    qCDebug(lcRealtime) << "received" << event << channelName;

    if (event == QLatin1String("pusher:connection_established")) {
        onEstablished(data.json());
    } else if (event == QLatin1String("pusher:ping")) {
        // A server ping is answered with a pong carrying the ping's data unchanged.
        send(QStringLiteral("pusher:pong"), data.raw());
    } else if (event == QLatin1String("pusher:pong")) {
        // The activity timer was restarted above.
    } else if (!channelName.isEmpty()) {
        // Frames for an unknown channel, e.g. one already removed by unsubscribe(), are logged and
        // dropped.
        PusherChannel *channel = m_channels.value(channelName);
        if (!channel) {
            qCDebug(lcRealtime) << "no channel" << channelName << "for" << event;
        } else if (event == QLatin1String("pusher_internal:subscription_succeeded")) {
            // The flag is set before listeners run, and they see the internal success event under
            // its public name.
            channel->setSubscribed(true);
            channel->dispatch(QStringLiteral("pusher:subscription_succeeded"), data);
        } else {
            channel->dispatch(event, data);
        }
    } else {
        if (event == QLatin1String("pusher:error")) {
            // The server may quote what we sent, a channel signature included.
            const QJsonObject serverError = data.json().toObject();
            qCWarning(lcRealtime) << "server error" << serverError.value(QLatin1String("code")).toInt()
                                  << Logging::redact(serverError.value(QLatin1String("message")).toString());
        }
        // Other channel-less events, pusher:error included, go to client listeners with decoded
        // data.
        emitEvent(event, data.json());
    }
}

void PusherClient::onEstablished(const QJsonValue &data)
{
    const QJsonObject object = data.toObject();
    const QString socketId = object.value(QLatin1String("socket_id")).toString();
    // A repeated connection_established arrives in Connected rather than Open and is dropped.
    if (socketId.isEmpty() || m_state != State::Open) {
        qCWarning(lcRealtime) << "dropped a connection_established without a socket id or out of turn";
        return;
    }
    m_socketId = socketId;
    m_activityTimeout = m_options.activityTimeout;
    const int serverSeconds = object.value(QLatin1String("activity_timeout")).toInt(0);
    if (serverSeconds > 0)
        m_activityTimeout = std::min(m_activityTimeout, std::chrono::milliseconds(qint64(serverSeconds) * 1000));
    // A completed handshake resets the reconnection count.
    m_attempts = 0;
    qCInfo(lcRealtime) << "connection established";
    setState(State::Connected);
    restartActivityTimer();
    // Before the listeners run, so a channel they subscribe is not asked for twice.
    for (PusherChannel *channel : std::as_const(m_channels)) {
        if (channel->m_wanted)
            requestSubscription(channel);
    }
    emitEvent(QStringLiteral("pusher:connection_established"), object);
}

void PusherClient::restartActivityTimer()
{
    m_pongTimer->stop();
    m_lastTraffic = std::chrono::steady_clock::now();
    m_activityTimer->start(m_activityTimeout);
}

void PusherClient::noteTraffic()
{
    // Runs for every frame, so the timer is not restarted here (which costs more than reading
    // a small frame): it keeps running, and when it fires it looks at when the last frame came.
    m_pongTimer->stop();
    m_lastTraffic = std::chrono::steady_clock::now();
    // While a ping awaits its pong, the activity timer has already fired and stopped, so any frame
    // rearms it here.
    if (!m_activityTimer->isActive())
        m_activityTimer->start(m_activityTimeout);
}

void PusherClient::onActivityTimeout()
{
    if (m_state != State::Connected)
        return;
    const auto quiet =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_lastTraffic);
    // E.g. with a 60 s timeout and the last frame 15 s ago, quiet is 15 s and the timer is rearmed
    // for 45 s. Only a full quiet spell sends a ping.
    if (quiet < m_activityTimeout) {
        m_activityTimer->start(m_activityTimeout - quiet);
        return;
    }
    send(QStringLiteral("pusher:ping"), QJsonObject());
    // Any incoming frame stops this timer through noteTraffic().
    m_pongTimer->start(m_options.pongTimeout);
}

void PusherClient::onPongTimeout()
{
    if (m_state != State::Connected)
        return;
    qCWarning(lcRealtime) << kActivityTimeout;
    emitEvent(QStringLiteral("pusher:error"),
              eventData("code", QJsonValue(), "message", QLatin1String(kActivityTimeout)));
    if (m_state != State::Connected) // a listener called disconnect()
        return;
    dropSocket();
    // A missed pong reconnects at once rather than after the gap.
    connectionLost(QWebSocketProtocol::CloseCodeAbnormalDisconnection, QLatin1String(kActivityTimeout), Retry::AtOnce);
}

void PusherClient::send(const QString &event, const QJsonValue &data)
{
    // Frames sent without a socket, e.g. while waiting to reconnect, are silently dropped.
    if (!m_socket)
        return;
    QJsonObject frame;
    frame.insert(QStringLiteral("event"), event);
    frame.insert(QStringLiteral("data"), data);
    // Each frame goes out as one compact JSON text message holding the event and its data.
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    qCDebug(lcRealtime) << "sent" << event;
}

void PusherClient::emitEvent(const QString &event, const QJsonValue &data)
{
    // Works on a copy and stops if a listener destroyed the client, like
    // PusherChannel::dispatch().
    const QList<PusherListener> listeners = m_listeners.value(event);
    const QPointer<PusherClient> alive(this);
    for (const PusherListener &listener : listeners) {
        try {
            listener(data);
        } catch (const std::exception &e) {
            qCWarning(lcRealtime) << "a listener of" << event << "failed:" << e.what();
        }
        if (!alive)
            return;
    }
}

void PusherClient::requestSubscription(PusherChannel *channel)
{
    // Without a connection the channel waits for the next one.
    if (m_state != State::Connected || channel->m_pendingSocketId == m_socketId)
        return;
    channel->m_pendingSocketId = m_socketId;
    authorize(channel, m_socketId);
}

QCoro::Task<void> PusherClient::authorize(QPointer<PusherChannel> channel, QString socketId)
{
    // The coroutine may resume after the client or the channel is gone, so both guarded pointers
    // are checked after co_await.
    const QPointer<PusherClient> alive(this);
    const QString name = channel->name();
    // A thrown transport failure leaves status 0, so the channel fails with status code 0.
    int status = 0;
    QString body;
    try {
        const ApiResponse answer =
            co_await m_api->postForm(m_options.authPath, authFields(name, socketId), ApiClient::HeaderSet::ChannelAuth);
        status = answer.status;
        body = answer.body;
    } catch (const std::exception &e) {
        logAuthTransportFailure(name, e.what());
    }
    if (alive && channel)
        finishAuthorization(channel, socketId, status, body);
}

void PusherClient::finishAuthorization(PusherChannel *channel, const QString &socketId, int status, const QString &body)
{
    // An answer for a connection that is gone, or a channel given up meanwhile, is stale.
    if (m_state != State::Connected || socketId != m_socketId || channel->m_pendingSocketId != socketId)
        return;
    if (status == 200) {
        const QJsonObject answer = QJsonDocument::fromJson(body.toUtf8()).object();
        const QJsonValue auth = answer.value(QLatin1String("auth"));
        // Only a 200 with a non-empty string auth field subscribes; a 200 with any other body
        // falls through to the failure below.
        if (auth.isString() && !auth.toString().isEmpty()) {
            QJsonObject data;
            data.insert(QStringLiteral("channel"), channel->name());
            data.insert(QStringLiteral("auth"), auth);
            const QJsonValue channelData = answer.value(QLatin1String("channel_data"));
            // channel_data is passed on as a string. An object is first serialised to compact
            // JSON, and any other type is left out.
            if (channelData.isString())
                data.insert(QStringLiteral("channel_data"), channelData);
            else if (channelData.isObject())
                data.insert(QStringLiteral("channel_data"),
                            QString::fromUtf8(QJsonDocument(channelData.toObject()).toJson(QJsonDocument::Compact)));
            send(QStringLiteral("pusher:subscribe"), data);
            return;
        }
    }
    // A later subscribe() may try again on this connection.
    channel->m_pendingSocketId.clear();
    const QString message =
        QStringLiteral("Unable to authenticate channel %1, status code: %2").arg(channel->name()).arg(status);
    qCWarning(lcRealtime) << message;
    // Channel listeners hear the failure through subscriptionError and the
    // pusher:subscription_error event carrying this status.
    channel->fail(message, status);
}
