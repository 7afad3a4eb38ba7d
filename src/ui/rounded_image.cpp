#include "rounded_image.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCache>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QThreadPool>

namespace {

// Decoded pictures by source and bound; the cost is in kilobytes, about 4 MB in all: some
// twenty of a conversation's pictures on a 1x screen, a screen or two of them. A long
// conversation scrolled through keeps no more than that.
QCache<QString, QImage> &pictureCache()
{
    static QCache<QString, QImage> cache(4 * 1024);
    return cache;
}

// Pictures are never decoded past this edge, whatever the box.
constexpr int kMaxEdge = 2048;

} // namespace

RoundedImage::RoundedImage(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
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
    update();
}

void RoundedImage::setFillMode(FillMode mode)
{
    if (m_fillMode == mode)
        return;
    m_fillMode = mode;
    Q_EMIT fillModeChanged();
    update();
}

void RoundedImage::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    load();
}

void RoundedImage::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    update();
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
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    m_reply = nullptr;
}

QSize RoundedImage::decodeBound() const
{
    // The box in the window's device pixels (twice the box before the item is in a window); a
    // box not laid out yet gets the largest edge.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 2.0;
    const int w = width() > 0 ? qMin(kMaxEdge, qCeil(width() * dpr)) : kMaxEdge;
    const int h = height() > 0 ? qMin(kMaxEdge, qCeil(height() * dpr)) : kMaxEdge;
    return {w, h};
}

QString RoundedImage::cacheKey() const
{
    const QSize bound = decodeBound();
    return QStringLiteral("%1|%2x%3|%4").arg(m_source.toString()).arg(bound.width()).arg(bound.height()).arg(m_fillMode);
}

void RoundedImage::load()
{
    ++m_generation;
    cancel();
    m_image = QImage();
    update();
    if (m_source.isEmpty()) {
        setStatus(Null);
        return;
    }
    if (const QImage *cached = pictureCache().object(cacheKey())) {
        m_image = *cached;
        setStatus(Ready);
        update();
        return;
    }
    setStatus(Loading);
    // The application's own pictures (qrc:) are read like local files.
    const bool resource = m_source.scheme() == QLatin1String("qrc");
    if (m_source.isLocalFile() || resource) {
        QFile file(resource ? QLatin1Char(':') + m_source.path() : m_source.toLocalFile());
        if (!file.open(QIODevice::ReadOnly)) {
            setStatus(Error);
            return;
        }
        decode(file.readAll());
        return;
    }
    const QString scheme = m_source.scheme();
    QQmlEngine *engine = qmlEngine(this);
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || !engine
        || !engine->networkAccessManager()) {
        setStatus(Error);
        return;
    }
    m_reply = engine->networkAccessManager()->get(QNetworkRequest(m_source));
    connect(m_reply, &QNetworkReply::finished, this, [this, reply = m_reply.data()] {
        reply->deleteLater();
        if (reply != m_reply)
            return;
        m_reply = nullptr;
        if (reply->error() != QNetworkReply::NoError) {
            setStatus(Error);
            return;
        }
        decode(reply->readAll());
    });
}

namespace {

QImage decodePicture(QByteArray bytes, QSize bound, RoundedImage::FillMode fillMode)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    if (natural.isValid()) {
        // Covering needs the smaller scale to reach the box; fitting the larger one.
        const qreal sx = qreal(bound.width()) / natural.width();
        const qreal sy = qreal(bound.height()) / natural.height();
        const qreal scale = qMin<qreal>(1.0, fillMode == RoundedImage::Cover ? qMax(sx, sy) : qMin(sx, sy));
        if (scale < 1.0)
            reader.setScaledSize((QSizeF(natural) * scale).toSize().expandedTo(QSize(1, 1)));
    }
    return reader.read();
}

} // namespace

void RoundedImage::decode(QByteArray bytes)
{
    // Decoding a large picture takes milliseconds: the list scrolling by must not wait for it.
    const quint64 generation = m_generation;
    const QString key = cacheKey();
    const QSize bound = decodeBound();
    const FillMode fillMode = m_fillMode;
    QPointer<RoundedImage> self(this);
    QThreadPool::globalInstance()->start([self, generation, key, bound, fillMode, bytes = std::move(bytes)]() mutable {
        const QImage image = decodePicture(std::move(bytes), bound, fillMode);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, key, image] {
                if (self)
                    self->decoded(generation, key, image);
            },
            Qt::QueuedConnection);
    });
}

void RoundedImage::decoded(quint64 generation, const QString &key, const QImage &image)
{
    if (generation != m_generation)
        return;
    if (image.isNull()) {
        setStatus(Error);
        return;
    }
    m_image = image;
    pictureCache().insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    setStatus(Ready);
    update();
}

void RoundedImage::paint(QPainter *painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QSizeF box(width(), height());
    QSizeF shown = m_image.size();
    // The decoded picture may be smaller than its natural size; what counts is its shape, and
    // for ScaleDown the natural size the decoder kept (never enlarged past it, in logical pixels).
    switch (m_fillMode) {
    case Cover: shown.scale(box, Qt::KeepAspectRatioByExpanding); break;
    case Fit: shown.scale(box, Qt::KeepAspectRatio); break;
    case ScaleDown:
        if (shown.width() > box.width() || shown.height() > box.height())
            shown.scale(box, Qt::KeepAspectRatio);
        break;
    }
    const QRectF target((box.width() - shown.width()) / 2, (box.height() - shown.height()) / 2, shown.width(),
                        shown.height());
    // The corners round what is painted: the box when covering, the picture when fitted.
    const QRectF visible = target.intersected(QRectF(QPointF(0, 0), box));
    QPainterPath clip;
    clip.addRoundedRect(visible, m_radius, m_radius);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(clip);
    painter->drawImage(target, m_image);
}
