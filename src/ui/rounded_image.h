#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QNetworkReply;

// A picture with rounded corners for the message views. The software scene graph has no
// shader masks and a Canvas decodes pictures at full size, so this item decodes its source
// scaled to the size it is shown at (twice that, for dense screens) and paints it clipped to a
// rounded rectangle. Network pictures come through the QML engine's network access (no
// credentials); decoded pictures are kept in a small shared cache so a recreated view paints at once.
class RoundedImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(FillMode fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QSize pictureSize READ pictureSize NOTIFY statusChanged)

public:
    // Cover crops to fill the box; Fit scales to fit inside it; ScaleDown fits without enlarging.
    enum FillMode { Cover, Fit, ScaleDown };
    Q_ENUM(FillMode)
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit RoundedImage(QQuickItem *parent = nullptr);
    ~RoundedImage() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    FillMode fillMode() const { return m_fillMode; }
    void setFillMode(FillMode mode);
    Status status() const { return m_status; }
    // The decoded picture's size (after scaling); empty until ready.
    QSize pictureSize() const { return m_image.size(); }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sourceChanged();
    void radiusChanged();
    void fillModeChanged();
    void statusChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void load();
    // Decodes the bytes on a worker thread; the picture comes back to this item, unless its
    // source changed meanwhile.
    void decode(QByteArray bytes);
    void decoded(quint64 generation, const QString &key, const QImage &image);
    void setStatus(Status status);
    void cancel();
    QSize decodeBound() const;
    QString cacheKey() const;

    QUrl m_source;
    qreal m_radius = 0;
    FillMode m_fillMode = Cover;
    Status m_status = Null;
    QImage m_image;
    QPointer<QNetworkReply> m_reply;
    // Counts loads, so that a decode finished for an earlier source is dropped.
    quint64 m_generation = 0;
};
