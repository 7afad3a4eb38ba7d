/*
 * Routes each request of the engine's network access manager. http and https GETs become
 * BoundedReply objects backed by a BoundedFetch running on the private inner manager. Host-less
 * file:, qrc: and data: GETs fall through to Qt's own handling. Everything else gets a
 * BoundedReply that fails on its own. A fetching reply starts its fetch in its constructor and
 * waits for the fetch's finished() signal. It then maps a failure to a QNetworkReply error, or
 * hands the whole buffered body to readers at once. Every ending goes through failWith() or the
 * success path, both of which mark the reply finished, so later calls cannot end it twice.
 */
#include "net/bounded_access.h"

#include <QNetworkRequest>

#include <cstring>

BoundedAccessManager::BoundedAccessManager(const FetchLimits &limits, const AddressPolicy &policy, QObject *parent)
    : QNetworkAccessManager(parent), m_limits(limits), m_policy(policy), m_inner(new QNetworkAccessManager(this))
{
    // The inner manager gets no such timeout; each BoundedFetch sets stallMs on its own requests
    // instead.
    setTransferTimeout(limits.stallMs); // for what Qt serves itself
}

QNetworkReply *BoundedAccessManager::createRequest(Operation op, const QNetworkRequest &request,
                                                   QIODevice *outgoingData)
{
    const QUrl url = request.url();
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        // Any other verb on a web address, e.g. a POST, gets a reply that fails with
        // ContentOperationNotPermittedError without touching the network.
        if (op != GetOperation)
            return new BoundedReply(request, QNetworkReply::ContentOperationNotPermittedError,
                                    QStringLiteral("only GET is served"), this);
        return new BoundedReply(m_inner, request, m_limits, m_policy, this);
    }
    const bool local = scheme == QLatin1String("qrc") || scheme == QLatin1String("data")
        || (scheme == QLatin1String("file") && url.host().isEmpty());
    if (local && op == GetOperation)
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    return new BoundedReply(request, QNetworkReply::ProtocolUnknownError,
                            QStringLiteral("%1 addresses are not served").arg(scheme), this);
}

BoundedReply::BoundedReply(QNetworkAccessManager *inner, const QNetworkRequest &request, const FetchLimits &limits,
                           const AddressPolicy &policy, QObject *parent)
    : QNetworkReply(parent), m_fetch(new BoundedFetch(inner, request.url(), limits, policy, this))
{
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::GetOperation);
    // The reply is opened before anything can arrive, and start() only queues its work, so the
    // connection above is in place before finished() can fire.
    open(QIODevice::ReadOnly);
    connect(m_fetch, &BoundedFetch::finished, this, &BoundedReply::fetched);
    m_fetch->start();
}

BoundedReply::BoundedReply(const QNetworkRequest &request, NetworkError error, const QString &why, QObject *parent)
    : QNetworkReply(parent)
{
    setRequest(request);
    setUrl(request.url());
    open(QIODevice::ReadOnly);
    // Reported from the event loop, like any reply: whoever asked connects after get() returns.
    QMetaObject::invokeMethod(
        this, [this, error, why] { failWith(error, why); }, Qt::QueuedConnection);
}

void BoundedReply::fetched()
{
    // answered() is false for every failure. A fetch that got any HTTP answer, a 404 included,
    // skips this branch; SinkError and NoFailure keep UnknownNetworkError.
    if (!m_fetch->answered()) {
        NetworkError error = UnknownNetworkError;
        switch (m_fetch->failure()) {
        case BoundedFetch::InvalidAddress: error = ProtocolUnknownError; break;
        case BoundedFetch::RefusedAddress: error = ContentAccessDenied; break;
        case BoundedFetch::InsecureRedirect: error = InsecureRedirectError; break;
        case BoundedFetch::TooManyRedirects: error = TooManyRedirectsError; break;
        case BoundedFetch::TooLarge: error = UnknownContentError; break;
        case BoundedFetch::DeadlinePassed:
        case BoundedFetch::Stalled: error = TimeoutError; break;
        case BoundedFetch::AuthenticationAsked: error = AuthenticationRequiredError; break;
        // Qt's own code, kept by the fetch as an int, is passed through unchanged.
        case BoundedFetch::NetworkError: error = NetworkError(m_fetch->networkError()); break;
        case BoundedFetch::SinkError:
        case BoundedFetch::NoFailure: break;
        }
        failWith(error, m_fetch->errorString());
        return;
    }
    // Status and content type are set before the status check, so a failed reply still shows them.
    // E.g. a 404 drops the body and fails with UnknownContentError, and a 503 fails with
    // UnknownServerError.
    const int status = m_fetch->status();
    setUrl(m_fetch->url());
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    if (!m_fetch->contentType().isEmpty())
        setRawHeader("Content-Type", m_fetch->contentType());
    m_body = m_fetch->takeBody();
    setHeader(QNetworkRequest::ContentLengthHeader, m_body.size());
    if (status < 200 || status >= 300) {
        m_body.clear();
        failWith(status >= 500 ? UnknownServerError : UnknownContentError, QStringLiteral("answered %1").arg(status));
        return;
    }
    // Success emits metadata first, then one progress step reporting the whole body as both
    // received and total, then readyRead, with setFinished(true) before finished().
    Q_EMIT metaDataChanged();
    Q_EMIT downloadProgress(m_body.size(), m_body.size());
    Q_EMIT readyRead();
    setFinished(true);
    Q_EMIT finished();
}

void BoundedReply::failWith(NetworkError error, const QString &why)
{
    // This makes every later ending a no-op, e.g. an abort after success or a queued failure after
    // abort().
    if (isFinished())
        return;
    setError(error, why);
    setFinished(true);
    Q_EMIT errorOccurred(error);
    Q_EMIT finished();
}

void BoundedReply::abort()
{
    if (isFinished())
        return;
    // m_fetch is null for replies that fail on their own. The fetch's abort() emits nothing, so
    // fetched() does not run afterwards.
    if (m_fetch)
        m_fetch->abort();
    failWith(OperationCanceledError, QStringLiteral("Operation canceled"));
}

void BoundedReply::close()
{
    abort();
    QNetworkReply::close();
}

qint64 BoundedReply::bytesAvailable() const
{
    // The unread rest of m_body is added to whatever the base class buffers.
    return QNetworkReply::bytesAvailable() + (m_body.size() - m_read);
}

qint64 BoundedReply::readData(char *data, qint64 maxSize)
{
    const qint64 n = qMin(maxSize, qint64(m_body.size()) - m_read);
    // Returns 0 while the body has not arrived, and -1 (end of stream) once the reply is finished
    // and everything was read.
    if (n <= 0)
        return isFinished() ? -1 : 0;
    std::memcpy(data, m_body.constData() + m_read, size_t(n));
    m_read += n;
    return n;
}
