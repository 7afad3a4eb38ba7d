#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class QJsonValue;
class QWebSocket;
class QWebSocketServer;

// The sandbox's realtime server: Pusher Channels protocol 7 over WebSocket, on
// ws://<bind>:<port>/app/<key>. Private channels are verified with HMAC-SHA256 of
// "socket_id:channel_name" under the app secret, which never leaves the sandbox.
class PusherServer : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString appKey = QStringLiteral("zarvisandbox00000001");
        QByteArray appSecret = QByteArrayLiteral("zarvisandboxsecret");
        int activityTimeoutSeconds = 120; // announced to clients and used for the server's own ping; 0: no ping
        int pongTimeoutSeconds = 30;      // a client that does not answer our ping in time is closed
        qsizetype maxFrameBytes = 64 * 1024;
    };

    explicit PusherServer(Options options, QObject *parent = nullptr);
    ~PusherServer() override;

    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;
    bool isListening() const;

    // "<key>:<hex HMAC-SHA256 of socket_id:channel_name>", the "auth" value a client sends in
    // pusher:subscribe. channelData, when not empty, is appended to the signed text as
    // ":<channel_data>" (presence channels).
    QString authSignature(const QString &socketId, const QString &channelName, const QString &channelData = {}) const;

    // Sends the event to every connection subscribed to the channel (full name, e.g.
    // "private-user.7"). data is sent as the JSON string value of "data": the caller passes the
    // already-encoded JSON text (or any raw text, for malformed-data tests).
    // Returns how many connections received it.
    int publish(const QString &channel, const QString &event, const QString &data);

    // Channels with at least one subscriber, and the socket ids subscribed to one channel.
    QSet<QString> subscribedChannels() const;
    bool isSubscribed(const QString &channel) const;
    int connectionCount() const;

    // Control: drop every connection abruptly (the client sees an abnormal close), stop
    // listening and drop everything, listen again on the same address and port.
    void dropAll();
    void stop();
    bool start();

Q_SIGNALS:
    void subscribed(const QString &socketId, const QString &channel);
    void clientConnected(const QString &socketId);
    void clientDisconnected(const QString &socketId);

private:
    struct Connection;
    void onNewConnection();
    void onTextMessage(QWebSocket *socket, const QString &message);
    void onSubscribe(QWebSocket *socket, const QJsonValue &data);
    void touch(QWebSocket *socket); // restarts the keep-alive after any sign of life
    void closeConnection(QWebSocket *socket, int code, const QString &reason);
    void sendEvent(QWebSocket *socket, const QString &event, const QString &data, const QString &channel = {});
    void sendError(QWebSocket *socket, std::optional<int> code, const QString &message);

    Options m_options;
    QWebSocketServer *m_server = nullptr;
    QHostAddress m_address;
    quint16 m_port = 0;
    QHash<QWebSocket *, Connection *> m_connections;
};
