#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class BoundedFetch;

// A picture with rounded corners for the message views. The software scene graph has no
// shader masks and a Canvas decodes pictures at full size, so this item decodes its source on
// a worker thread straight to the box it is shown in (in device pixels), corners already cut,
// and hands that one picture to the scene graph as its texture: nothing is painted again per
// frame and no other copy is kept. Network pictures come through a BoundedFetch (no
// credentials, at most 32 MiB in 60 s, only from the public internet or the server's origins:
// link-preview pictures come from pages a customer chose); the encoded bytes stay with the
// item, so a box that changes size is composed again without a second download, and composed
// pictures are kept in a small shared cache so a recreated view shows at once.
class RoundedImage : public QQuickItem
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
    // The decoded picture's size (after scaling, before it is placed in the box); empty until ready.
    QSize pictureSize() const { return m_pictureSize; }

    // Forgets every composed picture (an operator signed out: the next sees nothing of theirs).
    static void clearCache();

    // What a worker makes of the bytes for one box: the box-sized picture with its corners cut.
    struct Composed
    {
        QImage image;
        QSize pictureSize;
    };

Q_SIGNALS:
    void sourceChanged();
    void radiusChanged();
    void fillModeChanged();
    void statusChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    void load();
    // Reads the source's bytes (file or network) and asks for a composition once they are in.
    void fetch();
    // Composes the kept bytes for the current box on a worker thread; the result comes back
    // to this item unless its source, box or look changed meanwhile.
    void compose();
    void composed(quint64 generation, const QString &key, const Composed &result);
    void setStatus(Status status);
    void cancel();
    // What a composed picture depends on besides the source: the box in device pixels, the
    // corners and the fill.
    QString lookKey() const;
    qreal pixelRatio() const;
    // The box in device pixels, never past the largest edge composed.
    QSize pixelBox() const;
    QString cacheKey() const { return m_source.toString() + QLatin1Char('|') + lookKey(); }
    bool hasBox() const { return width() > 0 && height() > 0; }

    QUrl m_source;
    qreal m_radius = 0;
    FillMode m_fillMode = Cover;
    Status m_status = Null;
    // The source's encoded bytes, once read.
    QByteArray m_bytes;
    // The composed picture shown, and the look it was composed for (or is being composed for).
    QImage m_image;
    QString m_shownLook;
    QString m_pendingLook;
    QSize m_pictureSize;
    bool m_textureDirty = false;
    QPointer<BoundedFetch> m_fetch;
    // Counts loads and compositions, so that a result for an earlier source or look is dropped.
    quint64 m_generation = 0;
};
