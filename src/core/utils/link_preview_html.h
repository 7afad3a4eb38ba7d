#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// What a web page says about itself for a link preview: og:title (else <title>),
// og:description (else the description meta tag) and og:image, as plain text and an absolute
// http(s) address. Pure, so tables of pages can check it.
struct LinkPreviewInfo
{
    QString title;
    QString description;
    QString image;

    bool isEmpty() const { return title.isEmpty() && description.isEmpty() && image.isEmpty(); }
    static LinkPreviewInfo fromHtml(const QByteArray &html, const QUrl &pageUrl, const QByteArray &contentType = {});
};
