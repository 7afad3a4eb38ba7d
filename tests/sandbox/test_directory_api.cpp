// The directory endpoints (contact search, starting a conversation, a customer), suggested
// replies and the version check, the static files, and the simulated desk, all through a
// sandbox in this process spoken to over real HTTP and WebSocket connections.

#include "sandbox.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>

#include <memory>

namespace {

constexpr int kWaitMs = 15000;

// Every fixture this suite loads lives under the build-defined ZARVI_SANDBOX_TEST_DATA root. The
// macro must expand to a string literal so that it concatenates with "/directory" at compile time.
QString fixtures()
{
    return QStringLiteral(ZARVI_SANDBOX_TEST_DATA "/directory");
}

// One finished HTTP reply. When the wait in call times out, call returns a default Answer: status
// 0, with empty type and body. Any QCOMPARE on the status then fails instead of hanging.
struct Answer
{
    int status = 0;
    QByteArray type;
    QByteArray body;
    // A body that is not a JSON object (an array, plain text or invalid JSON) yields an empty
    // object. Checks on missing keys then fail on the value type rather than crashing.
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
};

// Sends one request and waits for the whole answer. body: a JSON text, or empty for none.
Answer call(QNetworkAccessManager &net, const QString &base, const QByteArray &method, const QString &path,
            const QByteArray &body = {}, const QString &token = {}, const QByteArray &type = "application/json")
{
    // An empty base means path must already be a full URL. latestVersion and the demo-page test
    // fetch links this way, taking them straight from a response.
    QNetworkRequest request(QUrl(base + path));
    request.setRawHeader("accept", "application/json");
    // The Content-Type header is set only when there is a body. Its value defaults to JSON even
    // for form or malformed bodies, so a 400 in refusals comes from parsing the body, not from the
    // header.
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, type);
    if (!token.isEmpty())
        request.setRawHeader("authorization", "Bearer " + token.toUtf8());
    // sendCustomRequest takes the verb as raw bytes, so the same helper serves GET and POST. A GET
    // is sent with the empty default body.
    QNetworkReply *reply = net.sendCustomRequest(request, method, body);
    // qWaitFor keeps the event loop running while the reply downloads. If the reply is not
    // finished within kWaitMs, the default Answer is returned.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, kWaitMs))
        return {};
    // The status attribute is read as an int, so a reply with no HTTP status (such as a connection
    // error) reports 0.
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
             reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->readAll()};
    // The Answer already holds copies of status, type and body, so the reply can be scheduled for
    // deletion once control returns to the event loop.
    reply->deleteLater();
    return a;
}

// Compact JSON text for request bodies and for the WebSocket subscribe frame.
QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// One realtime connection subscribed to private channels, collecting the events it receives.
struct Listener
{
    // One received frame. name and channel are the frame's own fields, and data is the frame's
    // "data" string decoded a second time as JSON.
    struct Event
    {
        QString name, channel;
        QJsonObject data;
    };
    QWebSocket ws;
    // This stays empty until the server's connection_established frame arrives. connectTo waits on
    // it, and subscribe needs it for the auth form.
    QString socketId;
    // Every frame is appended in arrival order, protocol frames included. find and the tests scan
    // this list, and it keeps growing whenever the event loop runs.
    QList<Event> events;

    // The handler is connected before open() so the first frame, which carries the socket id,
    // cannot be missed. Using &ws as the context object drops the lambda together with the socket.
    // The method returns false if no socket id arrives within kWaitMs.
    bool connectTo(quint16 port)
    {
        QObject::connect(&ws, &QWebSocket::textMessageReceived, &ws, [this](const QString &text) {
            const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
            const QString name = frame.value(QStringLiteral("event")).toString();
            // Pusher sends the payload as JSON text inside a string field, hence the second
            // fromJson. A frame whose data is not a string gives an empty object.
            const QJsonObject data =
                QJsonDocument::fromJson(frame.value(QStringLiteral("data")).toString().toUtf8()).object();
            // Only the connection_established frame sets socketId. All frames, this one included,
            // still go into events.
            if (name == QLatin1String("pusher:connection_established"))
                socketId = data.value(QStringLiteral("socket_id")).toString();
            events.append({name, frame.value(QStringLiteral("channel")).toString(), data});
        });
        // The URL uses a Pusher-style /app/<key> path with protocol version 7. The port is the
        // realtime server's, which differs from the HTTP port in m_base.
        ws.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/app/zarvisandbox00000001?protocol=7").arg(port)));
        return QTest::qWaitFor([this] { return !socketId.isEmpty(); }, kWaitMs);
    }

    // Call this only after connectTo succeeds, because the auth form sends socketId. A private
    // channel needs a signature from /broadcasting/auth obtained with the bearer token. Any status
    // other than 200 returns false before anything is sent on the socket.
    bool subscribe(QNetworkAccessManager &net, const QString &base, const QString &token, const QString &channel)
    {
        // The body is form-encoded, not JSON. Both values are percent-encoded so that reserved
        // characters in the id or channel name cannot break the key=value pairs.
        const QByteArray form =
            "socket_id=" + QUrl::toPercentEncoding(socketId) + "&channel_name=" + QUrl::toPercentEncoding(channel);
        const Answer auth = call(net, base, "POST", QStringLiteral("/broadcasting/auth"), form, token,
                                 "application/x-www-form-urlencoded");
        if (auth.status != 200)
            return false;
        // The outgoing subscribe frame carries data as a nested object, unlike received frames
        // where data is a string. The "auth" value is copied unchanged from the auth reply.
        const QJsonObject message{{QStringLiteral("event"), QStringLiteral("pusher:subscribe")},
                                  {QStringLiteral("data"),
                                   QJsonObject{{QStringLiteral("channel"), channel},
                                               {QStringLiteral("auth"), auth.object().value(QStringLiteral("auth"))}}}};
        ws.sendTextMessage(QString::fromUtf8(json(message)));
        // This blocks until the server confirms this very channel. Tests that subscribe and then
        // trigger a request therefore cannot lose an event that is broadcast before the
        // subscription takes effect.
        return QTest::qWaitFor([&] { return has(QStringLiteral("pusher_internal:subscription_succeeded"), channel); },
                               kWaitMs);
    }

    bool has(const QString &name, const QString &channel) const { return find(name, channel) != nullptr; }
    // Returns the first matching event, or nullptr. The pointer refers into events and is only
    // valid until the next frame is appended, so callers dereference it immediately.
    const Event *find(const QString &name, const QString &channel) const
    {
        for (const Event &e : events)
            if (e.name == name && e.channel == channel)
                return &e;
        return nullptr;
    }
};

// JSON numbers are doubles, so this checks both that the value is a number and that it is whole.
// Examples: 7 gives true. 7.5 gives false, because toInteger returns its default 0 for a
// fractional value and 0 != 7.5. The string "7" gives false because it is not a double.
bool isInteger(const QJsonValue &v)
{
    return v.isDouble() && v.toDouble() == double(v.toInteger());
}

// Element order is kept, so QCOMPARE against an expected list checks ordering too. An element
// without a numeric id, or one that is not an object, contributes 0.
QList<qint64> ids(const QJsonArray &array)
{
    QList<qint64> out;
    for (const QJsonValue &v : array)
        out.append(v.toObject().value(QStringLiteral("id")).toInteger());
    return out;
}

} // namespace

// Each test function gets a fresh sandbox from init and loses it in cleanup. The simulation tests
// replace it in the middle of a test. The temporary data directory belongs to the test object, so
// every sandbox it starts shares the same dataDir until the object is destroyed.
class TestDirectoryApi : public QObject
{
    Q_OBJECT

    QTemporaryDir m_data;
    // Owns the running sandbox. Resetting it stops the servers and frees their ports.
    std::unique_ptr<Sandbox> m_sandbox;
    QNetworkAccessManager m_net;
    // This must be refreshed every time m_sandbox is replaced, because port 0 lets each sandbox
    // bind a different port.
    QString m_base;

    // Port 0 for both HTTP and realtime lets the system choose free ports, so baseUrl() and
    // realtime().port() are only known after start(). simulateSeconds 0 keeps the simulated desk
    // quiet; the simulation tests pass 1. A start failure aborts the whole run through qFatal.
    std::unique_ptr<Sandbox> makeSandbox(const QString &fixturesDir, int simulateSeconds = 0)
    {
        Sandbox::Options options;
        options.port = 0;
        options.realtimePort = 0;
        options.fixturesDir = fixturesDir;
        options.dataDir = m_data.path();
        options.simulateSeconds = simulateSeconds;
        auto sandbox = std::make_unique<Sandbox>(options);
        QString error;
        if (!sandbox->start(&error))
            qFatal("the sandbox does not start: %s", qPrintable(error));
        return sandbox;
    }

    // The token endpoint returns the token as the raw body, not as JSON. Any failure yields an
    // empty string. The following calls then carry no authorization header and get 401, so a
    // failed login shows up at the next status check.
    QString login(const QString &base, const QString &email)
    {
        const Answer a = call(
            m_net, base, "POST", QStringLiteral("/app/sanctum/token"),
            json({{QStringLiteral("email"), email}, {QStringLiteral("password"), QStringLiteral("segredo-teste")}}));
        return a.status == 200 ? QString::fromUtf8(a.body) : QString();
    }

    // An authenticated POST with a JSON object body against the current sandbox.
    Answer post(const QString &path, const QJsonObject &body, const QString &token)
    {
        return call(m_net, m_base, "POST", path, json(body), token);
    }

private Q_SLOTS:
    // A new sandbox is started from the directory fixtures before every test function, and m_base
    // is pointed at its port.
    void init()
    {
        QVERIFY(m_data.isValid());
        m_sandbox = makeSandbox(fixtures());
        m_base = m_sandbox->baseUrl();
    }
    void cleanup() { m_sandbox.reset(); }

    // Each row pairs a search value with the contact ids expected, in order. An empty search lists
    // all three. The rows expect matching to ignore accents and letter case, to cover nicknames
    // and partial tokens, and to compare a formatted phone by its digits.
    void contactFilter_data()
    {
        QTest::addColumn<QJsonValue>("search");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::newRow("empty lists all") << QJsonValue(QString()) << QList<qint64>{1, 2, 3};
        QTest::newRow("name without accents") << QJsonValue(QStringLiteral("joao")) << QList<qint64>{1};
        QTest::newRow("name in capitals") << QJsonValue(QStringLiteral("PEREIRA")) << QList<qint64>{1};
        QTest::newRow("nickname") << QJsonValue(QStringLiteral("aninha")) << QList<qint64>{2};
        QTest::newRow("part of the token") << QJsonValue(QStringLiteral("1234")) << QList<qint64>{1};
        QTest::newRow("formatted phone") << QJsonValue(QStringLiteral("+55 (11) 95555")) << QList<qint64>{2};
        QTest::newRow("letters inside a name") << QJsonValue(QStringLiteral("li")) << QList<qint64>{3};
        QTest::newRow("nothing") << QJsonValue(QStringLiteral("xyz")) << QList<qint64>{};
    }
    // ids() keeps order, so the contacts must come back in the expected sequence. Every returned
    // contact must carry name, token and phone_number as strings.
    void contactFilter()
    {
        QFETCH(QJsonValue, search);
        QFETCH(QList<qint64>, expected);
        const QString token = login(m_base, QStringLiteral("demo@teste.dev"));
        const Answer a =
            post(QStringLiteral("/app/start-conversation/contact/filter"), {{QStringLiteral("search"), search}}, token);
        QCOMPARE(a.status, 200);
        const QJsonArray data = a.object().value(QStringLiteral("data")).toArray();
        QCOMPARE(ids(data), expected);
        for (const QJsonValue &v : data) {
            const QJsonObject c = v.toObject();
            QVERIFY(c.value(QStringLiteral("name")).isString());
            QVERIFY(c.value(QStringLiteral("token")).isString());
            QVERIFY(c.value(QStringLiteral("phone_number")).isString());
        }
    }

    // The expected status names the kind of refusal. 401 means no token; 400 means a body that is
    // not a JSON object, including the array "[501]"; 422 means a missing field, a wrong type or
    // an unknown value; 404 means nothing found; 409 means the phone belongs to a customer held by
    // another operator.
    void refusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<int>("status");
        QTest::newRow("filter without token")
            << "/app/start-conversation/contact/filter" << QByteArray(R"({"search":""})") << false << 401;
        QTest::newRow("filter, not JSON")
            << "/app/start-conversation/contact/filter" << QByteArray("search=a") << true << 400;
        QTest::newRow("filter, number") << "/app/start-conversation/contact/filter" << QByteArray(R"({"search":5})")
                                        << true << 422;
        QTest::newRow("start, no channel")
            << "/app/start-conversation" << QByteArray(R"({"phone":"5511912340000"})") << true << 422;
        QTest::newRow("start, channel as text")
            << "/app/start-conversation" << QByteArray(R"({"channel":"1","phone":"5511912340000"})") << true << 422;
        QTest::newRow("start, unknown channel")
            << "/app/start-conversation" << QByteArray(R"({"channel":99,"phone":"5511912340000"})") << true << 422;
        QTest::newRow("start, formatted phone")
            << "/app/start-conversation" << QByteArray(R"({"channel":1,"phone":"55 11 91234-0000"})") << true << 422;
        QTest::newRow("start, short phone")
            << "/app/start-conversation" << QByteArray(R"({"channel":1,"phone":"551191"})") << true << 422;
        QTest::newRow("start, phone as number")
            << "/app/start-conversation" << QByteArray(R"({"channel":1,"phone":5511912340000})") << true << 422;
        QTest::newRow("start, customer of another operator")
            << "/app/start-conversation" << QByteArray(R"({"channel":1,"phone":"5541977776666"})") << true << 409;
        QTest::newRow("costumer, unknown") << "/app/costumer" << QByteArray(R"({"id":999})") << true << 404;
        QTest::newRow("costumer, id as text") << "/app/costumer" << QByteArray(R"({"id":"501"})") << true << 422;
        QTest::newRow("costumer, not JSON") << "/app/costumer" << QByteArray("[501]") << true << 400;
        QTest::newRow("suggestion, unknown kind")
            << "/app/suggestion-message" << QByteArray(R"({"message":"oi","context":"poem"})") << true << 422;
        QTest::newRow("suggestion, number")
            << "/app/suggestion-message" << QByteArray(R"({"message":3,"context":"fix"})") << true << 422;
        QTest::newRow("version, no platform") << "/app/latest-version" << QByteArray("{}") << true << 422;
        QTest::newRow("version, unknown platform")
            << "/app/latest-version" << QByteArray(R"({"platform":"beos"})") << true << 422;
        QTest::newRow("version, none published")
            << "/app/latest-version" << QByteArray(R"({"platform":"android"})") << true << 404;
    }
    // The body is sent exactly as written, bypassing json(), so malformed and mistyped payloads
    // reach the server. Every refusal must still explain itself in a string "message".
    void refusals()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, withToken);
        QFETCH(int, status);
        const QString token = withToken ? login(m_base, QStringLiteral("demo@teste.dev")) : QString();
        const Answer a = call(m_net, m_base, "POST", path, body, token);
        QCOMPARE(a.status, status);
        QVERIFY(a.object().value(QStringLiteral("message")).isString());
        // Nothing was created by a refused start.
        QCOMPARE(m_sandbox->store().sessionIds(), (QList<qint64>{101, 201, 301}));
    }

    // The listener subscribes to the company channel before the request, so the NewActiveSession
    // broadcast cannot slip past. A number unknown to the sandbox must produce a new active
    // session for operator 7. Its customer is named by the number with a leading "+", and it holds
    // one message.
    void startConversationNewNumberAnnouncesTheSession()
    {
        const QString token = login(m_base, QStringLiteral("demo@teste.dev"));
        Listener listener;
        QVERIFY(listener.connectTo(m_sandbox->realtime().port()));
        QVERIFY(listener.subscribe(m_net, m_base, token, QStringLiteral("private-company.3")));

        const Answer a =
            post(QStringLiteral("/app/start-conversation"),
                 {{QStringLiteral("channel"), 2}, {QStringLiteral("phone"), QStringLiteral("5511912340000")}}, token);
        QCOMPARE(a.status, 200);
        const QJsonObject session = a.object();
        QVERIFY(isInteger(session.value(QStringLiteral("id"))));
        QCOMPARE(session.value(QStringLiteral("status")).toString(), QStringLiteral("active"));
        QCOMPARE(session.value(QStringLiteral("operator_id")).toInteger(), 7);
        QCOMPARE(session.value(QStringLiteral("channel_id")).toInteger(), 2);
        QVERIFY(session.value(QStringLiteral("has_new_messages")).isBool());
        QVERIFY(session.value(QStringLiteral("created_at")).isString());
        QVERIFY(session.value(QStringLiteral("updated_at")).isString());
        QCOMPARE(session.value(QStringLiteral("gpt_permission")).toBool(), true);
        QCOMPARE(session.value(QStringLiteral("isContact")).toBool(), false);
        const QJsonObject costumer = session.value(QStringLiteral("costumer")).toObject();
        QVERIFY(isInteger(costumer.value(QStringLiteral("id"))));
        QCOMPARE(costumer.value(QStringLiteral("token")).toString(), QStringLiteral("5511912340000"));
        QCOMPARE(costumer.value(QStringLiteral("name")).toString(), QStringLiteral("+5511912340000"));
        QCOMPARE(session.value(QStringLiteral("messages")).toArray().size(), 1);

        // The broadcast can arrive after the HTTP reply, so the check retries while the event loop
        // runs.
        QTRY_VERIFY_WITH_TIMEOUT(listener.has(QStringLiteral("NewActiveSession"), QStringLiteral("private-company.3")),
                                 kWaitMs);
        const QJsonObject announced =
            listener.find(QStringLiteral("NewActiveSession"), QStringLiteral("private-company.3"))
                ->data.value(QStringLiteral("session"))
                .toObject();
        // The raw QJsonValues are compared, so the announced id must match the returned one in
        // type as well as value.
        QCOMPARE(announced.value(QStringLiteral("id")), session.value(QStringLiteral("id")));
        QCOMPARE(announced.value(QStringLiteral("operator_id")).toInteger(), 7);
        QCOMPARE(announced.value(QStringLiteral("costumer_id")), costumer.value(QStringLiteral("id")));

        // The same number again opens the same conversation; the customer can be fetched.
        const Answer again =
            post(QStringLiteral("/app/start-conversation"),
                 {{QStringLiteral("channel"), 2}, {QStringLiteral("phone"), QStringLiteral("5511912340000")}}, token);
        QCOMPARE(again.status, 200);
        QCOMPARE(again.object().value(QStringLiteral("id")), session.value(QStringLiteral("id")));
        // Four is the three fixture sessions (101, 201, 301) plus the one just created. The
        // repeated start added nothing.
        QCOMPARE(m_sandbox->store().sessionIds().size(), 4);
        const Answer fetched = post(QStringLiteral("/app/costumer"),
                                    {{QStringLiteral("id"), costumer.value(QStringLiteral("id"))}}, token);
        QCOMPARE(fetched.status, 200);
        // The whole object is compared, so the customer endpoint and the customer embedded in the
        // session must render identical keys and values.
        QCOMPARE(fetched.object(), costumer);
    }

    // In each row, an existing active session of the caller is returned as is. A customer waiting
    // in the department queue is taken over, which must announce FinishHoldingSessionEvent on
    // department 1. An address-book contact without a session gets a new one with isContact true.
    void startConversationKnownPeople_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<qint64>("sessionId"); // 0: a new session
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isContact");
        QTest::addColumn<QString>("departmentEvent"); // expected on department.1, or empty
        QTest::newRow("own active session") << "5511987654321" << qint64(101) << "Maria Oliveira" << false << QString();
        QTest::newRow("waiting customer is taken")
            << "5521900001111" << qint64(201) << "Carlos Dias" << false << QStringLiteral("FinishHoldingSessionEvent");
        QTest::newRow("address-book contact") << "5531988887777" << qint64(0) << "Bruno Lima" << true << QString();
    }
    void startConversationKnownPeople()
    {
        QFETCH(QString, phone);
        QFETCH(qint64, sessionId);
        QFETCH(QString, name);
        QFETCH(bool, isContact);
        QFETCH(QString, departmentEvent);
        const QString token = login(m_base, QStringLiteral("demo@teste.dev"));
        Listener listener;
        QVERIFY(listener.connectTo(m_sandbox->realtime().port()));
        QVERIFY(listener.subscribe(m_net, m_base, token, QStringLiteral("private-department.1")));

        const Answer a = post(QStringLiteral("/app/start-conversation"),
                              {{QStringLiteral("channel"), 1}, {QStringLiteral("phone"), phone}}, token);
        QCOMPARE(a.status, 200);
        const QJsonObject session = a.object();
        // A sessionId of 0 means a new session is expected, so the id must be none of the three
        // fixture sessions.
        if (sessionId != 0)
            QCOMPARE(session.value(QStringLiteral("id")).toInteger(), sessionId);
        else
            QVERIFY(!QList<qint64>({101, 201, 301}).contains(session.value(QStringLiteral("id")).toInteger()));
        QCOMPARE(session.value(QStringLiteral("status")).toString(), QStringLiteral("active"));
        QCOMPARE(session.value(QStringLiteral("operator_id")).toInteger(), 7);
        QCOMPARE(session.value(QStringLiteral("costumer")).toObject().value(QStringLiteral("name")).toString(), name);
        QCOMPARE(session.value(QStringLiteral("isContact")).toBool(), isContact);
        // 601 is the fixture customer behind the waiting session, the same id the costumer test
        // reads back. The queue-leaving event must name that customer.
        if (!departmentEvent.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(listener.has(departmentEvent, QStringLiteral("private-department.1")), kWaitMs);
            QCOMPARE(listener.find(departmentEvent, QStringLiteral("private-department.1"))
                         ->data.value(QStringLiteral("session"))
                         .toObject()
                         .value(QStringLiteral("costumer_id"))
                         .toInteger(),
                     601);
        }
    }

    // This operator's login lacks the permission to start conversations. The request is refused
    // with 403, and the store still holds only the three fixture sessions.
    void startConversationNeedsThePermission()
    {
        const QString token = login(m_base, QStringLiteral("beatriz@teste.dev"));
        const Answer a =
            post(QStringLiteral("/app/start-conversation"),
                 {{QStringLiteral("channel"), 1}, {QStringLiteral("phone"), QStringLiteral("5511912340000")}}, token);
        QCOMPARE(a.status, 403);
        QCOMPARE(m_sandbox->store().sessionIds().size(), 3);
    }

    // The customer is looked up by the numeric id 601 from the fixtures. profile_picture only has
    // to be a string, so an empty one passes.
    void costumer()
    {
        const QString token = login(m_base, QStringLiteral("demo@teste.dev"));
        const Answer a = post(QStringLiteral("/app/costumer"), {{QStringLiteral("id"), 601}}, token);
        QCOMPARE(a.status, 200);
        const QJsonObject c = a.object();
        QCOMPARE(c.value(QStringLiteral("id")).toInteger(), 601);
        QCOMPARE(c.value(QStringLiteral("name")).toString(), QStringLiteral("Carlos Dias"));
        QCOMPARE(c.value(QStringLiteral("token")).toString(), QStringLiteral("5521900001111"));
        QVERIFY(c.value(QStringLiteral("profile_picture")).isString());
    }

    // Expected texts are exact, so any change to the rewriting rules breaks a row. "fix" trims and
    // collapses spaces, expands shorthand, adds a space after a comma, capitalises the start and
    // ends with a period. Words outside its shorthand list, such as "endereco", keep their
    // spelling. Emphasis asterisks and an existing final mark are kept.
    void suggestion_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("draft");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fix: shorthand, spacing, capitals") << "fix"
                                                           << "  oi,vc   pode confirmar o endereco pq nao chegou "
                                                           << "Oi, você pode confirmar o endereco porque não chegou.";
        QTest::newRow("fix keeps emphasis and a final mark") << "fix"
                                                             << "*obg* pelo retorno!"
                                                             << "*Obrigado* pelo retorno!";
        QTest::newRow("friendly adds a greeting")
            << "friendly"
            << "seu pedido saiu pra entrega"
            << "Olá! 😊 Seu pedido saiu pra entrega. Qualquer dúvida, estou por aqui!";
        QTest::newRow("friendly keeps an existing greeting") << "friendly"
                                                             << "bom dia, tudo certo"
                                                             << "Bom dia, tudo certo. Qualquer dúvida, estou por aqui!";
        // "formalize" drops the casual greeting, wraps the text in a salutation and a closing, and
        // corrects the casual words.
        QTest::newRow("formal drops the casual greeting")
            << "formalize"
            << "oi, tá tudo certo pra amanha"
            << "Prezado(a) cliente,\n\nEstá tudo certo para amanhã.\n\nAtenciosamente.";
    }
    // Only the "message" field is compared, but it is compared in full against the expected
    // rewrite.
    void suggestion()
    {
        QFETCH(QString, context);
        QFETCH(QString, draft);
        QFETCH(QString, expected);
        const QString token = login(m_base, QStringLiteral("demo@teste.dev"));
        const Answer a = post(QStringLiteral("/app/suggestion-message"),
                              {{QStringLiteral("message"), draft}, {QStringLiteral("context"), context}}, token);
        QCOMPARE(a.status, 200);
        QCOMPARE(a.object().value(QStringLiteral("message")).toString(), expected);
    }

    void suggestionOutcomesTheClientMarks()
    {
        // An empty draft: 200 without "message" (the client's "error"); an operator without the
        // feature: a refusal (the client's "error_api").
        const QString demo = login(m_base, QStringLiteral("demo@teste.dev"));
        const Answer empty = post(
            QStringLiteral("/app/suggestion-message"),
            {{QStringLiteral("message"), QStringLiteral("   ")}, {QStringLiteral("context"), QStringLiteral("fix")}},
            demo);
        QCOMPARE(empty.status, 200);
        // The empty-draft answer must have no keys at all, not merely a missing or blank message.
        QVERIFY(empty.object().isEmpty());
        const QString beatriz = login(m_base, QStringLiteral("beatriz@teste.dev"));
        const Answer refused = post(
            QStringLiteral("/app/suggestion-message"),
            {{QStringLiteral("message"), QStringLiteral("oi")}, {QStringLiteral("context"), QStringLiteral("fix")}},
            beatriz);
        QCOMPARE(refused.status, 403);
    }

    // Windows has a published release in the fixtures. The build number must come back as a whole
    // JSON number, not a string. The download link is absolute and built from this sandbox's base
    // URL, so it changes with the chosen port.
    void latestVersion()
    {
        const QString token = login(m_base, QStringLiteral("demo@teste.dev"));
        const Answer a = post(QStringLiteral("/app/latest-version"),
                              {{QStringLiteral("platform"), QStringLiteral("windows")}}, token);
        QCOMPARE(a.status, 200);
        const QJsonObject v = a.object();
        QCOMPARE(v.value(QStringLiteral("name")).toString(), QStringLiteral("1.0.12"));
        QVERIFY(isInteger(v.value(QStringLiteral("build"))));
        QCOMPARE(v.value(QStringLiteral("build")).toInteger(), 12);
        QCOMPARE(v.value(QStringLiteral("release_notes")).toString(), QStringLiteral("Correções."));
        const QString link = v.value(QStringLiteral("download_link")).toString();
        QCOMPARE(link, m_base + QStringLiteral("/downloads/zarvi-1.0.12.exe"));
        // The link leads to a file this sandbox serves.
        const Answer file = call(m_net, QString(), "GET", link);
        QCOMPARE(file.status, 200);
        QVERIFY(file.type.startsWith("application/octet-stream"));
        QVERIFY(!file.body.isEmpty());
    }

    // type is matched as a prefix of Content-Type and contains as a substring of the body. The
    // map-search rows expect the query echoed back with HTML escaping. A download path with an
    // encoded "../" must be refused with a JSON 404 rather than reaching a file outside the
    // downloads folder.
    void staticFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("contains");
        // The eight-byte PNG file signature. The length is given explicitly so the array holds
        // exactly those bytes.
        const QByteArray pngMagic("\x89PNG\r\n\x1a\n", 8);
        QTest::newRow("notification icon")
            << "/app/assets/zarvi_notification_icon.png" << 200 << QByteArray("image/png") << pngMagic;
        QTest::newRow("static map") << "/maps/api/"
                                       "staticmap?center=44.24236485%2C-119.8093025&zoom=3&size=900x900&language=en&"
                                       "sensor=false&client=x&signature=y"
                                    << 200 << QByteArray("image/png") << pngMagic;
        QTest::newRow("static map without a view")
            << "/maps/api/staticmap" << 400 << QByteArray("application/json") << QByteArray("message");
        QTest::newRow("map link shows the place") << "/maps/search/?api=1&query=-23.5505%2C-46.6333" << 200
                                                  << QByteArray("text/html") << QByteArray("-23.5505,-46.6333");
        QTest::newRow("map link escapes the query") << "/maps/search/?api=1&query=%3Cscript%3E" << 200
                                                    << QByteArray("text/html") << QByteArray("&lt;script&gt;");
        QTest::newRow("demo page") << "/demo/pages/rastreio-pedido" << 200 << QByteArray("text/html")
                                   << QByteArray("<meta property=\"og:title\" content=\"Rastreie seu pedido\">");
        QTest::newRow("unknown demo page")
            << "/demo/pages/nada" << 404 << QByteArray("text/html") << QByteArray("</html>");
        QTest::newRow("forgot password") << "/forgot-password" << 200 << QByteArray("text/html") << QByteArray("<form");
        QTest::newRow("download") << "/downloads/zarvi-1.0.12.exe" << 200 << QByteArray("application/octet-stream")
                                  << QByteArray("zarvi-1.0.12.exe");
        QTest::newRow("download outside the folder")
            << "/downloads/..%2Fdesk.json" << 404 << QByteArray("application/json") << QByteArray("message");
    }
    // A PNG must also end with the IEND trailer chunk, which catches a truncated image. No HTML
    // page may contain a literal "<script>", which together with the escaping row shows that the
    // query text is not injected raw.
    void staticFiles()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, contains);
        // Public: no token.
        const Answer a = call(m_net, m_base, "GET", path);
        QCOMPARE(a.status, status);
        QVERIFY2(a.type.startsWith(type), a.type.constData());
        QVERIFY(a.body.contains(contains));
        if (type == "image/png")
            QVERIFY(a.body.endsWith(QByteArray("IEND\xae\x42\x60\x82", 8)));
        if (a.type.startsWith("text/html"))
            QVERIFY(!a.body.contains("<script>"));
    }

    // Each demo page must declare og:title and og:description. Its og:image must be an absolute
    // URL on this sandbox that really serves a PNG with exactly the image/png type.
    void demoPagesPreviewPicturesThatExist()
    {
        for (const char *page : {"promocao-verao", "rastreio-pedido", "central-ajuda", "politica-trocas"}) {
            const Answer html = call(m_net, m_base, "GET", QStringLiteral("/demo/pages/") + QLatin1String(page));
            QCOMPARE(html.status, 200);
            const QString text = QString::fromUtf8(html.body);
            for (const char *tag : {"og:title", "og:description"})
                QVERIFY2(text.contains(QStringLiteral("property=\"%1\" content=\"").arg(QLatin1String(tag))), tag);
            // Built once for all iterations. Capture group 1 is the attribute value up to the next
            // double quote.
            static const QRegularExpression image(QStringLiteral("property=\"og:image\" content=\"([^\"]+)\""));
            const auto m = image.match(text);
            QVERIFY(m.hasMatch());
            QVERIFY(m.captured(1).startsWith(m_base + QStringLiteral("/")));
            const Answer picture = call(m_net, QString(), "GET", m.captured(1));
            QCOMPARE(picture.status, 200);
            QCOMPARE(picture.type, QByteArray("image/png"));
            QVERIFY(picture.body.startsWith("\x89PNG"));
        }
    }

    // This restarts the sandbox with simulation enabled and refreshes m_base to the new port. The
    // listener subscribes to the operator's own channel, the company channel and both department
    // queues. Each of the six event kinds must then appear at least once, with up to 30 seconds
    // allowed for each kind.
    void simulationBringsEveryKindOfHappening()
    {
        m_sandbox.reset();
        m_sandbox = makeSandbox(fixtures(), 1);
        m_base = m_sandbox->baseUrl();
        const QString token = login(m_base, QStringLiteral("demo@teste.dev"));
        Listener listener;
        QVERIFY(listener.connectTo(m_sandbox->realtime().port()));
        for (const char *channel :
             {"private-user.7", "private-company.3", "private-department.1", "private-department.2"})
            QVERIFY(listener.subscribe(m_net, m_base, token, QLatin1String(channel)));

        const auto seen = [&](const char *event) {
            for (const Listener::Event &e : listener.events)
                if (e.name == QLatin1String(event))
                    return true;
            return false;
        };
        for (const char *event : {"NewActiveMessageEvent", "NewMessageEvent", "NewHoldingMessageEvent",
                                  "NewHoldingSessionEvent", "NewActiveSession", "FinishHoldingSessionEvent"})
            QTRY_VERIFY2_WITH_TIMEOUT(seen(event), event, 30000);

        const Store &store = m_sandbox->store();
        // The QTRY inside the loop runs the event loop, which appends to listener.events.
        // Iterating a snapshot keeps the loop from walking a list that changes underneath it.
        const QList<Listener::Event> events = listener.events; // QTRY below lets more arrive
        for (const Listener::Event &e : events) {
            if (e.name == QLatin1String("NewActiveMessageEvent") || e.name == QLatin1String("NewMessageEvent")) {
                const QJsonObject m = e.data.value(QStringLiteral("message")).toObject();
                QVERIFY(isInteger(m.value(QStringLiteral("id"))));
                QVERIFY(isInteger(m.value(QStringLiteral("chat_session_id"))));
                QVERIFY(!m.value(QStringLiteral("message")).toString().isEmpty());
                QCOMPARE(m.value(QStringLiteral("from")).toString(), QStringLiteral("costumer"));
                QVERIFY(m.value(QStringLiteral("created_at")).isString());
                QVERIFY(m.value(QStringLiteral("status")).isString());
                // A message in one of the listening operator's own conversations must arrive on
                // its user channel. It must belong to a stored session of operator 7 whose
                // rendered messages include this id. Plain NewMessageEvent goes to the company
                // channel instead.
                if (e.name == QLatin1String("NewActiveMessageEvent")) {
                    // Written into a conversation of the operator who listens.
                    QCOMPARE(e.channel, QStringLiteral("private-user.7"));
                    const qint64 sessionId = m.value(QStringLiteral("chat_session_id")).toInteger();
                    QVERIFY(store.hasSession(sessionId));
                    QCOMPARE(store.session(sessionId).value(QStringLiteral("operator_id")).toInteger(), 7);
                    QVERIFY(ids(store.renderSession(sessionId, true).value(QStringLiteral("messages")).toArray())
                                .contains(m.value(QStringLiteral("id")).toInteger()));
                } else {
                    QCOMPARE(e.channel, QStringLiteral("private-company.3"));
                }
            } else if (e.name == QLatin1String("NewHoldingMessageEvent")) {
                const QJsonObject m = e.data.value(QStringLiteral("message")).toObject();
                const QJsonObject s = m.value(QStringLiteral("session")).toObject();
                QVERIFY(isInteger(s.value(QStringLiteral("id"))));
                QVERIFY(isInteger(s.value(QStringLiteral("department_id"))));
                QCOMPARE(
                    e.channel,
                    QStringLiteral("private-department.%1").arg(s.value(QStringLiteral("department_id")).toInteger()));
                QVERIFY(isInteger(m.value(QStringLiteral("id"))));
                QVERIFY(m.value(QStringLiteral("message")).isString());
            } else if (e.name == QLatin1String("NewHoldingSessionEvent")) {
                const QJsonObject s = e.data.value(QStringLiteral("session")).toObject();
                QVERIFY(isInteger(s.value(QStringLiteral("id"))));
                QVERIFY(isInteger(s.value(QStringLiteral("costumer_id"))));
                QCOMPARE(s.value(QStringLiteral("status")).toString(), QStringLiteral("hold"));
                QVERIFY(
                    !s.value(QStringLiteral("costumer")).toObject().value(QStringLiteral("name")).toString().isEmpty());
                QVERIFY(s.value(QStringLiteral("last_message")).isObject());
                QCOMPARE(
                    e.channel,
                    QStringLiteral("private-department.%1").arg(s.value(QStringLiteral("department_id")).toInteger()));
            } else if (e.name == QLatin1String("NewActiveSession")) {
                const QJsonObject s = e.data.value(QStringLiteral("session")).toObject();
                QVERIFY(isInteger(s.value(QStringLiteral("operator_id"))));
                QVERIFY(s.value(QStringLiteral("operator_id")).toInteger() != 7);
                QCOMPARE(s.value(QStringLiteral("status")).toString(), QStringLiteral("active"));
                QVERIFY(isInteger(s.value(QStringLiteral("costumer_id"))));
                // The same session leaves its queue.
                const qint64 id = s.value(QStringLiteral("id")).toInteger();
                const QString queue =
                    QStringLiteral("private-department.%1").arg(s.value(QStringLiteral("department_id")).toInteger());
                const auto left = [&] {
                    for (const Listener::Event &f : listener.events)
                        if (f.name == QLatin1String("FinishHoldingSessionEvent") && f.channel == queue
                            && f.data.value(QStringLiteral("session"))
                                    .toObject()
                                    .value(QStringLiteral("id"))
                                    .toInteger()
                                == id)
                            return true;
                    return false;
                };
                QTRY_VERIFY_WITH_TIMEOUT(left(), kWaitMs);
            }
        }
    }

    // This builds a separate fixture directory. desk.json is copied with every operator except 7
    // moved to department 2 only, so only operator 7 serves department 1. sessions.json holds just
    // twelve waiting sessions in department 1.
    void simulationKeepsTheQueuesBounded()
    {
        // Twelve customers already wait in a department only the watching operator serves:
        // nobody else takes them, and no thirteenth arrives.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile desk(QDir(fixtures()).filePath(QStringLiteral("desk.json")));
        QVERIFY(desk.open(QIODevice::ReadOnly));
        QJsonObject deskJson = QJsonDocument::fromJson(desk.readAll()).object();
        QJsonArray operators;
        for (const QJsonValue &v : deskJson.value(QStringLiteral("operators")).toArray()) {
            QJsonObject op = v.toObject();
            if (op.value(QStringLiteral("id")).toInteger() != 7)
                op.insert(QStringLiteral("departments"), QJsonArray{2});
            operators.append(op);
        }
        deskJson.insert(QStringLiteral("operators"), operators);
        QJsonArray sessions;
        // Session ids run 900 to 911 and customer ids 9000 to 9011. The token is the index
        // zero-padded to two digits after a fixed prefix, so i = 3 gives "5511900000003". Each
        // session also gets a distinct creation time built from its index.
        for (int i = 0; i < 12; ++i)
            sessions.append(QJsonObject{
                {QStringLiteral("id"), 900 + i},
                {QStringLiteral("costumer"),
                 QJsonObject{{QStringLiteral("id"), 9000 + i},
                             {QStringLiteral("name"), QStringLiteral("Cliente %1").arg(i)},
                             {QStringLiteral("token"), QStringLiteral("55119000000%1").arg(i, 2, 10, QLatin1Char('0'))},
                             {QStringLiteral("profile_picture"), QString()}}},
                {QStringLiteral("department_id"), 1},
                {QStringLiteral("channel_id"), 1},
                {QStringLiteral("operator_id"), QJsonValue()},
                {QStringLiteral("status"), QStringLiteral("hold")},
                {QStringLiteral("has_new_messages"), false},
                {QStringLiteral("created_at"),
                 QStringLiteral("2026-12-16T08:%1:00.000000Z").arg(i, 2, 10, QLatin1Char('0'))},
                {QStringLiteral("updated_at"), QStringLiteral("2026-12-16T08:00:00.000000Z")},
                {QStringLiteral("tags"), QJsonArray()},
                {QStringLiteral("messages"), QJsonArray()}});
        QFile deskOut(QDir(dir.path()).filePath(QStringLiteral("desk.json")));
        QFile sessionsOut(QDir(dir.path()).filePath(QStringLiteral("sessions.json")));
        // Both output files must open. With &&, the sessions file is not opened when the desk file
        // fails, and the test stops there anyway.
        QVERIFY(deskOut.open(QIODevice::WriteOnly) && sessionsOut.open(QIODevice::WriteOnly));
        deskOut.write(QJsonDocument(deskJson).toJson());
        sessionsOut.write(QJsonDocument(sessions).toJson());
        // The files are closed so their contents are flushed before the new sandbox reads the
        // directory.
        deskOut.close();
        sessionsOut.close();

        m_sandbox.reset();
        // Only the fixture directory changes; dataDir is still the shared temporary directory of
        // the test object.
        m_sandbox = makeSandbox(dir.path(), 1);
        m_base = m_sandbox->baseUrl();
        const QString token = login(m_base, QStringLiteral("demo@teste.dev"));
        Listener listener;
        QVERIFY(listener.connectTo(m_sandbox->realtime().port()));
        for (const char *channel : {"private-user.7", "private-department.1", "private-department.2"})
            QVERIFY(listener.subscribe(m_net, m_base, token, QLatin1String(channel)));
        // Two full turns of every kind of happening.
        const auto count = [&](const char *event) {
            return std::count_if(listener.events.cbegin(), listener.events.cend(),
                                 [&](const Listener::Event &e) { return e.name == QLatin1String(event); });
        };
        // At least eight message events, queued or active, must arrive, with up to 40 seconds
        // allowed. This gives the simulation time to attempt its usual happenings.
        QTRY_VERIFY_WITH_TIMEOUT(count("NewHoldingMessageEvent") + count("NewActiveMessageEvent") >= 8, 40000);
        // No new waiting session may have been announced while the queue already held twelve.
        QCOMPARE(count("NewHoldingSessionEvent"), 0);
        // Each session whose status is "hold" adds 1, because the bool comparison converts to int.
        // Exactly 12 means none of the seeded sessions was taken and no new one joined the queue.
        int waiting = 0;
        for (const qint64 id : m_sandbox->store().sessionIds())
            waiting +=
                m_sandbox->store().session(id).value(QStringLiteral("status")).toString() == QLatin1String("hold");
        QCOMPARE(waiting, 12);
    }
};

// QTEST_MAIN creates the application object that the event loop, sockets and network manager need,
// then runs every private slot between init and cleanup. The .moc include is required because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestDirectoryApi)
#include "test_directory_api.moc"
