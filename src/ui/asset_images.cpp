#include "asset_images.h"

#include <QFileInfo>
#include <QImageReader>
#include <QQmlEngine>

AssetImageProvider::AssetImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage AssetImageProvider::requestImage(const QString &id, QSize *size, const QSize &)
{
    // A plain file name: nothing outside the pictures folder.
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || id.contains(QLatin1Char('\\'))
        || id.startsWith(QLatin1Char('.')))
        return {};
    QImageReader reader(QStringLiteral(":/Zarvi/Ui/assets/images/") + id, QFileInfo(id).suffix().toLower().toLatin1());
    // The suffix names the format: no plugin is asked to recognise the contents.
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (size)
        *size = image.size();
    return image;
}

void AssetImageProvider::install(QQmlEngine &engine)
{
    engine.addImageProvider(QStringLiteral("assets"), new AssetImageProvider);
}
