#pragma once

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QSGTexture>

#include <memory>

// A scene-graph node showing one picture: it owns the texture it shows and drops the previous
// one once the next is in place.
class PictureNode : public QSGSimpleTextureNode
{
public:
    void setPicture(QSGTexture *texture)
    {
        setTexture(texture);
        m_texture.reset(texture);
    }

    // An item's updatePaintNode: `image` shown at `rect` (no node without a picture or with an
    // empty rect), its texture made again when `textureDirty`, which this clears.
    static QSGNode *show(QSGNode *oldNode, QQuickItem *item, const QImage &image, bool &textureDirty,
                         const QRectF &rect)
    {
        auto *node = static_cast<PictureNode *>(oldNode);
        if (image.isNull() || rect.isEmpty()) {
            delete node;
            return nullptr;
        }
        if (!node) {
            node = new PictureNode;
            node->setFiltering(QSGTexture::Linear);
            textureDirty = true;
        }
        if (textureDirty) {
            node->setPicture(item->window()->createTextureFromImage(image));
            textureDirty = false;
        }
        node->setRect(rect);
        return node;
    }

private:
    std::unique_ptr<QSGTexture> m_texture;
};
