// The conversation endpoints of the sandbox, driven over real HTTP and a real WebSocket
// subscriber: answer keys the client reads, the events each action publishes, and the refusals.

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

namespace {

constexpr int kWaitMs = 10000;

QString fixturesDir()
{
    return QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../data/sandbox/conversation"));
}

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
    QString socketId;
    QList<Event> events;
    QSet<QString> subscribed;

    bool open(quint16 port)
    {
        connect(&ws, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
            const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
            const QString event = frame.value(QStringLiteral("event")).toString();
            const QJsonObject data = QJsonDocument::fromJson(frame.value(QStringLiteral("data")).toString().toUtf8()).object();
            if (event == QLatin1String("pusher:connection_established"))
                socketId = data.value(QStringLiteral("socket_id")).toString();
            else if (event == QLatin1String("pusher_internal:subscription_succeeded"))
                subscribed.insert(frame.value(QStringLiteral("channel")).toString());
            else if (!event.startsWith(QLatin1String("pusher")))
                events.append({frame.value(QStringLiteral("channel")).toString(), event, data});
        });
        ws.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/app/zarvisandbox00000001?protocol=7").arg(port)));
        return QTest::qWaitFor([this] { return !socketId.isEmpty(); }, kWaitMs);
    }

    // The first event of that name on that channel matching the predicate, waiting for it.
    std::optional<Event> await(const QString &channel, const QString &name,
                               const std::function<bool(const QJsonObject &)> &match = {})
    {
        std::optional<Event> found;
        (void)QTest::qWaitFor(
            [&] {
                for (const Event &e : std::as_const(events))
                    if (e.channel == QLatin1String("private-") + channel && e.name == name && (!match || match(e.data))) {
                        found = e;
                        return true;
                    }
                return false;
            },
            kWaitMs);
        return found;
    }

    QList<Event> named(const QString &name) const
    {
        QList<Event> out;
        for (const Event &e : events)
            if (e.name == name)
                out << e;
        return out;
    }
};

} // namespace

class ConversationApiTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<Sandbox> m_sandbox;
    QNetworkAccessManager m_nam;
    QString m_token; // operator 7
    std::list<std::unique_ptr<Listener>> m_listeners;

    QString tokenFor(qint64 operatorId) { return m_sandbox->store().issueToken(operatorId); }

    QUrl url(const QString &path) const
    {
        return QUrl(m_sandbox->baseUrl() + path);
    }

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
        req.setRawHeader("authorization", "Bearer " + (token.isEmpty() ? m_token : token).toUtf8());
        return wait(m_nam.sendCustomRequest(req, method, body));
    }
    Reply post(const QString &path, const QJsonObject &body, const QString &token = {})
    {
        return call("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact), token);
    }
    Reply get(const QString &path, const QString &token = {}) { return call("GET", path, {}, token); }

    Reply upload(const QString &kind, const QList<QPair<QString, QString>> &fields, const QString &fileName,
                 const QByteArray &content)
    {
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto &f : fields) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(f.first));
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
        multi->setParent(reply);
        return wait(reply);
    }

    // A raw request line, so paths reach the server exactly as written.
    int rawStatus(const QByteArray &path)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_sandbox->httpPort());
        if (!socket.waitForConnected(kWaitMs))
            return -1;
        socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        QByteArray answer;
        (void)QTest::qWaitFor(
            [&] {
                answer += socket.readAll();
                return answer.contains("\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
            },
            kWaitMs);
        const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
        return statusLine.size() > 1 ? statusLine.at(1).toInt() : -1;
    }

    // A listener authenticated as the operator and subscribed to the channels (without "private-").
    Listener *listen(const QStringList &channels, const QString &token = {})
    {
        auto l = std::make_unique<Listener>();
        if (!l->open(m_sandbox->realtime().port()))
            return nullptr;
        for (const QString &channel : channels) {
            QNetworkRequest req(url(QStringLiteral("/broadcasting/auth")));
            req.setRawHeader("Accept", "application/json");
            req.setRawHeader("Authorization", "Bearer " + (token.isEmpty() ? m_token : token).toUtf8());
            req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
            const QString full = QStringLiteral("private-") + channel;
            const Reply auth = wait(m_nam.post(req, QStringLiteral("socket_id=%1&channel_name=%2").arg(l->socketId, full).toUtf8()));
            if (auth.status != 200)
                return nullptr;
            const QJsonObject frame{
                {QStringLiteral("event"), QStringLiteral("pusher:subscribe")},
                {QStringLiteral("data"), QJsonObject{{QStringLiteral("channel"), full},
                                                     {QStringLiteral("auth"), auth.object().value(QStringLiteral("auth"))}}}};
            l->ws.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
            Listener *raw = l.get();
            if (!QTest::qWaitFor([raw, full] { return raw->subscribed.contains(full); }, kWaitMs))
                return nullptr;
        }
        m_listeners.push_back(std::move(l));
        return m_listeners.back().get();
    }

    QJsonObject storedMessage(qint64 id)
    {
        qint64 session = 0;
        const QJsonObject *m = m_sandbox->store().findMessage(id, &session);
        return m ? m_sandbox->store().renderMessage(*m, session) : QJsonObject();
    }

    void age(qint64 messageId, qint64 seconds)
    {
        m_sandbox->store().findMessage(messageId)->insert(
            QStringLiteral("created_at"),
            QDateTime::currentDateTimeUtc().addSecs(-seconds).toString(Qt::ISODateWithMs));
    }

    bool activeFor(qint64 sessionId, const QString &token)
    {
        for (const QJsonValue &s : get(QStringLiteral("/app/operator/active-sessions"), token).array())
            if (s.toObject().value(QStringLiteral("id")).toInteger() == sessionId)
                return true;
        return false;
    }

    void start(int statusDelayMs)
    {
        m_listeners.clear();
        m_sandbox.reset();
        m_data = std::make_unique<QTemporaryDir>();
        QVERIFY(m_data->isValid());
        Sandbox::Options o;
        o.port = 0;
        o.realtimePort = 0;
        o.fixturesDir = fixturesDir();
        o.dataDir = m_data->path();
        o.statusDelayMs = statusDelayMs;
        m_sandbox = std::make_unique<Sandbox>(o);
        QString error;
        QVERIFY2(m_sandbox->start(&error), qPrintable(error));
        m_token = tokenFor(7);
    }

private slots:
    void init() { start(20); }

    void cleanup()
    {
        m_listeners.clear();
        m_sandbox.reset();
        m_data.reset();
    }

    void openSession_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("own active") << QByteArray(R"({"id":101})") << 200;
        QTest::newRow("waiting in a served department") << QByteArray(R"({"id":103})") << 200;
        QTest::newRow("another operator's") << QByteArray(R"({"id":102})") << 403;
        QTest::newRow("waiting elsewhere") << QByteArray(R"({"id":104})") << 403;
        QTest::newRow("unknown") << QByteArray(R"({"id":999})") << 404;
        QTest::newRow("id as text") << QByteArray(R"({"id":"101"})") << 422;
        QTest::newRow("not JSON") << QByteArray("id=101") << 400;
    }
    void openSession()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const Reply r = call("POST", QStringLiteral("/app/operator/session"), body);
        QCOMPARE(r.status, status);
        if (status != 200) {
            QVERIFY(r.object().value(QStringLiteral("message")).isString());
            return;
        }
        const QJsonObject s = r.object();
        for (const char *key : {"id", "status", "has_new_messages", "created_at", "updated_at", "costumer", "messages", "tags"})
            QVERIFY2(s.contains(QLatin1String(key)), key);
        QVERIFY(!s.value(QStringLiteral("messages")).toArray().isEmpty());
    }

    void sendTextStoresAnnouncesAndAdvancesStatus()
    {
        Listener *company = listen({QStringLiteral("company.3")});
        QVERIFY(company);
        const Reply r = post(QStringLiteral("/app/message/text"),
                             {{"session", 101}, {"message", QStringLiteral("  Tudo *certo*?  ")}, {"quoted", 1001}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value(QStringLiteral("success")), QJsonValue(true));
        const qint64 id = r.object().value(QStringLiteral("id")).toInteger(-1);
        QVERIFY(id > 1004);

        const QJsonObject m = storedMessage(id);
        QCOMPARE(m.value(QStringLiteral("message")).toString(), QStringLiteral("<b>Ana Souza</b>:   Tudo *certo*?  ")); // as the client echoes it
        QCOMPARE(m.value(QStringLiteral("from")).toString(), QStringLiteral("user"));
        QCOMPARE(m.value(QStringLiteral("user_id")).toInteger(), 7);
        QVERIFY(m.value(QStringLiteral("token")).toString().startsWith(QLatin1String("wamid.")));
        QCOMPARE(m.value(QStringLiteral("reply_to")).toObject().value(QStringLiteral("id")).toInteger(), 1001);

        const auto announced = company->await(QStringLiteral("company.3"), QStringLiteral("NewMessageEvent"));
        QVERIFY(announced);
        const QJsonObject sent = announced->data.value(QStringLiteral("message")).toObject();
        QCOMPARE(sent.value(QStringLiteral("id")).toInteger(), id);
        QCOMPARE(sent.value(QStringLiteral("chat_session_id")).toInteger(), 101);
        QCOMPARE(sent.value(QStringLiteral("status")).toString(), QStringLiteral("1"));

        QVERIFY(company->await(QStringLiteral("company.3"), QStringLiteral("MessageStatusUpdateEvent"), [](const QJsonObject &d) {
            return d.value(QStringLiteral("chatMessage")).toObject().value(QStringLiteral("status")) == QLatin1String("4");
        }));
        QStringList steps;
        for (const Event &e : company->named(QStringLiteral("MessageStatusUpdateEvent"))) {
            const QJsonObject cm = e.data.value(QStringLiteral("chatMessage")).toObject();
            QCOMPARE(cm.value(QStringLiteral("id")).toInteger(), id);
            QCOMPARE(cm.value(QStringLiteral("chat_session_id")).toInteger(), 101);
            steps << cm.value(QStringLiteral("status")).toString();
        }
        QCOMPARE(steps, QStringList({QStringLiteral("2"), QStringLiteral("4")}));
        QCOMPARE(storedMessage(id).value(QStringLiteral("status")).toString(), QStringLiteral("4"));
    }

    void deletedMessageStopsAdvancing()
    {
        start(300); // slow enough for the deletion to land between two steps
        Listener *l = listen({QStringLiteral("company.3"), QStringLiteral("user.7")});
        QVERIFY(l);
        const auto send = [this](const char *text) {
            return post(QStringLiteral("/app/message/text"), {{"session", 101}, {"message", text}, {"quoted", QJsonValue()}})
                .object().value(QStringLiteral("id")).toInteger();
        };
        const qint64 first = send("a");
        QCOMPARE(post(QStringLiteral("/app/message/delete"), {{"message", first}}).status, 200);
        const qint64 second = send("b");
        // The second message's last step comes after every step the first could still take.
        QVERIFY(l->await(QStringLiteral("company.3"), QStringLiteral("MessageStatusUpdateEvent"), [second](const QJsonObject &d) {
            const QJsonObject cm = d.value(QStringLiteral("chatMessage")).toObject();
            return cm.value(QStringLiteral("id")).toInteger() == second && cm.value(QStringLiteral("status")) == QLatin1String("4");
        }));
        // One socket carries both channels in publishing order: nothing for the first after its deletion.
        bool deleted = false;
        for (const Event &e : std::as_const(l->events)) {
            deleted |= e.name == QLatin1String("MessageDeletedEvent");
            if (deleted && e.name == QLatin1String("MessageStatusUpdateEvent"))
                QVERIFY(e.data.value(QStringLiteral("chatMessage")).toObject().value(QStringLiteral("id")).toInteger() != first);
        }
        QVERIFY(deleted);
        QCOMPARE(storedMessage(first).value(QStringLiteral("status")).toString(), QStringLiteral("5"));
    }

    void sendTextRefusals_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("another operator's session") << QByteArray(R"({"session":102,"message":"x","quoted":null})") << 403;
        QTest::newRow("waiting session") << QByteArray(R"({"session":103,"message":"x","quoted":null})") << 403;
        QTest::newRow("unknown session") << QByteArray(R"({"session":999,"message":"x","quoted":null})") << 404;
        QTest::newRow("blank text") << QByteArray(R"({"session":101,"message":"   ","quoted":null})") << 422;
        QTest::newRow("text not a string") << QByteArray(R"({"session":101,"message":5})") << 422;
        QTest::newRow("quote from another session") << QByteArray(R"({"session":101,"message":"x","quoted":2001})") << 422;
        QTest::newRow("not JSON") << QByteArray("[1,2]") << 400;
    }
    void sendTextRefusals()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const int before = m_sandbox->store().messages(101).size();
        const Reply r = call("POST", QStringLiteral("/app/message/text"), body);
        QCOMPARE(r.status, status);
        QVERIFY(r.object().value(QStringLiteral("message")).isString());
        QCOMPARE(m_sandbox->store().messages(101).size(), before);
    }

    void withoutTokenIsRefused()
    {
        QCOMPARE(call("POST", QStringLiteral("/app/message/text"), R"({"session":101,"message":"x"})", QStringLiteral("null")).status, 401);
    }

    void uploadsAreStoredAndServedBack_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("servedAs");
        QTest::addColumn<QStringList>("answerKeys");
        const QStringList image{"id", "token", "message", "created_at", "updated_at"};
        const QStringList document{"id", "message", "created_at", "updated_at"};
        QTest::newRow("image") << "image" << "foto.PNG" << "image" << QByteArray("image/png") << image;
        QTest::newRow("audio") << "audio" << "gravacao.ogg" << "audio" << QByteArray("audio/ogg") << QStringList{"id", "message"};
        QTest::newRow("document") << "document" << "../../etc/nota fiscal.pdf" << "document" << QByteArray("application/pdf") << document;
        QTest::newRow("video") << "document" << "clipe.webm" << "video" << QByteArray("video/webm") << document;
        QTest::newRow("unlisted extension") << "document" << "pagina.html" << "document"
                                            << QByteArray("application/octet-stream") << document;
    }
    void uploadsAreStoredAndServedBack()
    {
        QFETCH(QString, kind);
        QFETCH(QString, fileName);
        QFETCH(QString, type);
        QFETCH(QByteArray, servedAs);
        QFETCH(QStringList, answerKeys);
        Listener *company = listen({QStringLiteral("company.3")});
        QVERIFY(company);
        QByteArray content;
        for (int i = 0; i < 70000; ++i)
            content.append(char(i * 7 % 256));

        const Reply r = upload(kind, {{"session", "101"}, {"quoted", "1002"}}, fileName, content);
        QCOMPARE(r.status, 200);
        const QJsonObject answer = r.object();
        for (const QString &key : answerKeys)
            QVERIFY2(answer.contains(key), qPrintable(key));
        QVERIFY(answer.value(QStringLiteral("id")).isDouble());
        const QString fileUrl = answer.value(QStringLiteral("message")).toString();
        QVERIFY(fileUrl.startsWith(m_sandbox->baseUrl() + QStringLiteral("/media/")));
        QVERIFY(!fileUrl.contains(QLatin1String("..")));
        QVERIFY(!fileUrl.contains(QLatin1String("nota")));

        const QJsonObject m = storedMessage(answer.value(QStringLiteral("id")).toInteger());
        QCOMPARE(m.value(QStringLiteral("type")).toString(), type);
        QCOMPARE(m.value(QStringLiteral("has_media")).toInt(), 1);
        QCOMPARE(m.value(QStringLiteral("reply_to")).toObject().value(QStringLiteral("id")).toInteger(), 1002);
        if (kind == QLatin1String("document")) {
            const QJsonObject doc = QJsonDocument::fromJson(m.value(QStringLiteral("message")).toString().toUtf8()).object();
            QCOMPARE(doc.value(QStringLiteral("url")).toString(), fileUrl);
            QCOMPARE(doc.value(QStringLiteral("title")).toString(), fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1));
        } else {
            QCOMPARE(m.value(QStringLiteral("message")).toString(), fileUrl);
        }
        QVERIFY(company->await(QStringLiteral("company.3"), QStringLiteral("NewMessageEvent")));

        const Reply served = wait(m_nam.get(QNetworkRequest(QUrl(fileUrl))));
        QCOMPARE(served.status, 200);
        QCOMPARE(served.contentType, servedAs);
        QCOMPARE(served.body, content);
    }

    void uploadRefusals_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("quoted");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<int>("status");
        QTest::newRow("no file part") << "101" << QString() << false << 422;
        QTest::newRow("no session") << QString() << QString() << true << 422;
        QTest::newRow("session not a number") << "abc" << QString() << true << 422;
        QTest::newRow("another operator's session") << "102" << QString() << true << 403;
        QTest::newRow("unknown session") << "999" << QString() << true << 404;
        QTest::newRow("quote from another session") << "101" << "2001" << true << 422;
    }
    void uploadRefusals()
    {
        QFETCH(QString, session);
        QFETCH(QString, quoted);
        QFETCH(bool, withFile);
        QFETCH(int, status);
        QList<QPair<QString, QString>> fields;
        if (!session.isNull())
            fields << qMakePair(QStringLiteral("session"), session);
        if (!quoted.isNull())
            fields << qMakePair(QStringLiteral("quoted"), quoted);
        const Reply r = upload(QStringLiteral("image"), fields, withFile ? QStringLiteral("a.png") : QString(), "png");
        QCOMPARE(r.status, status);
        QVERIFY(r.object().value(QStringLiteral("message")).isString());
        QCOMPARE(QDir(m_data->path()).entryList(QDir::Files).size(), 0);
    }

    void mediaOutsideUploadsIsRefused_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("parent segment") << QByteArray("/media/../sessions.json");
        QTest::newRow("encoded parent") << QByteArray("/media/%2e%2e%2fsessions.json");
        QTest::newRow("encoded slash") << QByteArray("/media/..%2F..%2Fetc%2Fpasswd");
        QTest::newRow("file in the data folder not made by the server") << QByteArray("/media/secret.txt");
        QTest::newRow("absolute path") << QByteArray("/media//etc/passwd");
        QTest::newRow("well-formed but unknown") << QByteArray("/media/image-0123456789abcdef0123456789abcdef.png");
        QTest::newRow("deeper path") << QByteArray("/media/x/image-0123456789abcdef0123456789abcdef.png");
        QTest::newRow("out of the demo folder") << QByteArray("/media/demo/../secret.txt");
        QTest::newRow("encoded, out of the demo folder") << QByteArray("/media/demo/..%2Fsecret.txt");
        QTest::newRow("demo file without a known extension") << QByteArray("/media/demo/notes");
    }
    void mediaOutsideUploadsIsRefused()
    {
        QFETCH(QByteArray, path);
        QVERIFY(QDir(m_data->path()).mkpath(QStringLiteral("demo")));
        QFile notes(QDir(m_data->path()).filePath(QStringLiteral("demo/notes")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        QFile secret(QDir(m_data->path()).filePath(QStringLiteral("secret.txt")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("secret");
        secret.close();
        QCOMPARE(rawStatus(path), 404);
    }

    void demoFilesAreServed()
    {
        QVERIFY(QDir(m_data->path()).mkpath(QStringLiteral("demo")));
        QFile f(QDir(m_data->path()).filePath(QStringLiteral("demo/avatar-ana.png")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\x89PNG demo");
        f.close();
        const Reply served = wait(m_nam.get(QNetworkRequest(url(QStringLiteral("/media/demo/avatar-ana.png")))));
        QCOMPARE(served.status, 200);
        QCOMPARE(served.contentType, QByteArray("image/png"));
        QCOMPARE(served.body, QByteArray("\x89PNG demo"));
    }

    void locationAndContact_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("record");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("content");
        QTest::newRow("location with a link") << "location" << qint64(1) << 200
                                              << R"({"clientUrl":"https://mapas.teste/sede","latitude":-23.55,"longitude":-46.63,"message":"Rua das Flores, 10"})";
        QTest::newRow("location without a link") << "location" << qint64(2) << 200 << QString();
        QTest::newRow("contact") << "contact" << qint64(4) << 200 << "4";
        QTest::newRow("unknown location") << "location" << qint64(99) << 404 << QString();
        QTest::newRow("unknown contact") << "contact" << qint64(99) << 404 << QString();
    }
    void locationAndContact()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, record);
        QFETCH(int, status);
        QFETCH(QString, content);
        const Reply r = post(QStringLiteral("/app/attach/") + kind, {{"session", 101}, {kind, record}});
        QCOMPARE(r.status, status);
        if (status != 200) {
            QCOMPARE(r.object().value(QStringLiteral("success")), QJsonValue(false));
            QVERIFY(r.object().value(QStringLiteral("message")).isString());
            return;
        }
        QCOMPARE(r.object().value(QStringLiteral("success")), QJsonValue(true));
        const QJsonObject m = r.object().value(QStringLiteral("message")).toObject();
        for (const char *key : {"id", "message", "created_at", "updated_at"})
            QVERIFY2(m.contains(QLatin1String(key)), key);
        QCOMPARE(storedMessage(m.value(QStringLiteral("id")).toInteger()).value(QStringLiteral("type")).toString(), kind);
        if (kind == QLatin1String("location")) {
            const QJsonObject place = QJsonDocument::fromJson(m.value(QStringLiteral("message")).toString().toUtf8()).object();
            for (const char *key : {"latitude", "longitude", "clientUrl", "message"})
                QVERIFY2(place.contains(QLatin1String(key)), key);
            QVERIFY(place.value(QStringLiteral("clientUrl")).toString().startsWith(QLatin1String("http")));
            if (!content.isEmpty())
                QCOMPARE(place, QJsonDocument::fromJson(content.toUtf8()).object());
        } else {
            QCOMPARE(m.value(QStringLiteral("message")).toString(), content);
        }
    }

    void operatorAndLocationLists_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::newRow("operators but the caller") << "/app/operator/get-operators" << QList<qint64>{8, 9};
        QTest::newRow("managers") << "/app/operator/get-operators-manager" << QList<qint64>{8, 9};
        QTest::newRow("locations") << "/app/operator/get-locations" << QList<qint64>{1, 2};
    }
    void operatorAndLocationLists()
    {
        QFETCH(QString, path);
        QFETCH(QList<qint64>, ids);
        const Reply r = get(path);
        QCOMPARE(r.status, 200);
        QList<qint64> found;
        for (const QJsonValue &v : r.array()) {
            const QJsonObject o = v.toObject();
            found << o.value(QStringLiteral("id")).toInteger();
            const QStringList keys = path.endsWith(QLatin1String("locations"))
                                         ? QStringList{"name", "message", "latitude", "longitude", "url"}
                                         : QStringList{"name", "is_online", "profile_photo_url", "hash_slug"};
            for (const QString &key : keys)
                QVERIFY2(o.contains(key), qPrintable(key));
        }
        QCOMPARE(found, ids);
    }

    void transferMovesTheSession()
    {
        const QString bruno = tokenFor(8);
        Listener *giver = listen({QStringLiteral("user.7")});
        Listener *receiver = listen({QStringLiteral("user.8")}, bruno);
        QVERIFY(giver && receiver);
        const Reply r = post(QStringLiteral("/app/operator/transfer-session"), {{"session", 101}, {"operator", 8}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value(QStringLiteral("success")), QJsonValue(true));
        const auto given = receiver->await(QStringLiteral("user.8"), QStringLiteral("TransferSessionEvent"));
        QVERIFY(given);
        QCOMPARE(given->data.value(QStringLiteral("session")).toObject().value(QStringLiteral("operator_id")).toInteger(), 8);
        const auto taken = giver->await(QStringLiteral("user.7"), QStringLiteral("NotifySessionWasTransferredEvent"));
        QVERIFY(taken);
        QCOMPARE(taken->data.value(QStringLiteral("session")).toObject().value(QStringLiteral("id")).toInteger(), 101);
        QVERIFY(activeFor(101, bruno));
        QVERIFY(!activeFor(101, m_token));
    }

    void sessionActionRefusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("transfer to oneself") << "transfer-session" << QByteArray(R"({"session":101,"operator":7})") << 422;
        QTest::newRow("transfer to nobody") << "transfer-session" << QByteArray(R"({"session":101,"operator":77})") << 404;
        QTest::newRow("transfer another's") << "transfer-session" << QByteArray(R"({"session":102,"operator":9})") << 403;
        QTest::newRow("transfer a waiting one") << "transfer-session" << QByteArray(R"({"session":103,"operator":8})") << 403;
        QTest::newRow("transfer without operator") << "transfer-session" << QByteArray(R"({"session":101})") << 422;
        QTest::newRow("hold without department") << "put-on-hold" << QByteArray(R"({"session":105})") << 422;
        QTest::newRow("hold another's") << "put-on-hold" << QByteArray(R"({"session":102})") << 403;
        QTest::newRow("hold unknown") << "put-on-hold" << QByteArray(R"({"session":999})") << 404;
        QTest::newRow("end another's") << "end-session" << QByteArray(R"({"session":102})") << 403;
        QTest::newRow("end waiting elsewhere") << "end-session" << QByteArray(R"({"session":104})") << 403;
        QTest::newRow("end without session") << "end-session" << QByteArray("{}") << 422;
    }
    void sessionActionRefusals()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const Reply r = call("POST", QStringLiteral("/app/operator/") + path, body);
        QCOMPARE(r.status, status);
        QVERIFY(r.object().value(QStringLiteral("success")) != QJsonValue(true));
        QVERIFY(r.object().value(QStringLiteral("message")).isString());
        QVERIFY(activeFor(101, m_token));
    }

    void putOnHoldQueuesTheSession()
    {
        Listener *l = listen({QStringLiteral("user.7"), QStringLiteral("department.1")});
        QVERIFY(l);
        const Reply r = post(QStringLiteral("/app/operator/put-on-hold"), {{"session", 101}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value(QStringLiteral("success")), QJsonValue(true));
        const auto queued = l->await(QStringLiteral("department.1"), QStringLiteral("NewHoldingSessionEvent"));
        QVERIFY(queued);
        const QJsonObject s = queued->data.value(QStringLiteral("session")).toObject();
        QCOMPARE(s.value(QStringLiteral("status")).toString(), QStringLiteral("hold"));
        QVERIFY(s.value(QStringLiteral("operator_id")).isNull());
        QVERIFY(l->await(QStringLiteral("user.7"), QStringLiteral("NotifySessionWasTransferredEvent")));
        QVERIFY(!activeFor(101, m_token));
        bool waiting = false;
        for (const QJsonValue &d : get(QStringLiteral("/app/operator/holding-sessions")).array())
            for (const QJsonValue &w : d.toObject().value(QStringLiteral("sessions")).toArray())
                waiting |= w.toObject().value(QStringLiteral("id")).toInteger() == 101;
        QVERIFY(waiting);
    }

    void endSessionLeavesTheLists_data()
    {
        QTest::addColumn<qint64>("session");
        QTest::newRow("active") << qint64(101);
        QTest::newRow("waiting") << qint64(103);
    }
    void endSessionLeavesTheLists()
    {
        QFETCH(qint64, session);
        Listener *l = listen({QStringLiteral("company.3")});
        QVERIFY(l);
        const Reply r = post(QStringLiteral("/app/operator/end-session"), {{"session", session}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value(QStringLiteral("success")), QJsonValue(true));
        const auto ended = l->await(QStringLiteral("company.3"), QStringLiteral("EndSessionEvent"));
        QVERIFY(ended);
        QCOMPARE(ended->data.value(QStringLiteral("session")).toObject().value(QStringLiteral("id")).toInteger(), session);
        QVERIFY(!activeFor(session, m_token));
        for (const QJsonValue &d : get(QStringLiteral("/app/operator/holding-sessions")).array())
            for (const QJsonValue &w : d.toObject().value(QStringLiteral("sessions")).toArray())
                QVERIFY(w.toObject().value(QStringLiteral("id")).toInteger() != session);
        QCOMPARE(post(QStringLiteral("/app/message/text"), {{"session", session}, {"message", "x"}}).status, 403);
    }

    void addContact()
    {
        const QJsonObject body{{"name", "Maria O."}, {"nickname", "Mari"}, {"token", "5511987654321"}, {"additional_data", ""}};
        const Reply added = post(QStringLiteral("/app/operator/add-contact"), body);
        QCOMPARE(added.status, 200);
        QCOMPARE(added.object().value(QStringLiteral("success")), QJsonValue(true));
        QCOMPARE(post(QStringLiteral("/app/operator/session"), {{"id", 101}}).object().value(QStringLiteral("isContact")),
                 QJsonValue(true));
        QCOMPARE(post(QStringLiteral("/app/operator/session"), {{"id", 103}}).object().value(QStringLiteral("isContact")),
                 QJsonValue(false));

        const Reply again = post(QStringLiteral("/app/operator/add-contact"), body);
        QCOMPARE(again.object().value(QStringLiteral("success")), QJsonValue(false));
        QVERIFY(!again.object().value(QStringLiteral("message")).toString().isEmpty());
        QVERIFY(again.status >= 400 && again.status < 500);

        QCOMPARE(post(QStringLiteral("/app/operator/add-contact"), {{"name", ""}, {"token", "5511"}}).status, 422);
        QCOMPARE(post(QStringLiteral("/app/operator/add-contact"), {{"name", "X"}, {"token", 5511}}).status, 422);
    }

    void templates_data()
    {
        QTest::addColumn<QJsonValue>("search");
        QTest::addColumn<QStringList>("triggers");
        QTest::newRow("null") << QJsonValue() << QStringList{"saudacao", "despedida"};
        QTest::newRow("trigger, any case") << QJsonValue("SAUD") << QStringList{"saudacao"};
        QTest::newRow("text") << QJsonValue("CONTATO") << QStringList{"despedida"};
        QTest::newRow("nothing") << QJsonValue("zzz") << QStringList{};
    }
    void templates()
    {
        QFETCH(QJsonValue, search);
        QFETCH(QStringList, triggers);
        const Reply r = post(QStringLiteral("/app/operator/message-templates"), {{"search", search}});
        QCOMPARE(r.status, 200);
        QStringList found;
        for (const QJsonValue &t : r.array()) {
            for (const char *key : {"id", "trigger", "message", "created_at", "updated_at"})
                QVERIFY2(t.toObject().contains(QLatin1String(key)), key);
            found << t.toObject().value(QStringLiteral("trigger")).toString();
        }
        QCOMPARE(found, triggers);
        QCOMPARE(post(QStringLiteral("/app/operator/message-templates"), {{"search", 5}}).status, 422);
    }

    void reactions()
    {
        Listener *l = listen({QStringLiteral("user.7")});
        QVERIFY(l);
        QCOMPARE(post(QStringLiteral("/app/message/react"), {{"messageId", 1001}, {"reaction", "❤️"}}).status, 200);
        const auto added = l->await(QStringLiteral("user.7"), QStringLiteral("ReactionEvent"));
        QVERIFY(added);
        const QJsonObject reaction = added->data.value(QStringLiteral("reaction")).toObject();
        QCOMPARE(reaction.value(QStringLiteral("chat_message")).toObject().value(QStringLiteral("id")).toInteger(), 1001);
        QCOMPARE(reaction.value(QStringLiteral("reaction")).toString(), QStringLiteral("❤️"));
        QCOMPARE(reaction.value(QStringLiteral("token")).toString(), QStringLiteral("op-7-ana"));
        QCOMPARE(reaction.value(QStringLiteral("user_id")).toInteger(), 7);

        // A second reaction replaces the operator's first; the customer's stays throughout.
        QCOMPARE(post(QStringLiteral("/app/message/react"), {{"messageId", 1001}, {"reaction", "😂"}}).status, 200);
        QJsonArray stored = storedMessage(1001).value(QStringLiteral("reactions")).toArray();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(1).toObject().value(QStringLiteral("reaction")).toString(), QStringLiteral("😂"));

        QCOMPARE(post(QStringLiteral("/app/message/react"), {{"messageId", 1001}, {"reaction", "remove"}}).status, 200);
        QVERIFY(l->await(QStringLiteral("user.7"), QStringLiteral("ReactionEvent"), [](const QJsonObject &d) {
            return d.value(QStringLiteral("reaction")).toObject().value(QStringLiteral("reaction")) == QLatin1String("remove");
        }));
        stored = storedMessage(1001).value(QStringLiteral("reactions")).toArray();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.at(0).toObject().value(QStringLiteral("id")).toInteger(), 70);

        QCOMPARE(post(QStringLiteral("/app/message/react"), {{"messageId", 2001}, {"reaction", "👍"}}).status, 403);
        QCOMPARE(post(QStringLiteral("/app/message/react"), {{"messageId", 9999}, {"reaction", "👍"}}).status, 404);
        QCOMPARE(post(QStringLiteral("/app/message/react"), {{"messageId", 1001}}).status, 422);
    }

    void editAndDeleteRules_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("message");
        QTest::addColumn<qint64>("ageSeconds"); // -1: leave the fixture's date
        QTest::addColumn<int>("status");
        QTest::newRow("edit at 14 minutes") << "edit" << qint64(1002) << qint64(14 * 60) << 200;
        QTest::newRow("edit at 15 minutes") << "edit" << qint64(1002) << qint64(15 * 60) << 403;
        QTest::newRow("edit the customer's") << "edit" << qint64(1001) << qint64(60) << 403;
        QTest::newRow("edit another operator's") << "edit" << qint64(1004) << qint64(60) << 403;
        QTest::newRow("edit an image") << "edit" << qint64(1003) << qint64(60) << 422;
        QTest::newRow("edit in another's session") << "edit" << qint64(2001) << qint64(60) << 403;
        QTest::newRow("edit unknown") << "edit" << qint64(9999) << qint64(-1) << 404;
        QTest::newRow("delete at 59 hours") << "delete" << qint64(1003) << qint64(59 * 3600) << 200;
        QTest::newRow("delete at 60 hours") << "delete" << qint64(1002) << qint64(60 * 3600) << 403;
        QTest::newRow("delete the customer's") << "delete" << qint64(1001) << qint64(60) << 403;
        QTest::newRow("delete another operator's") << "delete" << qint64(1004) << qint64(60) << 403;
        QTest::newRow("delete unknown") << "delete" << qint64(9999) << qint64(-1) << 404;
    }
    void editAndDeleteRules()
    {
        QFETCH(QString, action);
        QFETCH(qint64, message);
        QFETCH(qint64, ageSeconds);
        QFETCH(int, status);
        Listener *l = listen({QStringLiteral("user.7")});
        QVERIFY(l);
        if (ageSeconds >= 0)
            age(message, ageSeconds);
        const QJsonObject before = storedMessage(message);
        QJsonObject body{{"message", message}};
        if (action == QLatin1String("edit"))
            body.insert(QStringLiteral("text"), QStringLiteral("Texto novo"));
        const Reply r = post(QStringLiteral("/app/message/") + action, body);
        QCOMPARE(r.status, status);
        if (status != 200) {
            QVERIFY(r.object().value(QStringLiteral("message")).isString());
            QCOMPARE(storedMessage(message), before);
            return;
        }
        if (action == QLatin1String("edit")) {
            const auto edited = l->await(QStringLiteral("user.7"), QStringLiteral("EditedMessageEvent"));
            QVERIFY(edited);
            const QJsonObject m = edited->data.value(QStringLiteral("message")).toObject();
            QCOMPARE(m.value(QStringLiteral("id")).toInteger(), message);
            QCOMPARE(m.value(QStringLiteral("message")).toString(), QStringLiteral("Texto novo"));
            QCOMPARE(storedMessage(message).value(QStringLiteral("is_edited")).toInt(), 1);
        } else {
            const auto deleted = l->await(QStringLiteral("user.7"), QStringLiteral("MessageDeletedEvent"));
            QVERIFY(deleted);
            const QJsonObject cm = deleted->data.value(QStringLiteral("chatMessage")).toObject();
            QCOMPARE(cm.value(QStringLiteral("id")).toInteger(), message);
            QCOMPARE(cm.value(QStringLiteral("chat_session_id")).toInteger(), 101);
            QCOMPARE(cm.value(QStringLiteral("status")).toString(), QStringLiteral("5"));
            QCOMPARE(storedMessage(message).value(QStringLiteral("status")).toString(), QStringLiteral("5"));
            // Gone is gone: no second deletion, no edit, no reaction.
            QCOMPARE(post(QStringLiteral("/app/message/delete"), body).status, 422);
        }
    }

    void deletingInAWaitingSessionTellsTheCompany()
    {
        Listener *l = listen({QStringLiteral("user.7"), QStringLiteral("company.3")});
        QVERIFY(l);
        age(3001, 3600);
        QCOMPARE(post(QStringLiteral("/app/message/delete"), {{"message", 3001}}).status, 200);
        const auto holding = l->await(QStringLiteral("company.3"), QStringLiteral("HoldingSessionMessageDeletedEvent"));
        QVERIFY(holding);
        const QJsonObject cm = holding->data.value(QStringLiteral("chatMessage")).toObject();
        QCOMPARE(cm.value(QStringLiteral("id")).toInteger(), 3001);
        QCOMPARE(cm.value(QStringLiteral("chat_session_id")).toInteger(), 103);
        QVERIFY(l->await(QStringLiteral("user.7"), QStringLiteral("MessageDeletedEvent")));
    }

    void pin_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("pin") << "/app/operator/session/101/fixed" << QByteArray(R"({"is_fixed":true})") << 200;
        QTest::newRow("unpin") << "/app/operator/session/101/fixed" << QByteArray(R"({"is_fixed":false})") << 200;
        QTest::newRow("not a boolean") << "/app/operator/session/101/fixed" << QByteArray(R"({"is_fixed":"1"})") << 422;
        QTest::newRow("another's session") << "/app/operator/session/102/fixed" << QByteArray(R"({"is_fixed":true})") << 403;
        QTest::newRow("unknown session") << "/app/operator/session/999/fixed" << QByteArray(R"({"is_fixed":true})") << 404;
        QTest::newRow("id not a number") << "/app/operator/session/abc/fixed" << QByteArray(R"({"is_fixed":true})") << 404;
    }
    void pin()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const Reply r = call("POST", path, body);
        QCOMPARE(r.status, status);
        if (status != 200) {
            QVERIFY(r.object().value(QStringLiteral("message")).isString());
            return;
        }
        const QJsonValue wanted = QJsonDocument::fromJson(body).object().value(QStringLiteral("is_fixed"));
        QCOMPARE(r.object().value(QStringLiteral("is_fixed")), wanted);
        QCOMPARE(post(QStringLiteral("/app/operator/session"), {{"id", 101}}).object().value(QStringLiteral("is_fixed")), wanted);
    }

    void tags()
    {
        const Reply all = get(QStringLiteral("/app/tags"));
        QCOMPARE(all.status, 200);
        QCOMPARE(all.array().size(), 2);
        QCOMPARE(all.array().at(0).toObject().value(QStringLiteral("text")).toString(), QStringLiteral("VIP"));

        const auto sessionTags = [this] {
            QList<qint64> ids;
            for (const QJsonValue &t : post(QStringLiteral("/app/operator/session"), {{"id", 101}}).object().value(QStringLiteral("tags")).toArray())
                ids << t.toObject().value(QStringLiteral("id")).toInteger();
            return ids;
        };
        const Reply added = post(QStringLiteral("/app/tags/toggle"), {{"session", 101}, {"tag", 2}});
        QCOMPARE(added.status, 200);
        QCOMPARE(added.object().value(QStringLiteral("success")), QJsonValue(true));
        QCOMPARE(sessionTags(), (QList<qint64>{1, 2}));
        QCOMPARE(post(QStringLiteral("/app/tags/toggle"), {{"session", 101}, {"tag", 1}}).object().value(QStringLiteral("success")),
                 QJsonValue(true));
        QCOMPARE(sessionTags(), QList<qint64>{2});

        QCOMPARE(post(QStringLiteral("/app/tags/toggle"), {{"session", 101}, {"tag", 9}}).status, 404);
        QCOMPARE(post(QStringLiteral("/app/tags/toggle"), {{"session", 102}, {"tag", 1}}).status, 403);
        QCOMPARE(post(QStringLiteral("/app/tags/toggle"), {{"session", 101}, {"tag", "1"}}).status, 422);
    }
};

QTEST_GUILESS_MAIN(ConversationApiTest)
#include "test_conversation_api.moc"
