// The server client against an in-process loopback HTTP server that records every request.

#include "app/zarvi_error.h"
#include "net/api_client.h"
#include "net/secure_store.h"
#include "test_support.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One request as the server saw it, kept in arrival order in RecordingServer::requests.
struct Recorded
{
    QByteArray method;
    QString path;
    QByteArray query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Looks a header up ignoring case and returns the first match, or an empty array when it is
    // absent.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.toLower() == name.toLower())
                return h.second;
        return {};
    }
    // Like header, but tells an absent header apart from one sent with an empty value.
    bool hasHeader(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.toLower() == name.toLower())
                return true;
        return false;
    }
    // Header names exactly as they were sent.
    QList<QByteArray> names() const
    {
        QList<QByteArray> n;
        for (const auto &h : headers)
            n << h.first;
        return n;
    }
};

// The reply for one path. Tests fill it in aggregate order: status, content type, body, location,
// stall.
struct Canned
{
    int status = 200;
    QByteArray contentType = "application/json; charset=utf-8";
    QByteArray body = "{}";
    QByteArray location; // for redirects
    bool stall = false;  // never answer
};

class RecordingServer : public QAbstractHttpServer
{
public:
    // Every request handled, stalled ones included, in order; tests inspect it after awaiting the
    // client.
    QList<Recorded> requests;
    // A path with no entry gets a default Canned: a 200 carrying an empty JSON object.
    QHash<QString, Canned> answers; // by path
    // Sockets of stalled requests, held open and never written to.
    QList<QTcpSocket *> held;

    // Port 0 lets the system choose a free loopback port; the port in use is returned, and the
    // tests treat 0 as a failure to listen.
    quint16 start() { return listen(QHostAddress::LocalHost, 0); }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        // Methods outside this table are recorded as OTHER.
        static const QHash<QHttpServerRequest::Method, QByteArray> names = {
            {QHttpServerRequest::Method::Get, "GET"},
            {QHttpServerRequest::Method::Post, "POST"},
            {QHttpServerRequest::Method::Delete, "DELETE"},
            {QHttpServerRequest::Method::Put, "PUT"}};
        // The query is stored percent-encoded, so tests can check exactly what the client sent.
        requests.append({names.value(request.method(), "OTHER"), request.url().path(),
                         request.url().query(QUrl::FullyEncoded).toLatin1(), request.headers(), request.body()});
        // Recording comes first, so even a request that is never answered shows up in requests.
        const Canned canned = answers.value(request.url().path());
        if (canned.stall) {
            held.append(socket);
            return true;
        }
        auto responder = makeResponder(request, socket);
        // Location and Content-Type are written only when set, but Content-Length always is, so
        // the client can tell where the body ends on a kept-alive connection.
        responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(canned.status));
        if (!canned.location.isEmpty())
            responder.writeHeader("Location", canned.location);
        if (!canned.contentType.isEmpty())
            responder.writeHeader("Content-Type", canned.contentType);
        responder.writeHeader("Content-Length", QByteArray::number(canned.body.size()));
        responder.writeBody(canned.body);
        // Returning true marks the request as handled.
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}
};

} // namespace

// Runs ApiClient against RecordingServer; each call is awaited with testsupport::await, which lets
// the client's ZarviError through to the throw checks.
class TestApiClient : public QObject
{
    Q_OBJECT

private:
    // All three are made fresh in init and deleted in cleanup, so each test function starts with
    // an empty request list and an empty token store.
    RecordingServer *server = nullptr;
    MemorySecureStore *store = nullptr;
    ApiClient *client = nullptr;
    QString base;

private Q_SLOTS:
    void init()
    {
        server = new RecordingServer;
        const quint16 port = server->start();
        QVERIFY(port != 0);
        base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        store = new MemorySecureStore;
        // The base ends in '/' and the tests' paths begin with one; headerSets expects the
        // recorded path as /app/user, with no doubled slash. The last argument is the stall limit
        // in seconds that stalledTransferFails relies on.
        client = new ApiClient(base + QStringLiteral("/"), store, 2);
    }
    void cleanup()
    {
        // The client is deleted first because it was given the store; the server goes last.
        delete client;
        delete store;
        delete server;
    }

    void headerSets_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<QByteArray>>("expectedNames");
        QTest::addColumn<QList<QByteArray>>("expectedValues");
        QTest::addColumn<QList<QByteArray>>("absent");

        // JSON requests are expected with lower-case header names, since headerSets matches names
        // by their exact case.
        const QList<QByteArray> json = {"content-type", "accept", "authorization"};
        const QList<QByteArray> jsonValues = {"application/json", "application/json", "Bearer tok-123"};
        QTest::newRow("get") << "get" << QByteArray("GET") << QByteArray() << json << jsonValues << QList<QByteArray>{};
        QTest::newRow("post json") << "post" << QByteArray("POST") << QByteArray(R"({"id":7,"name":"Zé"})") << json
                                   << jsonValues << QList<QByteArray>{};
        QTest::newRow("post without body")
            << "empty" << QByteArray("POST") << QByteArray() << json << jsonValues << QList<QByteArray>{};
        QTest::newRow("delete with body") << "delete" << QByteArray("DELETE") << QByteArray(R"({"id":9})") << json
                                          << jsonValues << QList<QByteArray>{};
        // login sends accept-language and no authorization, even though a token is stored.
        QTest::newRow("login") << "login" << QByteArray("POST") << QByteArray(R"({"email":"a@b.c"})")
                               << QList<QByteArray>{"content-type", "accept", "accept-language"}
                               << QList<QByteArray>{"application/json", "application/json",
                                                    "pt-BR,pt;q=0.8,en-US;q=0.5,en;q=0.3"}
                               << QList<QByteArray>{"authorization"};
        // The form request is expected with capitalised header names, and its body is the pairs
        // encoded as key=value joined by '&'.
        QTest::newRow("channel auth form")
            << "form" << QByteArray("POST") << QByteArray("socket_id=123.456&channel_name=private-user.7")
            << QList<QByteArray>{"Accept", "Authorization", "Content-Type"}
            << QList<QByteArray>{"application/json", "Bearer tok-123", "application/x-www-form-urlencoded"}
            << QList<QByteArray>{};
    }

    void headerSets()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        QFETCH(QList<QByteArray>, expectedNames);
        QFETCH(QList<QByteArray>, expectedValues);
        QFETCH(QList<QByteArray>, absent);

        // A token is stored first so that authorization can be checked in every row.
        store->setAvailable(true);
        testsupport::await(store->write(QStringLiteral("token"), QStringLiteral("tok-123")));
        // Only bodies starting with '{' are JSON; the form row's body comes from the pair list
        // instead.
        const QJsonObject object = body.startsWith('{') ? QJsonDocument::fromJson(body).object() : QJsonObject();
        ApiResponse response;
        if (kind == QLatin1String("get"))
            response = testsupport::await(client->get(QStringLiteral("/app/user")));
        else if (kind == QLatin1String("post"))
            response = testsupport::await(client->postJson(QStringLiteral("/app/user"), object));
        else if (kind == QLatin1String("empty"))
            response = testsupport::await(client->postEmpty(QStringLiteral("/app/user")));
        else if (kind == QLatin1String("delete"))
            response = testsupport::await(client->deleteJson(QStringLiteral("/app/user"), object));
        else if (kind == QLatin1String("login"))
            response = testsupport::await(client->login(QStringLiteral("/app/user"), object));
        else
            response = testsupport::await(
                client->postForm(QStringLiteral("/app/user"),
                                 {{QStringLiteral("socket_id"), QStringLiteral("123.456")},
                                  {QStringLiteral("channel_name"), QStringLiteral("private-user.7")}}));

        // Each call is expected to produce exactly one request.
        QCOMPARE(response.status, 200);
        QCOMPARE(server->requests.size(), 1);
        const Recorded &r = server->requests.first();
        QCOMPARE(r.method, method);
        QCOMPARE(r.path, QStringLiteral("/app/user"));
        QCOMPARE(r.body, body);
        // Names must appear with their exact case, while values are looked up ignoring the name's
        // case.
        for (int i = 0; i < expectedNames.size(); ++i) {
            QVERIFY2(r.names().contains(expectedNames.at(i)), expectedNames.at(i).constData());
            QCOMPARE(r.header(expectedNames.at(i)), expectedValues.at(i));
        }
        // A name listed in absent must not be sent in any case.
        for (const QByteArray &name : absent)
            QVERIFY2(!r.hasHeader(name), name.constData());
    }

    void missingTokenSendsBearerNull()
    {
        (void)testsupport::await(client->get(QStringLiteral("/app/user")));
        // With nothing stored, the header carries the literal word null.
        QCOMPARE(server->requests.first().header("authorization"), QByteArray("Bearer null"));
    }

    // An empty stored token is still a token: "Bearer " and nothing.
    void tokenIsReadOnEveryCall()
    {
        testsupport::await(store->write(QStringLiteral("token"), QStringLiteral("first")));
        (void)testsupport::await(client->get(QStringLiteral("/app/user")));
        // Writing an empty token after a non-empty one shows the client rereads the store rather
        // than keeping the first value.
        testsupport::await(store->write(QStringLiteral("token"), QString()));
        (void)testsupport::await(client->get(QStringLiteral("/app/user")));
        QCOMPARE(server->requests.at(0).header("authorization"), QByteArray("Bearer first"));
        // trimmed allows for the trailing space after Bearer being dropped on the way.
        QCOMPARE(server->requests.at(1).header("authorization").trimmed(), QByteArray("Bearer"));
    }

    void queryValuesAreEncoded()
    {
        (void)testsupport::await(client->get(QStringLiteral("/app/schedule-messages/get"),
                                             {{QStringLiteral("costumer_token"), QStringLiteral("+55 11&x=1#frag")}}));
        const Recorded &r = server->requests.first();
        QCOMPARE(r.path, QStringLiteral("/app/schedule-messages/get"));
        // The +, space, &, = and # are all escaped, so the value stays one parameter, cannot start
        // a fragment, and its + is not read as a space.
        QCOMPARE(r.query, QByteArray("costumer_token=%2B55%2011%26x%3D1%23frag"));
    }

    void statusAndBodyArePassedThrough_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("decoded");
        const QByteArray utf8 = QStringLiteral("Sessão çá").toUtf8();
        QTest::newRow("utf-8 declared") << 200 << QByteArray("application/json; charset=utf-8") << utf8
                                        << QStringLiteral("Sessão çá");
        QTest::newRow("quoted charset") << 200 << QByteArray("text/plain; charset=\"UTF-8\"") << utf8
                                        << QStringLiteral("Sessão çá");
        // Without a charset the body is decoded as Latin-1, so each non-ASCII character of the
        // UTF-8 bytes comes out as two characters.
        QTest::newRow("no charset is latin-1")
            << 200 << QByteArray("application/json") << utf8 << QString::fromLatin1(utf8);
        QTest::newRow("latin-1 declared") << 201 << QByteArray("text/plain; charset=ISO-8859-1")
                                          << QByteArray("Sess\xe3o") << QStringLiteral("Sessão");
        // Error statuses come back as ordinary responses; nothing is thrown.
        QTest::newRow("401 is an answer") << 401 << QByteArray("application/json") << QByteArray(R"({"message":"x"})")
                                          << QStringLiteral(R"({"message":"x"})");
        // An empty content type makes the server omit that header entirely.
        QTest::newRow("500 is an answer") << 500 << QByteArray() << QByteArray("boom") << QStringLiteral("boom");
    }

    void statusAndBodyArePassedThrough()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, decoded);
        // No location and no stall: an ordinary answer with the row's status, type and body.
        server->answers.insert(QStringLiteral("/app/user"), Canned{status, contentType, body, {}, false});
        const ApiResponse response = testsupport::await(client->get(QStringLiteral("/app/user")));
        QCOMPARE(response.status, status);
        QCOMPARE(response.rawBody, body);
        QCOMPARE(response.body, decoded);
    }

    void invalidJsonBodyFailsCleanly()
    {
        server->answers.insert(QStringLiteral("/app/user"), Canned{200, "application/json", "{not json", {}, false});
        const ApiResponse response = testsupport::await(client->get(QStringLiteral("/app/user")));
        // The transfer itself succeeds; only parsing the body as JSON throws.
        QVERIFY_THROWS_EXCEPTION(ZarviError, (void)response.json());
    }

    void multipartStreamsFiles()
    {
        QTemporaryDir dir;
        // Quotes in the file name exercise the escaping of the filename parameter.
        const QString path = dir.filePath(QStringLiteral("foto \"1\".jpg"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The length is given explicitly because of the embedded zero byte; the CRLF and '--x'
        // mimic multipart delimiters inside the file data.
        const QByteArray bytes = QByteArray("\xff\xd8\xff\x00binary\r\n--x", 15);
        f.write(bytes);
        f.close();
        testsupport::await(store->write(QStringLiteral("token"), QStringLiteral("tok")));

        (void)testsupport::await(client->postMultipart(
            QStringLiteral("/app/attach/image"),
            {{QStringLiteral("session"), QStringLiteral("42")}, {QStringLiteral("quoted"), QStringLiteral("7")}},
            {path}));
        const Recorded &r = server->requests.first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.header("authorization"), QByteArray("Bearer tok"));
        // Unlike the JSON calls, a multipart upload sends no accept header.
        QVERIFY(!r.hasHeader("accept"));
        const QByteArray type = r.header("content-type");
        QVERIFY2(type.startsWith("multipart/form-data; boundary="), type.constData());
        QCOMPARE(r.header("content-length").toLongLong(), r.body.size());
        // The boundary is the value after 'boundary=' stripped of quotes; each delimiter in the
        // body is that value prefixed with '--'.
        const QByteArray boundary = "--" + type.mid(type.indexOf("boundary=") + 9).replace('"', "");
        QVERIFY(r.body.startsWith(boundary + "\r\n"));
        QVERIFY(r.body.contains("Content-Disposition: form-data; name=\"session\"\r\n\r\n42\r\n" + boundary));
        QVERIFY(r.body.contains("Content-Disposition: form-data; name=\"quoted\"\r\n\r\n7\r\n" + boundary));
        // The file's part is named file, and quotes in its name are escaped with backslashes.
        const QByteArray fileHeader = "Content-Disposition: form-data; name=\"file\"; filename=\"foto \\\"1\\\".jpg\"";
        const int at = r.body.indexOf(fileHeader);
        QVERIFY2(at >= 0, r.body.constData());
        const QByteArray rest = r.body.mid(at);
        QVERIFY(rest.contains("Content-Type: application/octet-stream\r\n"));
        QVERIFY(rest.contains("Content-Length: 15\r\n"));
        // The file bytes are followed by CRLF and the closing delimiter, which ends in '--'.
        QVERIFY(rest.contains("\r\n\r\n" + bytes + "\r\n" + boundary + "--"));
    }

    void missingUploadFileFailsBeforeSending()
    {
        QVERIFY_THROWS_EXCEPTION(ZarviError,
                                 testsupport::await(client->postMultipart(QStringLiteral("/app/attach/image"), {},
                                                                          {QStringLiteral("/nonexistent/a.png")})));
        // The file is checked before any request leaves: the server records nothing.
        QCOMPARE(server->requests.size(), 0);
    }

    void sameOriginRedirectIsFollowed()
    {
        testsupport::await(store->write(QStringLiteral("token"), QStringLiteral("tok")));
        // An absolute Location on the same host and port as the client's base.
        server->answers.insert(QStringLiteral("/app/old"),
                               Canned{302, {}, {}, (base + QStringLiteral("/app/new")).toLatin1(), false});
        server->answers.insert(QStringLiteral("/app/new"), Canned{200, "application/json", "[1]", {}, false});
        // The call names the old path; the answer must be the new path's body.
        const ApiResponse response = testsupport::await(client->get(QStringLiteral("/app/old")));
        QCOMPARE(response.status, 200);
        QCOMPARE(response.body, QStringLiteral("[1]"));
        // Qt may resend a request once over a fresh connection when a kept-alive one closes
        // under it, so count by path rather than in total.
        const auto toNew = std::count_if(server->requests.cbegin(), server->requests.cend(),
                                         [](const Recorded &r) { return r.path == QLatin1String("/app/new"); });
        QVERIFY2(toNew >= 1, "the redirect was not followed");
        QCOMPARE(server->requests.last().path, QStringLiteral("/app/new"));
        // The token stays on a redirect within the same origin.
        QCOMPARE(server->requests.last().header("authorization"), QByteArray("Bearer tok"));
    }

    void tokenNeverFollowsARedirectToAnotherHost()
    {
        RecordingServer other;
        // A second server on another port is another origin, even on the same host.
        const quint16 otherPort = other.start();
        QVERIFY(otherPort != 0);
        testsupport::await(store->write(QStringLiteral("token"), QStringLiteral("secret-token")));
        server->answers.insert(
            QStringLiteral("/app/user"),
            Canned{302, {}, {}, QStringLiteral("http://127.0.0.1:%1/steal").arg(otherPort).toLatin1(), false});
        // A redirect to another origin ends in an error rather than being followed.
        QVERIFY_THROWS_EXCEPTION(ZarviError, testsupport::await(client->get(QStringLiteral("/app/user"))));
        // Lets any connection already queued at the other server be handled before its requests
        // are read.
        QCoreApplication::processEvents();
        // Checked per request before the count, so a leaked token is reported as such even if
        // something did arrive.
        for (const Recorded &r : other.requests)
            QVERIFY(!r.header("authorization").contains("secret-token"));
        QCOMPARE(other.requests.size(), 0);
    }

    void stalledTransferFails()
    {
        // The answer to /app/slow never comes; its socket is held open.
        server->answers.insert(QStringLiteral("/app/slow"), Canned{200, {}, {}, {}, true});
        // The client was made with a 2-second stall limit.
        QVERIFY_THROWS_EXCEPTION(ZarviError, testsupport::await(client->get(QStringLiteral("/app/slow")), 20000));
    }

    void refusedConnectionFails()
    {
        // Port 1 on loopback is expected to have no listener, so the connection is refused; this
        // client shares the test's store.
        ApiClient nowhere(QStringLiteral("http://127.0.0.1:1"), store, 2);
        QVERIFY_THROWS_EXCEPTION(ZarviError, testsupport::await(nowhere.get(QStringLiteral("/app/user"))));
    }
};

// A console application object without GUI is enough; its event loop drives both the client and
// the recording server.
QTEST_GUILESS_MAIN(TestApiClient)
#include "test_api_client.moc"
