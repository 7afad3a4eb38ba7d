#pragma once

#include "http_types.h"
#include "request_log.h"

#include <QAbstractHttpServer>
#include <QJsonArray>
#include <QPointer>
#include <QTcpSocket>
#include <functional>

// The sandbox's HTTP front: QtHttpServer reads the requests; this class watches every
// connection's bytes ahead of it (a head over kMaxHeadBytes gets 431, a body declared or chunked
// past the body limit 413, before either is buffered), routes the requests, checks the bearer
// token of protected routes, injects faults and keeps the log the control API hands to tests.
class HttpServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    enum class Access { Public, Operator, Loopback };
    using Handler = std::function<HttpReply(HttpRequest &)>;
    // Token to operator id; 0 for an unknown token.
    using Authenticator = std::function<qint64(const QString &token)>;

    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;

    explicit HttpServer(QObject *parent = nullptr);

    // Listens through a server of our own that watches each connection before QtHttpServer
    // reads it (hides QAbstractHttpServer::listen, which would not). Returns the port, 0 on failure.
    quint16 listen(const QHostAddress &address, quint16 port);

    // pattern: a path whose "<id>" segments match one segment each (handed to the handler in
    // pathArgs), or ending in "/*" to match any rest (handed as the last pathArg).
    void route(const QByteArray &method, const QString &pattern, Access access, Handler handler);
    void setAuthenticator(Authenticator authenticator) { m_authenticator = std::move(authenticator); }
    // For connections accepted from now on.
    void setMaxBodyBytes(qsizetype bytes) { m_maxBodyBytes = bytes; }

    // The next `count` requests to `path` get `reply` instead of their handler's answer (never
    // answered when reply.hang); replaces what was pending for that path.
    void addReply(const QString &path, const HttpReply &reply, int count);
    // The next `count` requests to path are answered normally, but only after delayMs.
    void addDelay(const QString &path, int delayMs, int count);
    void clearReplies(const QString &path);
    // Every pending reply and delay; held connections are dropped.
    void clearFaults();

    // The request whose handler runs now, by a number unique to it; 0 outside a handler.
    quint64 currentRequest() const { return m_current; }

    // Answers still streaming (HttpReply::stream), and their end: the peers are dropped.
    int openStreams() const;
    void closeStreams();

    // The requests since the last clear, control API excluded (see RequestLog).
    QJsonArray requestLog() const { return m_log.entries(); }
    void clearLog() { m_log.clear(); }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route
    {
        QByteArray method;
        QStringList segments;
        bool wildcard;
        Access access;
        Handler handler;
    };
    struct Injected
    {
        HttpReply reply;
        int remaining;
    };
    const Route *match(const QByteArray &method, const QString &path, QStringList &args, bool &pathKnown) const;
    void watch(QTcpSocket *socket);
    void record(const HttpRequest &request, const QString &bodyNote = {});
    void send(const QHttpServerRequest &request, QTcpSocket *socket, const HttpReply &reply);

    QList<Route> m_routes;
    Authenticator m_authenticator;
    qsizetype m_maxBodyBytes = 32 * 1024 * 1024;
    QHash<QString, Injected> m_replies;
    struct Delay
    {
        int ms;
        int remaining;
    };
    QHash<QString, Delay> m_delays;
    RequestLog m_log;
    quint64 m_current = 0;
    quint64 m_handled = 0;
    QList<QPointer<QTcpSocket>> m_held;
    QList<QPointer<QObject>> m_streams;
};
