#pragma once

#include <QQmlNetworkAccessManagerFactory>

class QQmlEngine;

// The network access of the QML engine's own loaders (Image items showing avatars, stickers
// and pictures from messages): every http(s) load bounded like a picture (32 MiB, 60 s, 30 s
// without a byte), only from the public internet or the configured server's origins, judged
// again at each redirect, with no cookies or credentials; other schemes refused but local
// files, qrc: and data:. image:// providers and local files do not go through it.
class EngineNetworkFactory : public QQmlNetworkAccessManagerFactory
{
public:
    // Called on each thread that loads (Qt Quick reads pictures on a thread of its own).
    QNetworkAccessManager *create(QObject *parent) override;

    // Gives the engine this factory; set before anything is loaded.
    static void install(QQmlEngine &engine);
};
