/*
 * Sends every server call through one QNetworkAccessManager and hands back the raw status and the
 * decoded body. Each public call builds its URL with endpoint and awaits buildRequest, which sets
 * the headers and the bearer token read from SecureStore. It then starts the request and awaits
 * finish, which waits for the reply and throws on transport failure. finish also signals
 * unauthenticated when a 401 answers a token that was sent. The manager keeps no cookies and
 * follows only same-origin redirects.
 */
#include "net/api_client.h"

#include "app/log_categories.h"
#include "app/logging.h"
#include "app/zarvi_error.h"
#include "net/secure_store.h"

#include <QCoro/QCoroNetworkReply>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <memory>

namespace {

// The server relies on the bearer token alone; cookies it sets are not sent back.
class NoCookieJar : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    // Returning false stores nothing, and the empty list below means no Cookie header is ever
    // added.
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
};

QByteArray charsetOf(const QByteArray &contentType)
{
    // The first segment is the media type, so the search starts at 1. "text/html;
    // Charset=\"ISO-8859-1\"" gives ISO-8859-1: the name is matched without regard to case and the
    // value is kept as sent. The result is empty when no charset is named.
    const QList<QByteArray> params = contentType.split(';');
    for (int i = 1; i < params.size(); ++i) {
        const QByteArray p = params.at(i).trimmed();
        const int eq = p.indexOf('=');
        if (eq > 0 && p.left(eq).trimmed().toLower() == "charset") {
            QByteArray v = p.mid(eq + 1).trimmed();
            if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
                v = v.mid(1, v.size() - 2);
            return v;
        }
    }
    return {};
}

QString decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    // With no charset, or one QStringDecoder does not know, the body is read as Latin-1, which
    // maps every byte to a character.
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
        qCWarning(lcApi) << "unknown charset" << charset << "- reading the answer as Latin-1";
    }
    return QString::fromLatin1(body);
}

// A file name inside a quoted Content-Disposition parameter.
QByteArray quotedFileName(const QString &name)
{
    QByteArray utf8 = name.toUtf8();
    // Backslashes are doubled first, so the ones added before quotes are not doubled again: a"b
    // becomes a\"b. CR and LF are removed so the value cannot end the header line.
    utf8.replace('\\', "\\\\").replace('"', "\\\"").replace('\r', "").replace('\n', "");
    return utf8;
}

} // namespace

QString ApiResponse::bodyForMessage() const
{
    constexpr qsizetype kMost = 200;
    // The body is trimmed first, then cut: a 250-character body becomes its first 200 characters
    // plus "…".
    const QString text = body.trimmed();
    return text.size() <= kMost ? text : text.left(kMost) + QStringLiteral("…");
}

QJsonDocument ApiResponse::json() const
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw ZarviError(QStringLiteral("Resposta inválida do servidor: %1").arg(error.errorString()));
    return doc;
}

// The timeout is stored in milliseconds, so the default 30 s gives 30000. The manager and its
// cookie jar are owned through the QObject tree.
ApiClient::ApiClient(QString baseUrl, SecureStore *store, int stallTimeoutSeconds, QObject *parent)
    : QObject(parent), m_baseUrl(std::move(baseUrl)), m_store(store), m_stallTimeoutMs(stallTimeoutSeconds * 1000),
      m_nam(new QNetworkAccessManager(this))
{
    while (m_baseUrl.endsWith(QLatin1Char('/')))
        m_baseUrl.chop(1);
    m_nam->setCookieJar(new NoCookieJar(m_nam));
    // Only same-origin redirects: the bearer token must never reach another host.
    m_nam->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

ApiClient::~ApiClient() = default;

QUrl ApiClient::endpoint(const QString &path, const QueryItems &query) const
{
    QUrl url(m_baseUrl + path);
    if (!query.isEmpty()) {
        // Values are outside input (a customer's token): every reserved character is escaped,
        // "+" included, so nothing in them can add or change a parameter.
        QByteArray q;
        for (const auto &[key, value] : query) {
            if (!q.isEmpty())
                q += '&';
            // toPercentEncoding leaves only unreserved characters, so "a b&c=d" becomes
            // "a%20b%26c%3Dd". StrictMode keeps setQuery from reinterpreting the result.
            q += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        }
        url.setQuery(QString::fromLatin1(q), QUrl::StrictMode);
    }
    return url;
}

QCoro::Task<QNetworkRequest> ApiClient::buildRequest(const QUrl &url, HeaderSet headers)
{
    QNetworkRequest request(url);
    // Every request, login included, gets the stall timeout that is current when it is built; a
    // later setStallTimeoutMs does not reach it.
    request.setTransferTimeout(m_stallTimeoutMs);
    if (headers == HeaderSet::Login) {
        request.setRawHeader("content-type", "application/json");
        request.setRawHeader("accept", "application/json");
        request.setRawHeader("accept-language", "pt-BR,pt;q=0.8,en-US;q=0.5,en;q=0.3");
        // Login returns before the store is read, so it never carries authorization.
        co_return request;
    }
    const std::optional<QString> token = co_await m_store->read(QStringLiteral("token"));
    if (token)
        Logging::addSecret(*token); // whatever prints it later, the log shows "[redacted]"
    // With no stored token, the header is the literal "Bearer null", which finish recognises and
    // never reports as a refused token.
    const QByteArray bearer = "Bearer " + (token ? token->toUtf8() : QByteArrayLiteral("null"));
    switch (headers) {
    case HeaderSet::JsonCall:
        request.setRawHeader("content-type", "application/json");
        request.setRawHeader("accept", "application/json");
        request.setRawHeader("authorization", bearer);
        break;
    case HeaderSet::JsonCallAcceptFirst:
        request.setRawHeader("accept", "application/json");
        request.setRawHeader("content-type", "application/json");
        request.setRawHeader("authorization", bearer);
        break;
    case HeaderSet::Upload: request.setRawHeader("authorization", bearer); break;
    case HeaderSet::ChannelAuth:
        // ChannelAuth sends capitalised header names while the other sets use lower case; postForm
        // matches that case for its content type.
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("Authorization", bearer);
        break;
    case HeaderSet::Login: break;
    }
    co_return request;
}

QCoro::Task<ApiResponse> ApiClient::finish(QNetworkReply *rawReply, const QString &what)
{
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(rawReply,
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    co_await qCoro(reply.get()).waitForFinished();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An invalid status means no HTTP answer arrived at all, as with a refused connection or a
    // failed lookup. The listed errors throw even when a status exists. Other errors that come
    // with a status, such as a 404, fall through and are returned as answers.
    if (!status.isValid() || reply->error() == QNetworkReply::InsecureRedirectError
        || reply->error() == QNetworkReply::TooManyRedirectsError
        || reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError) {
        qCWarning(lcApi) << what << "failed:" << reply->errorString();
        throw TransportError(QStringLiteral("Falha de comunicação com o servidor: %1").arg(reply->errorString()));
    }
    ApiResponse response;
    response.status = status.toInt();
    response.rawBody = reply->readAll();
    response.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    response.body = decodeBody(response.rawBody, response.contentType);
    qCDebug(lcApi) << what << "->" << response.status;
    // The header is taken from the request this reply was made for, so the token compared is the
    // one actually sent, not whatever the store holds now. mid(7) strips the "Bearer " prefix.
    const QByteArray authorization = reply->request().rawHeader("authorization");
    if (response.status == 401 && authorization.startsWith("Bearer ") && authorization != "Bearer null")
        Q_EMIT unauthenticated(QString::fromUtf8(authorization.mid(7)));
    co_return response;
}

QCoro::Task<ApiResponse> ApiClient::get(const QString &path, const QueryItems &query, HeaderSet headers)
{
    // The URL and headers are built before the request starts. The "GET path" label names the call
    // in the debug log and in a transport failure's warning.
    const QNetworkRequest request = co_await buildRequest(endpoint(path, query), headers);
    co_return co_await finish(m_nam->get(request), QStringLiteral("GET ") + path);
}

QCoro::Task<ApiResponse> ApiClient::postJson(const QString &path, const QJsonObject &body, HeaderSet headers)
{
    const QNetworkRequest request = co_await buildRequest(endpoint(path), headers);
    co_return co_await finish(m_nam->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)),
                              QStringLiteral("POST ") + path);
}

QCoro::Task<ApiResponse> ApiClient::postJsonBytes(const QString &path, const QByteArray &body, HeaderSet headers)
{
    const QNetworkRequest request = co_await buildRequest(endpoint(path), headers);
    co_return co_await finish(m_nam->post(request, body), QStringLiteral("POST ") + path);
}

QCoro::Task<ApiResponse> ApiClient::postEmpty(const QString &path)
{
    const QNetworkRequest request = co_await buildRequest(endpoint(path), HeaderSet::JsonCall);
    co_return co_await finish(m_nam->post(request, QByteArray()), QStringLiteral("POST ") + path);
}

QCoro::Task<ApiResponse> ApiClient::deleteJson(const QString &path, const QJsonObject &body)
{
    const QNetworkRequest request = co_await buildRequest(endpoint(path), HeaderSet::JsonCall);
    // sendCustomRequest is used because this DELETE carries a JSON body.
    co_return co_await finish(
        m_nam->sendCustomRequest(request, "DELETE", QJsonDocument(body).toJson(QJsonDocument::Compact)),
        QStringLiteral("DELETE ") + path);
}

QCoro::Task<ApiResponse> ApiClient::login(const QString &path, const QJsonObject &body)
{
    const QNetworkRequest request = co_await buildRequest(endpoint(path), HeaderSet::Login);
    co_return co_await finish(m_nam->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)),
                              QStringLiteral("POST ") + path);
}

QCoro::Task<ApiResponse> ApiClient::postForm(const QString &path, const QueryItems &fields, HeaderSet headers)
{
    QNetworkRequest request = co_await buildRequest(endpoint(path), headers);
    request.setRawHeader(headers == HeaderSet::ChannelAuth ? "Content-Type" : "content-type",
                         "application/x-www-form-urlencoded");
    QByteArray form;
    for (const auto &[key, value] : fields) {
        if (!form.isEmpty())
            form += '&';
        // Fields are encoded the way endpoint encodes a query, so a space becomes %20 rather than
        // "+".
        form += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    co_return co_await finish(m_nam->post(request, form), QStringLiteral("POST ") + path);
}

QCoro::Task<ApiResponse> ApiClient::postMultipart(const QString &path, const QueryItems &fields,
                                                  const QStringList &filePaths)
{
    // Open every file first, so a missing one fails before anything is sent.
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // The guard owns the multipart until it is posted. A file that fails to open throws, which
    // deletes the multipart and, as its children, the files opened before it.
    std::unique_ptr<QHttpMultiPart> guard(multipart);
    for (const auto &[key, value] : fields) {
        QHttpPart part;
        // Field names go through the same escaping as file names, so a quote or line break in them
        // cannot break the header.
        part.setRawHeader("Content-Disposition", "form-data; name=\"" + quotedFileName(key) + "\"");
        part.setBody(value.toUtf8());
        multipart->append(part);
    }
    for (const QString &filePath : filePaths) {
        auto *file = new QFile(filePath, multipart);
        if (!file->open(QIODevice::ReadOnly))
            throw ZarviError(QStringLiteral("Não foi possível ler o arquivo %1").arg(QFileInfo(filePath).fileName()));
        QHttpPart part;
        part.setRawHeader("Content-Disposition",
                          "form-data; name=\"file\"; filename=\"" + quotedFileName(QFileInfo(filePath).fileName())
                              + "\"");
        part.setRawHeader("Content-Type", "application/octet-stream");
        part.setRawHeader("Content-Length", QByteArray::number(file->size()));
        part.setBodyDevice(file);
        multipart->append(part);
    }
    const QNetworkRequest request = co_await buildRequest(endpoint(path), HeaderSet::Upload);
    QNetworkReply *reply = m_nam->post(request, multipart);
    // The multipart is reparented to the reply so it lives while the body is streamed and goes
    // when finish deletes the reply. Only then is the guard let go.
    multipart->setParent(reply);
    guard.release();
    if (!filePaths.isEmpty()) {
        const QString first = filePaths.first();
        // Connected with this as context, so the lambda stops when the client goes. Reports whose
        // total is not positive are dropped.
        connect(reply, &QNetworkReply::uploadProgress, this, [this, first](qint64 sent, qint64 total) {
            if (total > 0)
                Q_EMIT uploadProgress(first, sent, total);
        });
    }
    co_return co_await finish(reply, QStringLiteral("POST ") + path);
}
