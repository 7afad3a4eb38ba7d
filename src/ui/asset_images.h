#pragma once

#include <QQuickImageProvider>

class QQmlEngine;

// The client's own pictures (src/ui/assets/images) for Image items, as
// "image://assets/<file name>". An Image reading a file or qrc: path makes Qt Quick list every
// image format plugin first, loading them all (with the libraries they need) before the first
// frame; this provider decodes the one format the file's suffix names. Pictures come at their
// own size.
class AssetImageProvider : public QQuickImageProvider
{
public:
    AssetImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // Registers the provider with the engine under "assets".
    static void install(QQmlEngine &engine);
};
