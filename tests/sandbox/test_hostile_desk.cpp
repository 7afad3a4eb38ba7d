// The hostile desk and what serves it: choosing a desk by name through the control API (never
// a path), its fixtures with the sandbox's addresses filled in, the outside listener and its
// count, the redirects and pages that lead there, and the endless answers, which stop when the
// peer goes away.
// (Plain string literals throughout: moc 6.4 loses the class after some raw strings.)

#include "sandbox.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Holds the status, body and raw headers of one HTTP answer. call fills it once the reply has
// finished or the wait has run out.
struct Answer
{
    // Read from HttpStatusCodeAttribute. toInt gives 0 when no HTTP status arrived, for example
    // when the connection was refused or the 10 s wait ran out.
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    // A body that is not a JSON object gives an empty QJsonObject, so a later value lookup comes
    // back undefined instead of failing.
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
    // Matches the header name without regard to case, so "Location" and "location" both match. The
    // first match wins, and an absent header gives an empty array.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
};

} // namespace

// The sandbox is started once for the whole class, over a temporary data folder. init resets it to
// the hostile desk before each test. Every HTTP request goes through the one shared
// QNetworkAccessManager.
class TestHostileDesk : public QObject
{
    Q_OBJECT

    QTemporaryDir data;
    // Held by pointer because it can only be built in initTestCase, once the options, including
    // the temporary folder's path, are filled in.
    std::unique_ptr<Sandbox> sandbox;
    QNetworkAccessManager nam;

    // Blocks in a local event loop until the reply finishes or 10 seconds pass. Redirects are
    // manual, so a 302 comes back as it is, with its Location, and nothing is fetched from the
    // outside listener. The reply is aborted before it is deleted, so a stream that has not
    // finished is closed too.
    Answer call(const QByteArray &method, const QString &url, const QByteArray &body = {}, const QString &token = {})
    {
        QNetworkRequest request{QUrl(url)};
        request.setRawHeader("content-type", "application/json");
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (!token.isEmpty())
            request.setRawHeader("authorization", "Bearer " + token.toUtf8());
        QNetworkReply *reply = nam.sendCustomRequest(request, method, body);
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The timer quits the same loop, so an answer that never finishes still returns with
        // whatever has arrived.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                 reply->rawHeaderPairs()};
        reply->abort();
        reply->deleteLater();
        return a;
    }
    // Prefixes the sandbox's base URL, so "/__sandbox/outside" becomes baseUrl() +
    // "/__sandbox/outside".
    Answer call(const QByteArray &method, const char *path, const QByteArray &body = {}, const QString &token = {})
    {
        return call(method, sandbox->baseUrl() + QLatin1String(path), body, token);
    }
    // Asks the control API about the outside listener. The tests read "port", "hits" and "streams"
    // from the answer.
    QJsonObject outside() { return call("GET", "/__sandbox/outside").object(); }
    QString outsideBase()
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(outside().value(QStringLiteral("port")).toInt());
    }

    // A raw GET whose answer is read for a while and then left.
    QByteArray readFor(QTcpSocket &socket, const QByteArray &path, int ms)
    {
        // Connects straight to the sandbox's HTTP port instead of going through the manager, so an
        // endless answer can be read for a fixed time and then left open. The caller owns the
        // socket and decides when it closes. An empty result means it did not connect within 5 s.
        socket.connectToHost(QHostAddress::LocalHost, sandbox->httpPort());
        if (!socket.waitForConnected(5000))
            return {};
        // A minimal HTTP/1.1 request with no body. The blank line ends the headers.
        socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QByteArray answer;
        QElapsedTimer clock;
        clock.start();
        // Polls every 20 ms until ms have passed, whether or not the server is still sending. A
        // wait of 2500 ms means about 125 reads, and the result is whatever came by then.
        while (clock.elapsed() < ms) {
            QTest::qWait(20);
            answer += socket.readAll();
        }
        return answer;
    }

private Q_SLOTS:
    // Ports of 0 let the sandbox choose free ones. The fixtures folder comes from a build-time
    // macro, and the data folder is the temporary directory, which is removed along with the test
    // object.
    void initTestCase()
    {
        Sandbox::Options o;
        o.port = 0;
        o.realtimePort = 0;
        o.fixturesDir = QStringLiteral(ZARVI_SANDBOX_FIXTURES);
        o.dataDir = data.path();
        sandbox = std::make_unique<Sandbox>(o);
        QString error;
        // A failed start stops the whole class and shows the sandbox's error text.
        QVERIFY2(sandbox->start(&error), qPrintable(error));
    }
    // Runs before every test, so each test starts on the hostile desk with the outside listener's
    // counters back at zero.
    void init() { QCOMPARE(call("POST", "/__sandbox/reset", "{\"desk\":\"hostile\"}").status, 200); }

    // Only a bare name of a folder beside the demo desk; a refused one leaves the desk as it was.
    void deskByName_data()
    {
        // A row with no desk, or one naming demo, loads the demo desk. Every refused row keeps the
        // hostile desk that init loaded. A body that is not JSON gets 400, and a JSON body with a
        // bad or unknown name gets 422.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("hostile"); // the hostile desk's session is there afterwards
        QTest::newRow("no body") << QByteArray() << 200 << false;
        QTest::newRow("no desk") << QByteArray("{}") << 200 << false;
        QTest::newRow("demo") << QByteArray("{\"desk\":\"demo\"}") << 200 << false;
        QTest::newRow("hostile") << QByteArray("{\"desk\":\"hostile\"}") << 200 << true;
        // A path, a name differing only in case, or a non-string is refused, so only a bare, exact
        // folder name picks a desk.
        QTest::newRow("parent folder") << QByteArray("{\"desk\":\"../fixtures\"}") << 422 << true;
        QTest::newRow("absolute path") << QByteArray("{\"desk\":\"/etc\"}") << 422 << true;
        QTest::newRow("capitals") << QByteArray("{\"desk\":\"Hostile\"}") << 422 << true;
        QTest::newRow("unknown") << QByteArray("{\"desk\":\"nope\"}") << 422 << true;
        QTest::newRow("not a name") << QByteArray("{\"desk\":7}") << 422 << true;
        QTest::newRow("not JSON") << QByteArray("desk=hostile") << 400 << true;
    }
    void deskByName()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, hostile);
        QCOMPARE(call("POST", "/__sandbox/reset", body).status, status);
        // Session 901 exists only on the hostile desk and 101 only on the demo desk, so exactly
        // one of them is present after each reset.
        QCOMPARE(sandbox->store().hasSession(901), hostile);
        QCOMPARE(sandbox->store().hasSession(101), !hostile);
    }

    // The operator logs in; the fixtures name the sandbox's own addresses and the outside
    // listener, and the megabyte texts are written out.
    void hostileDeskAsServed()
    {
        // Logs in as the fixtures' operator. The answer body is the bare token and is used below
        // as it comes.
        const Answer login =
            call("POST", "/app/sanctum/token",
                 "{\"email\":\"operador@zarvi.dev\",\"password\":\"zarvi-demo\",\"device_name\":\"t\"}");
        QCOMPARE(login.status, 200);
        const QString token = QString::fromUtf8(login.body);
        const Answer active = call("GET", "/app/operator/active-sessions", {}, token);
        QCOMPARE(active.status, 200);
        // A "{{" left in the answer would mean a fixture placeholder was not replaced with the
        // sandbox's addresses.
        QVERIFY(!active.body.contains("{{"));

        const QJsonObject ana = call("POST", "/app/operator/session", "{\"id\":901}", token).object();
        // The customer's name carries markup pointing at the outside listener. The expected text
        // is built from the live port, so it only matches once the fixture's placeholder has been
        // filled in.
        QCOMPARE(ana.value(QStringLiteral("costumer")).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("<img src=\"%1/name.png\"><b>Ana</b> & Cia").arg(outsideBase()));
        const QJsonArray messages = ana.value(QStringLiteral("messages")).toArray();
        // The first message is exactly 1048576 characters, which is one mebibyte of text.
        QCOMPARE(messages.first().toObject().value(QStringLiteral("message")).toString().size(), 1048576);
        const QJsonObject quoted = messages.last().toObject().value(QStringLiteral("reply_to")).toObject();
        // toInteger keeps the quoted id as a 64-bit integer instead of a double.
        QCOMPARE(quoted.value(QStringLiteral("id")).toInteger(), 90101);

        const QJsonObject links = call("POST", "/app/operator/session", "{\"id\":902}", token).object();
        // In session 902, the second message (index 1) ends with a link to the sandbox's own
        // redirect. whereThePagesLead shows that this redirect leads to the outside listener.
        QVERIFY(links.value(QStringLiteral("messages"))
                    .toArray()
                    .at(1)
                    .toObject()
                    .value(QStringLiteral("message"))
                    .toString()
                    .endsWith(sandbox->baseUrl() + QStringLiteral("/hostile/redirect/outside")));
    }

    // Every connection counts, whatever it asks; a reset zeroes the count.
    void outsideCountsEveryConnection()
    {
        // Starts at zero because init has just reset the desk.
        QCOMPARE(outside().value(QStringLiteral("hits")).toInt(), 0);
        const Answer picture = call("GET", outsideBase() + QStringLiteral("/avatar.png"));
        QCOMPARE(picture.status, 200);
        QVERIFY(picture.body.startsWith("\x89PNG"));
        const Answer page = call("GET", outsideBase() + QStringLiteral("/oferta"));
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("<title>Fora</title>"));
        // This connection never sends a request, yet it still counts, making three with the two
        // requests above.
        QTcpSocket silent; // connects and says nothing
        silent.connectToHost(QHostAddress::LocalHost, quint16(outside().value(QStringLiteral("port")).toInt()));
        QVERIFY(silent.waitForConnected(5000));
        // QTRY_ polls because the listener may count the silent connection a little after
        // accepting it.
        QTRY_COMPARE(outside().value(QStringLiteral("hits")).toInt(), 3);
        QCOMPARE(call("POST", "/__sandbox/reset", "{\"desk\":\"hostile\"}").status, 200);
        QCOMPARE(outside().value(QStringLiteral("hits")).toInt(), 0);
    }

    void whereThePagesLead_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("location"); // %1: the outside listener's port
        QTest::addColumn<QString>("image");
        // Both redirects point at the outside listener's /redirected path, one by IP address and
        // one by the name localhost.
        QTest::newRow("redirect outside") << QByteArray("/hostile/redirect/outside") << 302
                                          << QStringLiteral("http://127.0.0.1:%1/redirected") << QString();
        QTest::newRow("redirect by name") << QByteArray("/hostile/redirect/outside-by-name") << 302
                                          << QStringLiteral("http://localhost:%1/redirected") << QString();
        QTest::newRow("unknown redirect") << QByteArray("/hostile/redirect/anywhere") << 404 << QString() << QString();
        QTest::newRow("picture outside") << QByteArray("/hostile/pages/og-outside") << 200 << QString()
                                         << QStringLiteral("http://127.0.0.1:%1/og.png");
        // "SANDBOX" is replaced in the test by the sandbox's base URL, which is only known at run
        // time.
        QTest::newRow("picture without end") << QByteArray("/hostile/pages/og-endless") << 200 << QString()
                                             << QStringLiteral("SANDBOX/hostile/endless.png");
    }
    void whereThePagesLead()
    {
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(QString, location);
        QFETCH(QString, image);
        // The port is kept as text so it can fill %1 in an expected location or image.
        const QString port = QString::number(outside().value(QStringLiteral("port")).toInt());
        // Uses the path overload, so the request goes to the sandbox itself and never to the
        // outside listener.
        const Answer a = call("GET", path.constData());
        QCOMPARE(a.status, status);
        if (!location.isEmpty())
            QCOMPARE(QString::fromUtf8(a.header("location")), location.arg(port));
        if (!image.isEmpty()) {
            image.replace(QLatin1String("SANDBOX"), sandbox->baseUrl());
            // Only the rows that name the outside listener contain %1. Calling arg on a string
            // without one would make Qt warn about a missing argument.
            if (image.contains(QLatin1String("%1")))
                image = image.arg(port);
            const QString meta = QStringLiteral("<meta property=\"og:image\" content=\"%1\">").arg(image);
            // On failure the page body is printed.
            QVERIFY2(QString::fromUtf8(a.body).contains(meta), a.body.constData());
        }
        QCOMPARE(outside().value(QStringLiteral("hits")).toInt(), 0); // a redirect is not followed here
    }

    // The picture streams without end and the page a byte a second, each only while its peer
    // stays: a peer gone ends the answer.
    void endlessAnswersEndWithTheirPeer_data()
    {
        // An atMost of -1 means there is no upper limit.
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("bodyStart");
        QTest::addColumn<qint64>("atLeast");
        QTest::addColumn<qint64>("atMost");
        // Within the 2.5 s read, the picture must give at least 4 MiB. The drip must give at least
        // 1 byte and at most 30 bytes of body, counting the chunk framing.
        QTest::newRow("picture") << QByteArray("/hostile/endless.png") << QByteArray("\x89PNG\r\n\x1a\n", 8)
                                 << qint64(4 * 1024 * 1024) << qint64(-1);
        QTest::newRow("drip") << QByteArray("/hostile/pages/drip") << QByteArray("<") << qint64(1) << qint64(30);
    }
    void endlessAnswersEndWithTheirPeer()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, bodyStart);
        QFETCH(qint64, atLeast);
        QFETCH(qint64, atMost);
        QTcpSocket socket;
        // Reads for 2.5 s and then keeps the socket open, so the stream still counts as live in
        // the "streams" check below.
        const QByteArray answer = readFor(socket, path, 2500);
        QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.left(200).constData());
        QVERIFY(answer.contains("\r\ntransfer-encoding: chunked\r\n")
                || answer.contains("\r\nTransfer-Encoding: chunked\r\n"));
        // The body starts after the first blank line. Because the answer is chunked, the body
        // begins with a chunk-size line, and the next check skips it by cutting at the first CRLF.
        const QByteArray body = answer.mid(answer.indexOf("\r\n\r\n") + 4);
        // On failure the first 60 body bytes are printed as hex, since the picture's bytes do not
        // print.
        QVERIFY2(body.mid(body.indexOf("\r\n") + 2).startsWith(bodyStart), body.left(60).toHex().constData());
        QVERIFY2(body.size() >= atLeast, QByteArray::number(body.size()).constData());
        if (atMost >= 0) // chunk framing included: a few bytes a second, never the page at once
            QVERIFY2(body.size() <= atMost, body.constData());
        // One stream is live while the socket stays connected.
        QCOMPARE(outside().value(QStringLiteral("streams")).toInt(), 1);
        // abort closes the connection at once. The server has to notice and drop the stream, which
        // can take a while, hence the retries for up to 10 s.
        socket.abort();
        QTRY_COMPARE_WITH_TIMEOUT(outside().value(QStringLiteral("streams")).toInt(), 0, 10000);
    }

    // A reset drops the answers still streaming.
    void resetEndsStreams()
    {
        // The socket stays connected after its 300 ms read, so the drip is still live when the
        // reset arrives.
        QTcpSocket socket;
        readFor(socket, "/hostile/pages/drip", 300);
        QCOMPARE(outside().value(QStringLiteral("streams")).toInt(), 1);
        // A reset with no body; deskByName shows this loads the demo desk.
        QCOMPARE(call("POST", "/__sandbox/reset").status, 200);
        // Checked at once, without retries: the streams are already dropped by the time the reset
        // answers.
        QCOMPARE(outside().value(QStringLiteral("streams")).toInt(), 0);
        // The server closes the drip's connection. QTRY_ keeps the event loop running while it
        // waits, which lets the socket see the close and reach UnconnectedState.
        QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::UnconnectedState, 10000);
    }
};

QTEST_GUILESS_MAIN(TestHostileDesk)
#include "test_hostile_desk.moc"
