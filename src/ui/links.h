#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

// Addresses the screens open or show: the system browser, the clipboard, maps and avatars.
class Links : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString serverUrl READ serverUrl CONSTANT)
    Q_PROPERTY(QString staticMapUrl READ staticMapUrl CONSTANT)

public:
    using QObject::QObject;

    // The configured server (server_url), for the pages of the server a screen links to.
    static QString serverUrl();
    // The static map picture every location view shows (maps_url, static_map_client/_signature).
    static QString staticMapUrl();

    // Opens a web address in the system browser; false (and a log line) when it cannot.
    Q_INVOKABLE static bool openUrl(const QString &url);
    // Opens a web address (http or https) in the system's browser or default application;
    // anything else a message may carry (file:, custom schemes) is refused. False when refused
    // or when the system cannot open it.
    Q_INVOKABLE static bool openWebLink(const QString &url);
    // The update's download: only web addresses are handed to the system (the link comes
    // from the server). False when it is not one or the system cannot open it.
    Q_INVOKABLE static bool openDownloadLink(const QString &url);
    // An absolute http or https address: the only media sources the views load from a message.
    Q_INVOKABLE static bool isWebLink(const QString &url);
    // Puts the text on the system clipboard; false when there is none.
    Q_INVOKABLE static bool copyToClipboard(const QString &text);
    // The maps site's search of a place, from the maps_url setting.
    Q_INVOKABLE static QString mapSearchUrl(double latitude, double longitude);
    // A profile picture's address (a server path or a full address); empty for none.
    Q_INVOKABLE static QString avatarUrl(const QString &profilePicture);
};
