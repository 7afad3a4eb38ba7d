#include "net/bounded_access.h"
#include "net/bounded_fetch.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace {

// A self-signed certificate for 127.0.0.1, only for the https server below.
const char kCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBkDCCATagAwIBAgIUPK/MXtruX3/CIvdjj/njHXSND4owCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNzA5MzU0NloYDzIxMjYxMTIz
MDkzNTQ2WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAATEiQ2rG+NuKrHXvbnDJ4vw3oJYM+DUUcAPrJfYKYePV2IEtk36xng0
l3DMep7sA1PNwui9/b8vGiZx+phS21a+o2QwYjAdBgNVHQ4EFgQUoXKFnyc5OYPP
NGssxslhGvF5xB8wHwYDVR0jBBgwFoAUoXKFnyc5OYPPNGssxslhGvF5xB8wDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC
ICg+VwXSSMdTAjIJNeq/FaIqWDRoThns264vZJUa0LwhAiEApkfrc4ckipjJYPlM
I3Eau24vsLeMgm4LcKzBMMuL474=
-----END CERTIFICATE-----
)";
const char kKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgIlZ47Mu3KnW0EZQv
H/OkyH9zxaD8rIwrI4A6D9sbZ/GhRANCAATEiQ2rG+NuKrHXvbnDJ4vw3oJYM+DU
UcAPrJfYKYePV2IEtk36xng0l3DMep7sA1PNwui9/b8vGiZx+phS21a+
-----END PRIVATE KEY-----
)";

constexpr qint64 kCap = 256 * 1024;
const QByteArray kPage = "<html><head><title>Oi</title></head></html>";

// A byte of an endless body, by its position: what was kept can be checked to be its head.
char bodyByte(qint64 at)
{
    return char('a' + at % 26);
}

// A tiny HTTP/1.1 server for what a real one would not do on demand: an endless body, one byte
// at a time, silence, redirects anywhere, challenges. Each answer closes its connection.
class HttpServer : public QObject
{
public:
    struct Request
    {
        QByteArray target; // as sent: a path, or an absolute address through a proxy
        QList<QPair<QByteArray, QByteArray>> headers;

        bool has(const QByteArray &name) const
        {
            for (const auto &h : headers)
                if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                    return true;
            return false;
        }
    };

    explicit HttpServer(bool tls = false)
    {
        if (tls) {
            auto *server = new QSslServer(this);
            QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
            conf.setLocalCertificate(QSslCertificate(QByteArray(kCertificate)));
            conf.setPrivateKey(QSslKey(QByteArray(kKey), QSsl::Ec));
            server->setSslConfiguration(conf);
            m_server = server;
        } else {
            m_server = new QTcpServer(this);
        }
        m_scheme = tls ? "https" : "http";
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                serve(socket);
        });
        m_server->listen(QHostAddress::LocalHost);
    }

    QString base() const { return QStringLiteral("%1://127.0.0.1:%2").arg(m_scheme).arg(m_server->serverPort()); }
    quint16 port() const { return m_server->serverPort(); }

    QList<Request> requests;
    // Connections the client closed while the server was still writing.
    int closedByClient = 0;

private:
    void serve(QTcpSocket *socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0 || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            Request request;
            request.target = lines.value(0).split(' ').value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines.at(i).trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon > 0)
                    request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            }
            requests.append(request);
            answer(socket, request.target);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    void answer(QTcpSocket *socket, const QByteArray &target)
    {
        const QUrl url = QUrl::fromEncoded(target);
        const QString path = url.path();
        if (target.startsWith("http")) { // asked as a proxy
            finish(socket, "407 Proxy Authentication Required", "Proxy-Authenticate: Basic realm=\"proxy\"\r\n");
        } else if (path == QLatin1String("/page")) {
            finish(socket, "200 OK", "Content-Type: text/html\r\nSet-Cookie: visit=1; Path=/\r\n", kPage);
        } else if (path == QLatin1String("/redirect")) {
            const QByteArray to = QUrlQuery(url).queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded).toUtf8();
            finish(socket, "302 Found", "Location: " + to + "\r\n");
        } else if (path == QLatin1String("/loop")) {
            finish(socket, "302 Found", "Location: /loop\r\n");
        } else if (path == QLatin1String("/auth")) {
            finish(socket, "401 Unauthorized", "WWW-Authenticate: Basic realm=\"zarvi\"\r\n");
        } else if (path == QLatin1String("/endless") || path == QLatin1String("/declared")) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n");
            if (path == QLatin1String("/declared"))
                socket->write("Content-Length: 1073741824\r\n");
            socket->write("\r\n");
            pump(socket);
        } else if (path == QLatin1String("/drip") || path == QLatin1String("/silent")) {
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n");
            if (path == QLatin1String("/drip")) {
                auto *drip = new QTimer(socket);
                connect(drip, &QTimer::timeout, socket, [socket] { socket->write("x"); });
                drip->start(50);
            }
        } else {
            finish(socket, "404 Not Found", "");
        }
    }

    // Writes the endless body as fast as the client reads it.
    void pump(QTcpSocket *socket)
    {
        auto written = std::make_shared<qint64>(0);
        auto more = [socket, written] {
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 64 * 1024) {
                QByteArray chunk(16 * 1024, '\0');
                for (qsizetype i = 0; i < chunk.size(); ++i)
                    chunk[i] = bodyByte(*written + i);
                socket->write(chunk);
                *written += chunk.size();
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        connect(socket, &QTcpSocket::disconnected, this, [this] { ++closedByClient; });
        more();
    }

    static void finish(QTcpSocket *socket, const QByteArray &status, const QByteArray &headers,
                       const QByteArray &body = {})
    {
        socket->write("HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size())
                      + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer *m_server;
    QString m_scheme;
};

int countFor(const QList<HttpServer::Request> &requests, const QByteArray &path)
{
    int n = 0;
    for (const auto &r : requests)
        n += r.target.startsWith(path) ? 1 : 0;
    return n;
}

} // namespace

// The one way the client downloads from an address someone else chose.
class TestBoundedFetch : public QObject
{
    Q_OBJECT

    HttpServer *m_server = nullptr;  // the configured server: its origin is trusted
    HttpServer *m_outside = nullptr; // another loopback port: not public, not trusted
    HttpServer *m_tls = nullptr;     // https, trusted too
    QNetworkAccessManager *m_nam = nullptr;

    AddressPolicy policy() const { return AddressPolicy::publicOnly({m_server->base(), m_tls->base()}); }

    // Runs a fetch to its end.
    std::unique_ptr<BoundedFetch> fetch(const QString &url, FetchLimits limits, const AddressPolicy &policy)
    {
        auto f = std::make_unique<BoundedFetch>(m_nam, QUrl(url), limits, policy);
        QSignalSpy done(f.get(), &BoundedFetch::finished);
        f->start();
        if (!done.wait(20000))
            qWarning("the fetch did not finish");
        return f;
    }

    static FetchLimits limits(FetchLimits::Overflow overflow = FetchLimits::Fail)
    {
        return {kCap, 10000, 5000, overflow, 3};
    }

private slots:
    void init()
    {
        m_server = new HttpServer;
        m_outside = new HttpServer;
        m_tls = new HttpServer(true);
        m_nam = new QNetworkAccessManager;
        // the test's own certificate; nothing else is ignored
        connect(m_nam, &QNetworkAccessManager::sslErrors, m_nam,
                [](QNetworkReply *reply, const QList<QSslError> &) { reply->ignoreSslErrors(); });
    }

    void cleanup()
    {
        delete m_nam;
        delete m_server;
        delete m_outside;
        delete m_tls;
    }

    // Nothing of the operator's goes with a fetch: no cookies (sent or kept), no user info.
    void nothingOfTheOperatorsIsSent()
    {
        auto *jar = new QNetworkCookieJar;
        QNetworkCookie session("session", "operator");
        session.setDomain(QStringLiteral("127.0.0.1"));
        session.setPath(QStringLiteral("/"));
        jar->insertCookie(session);
        m_nam->setCookieJar(jar);
        QUrl url(m_server->base() + QStringLiteral("/page"));
        url.setUserInfo(QStringLiteral("operador:segredo"));

        const auto f = fetch(url.toString(), limits(), policy());
        QVERIFY2(f->succeeded(), qPrintable(f->errorString()));
        QCOMPARE(f->body(), kPage);
        QCOMPARE(f->contentType(), QByteArray("text/html"));
        QVERIFY(f->url().userInfo().isEmpty());
        QCOMPARE(m_server->requests.size(), 1);
        QVERIFY(!m_server->requests.at(0).has("Cookie"));
        QVERIFY(!m_server->requests.at(0).has("Authorization"));
        QCOMPARE(jar->cookiesForUrl(url).size(), 1); // the answer's cookie was not kept
    }

    // An answer past the cap is read no further: the download stops and at most the cap is kept.
    void overTheCap_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<FetchLimits::Overflow>("overflow");
        QTest::addColumn<BoundedFetch::Failure>("failure");
        QTest::addColumn<qint64>("kept");

        QTest::newRow("endless, failing") << "/endless" << FetchLimits::Fail << BoundedFetch::TooLarge << qint64(0);
        QTest::newRow("endless, keeping the head")
            << "/endless" << FetchLimits::KeepHead << BoundedFetch::NoFailure << kCap;
        QTest::newRow("declared too large, failing")
            << "/declared" << FetchLimits::Fail << BoundedFetch::TooLarge << qint64(0);
        QTest::newRow("declared too large, keeping the head")
            << "/declared" << FetchLimits::KeepHead << BoundedFetch::NoFailure << kCap;
    }

    void overTheCap()
    {
        QFETCH(QString, path);
        QFETCH(FetchLimits::Overflow, overflow);
        QFETCH(BoundedFetch::Failure, failure);
        QFETCH(qint64, kept);

        const auto f = fetch(m_server->base() + path, limits(overflow), policy());
        QCOMPARE(f->failure(), failure);
        QCOMPARE(f->body().size(), kept);
        QVERIFY(f->received() <= kCap);
        QCOMPARE(f->truncated(), kept > 0);
        for (qint64 i = 0; i < kept; ++i)
            if (f->body().at(i) != bodyByte(i))
                QFAIL("the kept bytes are not the head of the body");
        if (path == QLatin1String("/declared") && overflow == FetchLimits::Fail)
            QCOMPARE(f->received(), 0);                                // refused on its declared length, before reading
        QTRY_COMPARE_WITH_TIMEOUT(m_server->closedByClient, 1, 10000); // the download stopped
    }

    void timeLimits_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<int>("stallMs");
        QTest::addColumn<BoundedFetch::Failure>("failure");

        // a byte every 50 ms is never a stall, and would take 80 minutes
        QTest::newRow("dripping: the deadline") << "/drip" << 2000 << 20000 << BoundedFetch::DeadlinePassed;
        QTest::newRow("silent: the stall") << "/silent" << 20000 << 300 << BoundedFetch::Stalled;
    }

    void timeLimits()
    {
        QFETCH(QString, path);
        QFETCH(int, deadlineMs);
        QFETCH(int, stallMs);
        QFETCH(BoundedFetch::Failure, failure);

        const auto f = fetch(m_server->base() + path, {kCap, deadlineMs, stallMs, FetchLimits::Fail, 3}, policy());
        QVERIFY(f->isFinished());
        QCOMPARE(f->failure(), failure);
        if (failure == BoundedFetch::DeadlinePassed)
            QVERIFY(f->received() > 0); // it was coming, a byte at a time
    }

    // Redirects are followed here, each hop judged before it is connected to.
    void redirects_data()
    {
        QTest::addColumn<QString>("start"); // {server}, {outside}, {tls} stand for those servers
        QTest::addColumn<BoundedFetch::Failure>("failure");
        QTest::addColumn<bool>("pageServed");

        const auto via = [](const QString &from, const QString &to) {
            return from + QStringLiteral("/redirect?to=") + QString::fromLatin1(QUrl::toPercentEncoding(to));
        };
        QTest::newRow("to the same origin") << via("{server}", "/page") << BoundedFetch::NoFailure << true;
        QTest::newRow("https to https") << via("{tls}", "{tls}/page") << BoundedFetch::NoFailure << true;
        QTest::newRow("an untrusted loopback port, at once")
            << "{outside}/page" << BoundedFetch::RefusedAddress << false;
        QTest::newRow("to an untrusted loopback port")
            << via("{server}", "{outside}/page") << BoundedFetch::RefusedAddress << false;
        QTest::newRow("to loopback by name")
            << via("{server}", "http://localhost:{serverPort}/page") << BoundedFetch::RefusedAddress << false;
        QTest::newRow("to loopback as mapped IPv6")
            << via("{server}", "http://[::ffff:127.0.0.1]:{serverPort}/page") << BoundedFetch::RefusedAddress << false;
        QTest::newRow("to loopback in decimal")
            << via("{server}", "http://2130706433:{outsidePort}/page") << BoundedFetch::RefusedAddress << false;
        QTest::newRow("to a private address")
            << via("{server}", "http://192.168.0.1/page") << BoundedFetch::RefusedAddress << false;
        QTest::newRow("to a local file") << via("{server}", "file:///etc/passwd") << BoundedFetch::InvalidAddress
                                         << false;
        QTest::newRow("https to http") << via("{tls}", "{server}/page") << BoundedFetch::InsecureRedirect << false;
        QTest::newRow("round and round") << "{server}/loop" << BoundedFetch::TooManyRedirects << false;
    }

    void redirects()
    {
        QFETCH(QString, start);
        QFETCH(BoundedFetch::Failure, failure);
        QFETCH(bool, pageServed);

        const auto fill = [this](QString s) {
            return s.replace(QLatin1String("{server}"), m_server->base())
                .replace(QLatin1String("{outside}"), m_outside->base())
                .replace(QLatin1String("{tls}"), m_tls->base())
                .replace(QLatin1String("{serverPort}"), QString::number(m_server->port()))
                .replace(QLatin1String("{outsidePort}"), QString::number(m_outside->port()));
        };
        // the target inside a redirect is percent-encoded: fill before encoding
        QString url = start;
        if (url.contains(QLatin1String("?to="))) {
            const QString to = QUrl::fromPercentEncoding(url.section(QLatin1String("?to="), 1).toLatin1());
            url = fill(url.section(QLatin1String("?to="), 0, 0)) + QStringLiteral("?to=")
                + QString::fromLatin1(QUrl::toPercentEncoding(fill(to)));
        } else {
            url = fill(url);
        }

        const auto f = fetch(url, limits(), policy());
        QCOMPARE(f->failure(), failure);
        const int served = countFor(m_server->requests, "/page") + countFor(m_outside->requests, "/page")
            + countFor(m_tls->requests, "/page");
        QCOMPARE(served > 0, pageServed);
        QVERIFY(m_outside->requests.isEmpty()); // never asked
        if (failure == BoundedFetch::NoFailure) {
            QCOMPARE(f->body(), kPage);
            QCOMPARE(f->url().path(), QStringLiteral("/page"));
        }
        if (failure == BoundedFetch::TooManyRedirects)
            QCOMPARE(countFor(m_server->requests, "/loop"), limits().maxRedirects + 1);
    }

    // A server or proxy asking for credentials ends the fetch: whatever a handler of the
    // manager would fill in (an application-wide login dialog, Windows' single sign-on) is
    // never sent.
    void credentialsAreNeverOffered_data()
    {
        QTest::addColumn<bool>("throughProxy");
        QTest::newRow("the server asks") << false;
        QTest::newRow("the proxy asks") << true;
    }

    void credentialsAreNeverOffered()
    {
        QFETCH(bool, throughProxy);
        int asked = 0;
        const auto fill = [&asked](QAuthenticator *authenticator) {
            ++asked;
            authenticator->setUser(QStringLiteral("operador"));
            authenticator->setPassword(QStringLiteral("segredo"));
        };
        connect(m_nam, &QNetworkAccessManager::authenticationRequired, m_nam,
                [&](QNetworkReply *, QAuthenticator *a) { fill(a); });
        connect(m_nam, &QNetworkAccessManager::proxyAuthenticationRequired, m_nam,
                [&](const QNetworkProxy &, QAuthenticator *a) { fill(a); });
        QString url = m_server->base() + QStringLiteral("/auth");
        if (throughProxy) {
            m_nam->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_server->port()));
            url = QStringLiteral("http://zarvi.test/page");
        }

        const auto f = fetch(url, limits(), AddressPolicy::anywhere());
        QCOMPARE(f->failure(), BoundedFetch::AuthenticationAsked);
        QCOMPARE(asked, 1); // the challenge reached the manager, and nothing came of it
        QTest::qWait(200);  // a second try with credentials would be on its way by now
        QCOMPARE(m_server->requests.size(), 1);
        QVERIFY(!m_server->requests.at(0).has("Authorization"));
        QVERIFY(!m_server->requests.at(0).has("Proxy-Authorization"));
    }

    // The QML engine's network access: the same bounds behind a plain QNetworkReply.
    void engineAccess_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QNetworkReply::NetworkError>("error");

        QTest::newRow("a page of the server") << "{server}/page" << QNetworkReply::NoError;
        QTest::newRow("an endless picture") << "{server}/endless" << QNetworkReply::UnknownContentError;
        QTest::newRow("an untrusted loopback port") << "{outside}/page" << QNetworkReply::ContentAccessDenied;
        QTest::newRow("a redirect to it")
            << "{server}/redirect?to={outside}/page" << QNetworkReply::ContentAccessDenied;
        QTest::newRow("a challenge") << "{server}/auth" << QNetworkReply::AuthenticationRequiredError;
        QTest::newRow("missing") << "{server}/nothing" << QNetworkReply::UnknownContentError;
        QTest::newRow("another scheme") << "ftp://127.0.0.1/x.png" << QNetworkReply::ProtocolUnknownError;
        QTest::newRow("a file on another machine")
            << "file://fileserver/share/x.png" << QNetworkReply::ProtocolUnknownError;
    }

    void engineAccess()
    {
        QFETCH(QString, url);
        QFETCH(QNetworkReply::NetworkError, error);
        url.replace(QLatin1String("{server}"), m_server->base()).replace(QLatin1String("{outside}"), m_outside->base());

        BoundedAccessManager nam(limits(), policy());
        std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(QUrl(url))));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(20000));
        QCOMPARE(reply->error(), error);
        QVERIFY(m_outside->requests.isEmpty());
        if (error == QNetworkReply::NoError) {
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            QCOMPARE(reply->readAll(), kPage);
        } else {
            QVERIFY(reply->readAll().isEmpty());
        }
    }

    // An image loader cancelling its load closes the reply, and waits for finished().
    void engineReplyClosed()
    {
        BoundedAccessManager nam(limits(), policy());
        std::unique_ptr<QNetworkReply> reply(
            nam.get(QNetworkRequest(QUrl(m_server->base() + QStringLiteral("/silent")))));
        QTRY_COMPARE(m_server->requests.size(), 1);
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        reply->close();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    }
};

QTEST_GUILESS_MAIN(TestBoundedFetch)
#include "test_bounded_fetch.moc"
