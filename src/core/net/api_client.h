#pragma once

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class SecureStore;

// The raw answer of one call; the provider that made the call decodes it and judges the status.
struct ApiResponse
{
    int status = 0;
    QByteArray rawBody;
    QString body; // decoded with the answer's charset, Latin-1 when none is named
    QByteArray contentType;

    bool isSuccess() const { return status >= 200 && status < 300; }
    // The body as a failure text may quote it: at most a few hundred characters, so that an
    // answer of megabytes never becomes a message on the screen or a line in the log.
    QString bodyForMessage() const;
    // The body as JSON; throws ZarviError when it is not valid JSON.
    QJsonDocument json() const;
};

using QueryItems = QList<QPair<QString, QString>>;

// The one server client every provider uses. Each call reads the token from the secure store
// (so a new login takes effect at once), sends one of the four header sets, and returns the
// status and body untouched. HTTP error statuses are answers, not exceptions; transport
// failures (refused connection, a stalled transfer, a redirect to another origin) throw
// ZarviError.
class ApiClient : public QObject
{
    Q_OBJECT
public:
    // JsonCall sends content-type, accept, authorization; JsonCallAcceptFirst the same three
    // with accept first (some endpoints are documented with that order).
    enum class HeaderSet { JsonCall, JsonCallAcceptFirst, Login, Upload, ChannelAuth };

    ApiClient(QString baseUrl, SecureStore *store, int stallTimeoutSeconds = 30, QObject *parent = nullptr);
    ~ApiClient() override;

    QString baseUrl() const { return m_baseUrl; }
    SecureStore *store() const { return m_store; }
    // How long a call may go without progress before it is given up; for calls made later.
    void setStallTimeoutMs(int ms) { m_stallTimeoutMs = ms; }

    // base URL + path, with query values percent-encoded.
    QUrl endpoint(const QString &path, const QueryItems &query = {}) const;

    QCoro::Task<ApiResponse> get(const QString &path, const QueryItems &query = {},
                                 HeaderSet headers = HeaderSet::JsonCall);
    QCoro::Task<ApiResponse> postJson(const QString &path, const QJsonObject &body,
                                      HeaderSet headers = HeaderSet::JsonCall);
    // The same call with a body already encoded (bodies whose key order is part of the contract).
    QCoro::Task<ApiResponse> postJsonBytes(const QString &path, const QByteArray &body,
                                           HeaderSet headers = HeaderSet::JsonCall);
    QCoro::Task<ApiResponse> postEmpty(const QString &path);
    QCoro::Task<ApiResponse> deleteJson(const QString &path, const QJsonObject &body);
    // The login call: its own header set, no authorization.
    QCoro::Task<ApiResponse> login(const QString &path, const QJsonObject &body);
    // application/x-www-form-urlencoded, by default with the channel-authorisation headers.
    QCoro::Task<ApiResponse> postForm(const QString &path, const QueryItems &fields,
                                      HeaderSet headers = HeaderSet::ChannelAuth);
    // multipart/form-data: text fields, then one part "file" per path, streamed from disk.
    QCoro::Task<ApiResponse> postMultipart(const QString &path, const QueryItems &fields, const QStringList &filePaths);

Q_SIGNALS:
    // How far a multipart upload is, named by its first file: the network's own reports.
    void uploadProgress(const QString &filePath, qint64 sent, qint64 total);
    // A call made with a token got 401: the server no longer knows that token (revoked, or
    // signed out elsewhere). Carries the token that was refused, so that an answer to a call
    // from before a new login is told apart.
    void unauthenticated(const QString &refusedToken);

private:
    QCoro::Task<QNetworkRequest> buildRequest(const QUrl &url, HeaderSet headers);
    QCoro::Task<ApiResponse> finish(QNetworkReply *reply, const QString &what);

    QString m_baseUrl;
    SecureStore *m_store;
    int m_stallTimeoutMs;
    QNetworkAccessManager *m_nam;
};
