#pragma once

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

private:
    std::unique_ptr<QSGTexture> m_texture;
};
