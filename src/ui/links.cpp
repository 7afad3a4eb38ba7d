/*
 * Static helpers the QML screens call for addresses: the configured server, maps and avatars built
 * from the settings, handing links to the system, and writing to the clipboard.
 */
#include "links.h"

#include "app/log_categories.h"
#include "app/settings.h"
#include "utils/helpers.h"
#include "utils/media_views.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QUrl>

QString Links::serverUrl()
{
    return Settings::current().serverUrl;
}

QString Links::staticMapUrl()
{
    const Settings &s = Settings::current();
    return MediaViews::staticMapUrl(s.mapsUrl, s.staticMapClient, s.staticMapSignature);
}

bool Links::openUrl(const QString &url)
{
    if (QDesktopServices::openUrl(QUrl(url)))
        return true;
    // The logged line leaves out the address.
    qCWarning(lcUi).noquote() << "Não foi possível abrir o link.";
    return false;
}

bool Links::openWebLink(const QString &url)
{
    if (!MediaViews::isWebLink(url)) {
        qCWarning(lcUi).noquote() << "Não foi possível abrir o link.";
        return false;
    }
    // Re-parsed in strict mode and handed on as a string; openUrl can still fail and log.
    return openUrl(QUrl(url, QUrl::StrictMode).toString());
}

bool Links::openDownloadLink(const QString &url)
{
    // Same scheme check as any web link from a message.
    return openWebLink(url);
}

bool Links::isWebLink(const QString &url)
{
    return MediaViews::isWebLink(url);
}

bool Links::copyToClipboard(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    // Some platforms refuse silently (another application holds the clipboard).
    return clipboard->text() == text;
}

QString Links::mapSearchUrl(double latitude, double longitude)
{
    return MediaViews::mapSearchUrl(Settings::current().mapsUrl, latitude, longitude);
}

QString Links::avatarUrl(const QString &profilePicture)
{
    // An empty picture yields an empty address without calling the helper.
    return profilePicture.isEmpty() ? QString() : Helpers::getUserAvatarUrl(profilePicture);
}
