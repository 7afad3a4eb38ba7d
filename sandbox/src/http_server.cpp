#include "http_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QLoggingCategory>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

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
    QByteArray name = host.trimmed().toLower();
    if (name.startsWith('[')) {
        name = name.mid(1, name.indexOf(']') - 1);
    } else if (name.count(':') == 1) {
        name = name.left(name.indexOf(':'));
    }
    return name == "localhost" || QHostAddress(QString::fromLatin1(name)).isLoopback();
}

} // namespace

HttpServer::HttpServer(QObject *parent) : QAbstractHttpServer(parent) {}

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

void HttpServer::addFault(const QString &path, int status, bool hang, int count)
{
    m_faults.insert(path, {status, hang, count});
}

void HttpServer::addDelay(const QString &path, int delayMs, int count)
{
    m_delays.insert(path, {delayMs, count});
}

void HttpServer::clearFault(const QString &path)
{
    m_faults.remove(path);
}

void HttpServer::clearFaults()
{
    m_faults.clear();
    m_delays.clear();
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_held))
        if (socket)
            socket->abort();
    m_held.clear();
}

void HttpServer::record(const HttpRequest &request)
{
    QJsonArray headers;
    for (const auto &h : request.headers)
        headers.append(QJsonArray{QString::fromLatin1(h.first), QString::fromLatin1(h.second)});
    QJsonObject entry{{QStringLiteral("method"), QString::fromLatin1(request.method)},
                      {QStringLiteral("path"), request.path},
                      {QStringLiteral("query"), request.query.query(QUrl::FullyEncoded)},
                      {QStringLiteral("headers"), headers}};
    const QList<MultipartPart> parts = request.multipart();
    if (!parts.isEmpty()) {
        QJsonArray list;
        for (const MultipartPart &p : parts) {
            QJsonObject o{{QStringLiteral("name"), p.name}, {QStringLiteral("size"), p.data.size()}};
            if (!p.fileName.isEmpty()) {
                o.insert(QStringLiteral("file_name"), p.fileName);
                o.insert(QStringLiteral("content_type"), QString::fromLatin1(p.contentType));
            } else {
                o.insert(QStringLiteral("value"), QString::fromUtf8(p.data));
            }
            list.append(o);
        }
        entry.insert(QStringLiteral("parts"), list);
    } else {
        entry.insert(QStringLiteral("body"), QString::fromUtf8(request.body));
    }
    m_log.append(entry);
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
    if (req.body.size() > m_maxBodyBytes) {
        if (!control) {
            HttpRequest logged = req;
            logged.body = QByteArrayLiteral("(body of ") + QByteArray::number(req.body.size()) + " bytes refused)";
            record(logged);
        }
        send(request, socket, HttpReply::error(413, QStringLiteral("Request body too large")));
        return true;
    }
    if (!control)
        record(req);

    if (!control) {
        auto fault = m_faults.find(req.path);
        if (fault != m_faults.end() && fault->remaining > 0) {
            const Fault f = *fault;
            if (--fault->remaining == 0)
                m_faults.erase(fault);
            if (f.hang) {
                m_held.append(socket);
                return true;
            }
            send(request, socket, HttpReply::error(f.status, QStringLiteral("Injected fault")));
            return true;
        }
    }

    int delayMs = 0;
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
    if (route->access == Access::Loopback && (!isLoopback(req.remote) || !isLoopbackHost(req.header("host")))) {
        send(request, socket, HttpReply::error(403, QStringLiteral("The control API answers loopback clients only")));
        return true;
    }
    if (route->access == Access::Operator) {
        const QByteArray auth = req.header("authorization");
        const QByteArray prefix = "Bearer ";
        req.token = auth.startsWith(prefix) ? QString::fromUtf8(auth.mid(prefix.size())).trimmed() : QString();
        req.operatorId = m_authenticator && !req.token.isEmpty() ? m_authenticator(req.token) : 0;
        if (req.operatorId == 0) {
            send(request, socket, HttpReply::error(401, QStringLiteral("Unauthenticated.")));
            return true;
        }
    }
    HttpReply reply;
    try {
        reply = route->handler(req);
    } catch (const std::exception &e) {
        qCWarning(lcHttp) << req.method << req.path << "failed:" << e.what();
        reply = HttpReply::error(500, QStringLiteral("Internal error"));
    }
    if (reply.hang) {
        m_held.append(socket);
        return true;
    }
    if (delayMs > 0) {
        // The responder refers to the request, which does not outlive this call: a late
        // answer is written to the socket directly.
        QPointer<QTcpSocket> held(socket);
        QTimer::singleShot(delayMs, socket, [held, reply] {
            if (!held)
                return;
            QByteArray raw = "HTTP/1.1 " + QByteArray::number(reply.status) + " Delayed\r\n";
            if (!reply.contentType.isEmpty())
                raw += "Content-Type: " + reply.contentType + "\r\n";
            for (const auto &h : reply.headers)
                raw += h.first + ": " + h.second + "\r\n";
            raw += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
            held->write(raw);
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
