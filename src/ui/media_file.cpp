/*
 * Fetches a recording named by an http(s) address into a temporary file and hands its local path
 * to every MediaFile showing that address. One process-wide Store holds the network manager, the
 * kept files by address and the addresses in flight. MediaFile::setUrl asks the Store for a kept
 * file first; otherwise it connects to Store::finished and then calls fetch. A fetch writes the
 * body into a numbered file, counts an MP3's length, keeps the file (dropping the least recently
 * used past the total) and emits finished, which each connected MediaFile filters by its own
 * address.
 */
#include "media_file.h"

#include "app/log_categories.h"
#include "net/bounded_fetch.h"
#include "utils/mpeg_audio.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QSet>
#include <QTemporaryDir>

namespace {

// Passed to BoundedFetch as its redirect limit.
constexpr int kMaxRedirects = 3;
// The files kept together; the least recently used go past this.
constexpr qint64 kKeptBytes = 96 * 1024 * 1024;

bool isWebUrl(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// The name's suffix, for whoever guesses a kind by it; "bin" when it is not a short word.
QString suffixOf(const QUrl &url)
{
    const QString suffix = QFileInfo(url.path()).suffix().toLower();
    if (suffix.isEmpty() || suffix.size() > 8)
        return QStringLiteral("bin");
    for (const QChar c : suffix)
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return QStringLiteral("bin");
    return suffix;
}

// What the operator is told of a fetch that gave no recording; empty when it gave one.
QString failureText(const BoundedFetch &fetch)
{
    switch (fetch.failure()) {
    case BoundedFetch::NoFailure: break;
    case BoundedFetch::InvalidAddress: return QStringLiteral("endereço inválido");
    case BoundedFetch::RefusedAddress: return QStringLiteral("endereço não permitido");
    case BoundedFetch::InsecureRedirect: return QStringLiteral("redirecionamento inseguro");
    case BoundedFetch::TooManyRedirects: return QStringLiteral("redirecionamentos demais");
    case BoundedFetch::TooLarge: return QStringLiteral("arquivo grande demais");
    case BoundedFetch::DeadlinePassed:
    case BoundedFetch::Stalled: return QStringLiteral("tempo limite");
    case BoundedFetch::AuthenticationAsked: return QStringLiteral("o endereço pede senha");
    case BoundedFetch::NetworkError:
    case BoundedFetch::SinkError: return fetch.errorString();
    }
    // A fetch with no failure of its own may still have ended on a non-2xx status, e.g. 404 gives
    // "resposta 404".
    if (fetch.status() < 200 || fetch.status() >= 300)
        return QStringLiteral("resposta %1").arg(fetch.status());
    return {};
}

// The folder of this run's files, removed when the process ends.
QTemporaryDir &folder()
{
    // Made on first call; creating it can fail, so fetch checks isValid before each file.
    static QTemporaryDir dir;
    return dir;
}

class Store : public QObject
{
    Q_OBJECT
public:
    static Store &instance()
    {
        static Store *store = new Store; // lives as long as the process
        return *store;
    }

    // One fetched file: its path, its size in bytes, an MP3's length (0 otherwise), and the
    // m_clock tick of its last use, which orders eviction.
    struct Kept
    {
        QString path;
        qint64 size = 0;
        qint64 durationMs = 0;
        quint64 used = 0;
    };

    // The file kept for that address, or null.
    const Kept *kept(const QString &url)
    {
        const auto it = m_kept.find(url);
        if (it == m_kept.end())
            return nullptr;
        // A file gone from the folder is forgotten and its bytes uncounted, so the caller fetches
        // it again.
        if (!QFileInfo::exists(it->path)) {
            m_bytes -= it->size;
            m_kept.erase(it);
            return nullptr;
        }
        it->used = ++m_clock;
        // The pointer lives only until m_kept next changes; setUrl reads it at once.
        return &*it;
    }

    void fetch(const QString &address)
    {
        // A second view asking for an address already in flight only waits: it is already
        // connected to finished and gets the same result.
        if (m_inFlight.contains(address))
            return;
        // In strict mode a malformed address is invalid, so isWebUrl refuses it.
        const QUrl url(address, QUrl::StrictMode);
        if (!isWebUrl(url)) {
            // done emits at once, which is why setUrl connects before calling fetch.
            done(address, {}, 0, QStringLiteral("endereço inválido"));
            return;
        }
        if (!folder().isValid()) {
            done(address, {}, 0, QStringLiteral("sem pasta temporária"));
            return;
        }
        // Names are a running count plus the suffix, so two addresses never share a file, e.g. the
        // third fetch of ".../a.mp3" writes "3.mp3".
        auto *file = new QFile(folder().filePath(QStringLiteral("%1.%2").arg(++m_files).arg(suffixOf(url))));
        if (!file->open(QIODevice::WriteOnly)) {
            done(address, {}, 0, file->errorString());
            delete file;
            return;
        }
        // Marked in flight only once a file is open, so no early failure leaves an entry behind.
        m_inFlight.insert(address);
        // Recordings come from addresses in messages: the public internet or the server only.
        auto *recording = new BoundedFetch(m_nam, url,
                                           {MediaFile::maxBytes(), MediaFile::maxSeconds() * 1000,
                                            MediaFile::stallSeconds() * 1000, FetchLimits::Fail, kMaxRedirects},
                                           AddressPolicy::publicOrServer(), this);
        recording->setSink(file);
        connect(recording, &BoundedFetch::finished, this, [this, recording, file, address] {
            // Deleted later because this runs inside the fetch's own signal.
            recording->deleteLater();
            const QString path = file->fileName();
            QString failure = failureText(*recording);
            if (failure.isEmpty() && !file->flush())
                failure = file->errorString();
            file->close();
            const qint64 size = file->size();
            delete file;
            if (!failure.isEmpty()) {
                qCDebug(lcUiMediaFile) << "recording not fetched:" << failure << recording->errorString();
                // The partial file is removed, so nothing unkept stays on disk.
                QFile::remove(path);
                done(address, {}, 0, failure);
                return;
            }
            // Only an MP3 is counted: another format's bytes may hold what looks like MPEG frames.
            const qint64 durationMs = MediaFile::lengthFromFrames(address) ? lengthOf(path) : 0;
            // Kept before done, so once the address leaves m_inFlight a view set to it finds the
            // file rather than fetching again.
            keep(address, Kept{path, size, durationMs, 0});
            done(address, path, durationMs, {});
        });
        recording->start();
    }

Q_SIGNALS:
    void finished(const QString &url, const QString &path, qint64 durationMs, const QString &error);

private:
    Store() : m_nam(new QNetworkAccessManager(this)) { m_nam->setCache(nullptr); }

    // Maps the whole file; 0 for an empty or unmappable file or when MpegAudio gives no length.
    // The mapping goes with the file at return.
    static qint64 lengthOf(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
            return 0;
        const uchar *bytes = file.map(0, file.size());
        if (!bytes)
            return 0;
        return MpegAudio::lengthMs(QByteArrayView(bytes, file.size())).value_or(0);
    }

    void keep(const QString &url, Kept kept)
    {
        // A new file for the same address replaces the old one, whose bytes are taken off the
        // total.
        if (const auto old = m_kept.constFind(url); old != m_kept.cend()) {
            m_bytes -= old->size;
            QFile::remove(old->path);
        }
        kept.used = ++m_clock;
        m_bytes += kept.size;
        m_kept.insert(url, kept);
        // Example: A (30 MiB, used 1), B (40 MiB, used 2), then C (32 MiB) gives 102 MiB; A goes,
        // leaving 72 MiB. The new file is never the one dropped.
        while (m_bytes > kKeptBytes && m_kept.size() > 1) {
            auto oldest = m_kept.end();
            for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
                if (it.key() != url && (oldest == m_kept.end() || it->used < oldest->used))
                    oldest = it;
            if (oldest == m_kept.end())
                break;
            // A player that has the file open keeps reading it after it is unlinked.
            QFile::remove(oldest->path);
            m_bytes -= oldest->size;
            m_kept.erase(oldest);
        }
    }

    void done(const QString &url, const QString &path, qint64 durationMs, const QString &error)
    {
        // Every end of a fetch comes here; clearing the in-flight entry before emitting lets a
        // slot fetch the same address again.
        m_inFlight.remove(url);
        Q_EMIT finished(url, path, durationMs, error);
    }

    QNetworkAccessManager *m_nam;
    QHash<QString, Kept> m_kept;
    QSet<QString> m_inFlight;
    qint64 m_bytes = 0;
    quint64 m_clock = 0;
    quint64 m_files = 0;
};

} // namespace

MediaFile::MediaFile(QObject *parent) : QObject(parent) {}

bool MediaFile::lengthFromFrames(const QString &url)
{
    return QUrl(url).path().endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive);
}

void MediaFile::setUrl(const QString &url)
{
    // The same address does nothing, so a rebinding delegate does not restart its load.
    if (m_url == url)
        return;
    Store &store = Store::instance();
    // Drops the wait for the old address; a fetch already started goes on and keeps its file for
    // later.
    disconnect(&store, nullptr, this, nullptr);
    m_url = url;
    m_localUrl = QUrl();
    m_error.clear();
    m_durationMs = 0;
    Q_EMIT urlChanged();
    if (url.isEmpty()) {
        m_status = Idle;
        Q_EMIT statusChanged();
        return;
    }
    // A kept file is finished at once, with no Loading in between.
    if (const Store::Kept *kept = store.kept(url)) {
        finish(url, kept->path, kept->durationMs, {});
        return;
    }
    m_status = Loading;
    Q_EMIT statusChanged();
    // Connected before fetch, because fetch can emit finished before it returns.
    connect(&store, &Store::finished, this, &MediaFile::finish);
    store.fetch(url);
}

void MediaFile::finish(const QString &url, const QString &path, qint64 durationMs, const QString &error)
{
    // Every view waiting on the Store gets every address's result; only its own is taken.
    if (url != m_url)
        return;
    // One result per address, so the view stops listening.
    disconnect(&Store::instance(), nullptr, this, nullptr);
    m_localUrl = path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
    m_error = error;
    m_durationMs = durationMs;
    m_status = path.isEmpty() ? Failed : Ready;
    Q_EMIT statusChanged();
}

#include "media_file.moc"
