#include "emoji_label.h"

#include "emoji_store.h"
#include "picture_node.h"

#include <QCache>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Reactions come from a handful of emoji: a few dozen pictures of a few kilobytes each.
QCache<QString, EmojiLabel::Drawn> &drawnCache()
{
    static QCache<QString, EmojiLabel::Drawn> cache(256);
    return cache;
}

int drawn = 0;

} // namespace

EmojiLabel::EmojiLabel(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void EmojiLabel::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    refresh();
}

void EmojiLabel::setPixelSize(int size)
{
    if (m_pixelSize == size || size <= 0)
        return;
    m_pixelSize = size;
    Q_EMIT pixelSizeChanged();
    refresh();
}

void EmojiLabel::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    refresh();
}

int EmojiLabel::drawnCount() const
{
    return drawn;
}

void EmojiLabel::prepare(const QStringList &texts)
{
    if (texts.isEmpty())
        return;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : qGuiApp->devicePixelRatio();
    draw(texts.constFirst(), m_pixelSize, m_color, dpr);
    const QStringList rest = texts.mid(1);
    if (!rest.isEmpty())
        QTimer::singleShot(0, this, [this, rest] { prepare(rest); });
}

EmojiLabel::Drawn EmojiLabel::draw(const QString &text, int pixelSize, const QColor &color, qreal dpr)
{
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(pixelSize).arg(color.rgba()).arg(dpr).arg(text);
    if (const Drawn *cached = drawnCache().object(key))
        return *cached;
    ++drawn;
    // The application's font at that size, as a Text item with only its pixel size set: the
    // label takes the size such a text would.
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    const QFontMetricsF metrics(font);
    // Qt 6.4 draws emoji in colour only from the colour font named explicitly (its fallback
    // takes DejaVu's black-and-white faces and hearts), and hands U+FE0F, with the part of a
    // sequence after it, to another font.
    QFont emojiFont = font;
    emojiFont.setFamilies({QStringLiteral("Noto Color Emoji"), font.family()});
    const QFontMetricsF emojiMetrics(emojiFont);
    const QString glyphs = EmojiStore::glyphs(text);
    Drawn result;
    result.size = QSizeF(std::ceil(emojiMetrics.horizontalAdvance(glyphs)), std::ceil(metrics.height()));
    // The picture may stand a little taller than the label (the colour font's lines are): it is
    // shown centred on it.
    const QSizeF canvas(result.size.width(), std::max(result.size.height(), std::ceil(emojiMetrics.height())));
    const QSize pixels = (canvas * dpr).toSize();
    if (!pixels.isEmpty()) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setFont(emojiFont);
        painter.setPen(color);
        painter.drawText(QRectF(QPointF(0, 0), canvas), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, glyphs);
        painter.end();
        result.image = image;
    }
    drawnCache().insert(key, new Drawn(result), 1);
    return result;
}

void EmojiLabel::componentComplete()
{
    QQuickItem::componentComplete();
    refresh();
}

void EmojiLabel::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        refresh();
}

void EmojiLabel::refresh()
{
    if (!isComponentComplete())
        return;
    // Before the item is in a window, the screen's ratio stands in for the window's.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : qGuiApp->devicePixelRatio();
    const Drawn d = m_text.isEmpty() ? Drawn{} : draw(m_text, m_pixelSize, m_color, dpr);
    setImplicitSize(d.size.width(), d.size.height());
    // A reused row given the same reaction keeps its texture.
    if (d.image.cacheKey() == m_image.cacheKey())
        return;
    m_image = d.image;
    m_textureDirty = true;
    update();
}

QSGNode *EmojiLabel::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    // At its own size, centred in the item.
    const QSizeF shown = m_image.deviceIndependentSize();
    const QRectF rect(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    return PictureNode::show(oldNode, this, m_image, m_textureDirty, width() > 0 && height() > 0 ? rect : QRectF());
}
