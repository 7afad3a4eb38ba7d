#include "net/bounded_fetch.h"

#include <QAuthenticator>
#include <QHostInfo>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

// What Qt may hold of an answer before we read it: the socket is not read past this, so an
// endless body costs no more than this while it waits for the event loop.
constexpr qint64 kReadBuffer = 256 * 1024;

bool isWeb(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Qt's errors that only say what the status said: the answer came and is one.
bool isStatusError(QNetworkReply::NetworkError error)
{
    const int code = error;
    return (code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownContentError
            && error != QNetworkReply::AuthenticationRequiredError && error != QNetworkReply::ContentReSendError)
        || error == QNetworkReply::ProtocolInvalidOperationError
        || (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError);
}

} // namespace

BoundedFetch::BoundedFetch(QNetworkAccessManager *nam, const QUrl &url, const FetchLimits &limits,
                           const AddressPolicy &policy, QObject *parent)
    : QObject(parent), m_nam(nam), m_url(url), m_limits(limits), m_policy(policy)
{
    m_url.setUserInfo(QString()); // credentials written into an address are never sent
}

BoundedFetch::~BoundedFetch()
{
    abort();
}

void BoundedFetch::setRawHeader(const QByteArray &name, const QByteArray &value)
{
    m_headers.append({name, value});
}

void BoundedFetch::start()
{
    if (m_started)
        return;
    m_started = true;
    if (m_nam) {
        // Direct: the answer to a challenge is read as soon as the handlers return.
        connect(
            m_nam, &QNetworkAccessManager::authenticationRequired, this,
            [this](QNetworkReply *reply, QAuthenticator *) {
                if (reply && reply == m_reply)
                    endOnChallenge(QStringLiteral("the server asked for credentials"));
            },
            Qt::DirectConnection);
        // A proxy's challenge names no request: every request of ours still waiting for its
        // answer through that manager ends, as none of them would be let through.
        connect(
            m_nam, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            [this] {
                if (m_reply && m_status == 0)
                    endOnChallenge(QStringLiteral("the proxy asked for credentials"));
            },
            Qt::DirectConnection);
    }
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        fail(DeadlinePassed, QStringLiteral("no complete answer within %1 ms").arg(m_limits.deadlineMs));
    });
    m_deadline->start(m_limits.deadlineMs);
    QMetaObject::invokeMethod(this, &BoundedFetch::begin, Qt::QueuedConnection);
}

void BoundedFetch::abort()
{
    if (m_finished)
        return;
    m_finished = true; // nothing more is reported
    ++m_hop;
    if (m_lookup >= 0)
        QHostInfo::abortHostLookup(m_lookup);
    m_lookup = -1;
    if (m_deadline)
        m_deadline->stop();
    dropReply();
}

void BoundedFetch::begin()
{
    if (m_finished)
        return;
    if (!m_nam) {
        fail(NetworkError, QStringLiteral("no network access"));
        return;
    }
    visit(m_url);
}

void BoundedFetch::visit(const QUrl &url)
{
    if (!isWeb(url)) {
        fail(InvalidAddress, QStringLiteral("not an http(s) address"));
        return;
    }
    m_url = url;
    m_url.setUserInfo(QString());
    const quint64 hop = ++m_hop;
    // A verdict given at once may end this fetch (and its owner may delete it) before check() returns.
    const int lookup = m_policy.check(m_url, this, [this, hop](bool allowed) {
        if (hop != m_hop || m_finished)
            return;
        m_lookup = -1;
        if (!allowed) {
            fail(RefusedAddress,
                 QStringLiteral("%1 is neither public nor trusted").arg(AddressFilter::originOf(m_url)));
            return;
        }
        send();
    });
    if (lookup >= 0)
        m_lookup = lookup;
}

void BoundedFetch::send()
{
    QNetworkRequest request(m_url);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Manual also tells Qt's HTTP layer to send no credentials at all, whatever a handler of the
    // manager fills in: a challenge of the server or a proxy ends the request.
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Every hop is judged here before it is connected to.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(m_limits.stallMs);
    for (const auto &[name, value] : std::as_const(m_headers))
        request.setRawHeader(name, value);
    m_status = 0;
    m_contentType.clear();
    m_reply = m_nam->get(request);
    m_reply->setReadBufferSize(kReadBuffer);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &BoundedFetch::onMetaData);
    connect(m_reply, &QIODevice::readyRead, this, &BoundedFetch::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &BoundedFetch::onFinished);
}

void BoundedFetch::onMetaData()
{
    if (followRedirect())
        return;
    m_status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_contentType = m_reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    bool known = false;
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && length > m_limits.maxBytes && m_limits.overflow == FetchLimits::Fail)
        fail(TooLarge, QStringLiteral("declares %1 bytes, more than %2").arg(length).arg(m_limits.maxBytes));
}

void BoundedFetch::onReadyRead()
{
    if (!m_reply || isRedirect(m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()))
        return; // a redirect's body is never read
    while (m_reply && m_reply->bytesAvailable() > 0) {
        const qint64 room = m_limits.maxBytes - m_received;
        // One byte past the room tells an answer too large from one that just fits.
        QByteArray chunk = m_reply->read(qMin<qint64>(m_reply->bytesAvailable(), room + 1));
        const bool over = chunk.size() > room;
        if (over && m_limits.overflow == FetchLimits::Fail) {
            fail(TooLarge, QStringLiteral("more than %1 bytes").arg(m_limits.maxBytes));
            return;
        }
        if (over)
            chunk.truncate(room);
        if (m_sink) {
            if (m_sink->write(chunk) != chunk.size()) {
                fail(SinkError, m_sink->errorString());
                return;
            }
        } else {
            m_body.append(chunk);
        }
        m_received += chunk.size();
        if (over) { // the head is kept; the rest is never read
            m_truncated = true;
            dropReply();
            complete();
            return;
        }
    }
}

void BoundedFetch::onFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply || followRedirect())
        return;
    onReadyRead();
    if (m_finished || m_reply != reply)
        return;
    const auto error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        fail(Stalled, QStringLiteral("nothing came for %1 ms").arg(m_limits.stallMs));
        return;
    }
    if (error == QNetworkReply::AuthenticationRequiredError
        || error == QNetworkReply::ProxyAuthenticationRequiredError) {
        fail(AuthenticationAsked, reply->errorString());
        return;
    }
    if (error != QNetworkReply::NoError && !(status.isValid() && isStatusError(error))) {
        m_networkError = error;
        fail(NetworkError, reply->errorString());
        return;
    }
    m_status = status.toInt();
    m_contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    dropReply();
    complete();
}

bool BoundedFetch::followRedirect()
{
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl location = m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (!isRedirect(status) || location.isEmpty())
        return false;
    const QUrl from = m_url;
    dropReply();
    if (++m_redirects > m_limits.maxRedirects) {
        fail(TooManyRedirects, QStringLiteral("more than %1 redirects").arg(m_limits.maxRedirects));
        return true;
    }
    const QUrl next = from.resolved(location);
    if (from.scheme() == QLatin1String("https") && next.scheme() == QLatin1String("http")) {
        fail(InsecureRedirect, QStringLiteral("redirected from https to http"));
        return true;
    }
    visit(next);
    return true;
}

void BoundedFetch::endOnChallenge(const QString &why)
{
    // Nothing is filled in, and the request ends (queued: the HTTP thread waits for this call).
    // The reply is deleted rather than aborted: Qt's own failure of it is already on its way,
    // and an aborted reply would be given that error a second time.
    const quint64 hop = m_hop;
    QMetaObject::invokeMethod(
        this,
        [this, hop, why] {
            if (hop != m_hop || m_finished)
                return;
            dropReply(false);
            fail(AuthenticationAsked, why);
        },
        Qt::QueuedConnection);
}

void BoundedFetch::dropReply(bool abortNow)
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    if (abortNow && reply->isRunning())
        reply->abort(); // stops reading at once; deleting it would stop it too, later
    reply->deleteLater();
}

void BoundedFetch::fail(Failure failure, const QString &why)
{
    if (m_finished)
        return;
    m_failure = failure;
    m_errorString = why;
    m_body.clear();
    dropReply();
    complete();
}

void BoundedFetch::complete()
{
    if (m_finished)
        return;
    m_finished = true;
    ++m_hop;
    if (m_lookup >= 0)
        QHostInfo::abortHostLookup(m_lookup);
    m_lookup = -1;
    if (m_deadline)
        m_deadline->stop();
    if (m_nam)
        m_nam->disconnect(this);
    Q_EMIT finished();
}
