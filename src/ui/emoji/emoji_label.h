#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// A short text of emoji (a reaction) drawn once into a picture that later labels with the same
// text and size share. The first showing of an emoji at a size costs milliseconds (fallback
// fonts looked up, the glyph loaded), and every text item showing one costs about twice a
// plain text's layout; this item asks the font once per emoji and size, is then a texture, and
// can draw ahead of need (prepare). Emoji are drawn in colour, from "Noto Color Emoji".
class EmojiLabel : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int pixelSize READ pixelSize WRITE setPixelSize NOTIFY pixelSizeChanged)
    // For whatever in the text is not a colour emoji.
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit EmojiLabel(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    int pixelSize() const { return m_pixelSize; }
    void setPixelSize(int size);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // Draws these texts at this label's size and colour ahead of need, one per turn of the
    // event loop: the first showing of an emoji costs milliseconds, which a list opening would
    // otherwise pay.
    Q_INVOKABLE void prepare(const QStringList &texts);
    // How many pictures were drawn rather than taken from the shared ones.
    Q_INVOKABLE int drawnCount() const;

    // The picture of one text at one size, colour and device pixel ratio, and the text's size in
    // logical pixels (the implicit size, as a Text item's would be).
    struct Drawn
    {
        QImage image;
        QSizeF size;
    };
    static Drawn draw(const QString &text, int pixelSize, const QColor &color, qreal dpr);

Q_SIGNALS:
    void textChanged();
    void pixelSizeChanged();
    void colorChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    void refresh();

    QString m_text;
    int m_pixelSize = 13;
    QColor m_color = Qt::black;
    QImage m_image;
    bool m_textureDirty = false;
};
