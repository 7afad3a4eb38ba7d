#include "link_preview.h"

#include "app/log_categories.h"
#include "net/bounded_fetch.h"
#include "single_worker_pool.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QSet>
#include <QThreadPool>

namespace {

constexpr int kMaxRedirects = 3;
constexpr int kStallMs = 10000;
// A page dripping its bytes is given up after this, whatever it sent.
constexpr int kDeadlineMs = 20000;
constexpr int kCacheSize = 256;
// A page that gave nothing is asked again only after this long.
constexpr qint64 kRetryFailedAfterMs = 60 * 1000;

// Pages are read off the interface thread: up to 512 KiB of regular expressions. One thread,
// so a conversation full of links does not take both cores.
QThreadPool &parser()
{
    static SingleWorkerPool pool;
    return pool;
}

// Answers kept for every view, and the requests in flight shared by the views that wait for them.
class Fetcher : public QObject
{
    Q_OBJECT
public:
    static Fetcher &instance()
    {
        static Fetcher *fetcher = new Fetcher; // lives as long as the process
        return *fetcher;
    }

    struct Kept
    {
        bool ok = false;
        LinkPreviewInfo info;
        qint64 at = 0;
    };

    // The kept answer for that address, if it is still good.
    const Kept *kept(const QString &url) const
    {
        const auto it = m_cache.constFind(url);
        if (it == m_cache.cend())
            return nullptr;
        if (!it->ok && QDateTime::currentMSecsSinceEpoch() - it->at > kRetryFailedAfterMs)
            return nullptr;
        return &*it;
    }

    void fetch(const QString &address)
    {
        if (m_inFlight.contains(address))
            return;
        m_inFlight.insert(address);
        // The page, and each page it redirects to, only on the public internet or the server.
        auto *page =
            new BoundedFetch(m_nam, QUrl(address, QUrl::StrictMode),
                             {LinkPreviewData::maxBytes(), kDeadlineMs, kStallMs, FetchLimits::KeepHead, kMaxRedirects},
                             AddressPolicy::publicOrServer(), this);
        page->setRawHeader("Accept", "text/html,application/xhtml+xml;q=0.9,*/*;q=0.1");
        page->setRawHeader("User-Agent", "Zarvi link preview");
        connect(page, &BoundedFetch::finished, this, [this, page, address] {
            page->deleteLater();
            const QByteArray type = page->contentType();
            if (!page->succeeded() || (!type.isEmpty() && !type.contains("html"))) {
                qCDebug(lcUiPreview) << "no preview for a link:" << page->failure() << page->status()
                                     << page->errorString();
                done(address, false, {});
                return;
            }
            parser().start([this, address, html = page->takeBody(), url = page->url(), type] {
                const LinkPreviewInfo info = LinkPreviewInfo::fromHtml(html, url, type);
                if (!QCoreApplication::instance()) // the application is closing
                    return;
                QMetaObject::invokeMethod(
                    this, [this, address, info] { done(address, !info.isEmpty(), info); }, Qt::QueuedConnection);
            });
        });
        page->start();
    }

    // Answers still on their way are kept out too: they were asked for the earlier operator.
    void forget()
    {
        m_cache.clear();
        m_forgotten.unite(m_inFlight);
    }

Q_SIGNALS:
    void finished(const QString &url, bool ok, const LinkPreviewInfo &info);

private:
    Fetcher() : m_nam(new QNetworkAccessManager(this)) { m_nam->setCache(nullptr); }

    void done(const QString &url, bool ok, const LinkPreviewInfo &info)
    {
        if (m_forgotten.remove(url)) {
            m_inFlight.remove(url);
            Q_EMIT finished(url, ok, info); // views still waiting are told, nothing is kept
            return;
        }
        m_inFlight.remove(url);
        if (m_cache.size() >= kCacheSize)
            m_cache.clear();
        m_cache.insert(url, Kept{ok, info, QDateTime::currentMSecsSinceEpoch()});
        Q_EMIT finished(url, ok, info);
    }

    QNetworkAccessManager *m_nam;
    QHash<QString, Kept> m_cache;
    QSet<QString> m_inFlight;
    QSet<QString> m_forgotten;
};

} // namespace

LinkPreviewData::LinkPreviewData(QObject *parent) : QObject(parent) {}

void LinkPreviewData::clearCache()
{
    Fetcher::instance().forget();
}

void LinkPreviewData::setUrl(const QString &url)
{
    if (m_url == url)
        return;
    // A reused view given another link: whatever was shown or awaited belongs to the old one.
    Fetcher &fetcher = Fetcher::instance();
    disconnect(&fetcher, nullptr, this, nullptr);
    m_url = url;
    m_info = {};
    Q_EMIT urlChanged();
    if (url.isEmpty()) {
        m_status = Idle;
        Q_EMIT changed();
        return;
    }
    if (const Fetcher::Kept *kept = fetcher.kept(url)) {
        finish(url, kept->ok, kept->info);
        return;
    }
    m_status = Loading;
    Q_EMIT changed();
    connect(&fetcher, &Fetcher::finished, this, &LinkPreviewData::finish);
    fetcher.fetch(url);
}

void LinkPreviewData::finish(const QString &url, bool ok, const LinkPreviewInfo &info)
{
    if (url != m_url)
        return;
    disconnect(&Fetcher::instance(), nullptr, this, nullptr);
    m_info = ok ? info : LinkPreviewInfo{};
    m_status = ok ? Ready : Failed;
    Q_EMIT changed();
}

#include "link_preview.moc"
