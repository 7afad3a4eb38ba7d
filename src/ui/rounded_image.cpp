#include "rounded_image.h"

#include "net/bounded_fetch.h"
#include "picture_node.h"
#include "single_worker_pool.h"

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QThreadPool>

namespace {

// Composed pictures by source and look; the cost is in kilobytes, about 2 MB in all: a dozen
// of a conversation's pictures on a 1x screen, a screen or so of them. A long conversation
// scrolled through keeps no more than that.
QCache<QString, RoundedImage::Composed> &pictureCache()
{
    static QCache<QString, RoundedImage::Composed> cache(2 * 1024);
    return cache;
}

// One worker decodes the pictures, in turn: a conversation shows a few at a time, and every
// thread that allocates gets a heap of its own.
QThreadPool &decoder()
{
    static SingleWorkerPool pool;
    return pool;
}

// Every picture's download, on the interface thread where the items live.
QNetworkAccessManager *pictureNetwork()
{
    static QNetworkAccessManager *nam = [] {
        auto *n = new QNetworkAccessManager; // lives as long as the process
        n->setCache(nullptr);
        return n;
    }();
    return nam;
}

// Boxes are never composed past this edge.
constexpr int kMaxEdge = 2048;

// The picture decoded no larger than its part of the box (`box` in device pixels).
QImage decodePicture(QByteArray bytes, QSize box, RoundedImage::FillMode fillMode)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    if (natural.isValid()) {
        // Covering needs the smaller scale to reach the box; fitting the larger one.
        const qreal sx = qreal(box.width()) / natural.width();
        const qreal sy = qreal(box.height()) / natural.height();
        const qreal scale = qMin<qreal>(1.0, fillMode == RoundedImage::Cover ? qMax(sx, sy) : qMin(sx, sy));
        if (scale < 1.0)
            reader.setScaledSize((QSizeF(natural) * scale).toSize().expandedTo(QSize(1, 1)));
    }
    return reader.read();
}

// `canvas`: the box in device pixels, made by the caller (see compose()).
RoundedImage::Composed composePicture(QByteArray bytes, QImage canvas, qreal dpr, qreal radius,
                                      RoundedImage::FillMode fillMode)
{
    const QSize box = canvas.size();
    RoundedImage::Composed result;
    const QImage picture = decodePicture(std::move(bytes), box, fillMode);
    if (picture.isNull())
        return result;
    result.pictureSize = picture.size();
    // Placed as a view of the logical box would place it: the decoded size counts as logical
    // pixels, so ScaleDown never enlarges a picture past the size the decoder kept.
    const QSizeF logicalBox = QSizeF(box) / dpr;
    QSizeF shown = picture.size();
    switch (fillMode) {
    case RoundedImage::Cover: shown.scale(logicalBox, Qt::KeepAspectRatioByExpanding); break;
    case RoundedImage::Fit: shown.scale(logicalBox, Qt::KeepAspectRatio); break;
    case RoundedImage::ScaleDown:
        if (shown.width() > logicalBox.width() || shown.height() > logicalBox.height())
            shown.scale(logicalBox, Qt::KeepAspectRatio);
        break;
    }
    const QRectF target((logicalBox.width() - shown.width()) / 2, (logicalBox.height() - shown.height()) / 2,
                        shown.width(), shown.height());
    // The corners round what is shown: the box when covering, the picture when fitted.
    const QRectF visible = target.intersected(QRectF(QPointF(0, 0), logicalBox));
    canvas.setDevicePixelRatio(dpr);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    QPainterPath clip;
    clip.addRoundedRect(visible, radius, radius);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(clip);
    painter.drawImage(target, picture);
    painter.end();
    result.image = canvas;
    return result;
}

} // namespace

void RoundedImage::clearCache()
{
    pictureCache().clear();
}

RoundedImage::RoundedImage(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

RoundedImage::~RoundedImage()
{
    cancel();
}

void RoundedImage::setSource(const QUrl &source)
{
    if (m_source == source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    if (isComponentComplete())
        load();
}

void RoundedImage::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
    polish();
}

void RoundedImage::setFillMode(FillMode mode)
{
    if (m_fillMode == mode)
        return;
    m_fillMode = mode;
    Q_EMIT fillModeChanged();
    polish();
}

void RoundedImage::componentComplete()
{
    QQuickItem::componentComplete();
    load();
}

void RoundedImage::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        polish();
        update();
    }
}

void RoundedImage::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        polish();
}

void RoundedImage::setStatus(Status status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void RoundedImage::cancel()
{
    if (m_fetch) {
        m_fetch->disconnect(this);
        m_fetch->abort();
        m_fetch->deleteLater();
    }
    m_fetch = nullptr;
}

qreal RoundedImage::pixelRatio() const
{
    return window() ? window()->effectiveDevicePixelRatio() : 1.0;
}

QSize RoundedImage::pixelBox() const
{
    const qreal dpr = pixelRatio();
    return {qMin(kMaxEdge, qCeil(width() * dpr)), qMin(kMaxEdge, qCeil(height() * dpr))};
}

QString RoundedImage::lookKey() const
{
    const QSize box = pixelBox();
    return QStringLiteral("%1x%2@%3|%4|%5")
        .arg(box.width())
        .arg(box.height())
        .arg(pixelRatio())
        .arg(m_radius)
        .arg(m_fillMode);
}

void RoundedImage::load()
{
    ++m_generation;
    cancel();
    m_bytes.clear();
    m_image = QImage();
    m_pictureSize = QSize();
    m_shownLook.clear();
    m_pendingLook.clear();
    update();
    if (m_source.isEmpty()) {
        setStatus(Null);
        return;
    }
    if (hasBox() && window()) {
        if (const Composed *cached = pictureCache().object(cacheKey())) {
            composed(m_generation, lookKey(), *cached);
            return;
        }
    }
    setStatus(Loading);
    fetch();
}

void RoundedImage::fetch()
{
    // A failed read leaves a picture already shown (the source read again for another box).
    const auto failed = [this] {
        if (m_image.isNull())
            setStatus(Error);
    };
    // The application's own pictures (qrc:) are read like local files.
    const bool resource = m_source.scheme() == QLatin1String("qrc");
    if (m_source.isLocalFile() || resource) {
        QFile file(resource ? QLatin1Char(':') + m_source.path() : m_source.toLocalFile());
        if (!file.open(QIODevice::ReadOnly)) {
            failed();
            return;
        }
        m_bytes = file.readAll();
        polish();
        return;
    }
    const QString scheme = m_source.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        failed();
        return;
    }
    // Link-preview pictures come from pages a customer chose: the picture, and each redirect
    // on its way, only on the public internet or the server.
    m_fetch =
        new BoundedFetch(pictureNetwork(), m_source, FetchLimits::pictures(), AddressPolicy::publicOrServer(), this);
    connect(m_fetch, &BoundedFetch::finished, this, [this, failed, fetch = m_fetch.data()] {
        fetch->deleteLater();
        if (fetch != m_fetch)
            return;
        m_fetch = nullptr;
        if (!fetch->succeeded()) {
            failed();
            return;
        }
        m_bytes = fetch->takeBody();
        if (m_bytes.isEmpty()) {
            failed();
            return;
        }
        polish();
    });
    m_fetch->start();
}

void RoundedImage::updatePolish()
{
    // Composed once the bytes are in and the box is laid out, and again when the box or the
    // look changes.
    if (m_source.isEmpty() || !hasBox() || !window())
        return;
    const QString look = lookKey();
    if (look == m_shownLook || look == m_pendingLook)
        return;
    if (const Composed *cached = pictureCache().object(cacheKey())) {
        ++m_generation; // a composition under way is for an earlier look
        m_pendingLook.clear();
        composed(m_generation, look, *cached);
        return;
    }
    if (m_bytes.isEmpty()) {
        // Shown from the cache, then resized: read the source again (the stretched picture
        // stays meanwhile).
        if (m_status == Ready && !m_fetch)
            fetch();
        return;
    }
    compose();
}

void RoundedImage::compose()
{
    const quint64 generation = ++m_generation;
    const QString look = lookKey();
    m_pendingLook = look;
    const qreal dpr = pixelRatio();
    const QSize box = pixelBox();
    const qreal radius = m_radius;
    const FillMode fillMode = m_fillMode;
    // The picture that stays is made here: memory a worker thread allocates stays with that
    // thread's own heap, which pictures kept and dropped in turn would leave full of holes.
    QImage canvas(box, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) {
        composed(generation, look, {});
        return;
    }
    QPointer<RoundedImage> self(this);
    // Decoding a large picture takes milliseconds: the list scrolling by must not wait for it.
    decoder().start(
        [self, generation, look, bytes = m_bytes, canvas = std::move(canvas), dpr, radius, fillMode]() mutable {
            const Composed result = composePicture(std::move(bytes), std::move(canvas), dpr, radius, fillMode);
            QCoreApplication *app = QCoreApplication::instance();
            if (!app) // the application is closing
                return;
            QMetaObject::invokeMethod(
                app,
                [self, generation, look, result] {
                    if (self)
                        self->composed(generation, look, result);
                },
                Qt::QueuedConnection);
        });
}

void RoundedImage::composed(quint64 generation, const QString &look, const Composed &result)
{
    if (generation != m_generation)
        return;
    m_pendingLook.clear();
    if (result.image.isNull()) {
        m_image = QImage();
        m_pictureSize = QSize();
        update();
        setStatus(Error);
        return;
    }
    m_image = result.image;
    m_pictureSize = result.pictureSize;
    m_shownLook = look;
    m_textureDirty = true;
    const QString key = m_source.toString() + QLatin1Char('|') + look;
    if (!pictureCache().contains(key))
        pictureCache().insert(key, new Composed(result), qMax<qsizetype>(1, result.image.sizeInBytes() / 1024));
    update();
    // A status watcher may ask for the picture's size: it is the new one by then.
    setStatus(Ready);
}

QSGNode *RoundedImage::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    return PictureNode::show(oldNode, this, m_image, m_textureDirty, hasBox() ? boundingRect() : QRectF());
}
