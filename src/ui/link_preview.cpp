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
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QThreadPool>

namespace {

constexpr int kMaxRedirects = 3;
constexpr int kStallMs = 10000;
// A page dripping its bytes is given up after this, whatever it sent.
constexpr int kDeadlineMs = 20000;
constexpr int kMaxTextLength = 300;
constexpr int kCacheSize = 256;
// A page that gave nothing is asked again only after this long.
constexpr qint64 kRetryFailedAfterMs = 60 * 1000;

bool isWebUrl(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

QString decodeEntities(const QString &text)
{
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[a-zA-Z]{2,6});"));
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    auto it = entity.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out.append(QStringView(text).mid(at, m.capturedStart() - at));
        const QString name = m.captured(1);
        QString replacement = m.captured(0);
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = (name.size() > 1 && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X')))
                ? name.mid(2).toUInt(&ok, 16)
                : name.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t c = code;
                replacement = QString::fromUcs4(&c, 1);
            }
        } else {
            static const QHash<QString, QString> named{
                {QStringLiteral("amp"), QStringLiteral("&")},    {QStringLiteral("lt"), QStringLiteral("<")},
                {QStringLiteral("gt"), QStringLiteral(">")},     {QStringLiteral("quot"), QStringLiteral("\"")},
                {QStringLiteral("apos"), QStringLiteral("'")},   {QStringLiteral("nbsp"), QStringLiteral(" ")},
                {QStringLiteral("mdash"), QStringLiteral("—")},  {QStringLiteral("ndash"), QStringLiteral("–")},
                {QStringLiteral("hellip"), QStringLiteral("…")},
            };
            replacement = named.value(name.toLower(), replacement);
        }
        out.append(replacement);
        at = m.capturedEnd();
    }
    out.append(QStringView(text).mid(at));
    return out;
}

QString cleanText(const QString &raw)
{
    QString text = decodeEntities(raw).simplified();
    if (text.size() > kMaxTextLength)
        text = text.left(kMaxTextLength - 1) + QStringLiteral("…");
    return text;
}

QString decodeHtml(const QByteArray &html, const QByteArray &contentType)
{
    static const QRegularExpression charsetParam(QStringLiteral("charset\\s*=\\s*\"?([A-Za-z0-9._:-]+)"),
                                                 QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = charsetParam.match(QString::fromLatin1(contentType));
    if (m.hasMatch()) {
        QStringDecoder decoder(m.captured(1).toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(html);
    }
    QStringDecoder decoder = QStringDecoder::decoderForHtml(html);
    if (decoder.isValid())
        return decoder.decode(html);
    return QString::fromUtf8(html);
}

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

LinkPreviewInfo LinkPreviewInfo::fromHtml(const QByteArray &html, const QUrl &pageUrl, const QByteArray &contentType)
{
    const QString page = decodeHtml(html, contentType);
    static const QRegularExpression metaTag(QStringLiteral("<meta\\b([^>]*)>"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression attribute(
        QStringLiteral("([a-zA-Z_:.-]+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"));
    static const QRegularExpression titleTag(QStringLiteral("<title\\b[^>]*>(.*?)</title\\s*>"),
                                             QRegularExpression::CaseInsensitiveOption
                                                 | QRegularExpression::DotMatchesEverythingOption);
    QString ogTitle;
    QString ogDescription;
    QString description;
    QString ogImage;
    auto metas = metaTag.globalMatch(page);
    while (metas.hasNext()) {
        const QString attributes = metas.next().captured(1);
        QString key;
        QString content;
        bool hasContent = false;
        auto attrs = attribute.globalMatch(attributes);
        while (attrs.hasNext()) {
            const QRegularExpressionMatch a = attrs.next();
            const QString name = a.captured(1).toLower();
            QString value = a.captured(2);
            if (value.isEmpty())
                value = a.captured(3);
            if (value.isEmpty())
                value = a.captured(4);
            if ((name == QLatin1String("property") || name == QLatin1String("name")) && key.isEmpty())
                key = value.trimmed().toLower();
            else if (name == QLatin1String("content")) {
                content = value;
                hasContent = true;
            }
        }
        if (!hasContent)
            continue;
        if (key == QLatin1String("og:title") && ogTitle.isEmpty())
            ogTitle = cleanText(content);
        else if (key == QLatin1String("og:description") && ogDescription.isEmpty())
            ogDescription = cleanText(content);
        else if (key == QLatin1String("description") && description.isEmpty())
            description = cleanText(content);
        else if ((key == QLatin1String("og:image") || key == QLatin1String("og:image:url")) && ogImage.isEmpty())
            ogImage = decodeEntities(content).trimmed();
    }
    LinkPreviewInfo info;
    info.title = ogTitle;
    if (info.title.isEmpty()) {
        const QRegularExpressionMatch t = titleTag.match(page);
        if (t.hasMatch())
            info.title = cleanText(t.captured(1));
    }
    info.description = ogDescription.isEmpty() ? description : ogDescription;
    if (!ogImage.isEmpty()) {
        const QUrl image = pageUrl.resolved(QUrl(ogImage));
        if (isWebUrl(image) && image.userInfo().isEmpty())
            info.image = image.toString(QUrl::FullyEncoded);
    }
    return info;
}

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
