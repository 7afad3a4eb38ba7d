/*
 * Provides the harness the conversation endpoint tests share: start() builds a Sandbox on
 * OS-chosen ports with a fresh temporary data directory and keeps a bearer token for operator 7.
 * The HTTP helpers send through one QNetworkAccessManager and block in wait() until the reply
 * finishes or kWaitMs runs out. Listeners open a WebSocket to the sandbox's realtime port, obtain
 * a signature from /broadcasting/auth for each private channel, and record every application event
 * they receive. start() must run before any helper, because each one reaches the server through
 * m_sandbox. Listeners live in m_listeners and are cleared before the sandbox they talk to is
 * reset.
 */
#pragma once

// Shared by the conversation endpoint tests: an in-process sandbox on free ports, an HTTP
// client for operator 7 and realtime listeners subscribed through /broadcasting/auth.

#include "sandbox.h"

#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>

#include <functional>
#include <list>
#include <memory>
#include <optional>

// One bound for every wait in the tests. The waits here do not fail on their own when it runs out,
// so each caller checks what came back.
inline constexpr int kWaitMs = 10000;

inline QString fixturesDir()
{
    // ZARVI_SANDBOX_TEST_DATA must be a string-literal macro, because it is joined to
    // "/conversation" at compile time.
    return QStringLiteral(ZARVI_SANDBOX_TEST_DATA "/conversation");
}

// status stays 0 when the reply carries no HTTP status, for example when it never finished.
// object() and array() give an empty value when the body is not of that shape.
struct Reply
{
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
    QJsonArray array() const { return QJsonDocument::fromJson(body).array(); }
};

struct Event
{
    QString channel;
    QString name;
    QJsonObject data;
};

// A realtime client that records every event of the channels it subscribed to.
class Listener : public QObject
{
public:
    QWebSocket ws;
    // Stays empty until the connection_established frame arrives, and open() waits for exactly
    // that.
    QString socketId;
    QList<Event> events;
    // Holds full channel names, with the "private-" prefix, as the server confirms them.
    QSet<QString> subscribed;

    bool open(quint16 port)
    {
        // The frame's "data" field is itself a JSON string, so it is parsed a second time. Frames
        // whose event name starts with "pusher" are protocol traffic and are not recorded.
        connect(&ws, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
            const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
            const QString event = frame.value(QStringLiteral("event")).toString();
            const QJsonObject data =
                QJsonDocument::fromJson(frame.value(QStringLiteral("data")).toString().toUtf8()).object();
            if (event == QLatin1String("pusher:connection_established"))
                socketId = data.value(QStringLiteral("socket_id")).toString();
            else if (event == QLatin1String("pusher_internal:subscription_succeeded"))
                subscribed.insert(frame.value(QStringLiteral("channel")).toString());
            else if (!event.startsWith(QLatin1String("pusher")))
                events.append({frame.value(QStringLiteral("channel")).toString(), event, data});
        });
        ws.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/app/zarvisandbox00000001?protocol=7").arg(port)));
        // Returns false if no socket id arrives within kWaitMs, and listen() then gives up.
        return QTest::qWaitFor([this] { return !socketId.isEmpty(); }, kWaitMs);
    }

    // The first event of that name on that channel matching the predicate, waiting for it.
    std::optional<Event> await(const QString &channel, const QString &name,
                               const std::function<bool(const QJsonObject &)> &match = {})
    {
        // The whole list is scanned on every poll, so an event that arrived before this call also
        // matches. The channel is given without "private-", and the result stays empty on timeout.
        std::optional<Event> found;
        (void)QTest::qWaitFor(
            [&] {
                for (const Event &e : std::as_const(events))
                    if (e.channel == QLatin1String("private-") + channel && e.name == name
                        && (!match || match(e.data))) {
                        found = e;
                        return true;
                    }
                return false;
            },
            kWaitMs);
        return found;
    }

    // Looks across all channels and does not wait, so it only sees what has already arrived.
    QList<Event> named(const QString &name) const
    {
        QList<Event> out;
        for (const Event &e : events)
            if (e.name == name)
                out << e;
        return out;
    }
};

class ConversationFixture
{
protected:
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<Sandbox> m_sandbox;
    QNetworkAccessManager m_nam;
    QString m_token; // operator 7
    // The raw pointers that listen() hands out stay valid until this list is cleared by start() or
    // a test's cleanup.
    std::list<std::unique_ptr<Listener>> m_listeners;

    QString tokenFor(qint64 operatorId) { return m_sandbox->store().issueToken(operatorId); }

    QUrl url(const QString &path) const { return QUrl(m_sandbox->baseUrl() + path); }

    // If the reply has not finished in time it is still read, giving status 0 and a partial body.
    // deleteLater frees the reply on a later pass of the event loop.
    Reply wait(QNetworkReply *reply)
    {
        (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, kWaitMs);
        Reply r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.body = reply->readAll();
        r.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        reply->deleteLater();
        return r;
    }

    Reply call(const QByteArray &method, const QString &path, const QByteArray &body = {}, const QString &token = {})
    {
        QNetworkRequest req(url(path));
        req.setRawHeader("accept", "application/json");
        req.setRawHeader("content-type", "application/json");
        // An empty token means the fixture's own token. The JSON content type is sent even on GET
        // requests with no body.
        req.setRawHeader("authorization", "Bearer " + (token.isEmpty() ? m_token : token).toUtf8());
        return wait(m_nam.sendCustomRequest(req, method, body));
    }
    Reply post(const QString &path, const QJsonObject &body, const QString &token = {})
    {
        return call("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact), token);
    }
    Reply get(const QString &path, const QString &token = {}) { return call("GET", path, {}, token); }

    // Each field becomes a form-data part. The file part is added whenever fileName is not null,
    // so an empty but non-null name still sends a file.
    Reply upload(const QString &kind, const QList<QPair<QString, QString>> &fields, const QString &fileName,
                 const QByteArray &content)
    {
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto &f : fields) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"").arg(f.first));
            part.setBody(f.second.toUtf8());
            multi->append(part);
        }
        if (!fileName.isNull()) {
            QHttpPart file;
            file.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
            file.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(fileName));
            file.setBody(content);
            multi->append(file);
        }
        QNetworkRequest req(url(QStringLiteral("/app/attach/") + kind));
        req.setRawHeader("authorization", "Bearer " + m_token.toUtf8());
        QNetworkReply *reply = m_nam.post(req, multi);
        // Parenting the multipart to the reply frees it together with the reply, which wait()
        // schedules for deletion.
        multi->setParent(reply);
        return wait(reply);
    }

    // A raw request line, so paths reach the server exactly as written.
    int rawStatus(const QByteArray &path)
    {
        // Bypasses QUrl normalisation, so the path keeps dot segments and encodings as written.
        // Returns -1 when the connection fails or no status line can be parsed.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_sandbox->httpPort());
        if (!socket.waitForConnected(kWaitMs))
            return -1;
        // "Connection: close" lets the loop below also end when the server hangs up instead of
        // sending a line.
        socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        QByteArray answer;
        (void)QTest::qWaitFor(
            [&] {
                answer += socket.readAll();
                return answer.contains("\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
            },
            kWaitMs);
        // For "HTTP/1.1 404 Not Found" the split gives ["HTTP/1.1", "404", "Not", "Found"], and
        // element 1 yields 404.
        const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
        return statusLine.size() > 1 ? statusLine.at(1).toInt() : -1;
    }

    // A listener authenticated as the operator and subscribed to the channels (without "private-").
    Listener *listen(const QStringList &channels, const QString &token = {})
    {
        // For each channel: authorise with the socket id, send a subscribe frame carrying the
        // returned auth, and wait for the server's confirmation. Any failure returns nullptr, and
        // the unique_ptr then destroys the half-set-up listener.
        auto l = std::make_unique<Listener>();
        if (!l->open(m_sandbox->realtime().port()))
            return nullptr;
        for (const QString &channel : channels) {
            QNetworkRequest req(url(QStringLiteral("/broadcasting/auth")));
            req.setRawHeader("Accept", "application/json");
            req.setRawHeader("Authorization", "Bearer " + (token.isEmpty() ? m_token : token).toUtf8());
            req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
            const QString full = QStringLiteral("private-") + channel;
            const Reply auth =
                wait(m_nam.post(req, QStringLiteral("socket_id=%1&channel_name=%2").arg(l->socketId, full).toUtf8()));
            if (auth.status != 200)
                return nullptr;
            const QJsonObject frame{
                {QStringLiteral("event"), QStringLiteral("pusher:subscribe")},
                {QStringLiteral("data"),
                 QJsonObject{{QStringLiteral("channel"), full},
                             {QStringLiteral("auth"), auth.object().value(QStringLiteral("auth"))}}}};
            l->ws.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
            Listener *raw = l.get();
            if (!QTest::qWaitFor([raw, full] { return raw->subscribed.contains(full); }, kWaitMs))
                return nullptr;
        }
        // The listener is kept only once every channel is confirmed.
        m_listeners.push_back(std::move(l));
        return m_listeners.back().get();
    }

    QJsonObject storedMessage(qint64 id)
    {
        qint64 session = 0;
        // findMessage also reports the message's session id, which renderMessage needs. A missing
        // message gives an empty object.
        const QJsonObject *m = m_sandbox->store().findMessage(id, &session);
        return m ? m_sandbox->store().renderMessage(*m, session) : QJsonObject();
    }

    // Rewrites the stored created_at to now minus the given seconds, so a value of 60 makes the
    // message one minute old without waiting.
    void age(qint64 messageId, qint64 seconds)
    {
        m_sandbox->store().findMessage(messageId)->insert(
            QStringLiteral("created_at"),
            QDateTime::currentDateTimeUtc().addSecs(-seconds).toString(Qt::ISODateWithMs));
    }

    bool activeFor(qint64 sessionId, const QString &token)
    {
        // Lists the active sessions as seen by the token's operator, so the same session can be
        // checked for different operators.
        for (const QJsonValue &s : get(QStringLiteral("/app/operator/active-sessions"), token).array())
            if (s.toObject().value(QStringLiteral("id")).toInteger() == sessionId)
                return true;
        return false;
    }

    void start(int statusDelayMs)
    {
        // Listeners go first so their sockets close before the server behind them is destroyed.
        // Replacing m_data then deletes the previous temporary directory.
        m_listeners.clear();
        m_sandbox.reset();
        m_data = std::make_unique<QTemporaryDir>();
        QVERIFY(m_data->isValid());
        Sandbox::Options o;
        // Port 0 lets the OS choose free ports, so test runs do not collide.
        o.port = 0;
        o.realtimePort = 0;
        o.fixturesDir = fixturesDir();
        o.dataDir = m_data->path();
        o.statusDelayMs = statusDelayMs;
        m_sandbox = std::make_unique<Sandbox>(o);
        QString error;
        // QVERIFY2 returns from start() on failure, leaving m_token unset.
        QVERIFY2(m_sandbox->start(&error), qPrintable(error));
        m_token = tokenFor(7);
    }
};
