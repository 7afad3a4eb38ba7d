/*
 * Exposes text helpers to QML as thin pass-throughs to HtmlSanitizer, ChatContent and Helpers,
 * adding no logic of its own.
 */
#include "text_format.h"

#include "chat_content.h"
#include "utils/helpers.h"
#include "utils/html_sanitizer.h"

QString TextFormat::formatMessage(const QString &text)
{
    return HtmlSanitizer::formatMessage(text);
}

QString TextFormat::styledMessage(const QString &text)
{
    // Plain message text is first formatted by the sanitizer, then converted to styled text;
    // styledHtml instead sanitizes raw HTML before the same conversion.
    return ChatContent::toStyledText(HtmlSanitizer::formatMessage(text));
}

QString TextFormat::styledHtml(const QString &html)
{
    return ChatContent::toStyledText(HtmlSanitizer::sanitize(html));
}

QString TextFormat::whatsAppParser(const QString &text)
{
    return Helpers::whatsAppParser(text);
}

QString TextFormat::sanitizeHtml(const QString &html)
{
    return HtmlSanitizer::sanitize(html);
}

QString TextFormat::removeHtmlTags(const QString &text)
{
    return Helpers::removeHtmlTags(text);
}

QString TextFormat::removeHtmlTagsToCopy(const QString &text)
{
    return Helpers::removeHtmlTagsToCopy(text);
}

QString TextFormat::messageSummary(const QString &type, const QString &status, const QString &content)
{
    return Helpers::lastMessageTextFor(type, status, content);
}

QString TextFormat::webAddress(const QString &text)
{
    // Returns whatever ChatContent finds as the first web address, for textWithoutAddress to
    // remove afterwards.
    return ChatContent::firstWebAddress(text);
}

QString TextFormat::textWithoutAddress(const QString &text, const QString &address)
{
    return ChatContent::withoutAddress(text, address);
}

bool TextFormat::isLongText(const QString &text)
{
    return ChatContent::isLongText(text);
}

QString TextFormat::textExcerpt(const QString &text)
{
    return ChatContent::excerpt(text);
}

QStringList TextFormat::textPages(const QString &text)
{
    return ChatContent::pages(text);
}

QString TextFormat::messageTime(const QDateTime &createdAt)
{
    return Helpers::formatTime(createdAt);
}
