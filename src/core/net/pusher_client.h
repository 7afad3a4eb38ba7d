#pragma once

#include "net/pusher_channel.h"
#include "net/routes.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

class ApiClient;
class PusherFrameReader;
class QTimer;
class QWebSocket;
struct Settings;

// A client of the Pusher Channels protocol, version 7, over one WebSocket.
//
// Connection-level listeners (bind on the client) receive:
//   "pusher:connection_established"  {"socket_id", "activity_timeout"}
//   "connection_error"               {"type": "WebSocketError", "message"}: a socket-level failure
//   "pusher:error"                   {"code", "message"}: from the server, or ours: "Activity timeout"
//   "disconnected"                   {"code", "reason", "reconnecting"}: an open connection ended,
//                                    or the client stopped for good (disconnect(), a close code
//                                    4000-4099, "Max reconnection attempts reached")
// and any other event that arrives without a channel.
//
// Reconnection: a connection that ends without disconnect() is tried again after the gap
// (at once for close codes 4200-4299, never for 4000-4099), at most maxReconnectAttempts times
// in a row; an established connection starts the count again.
class PusherClient : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
public:
    struct Options
    {
        QString key;
        QString host;    // empty: the cluster's default host
        QString cluster; // used only to form the default host
        int port = 443;
        bool tls = true;
        QString authPath = Routes::channelAuth; // on the ApiClient's base URL
        std::chrono::milliseconds activityTimeout{120000};
        std::chrono::milliseconds pongTimeout{30000};
        int maxReconnectAttempts = 6;
        std::chrono::milliseconds reconnectGap{2000};
        qint64 maxIncomingBytes = 1024 * 1024;

        // Key, host, cluster, port and TLS from the deployment settings; the rest as above.
        static Options fromSettings(const Settings &settings);
    };

    enum class State { Idle, Connecting, Open, Connected, WaitingToReconnect };
    Q_ENUM(State)

    // Channel authorisations are posted through api with its channel-authorisation header set.
    PusherClient(Options options, ApiClient *api, QObject *parent = nullptr);
    ~PusherClient() override;

    static QString clientName();
    static QString clientVersion();

    QUrl url() const;
    const Options &options() const { return m_options; }
    State state() const { return m_state; }
    bool isConnected() const { return m_state == State::Connected; }
    QString socketId() const { return m_socketId; }
    // The keep-alive interval in use: the smaller of ours and the server's.
    std::chrono::milliseconds activityTimeout() const { return m_activityTimeout; }

    void connect();
    // Closes the connection and stops every retry; connect() may be called again later.
    void disconnect();

    void bind(const QString &event, PusherListener listener);

    // The channel "private-<name>" (the prefix is not doubled); the same object for the same
    // name.
    PusherChannel *privateChannel(const QString &name);
    PusherChannel *channel(const QString &fullName) const { return m_channels.value(fullName); }
    // Leaves the channel and forgets it with its listeners: it is neither authorised again on a
    // reconnection nor given events. A later privateChannel() of that name starts afresh.
    void unsubscribe(const QString &fullName);
    QList<PusherChannel *> channels() const { return m_channels.values(); }

Q_SIGNALS:
    void isConnectedChanged();
    void stateChanged();

private:
    friend class PusherChannel;
    enum class Retry { Gap, AtOnce, Never };

    void openSocket();
    void onSocketOpen();
    void onSocketError(QWebSocket *socket);
    void onSocketClosed(QWebSocket *socket);
    void reportConnectionError(const QString &message);
    void onText(const QString &message);
    void onEstablished(const QJsonValue &data);
    void onActivityTimeout();
    void onPongTimeout();
    void connectionLost(int code, const QString &reason, Retry retry);
    void dropSocket();
    void forgetConnection();
    void setState(State state);
    void restartActivityTimer();
    void noteTraffic();
    void send(const QString &event, const QJsonValue &data);
    void emitEvent(const QString &event, const QJsonValue &data);

    void requestSubscription(PusherChannel *channel);
    QCoro::Task<void> authorize(QPointer<PusherChannel> channel, QString socketId);
    void finishAuthorization(PusherChannel *channel, const QString &socketId, int status, const QString &body);

    Options m_options;
    ApiClient *m_api;
    State m_state = State::Idle;
    QWebSocket *m_socket = nullptr;
    QString m_socketId;
    std::chrono::milliseconds m_activityTimeout;
    QString m_lastError; // of the current socket, reported once
    int m_attempts = 0;  // reconnections tried since the last established connection
    QTimer *m_activityTimer;
    QTimer *m_pongTimer;
    QTimer *m_reconnectTimer;
    QHash<QString, QList<PusherListener>> m_listeners;
    QHash<QString, PusherChannel *> m_channels;
    std::chrono::steady_clock::time_point m_lastTraffic;
    // What reads the frames, kept from one frame to the next.
    std::unique_ptr<PusherFrameReader> m_reader;
};
