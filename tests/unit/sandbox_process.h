/*
 * Runs the sandbox server binary as a child process and gives tests a blocking HTTP client for it.
 * start() launches it with port 0 for both listeners and a fresh temporary data directory. It then
 * scans stderr for the ready line to learn the REST base URL and the realtime port. baseUrl()
 * stays empty until that succeeds, so every control call needs a successful start() first. The
 * control helpers build a JSON body, send it through post() or get(), and reduce the answer to a
 * status check or parsed JSON; both share wait(). Destruction kills the process.
 */
#pragma once

// A real zarvi-sandbox for client tests: started as its own process on free loopback ports,
// with its own data directory, driven through its control API.

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

class SandboxProcess
{
public:
    // stop() does nothing when the process never started or has already exited, so destruction is
    // fine after a failed start().
    ~SandboxProcess() { stop(); }

    // Starts the sandbox and waits until it listens; false (with the reason in error()) if not.
    bool start(const QStringList &extraArgs = {})
    {
        // The directory macro is pasted onto the literal at compile time, so the build has to
        // define it as a string literal.
        m_process.setProgram(QStringLiteral(ZARVI_BIN_DIR "/zarvi-sandbox"));
        // Port 0 lets the system pick free ports, which is why the real ports have to be read back
        // from the ready line; extraArgs come after the data directory.
        m_process.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                           QStringLiteral("--realtime-port"), QStringLiteral("0"),
                                           QStringLiteral("--data-dir"), m_data.path()}
                               + extraArgs);
        // Only stderr is read below, since that is where the ready line is expected.
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        // A missing or unstartable binary is reported with QProcess's own message.
        if (!m_process.waitForStarted(10000)) {
            m_error = m_process.errorString();
            return false;
        }
        // Group 1 is the REST base URL up to the first comma or whitespace; group 2 keeps only the
        // realtime port number and drops the host. The pattern is static so it is compiled once.
        static const QRegularExpression ready(
            QStringLiteral("REST on (http://[^,\\s]+), realtime on ws://[^:]+:(\\d+)/"));
        QElapsedTimer timer;
        timer.start();
        // stderr builds up across iterations because the ready line may arrive split over several
        // reads; the whole buffer is matched again each time.
        QByteArray seen;
        // Polls in slices of up to 200 ms for 15 s in all; new output ends a slice early.
        while (timer.elapsed() < 15000) {
            m_process.waitForReadyRead(200);
            seen += m_process.readAllStandardError();
            const auto m = ready.match(QString::fromUtf8(seen));
            if (m.hasMatch()) {
                m_baseUrl = m.captured(1);
                m_realtimePort = static_cast<quint16>(m.captured(2).toUInt());
                return true;
            }
            // An exited child ends the wait only after one last match on what it wrote, so a crash
            // is reported at once, with its output.
            if (m_process.state() != QProcess::Running)
                break;
        }
        // Both a timeout and an early exit end here; the collected stderr goes into the error so
        // the failing test shows what the sandbox printed.
        m_error = QStringLiteral("the sandbox did not come up: ") + QString::fromUtf8(seen);
        return false;
    }

    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            // kill() gives the child no chance to clean up; the temporary data directory is
            // removed by m_data's destructor instead.
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QString baseUrl() const { return m_baseUrl; }
    quint16 realtimePort() const { return m_realtimePort; }
    QString error() const { return m_error; }

    // ---- control API
    bool reset() { return post(QStringLiteral("/__sandbox/reset"), QJsonObject()).first == 200; }
    bool revokeTokens() { return post(QStringLiteral("/__sandbox/revoke-tokens"), QJsonObject()).first == 200; }
    // A failed request or a body that is not an array yields an empty array, because
    // QJsonDocument::array() is empty for anything else.
    QJsonArray requests() { return QJsonDocument::fromJson(get(QStringLiteral("/__sandbox/requests"))).array(); }
    bool fault(const QString &path, int status, int count = 1, bool hang = false)
    {
        // Only the status of the control call decides the result; the sandbox's body is discarded.
        return post(QStringLiteral("/__sandbox/faults"),
                    QJsonObject{{QStringLiteral("path"), path},
                                {QStringLiteral("status"), status},
                                {QStringLiteral("hang"), hang},
                                {QStringLiteral("count"), count}})
                   .first
            == 200;
    }
    bool delay(const QString &path, int delayMs, int count = 1)
    {
        return post(QStringLiteral("/__sandbox/delays"),
                    QJsonObject{{QStringLiteral("path"), path},
                                {QStringLiteral("delay_ms"), delayMs},
                                {QStringLiteral("count"), count}})
                   .first
            == 200;
    }
    // data may be any JSON value, so tests can push objects, arrays or scalars on a channel.
    bool emitEvent(const QString &channel, const QString &event, const QJsonValue &data)
    {
        return post(QStringLiteral("/__sandbox/events"),
                    QJsonObject{{QStringLiteral("channel"), channel},
                                {QStringLiteral("event"), event},
                                {QStringLiteral("data"), data}})
                   .first
            == 200;
    }
    // A token for an operator, through the real login endpoint.
    QString login(const QString &email, const QString &password = QStringLiteral("zarvi-demo"))
    {
        const auto answer = post(QStringLiteral("/app/sanctum/token"),
                                 QJsonObject{{QStringLiteral("email"), email},
                                             {QStringLiteral("password"), password},
                                             {QStringLiteral("device_name"), QStringLiteral("test")}});
        // On 200 the raw body is taken as the token, unparsed; any other status, including 0 when
        // no HTTP answer came, gives an empty string.
        return answer.first == 200 ? QString::fromUtf8(answer.second) : QString();
    }

    // Returns the HTTP status and the body; the status is 0 when the reply carries none, as after
    // a refused connection or an expired wait.
    QPair<int, QByteArray> post(const QString &path, const QJsonObject &body, const QString &token = {})
    {
        // The path is appended as text, so it must start with '/' and start() must already have
        // set the base URL.
        QNetworkRequest request(QUrl(m_baseUrl + path));
        request.setRawHeader("content-type", "application/json");
        if (!token.isEmpty())
            request.setRawHeader("authorization", "Bearer " + token.toUtf8());
        return wait(m_nam.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    }
    QByteArray get(const QString &path, const QString &token = {})
    {
        QNetworkRequest request(QUrl(m_baseUrl + path));
        if (!token.isEmpty())
            request.setRawHeader("authorization", "Bearer " + token.toUtf8());
        // The status is dropped, so callers see an error body and a success body alike unless they
        // parse it.
        return wait(m_nam.get(request)).second;
    }

private:
    // Blocks by running a nested event loop until the reply finishes or 10 s pass; the timer is
    // tied to the loop, so it cannot fire once the loop is gone.
    QPair<int, QByteArray> wait(QNetworkReply *reply)
    {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        // After a timeout the reply is unfinished, so the status reads as 0 and readAll() returns
        // only what had arrived.
        const QPair<int, QByteArray> out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                                         reply->readAll()};
        // deleteLater frees the reply the next time an event loop runs, which is why status and
        // body are copied out first.
        reply->deleteLater();
        return out;
    }

    QProcess m_process;
    // Created on construction and removed along with the object, giving each instance its own data
    // directory.
    QTemporaryDir m_data;
    QNetworkAccessManager m_nam;
    QString m_baseUrl;
    quint16 m_realtimePort = 0;
    QString m_error;
};
