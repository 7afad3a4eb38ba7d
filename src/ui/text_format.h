#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

// How server text becomes what a text item may show: WhatsApp emphasis, the allowlist
// sanitiser, summaries, long texts in pages, a message's time. Pure functions.
class TextFormat : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Message text as the rich-text views may show it: WhatsApp emphasis, then the allowlist
    // sanitiser. No rich-text view gets server text any other way.
    Q_INVOKABLE static QString formatMessage(const QString &text);
    // The same for the message list's light text items (Text.StyledText).
    Q_INVOKABLE static QString styledMessage(const QString &text);
    // Formatted HTML (whatsAppParser's) through the sanitiser, for those text items.
    Q_INVOKABLE static QString styledHtml(const QString &html);
    // WhatsApp emphasis as HTML. Not safe to render by itself: views pass it through
    // sanitizeHtml (EditedMessageWidget does).
    Q_INVOKABLE static QString whatsAppParser(const QString &text);
    // HTML through the allowlist sanitiser: only the client's own formatting tags survive.
    Q_INVOKABLE static QString sanitizeHtml(const QString &html);
    // Every tag as "*" (a quote's text), or removed (copying, a deleted operator message).
    Q_INVOKABLE static QString removeHtmlTags(const QString &text);
    Q_INVOKABLE static QString removeHtmlTagsToCopy(const QString &text);
    // A message in a few words, as the sessions list shows the last one ("Imagem", a link's text).
    Q_INVOKABLE static QString messageSummary(const QString &type, const QString &status, const QString &content);
    // The first http(s) address of a text, and the text without it.
    Q_INVOKABLE static QString webAddress(const QString &text);
    Q_INVOKABLE static QString textWithoutAddress(const QString &text, const QString &address);
    // A message longer than it shows: its beginning, and the whole in pages (ChatContent).
    Q_INVOKABLE static bool isLongText(const QString &text);
    Q_INVOKABLE static QString textExcerpt(const QString &text);
    Q_INVOKABLE static QStringList textPages(const QString &text);
    // A message's time under its bubble, "HH:mm" (a message's createdAt; empty when invalid).
    Q_INVOKABLE static QString messageTime(const QDateTime &createdAt);
};
