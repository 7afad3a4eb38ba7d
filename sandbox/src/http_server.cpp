/*
 * An HTTP server on QtHttpServer that sees each connection's bytes twice. WatchingTcpServer hands
 * every accepted socket to watch(), whose RequestFraming reads first and can refuse an oversized
 * or unreadable request with a raw answer. handleRequest() turns a parsed request into an
 * HttpRequest and logs it unless it is under /__sandbox/. It applies injected replies and delays
 * from addReply() and addDelay(), matches a route from route(), checks its access and calls the
 * handler. The reply is sent, delayed, held open, or streamed by a StreamPump; m_held and
 * m_streams let clearFaults() and closeStreams() abort those connections.
 */
#include "http_server.h"
#include "request_framing.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QLoggingCategory>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cctype>

Q_LOGGING_CATEGORY(lcHttp, "sandbox.http")

namespace {

QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    default: return "OTHER";
    }
}

bool isLoopback(const QHostAddress &address)
{
    return address.isLoopback()
        || (address.protocol() == QAbstractSocket::IPv6Protocol && QHostAddress(address.toIPv4Address()).isLoopback()
            && address.toIPv4Address() != 0);
}

// A page served from elsewhere can reach a loopback port through a rebound DNS name; its
// requests still name that host, so the control API also wants a loopback Host header.
bool isLoopbackHost(const QByteArray &host)
{
    // The port is stripped first. A bracketed IPv6 literal keeps what is inside the brackets;
    // otherwise exactly one colon marks host:port, and a bare IPv6 address is left whole. For
    // example, "LocalHost:8080" becomes "localhost" and "[::1]:80" becomes "::1".
    QByteArray name = host.trimmed().toLower();
    if (name.startsWith('[')) {
        name = name.mid(1, name.indexOf(']') - 1);
    } else if (name.count(':') == 1) {
        name = name.left(name.indexOf(':'));
    }
    return name == "localhost" || QHostAddress(QString::fromLatin1(name)).isLoopback();
}

QString bearerToken(const HttpRequest &request)
{
    const QByteArray auth = request.header("authorization");
    const QByteArray prefix = "Bearer ";
    // The "Bearer " prefix is matched case-sensitively. Any other Authorization value yields an
    // empty token, which handleRequest() treats as unauthenticated.
    return auth.startsWith(prefix) ? QString::fromUtf8(auth.mid(prefix.size())).trimmed() : QString();
}

// Whatever reached a header from a request must never end the head early or start another.
bool headerSafe(const QByteArray &name, const QByteArray &value)
{
    // Names must consist of HTTP token characters. Values may hold anything except CR, LF and NUL,
    // the bytes that could end a header line.
    static const QByteArray tokenPunctuation = "!#$%&'*+-.^_`|~";
    if (name.isEmpty())
        return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && !tokenPunctuation.contains(c))
            return false;
    for (const char c : value)
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    return true;
}

bool headersSafe(const HttpReply &reply)
{
    if (!headerSafe("Content-Type", reply.contentType))
        return false;
    for (const auto &h : reply.headers)
        if (!headerSafe(h.first, h.second))
            return false;
    return true;
}

// The answer written to the socket by hand, where no responder is at hand.
QByteArray rawResponse(const HttpReply &reply, const QByteArray &reason, const QByteArray &extraHeaders = {})
{
    // extraHeaders must already end in CRLF, since it is copied between the reply's headers and
    // Content-Length as given.
    QByteArray raw = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason + "\r\n";
    if (!reply.contentType.isEmpty())
        raw += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto &h : reply.headers)
        raw += h.first + ": " + h.second + "\r\n";
    raw += extraHeaders;
    raw += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
    return raw;
}

// A refused request as far as its head tells, for the log.
HttpRequest requestFromHead(const QByteArray &head, const QHostAddress &remote)
{
    HttpRequest request;
    // Lines are split on LF and trimmed, so CRLF heads parse too. A broken start line leaves the
    // method or path empty instead of failing.
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    const QUrl url = QUrl::fromEncoded(start.value(1));
    request.path = url.path();
    request.query = QUrlQuery(url);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.append({lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed()});
    }
    request.remote = remote;
    return request;
}

// Accepts connections as QTcpServer does, but hands each socket to the front before
// QtHttpServer sees it, so the front's reading comes first on every readyRead.
class WatchingTcpServer : public QTcpServer
{
public:
    WatchingTcpServer(std::function<void(QTcpSocket *)> watch, QObject *parent)
        : QTcpServer(parent), m_watch(std::move(watch))
    {
    }

protected:
    // m_watch runs before addPendingConnection, so the front connects to readyRead before
    // QtHttpServer does. Qt calls connected slots in connection order, so the front reads first.
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        m_watch(socket);
        addPendingConnection(socket);
    }

private:
    std::function<void(QTcpSocket *)> m_watch;
};

// One connection as the front follows it; a child of its socket.
class ConnectionWatch : public QObject
{
public:
    // Parented to the socket, so the framing state and the quiet timer are deleted with the
    // connection.
    ConnectionWatch(QTcpSocket *socket, qsizetype maxBodyBytes)
        : QObject(socket), framing(HttpServer::kMaxHeadBytes, maxBodyBytes)
    {
        quiet.setSingleShot(true);
        quiet.setInterval(200);
    }
    RequestFraming framing;
    bool refused = false;
    QTimer quiet; // after a refusal: the peer has stopped sending, the connection may close
};

// Writes a streamed body as chunks until its source ends or the peer goes away; a child of
// the socket, so it goes with the connection. At most kQueuedBytes wait in the socket: a peer
// that stops reading stops the source, and the sandbox's memory stays where it is.
class StreamPump : public QObject
{
public:
    static constexpr qint64 kQueuedBytes = 256 * 1024;

    // With intervalMs > 0, one piece goes out per timer tick. Otherwise each bytesWritten refills
    // the socket up to kQueuedBytes. The constructor's pump() sends the first data at once.
    StreamPump(QTcpSocket *socket, HttpReply::Stream stream)
        : QObject(socket), m_socket(socket), m_stream(std::move(stream))
    {
        connect(socket, &QAbstractSocket::errorOccurred, this, &StreamPump::stop);
        connect(socket, &QAbstractSocket::disconnected, this, &StreamPump::stop);
        if (m_stream.intervalMs > 0) {
            connect(&m_timer, &QTimer::timeout, this, &StreamPump::pump);
            m_timer.start(m_stream.intervalMs);
        } else {
            connect(socket, &QTcpSocket::bytesWritten, this, &StreamPump::pump);
        }
        pump();
    }

private:
    void pump()
    {
        while (m_socket->state() == QAbstractSocket::ConnectedState && m_socket->bytesToWrite() < kQueuedBytes) {
            // next() receives the count of body bytes sent so far. An empty piece ends the body
            // with the zero-length chunk and closes the connection.
            const QByteArray piece = m_stream.next(m_sent);
            if (piece.isEmpty()) {
                m_socket->write("0\r\n\r\n");
                m_socket->disconnectFromHost();
                m_timer.stop();
                return;
            }
            // Chunk framing is the size in hex, CRLF, the data, then CRLF; a 300-byte piece is
            // preceded by "12c\r\n".
            m_socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
            m_sent += piece.size();
            if (m_stream.intervalMs > 0)
                return;
        }
        // The loop also ends when enough is queued. Only a socket that is no longer connected
        // stops the pump here.
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            stop();
    }

    void stop()
    {
        // Detaching before abort() keeps the abort's own signals from calling back into this pump;
        // deleteLater then removes it.
        m_timer.stop();
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
        deleteLater();
    }

    QTcpSocket *m_socket;
    HttpReply::Stream m_stream;
    QTimer m_timer;
    qint64 m_sent = 0;
};

// After a refusal the connection stays open this long at most, reading and dropping what the
// peer still sends: closing on unread bytes would reset the connection and could destroy the
// answer before the peer reads it.
constexpr int kLingerMs = 3000;

} // namespace

HttpServer::HttpServer(QObject *parent) : QAbstractHttpServer(parent) {}

quint16 HttpServer::listen(const QHostAddress &address, quint16 port)
{
    // Owned by this server. A failed listen deletes it and returns 0; on success the actual port
    // is returned, which matters when port 0 was asked.
    auto *server = new WatchingTcpServer([this](QTcpSocket *socket) { watch(socket); }, this);
    if (!server->listen(address, port)) {
        qCWarning(lcHttp) << "cannot listen on" << address << port << ":" << server->errorString();
        delete server;
        return 0;
    }
    bind(server);
    return server->serverPort();
}

void HttpServer::watch(QTcpSocket *socket)
{
    auto *connection = new ConnectionWatch(socket, m_maxBodyBytes);
    // quiet is restarted at the end of every readyRead after a refusal, so the socket closes only
    // once the peer has sent nothing for 200 ms.
    connect(&connection->quiet, &QTimer::timeout, socket, &QTcpSocket::disconnectFromHost);
    connect(socket, &QTcpSocket::readyRead, connection, [this, socket, connection] {
        if (!connection->refused) {
            // Only the bytes QtHttpServer has not read yet: it reads all there is on each readyRead.
            const auto verdict = connection->framing.feed(socket->peek(socket->bytesAvailable()));
            if (verdict == RequestFraming::Verdict::Continue)
                return;
            // QtHttpServer reads no more of this connection (its handler's context is this
            // server); what it holds of the request goes with the socket.
            disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
            connection->refused = true;
            HttpReply reply;
            QByteArray reason;
            switch (verdict) {
            case RequestFraming::Verdict::HeadTooLarge:
                reply = HttpReply::error(431, QStringLiteral("Request header too large"));
                reason = "Request Header Fields Too Large";
                break;
            case RequestFraming::Verdict::BodyTooLarge:
                reply = HttpReply::error(413, QStringLiteral("Request body too large"));
                reason = "Content Too Large";
                break;
            default:
                reply = HttpReply::error(400, QStringLiteral("Unreadable request length"));
                reason = "Bad Request";
                break;
            }
            // Only a body refusal is logged, because then the whole head has been read. Control
            // paths stay out of the log, as in handleRequest().
            if (verdict == RequestFraming::Verdict::BodyTooLarge) {
                const HttpRequest request = requestFromHead(connection->framing.head(), socket->peerAddress());
                if (!request.path.startsWith(QLatin1String("/__sandbox/")))
                    record(request, QStringLiteral("(body of %1 bytes refused)").arg(connection->framing.bodyLength()));
            }
            socket->write(rawResponse(reply, reason, "Connection: close\r\n"));
            // The socket is the timer's context, so the abort is skipped if the socket is deleted
            // first.
            QTimer::singleShot(kLingerMs, socket, &QTcpSocket::abort);
        }
        // Reached only for refused connections: any open read transaction is committed and
        // everything available is discarded on each readyRead.
        if (socket->isTransactionStarted())
            socket->commitTransaction();
        socket->skip(socket->bytesAvailable());
        connection->quiet.start();
    });
}

void HttpServer::route(const QByteArray &method, const QString &pattern, Access access, Handler handler)
{
    QStringList segments = pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const bool wildcard = !segments.isEmpty() && segments.last() == QLatin1String("*");
    if (wildcard)
        segments.removeLast();
    m_routes.append({method, segments, wildcard, access, std::move(handler)});
}

const HttpServer::Route *HttpServer::match(const QByteArray &method, const QString &path, QStringList &args,
                                           bool &pathKnown) const
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    pathKnown = false;
    // Routes are tried in registration order and the first match on both path and method wins.
    // pathKnown turns the final 404 into a 405 when a path matched under another method.
    for (const Route &r : m_routes) {
        if (r.wildcard ? parts.size() <= r.segments.size() : parts.size() != r.segments.size())
            continue;
        QStringList found;
        bool ok = true;
        for (int i = 0; i < r.segments.size() && ok; ++i) {
            if (r.segments.at(i) == QLatin1String("<id>"))
                found << parts.at(i);
            else
                ok = r.segments.at(i) == parts.at(i);
        }
        if (!ok)
            continue;
        if (r.wildcard)
            found << parts.mid(r.segments.size()).join(QLatin1Char('/'));
        pathKnown = true;
        if (r.method != method)
            continue;
        args = found;
        return &r;
    }
    return nullptr;
}

void HttpServer::addReply(const QString &path, const HttpReply &reply, int count)
{
    // Replaces any earlier injected reply for the path; count is how many requests receive it.
    m_replies.insert(path, {reply, count});
}

void HttpServer::addDelay(const QString &path, int delayMs, int count)
{
    m_delays.insert(path, {delayMs, count});
}

void HttpServer::clearReplies(const QString &path)
{
    m_replies.remove(path);
}

void HttpServer::clearFaults()
{
    m_replies.clear();
    m_delays.clear();
    // QPointer skips sockets already deleted; the rest are aborted without an answer.
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_held))
        if (socket)
            socket->abort();
    m_held.clear();
}

int HttpServer::openStreams() const
{
    return int(
        std::count_if(m_streams.cbegin(), m_streams.cend(), [](const QPointer<QObject> &p) { return !p.isNull(); }));
}

void HttpServer::closeStreams()
{
    for (const QPointer<QObject> &stream : std::as_const(m_streams))
        if (stream)
            static_cast<QTcpSocket *>(stream->parent())->abort();
    m_streams.clear();
}

void HttpServer::record(const HttpRequest &request, const QString &bodyNote)
{
    const QString token = bearerToken(request);
    // The log carries the operator id for a bearer token when an authenticator is set, and 0
    // otherwise.
    m_log.append(request, m_authenticator && !token.isEmpty() ? m_authenticator(token) : 0, bodyNote);
}

void HttpServer::send(const QHttpServerRequest &request, QTcpSocket *socket, const HttpReply &reply)
{
    auto responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    if (!reply.contentType.isEmpty())
        responder.writeHeader("Content-Type", reply.contentType);
    for (const auto &h : reply.headers)
        responder.writeHeader(h.first, h.second);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
}

bool HttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    HttpRequest req;
    req.method = methodName(request.method());
    req.path = request.url().path();
    req.query = QUrlQuery(request.url());
    req.headers = request.headers();
    req.body = request.body();
    req.remote = request.remoteAddress();

    const bool control = req.path.startsWith(QLatin1String("/__sandbox/"));
    if (!control)
        record(req);

    // Injected replies come before routing and access checks, so they answer even unknown paths.
    // Each use counts down, and the entry is removed at zero; a hang reply keeps the socket open
    // with no answer.
    if (!control) {
        auto injected = m_replies.find(req.path);
        if (injected != m_replies.end() && injected->remaining > 0) {
            const HttpReply reply = injected->reply;
            if (--injected->remaining == 0)
                m_replies.erase(injected);
            if (reply.hang) {
                m_held.append(socket);
                return true;
            }
            send(request, socket, reply);
            return true;
        }
    }

    int delayMs = 0;
    // The delay is counted down here, but the 404, 405, 403 and 401 answers below still go out at
    // once. Only a handler's reply is delayed.
    if (!control) {
        auto delay = m_delays.find(req.path);
        if (delay != m_delays.end() && delay->remaining > 0) {
            delayMs = delay->ms;
            if (--delay->remaining == 0)
                m_delays.erase(delay);
        }
    }

    bool pathKnown = false;
    const Route *route = match(req.method, req.path, req.pathArgs, pathKnown);
    if (!route) {
        send(request, socket,
             pathKnown ? HttpReply::error(405, QStringLiteral("Method not allowed"))
                       : HttpReply::error(404, QStringLiteral("Not found")));
        return true;
    }
    // A loopback route needs both a loopback peer and a loopback Host header; either failing gives
    // 403.
    if (route->access == Access::Loopback && (!isLoopback(req.remote) || !isLoopbackHost(req.header("host")))) {
        send(request, socket, HttpReply::error(403, QStringLiteral("The control API answers loopback clients only")));
        return true;
    }
    if (route->access == Access::Operator) {
        req.token = bearerToken(req);
        req.operatorId = m_authenticator && !req.token.isEmpty() ? m_authenticator(req.token) : 0;
        if (req.operatorId == 0) {
            send(request, socket, HttpReply::error(401, QStringLiteral("Unauthenticated.")));
            return true;
        }
    }
    HttpReply reply;
    // m_handled numbers each request that reaches a handler, and m_current holds that number only
    // while the handler runs.
    m_current = ++m_handled;
    // A Refusal supplies the reply to send. Other std::exception types are logged and become 500.
    try {
        reply = route->handler(req);
    } catch (const Refusal &refusal) {
        reply = refusal.reply();
    } catch (const std::exception &e) {
        qCWarning(lcHttp) << req.method << req.path << "failed:" << e.what();
        reply = HttpReply::error(500, QStringLiteral("Internal error"));
    }
    m_current = 0;
    // The check covers every reply, refusals included, before anything reaches the socket.
    if (!headersSafe(reply)) {
        qCWarning(lcHttp) << req.method << req.path << "answered a header that would split the response";
        reply = HttpReply::error(500, QStringLiteral("Internal error"));
    }
    if (reply.hang) {
        m_held.append(socket);
        return true;
    }
    if (reply.stream.next) {
        // The streamed head always uses the reason "OK" whatever the status. It sends
        // Transfer-Encoding: chunked instead of Content-Length. Entries of pumps already gone are
        // dropped before the new one is added.
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " OK\r\n";
        if (!reply.contentType.isEmpty())
            head += "Content-Type: " + reply.contentType + "\r\n";
        for (const auto &h : reply.headers)
            head += h.first + ": " + h.second + "\r\n";
        socket->write(head + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
        m_streams.removeAll(nullptr);
        m_streams.append(new StreamPump(socket, reply.stream));
        return true;
    }
    if (delayMs > 0) {
        // The responder refers to the request, which does not outlive this call: a late
        // answer is written to the socket directly.
        QPointer<QTcpSocket> held(socket);
        // The raw answer uses the reason phrase "Delayed". It is only written, and is skipped if
        // the socket is gone by then.
        QTimer::singleShot(delayMs, socket, [held, reply] {
            if (held)
                held->write(rawResponse(reply, "Delayed"));
        });
        return true;
    }
    send(request, socket, reply);
    return true;
}

void HttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    send(request, socket, HttpReply::error(404, QStringLiteral("Not found")));
}
