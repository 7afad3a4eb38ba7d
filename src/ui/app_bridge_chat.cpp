// The conversation's part of the App bridge.
#include "app_bridge.h"

#include "chat_content.h"
#include "controllers/chat_controller.h"
#include "controllers/pusher_controller.h"
#include "models/message.h"
#include "models/session.h"
#include "utils/helpers.h"
#include "utils/html_sanitizer.h"

QString UiApp::formatMessage(const QString &text)
{
    return HtmlSanitizer::formatMessage(text);
}

QString UiApp::styledMessage(const QString &text)
{
    // Sanitises first and then rewrites the spans; toStyledText depends on the sanitiser's
    // canonical tags, so these two steps cannot be swapped.
    return ChatContent::toStyledText(HtmlSanitizer::formatMessage(text));
}

QString UiApp::styledHtml(const QString &html)
{
    // The same two steps as styledMessage, for content that is already HTML rather than plain text
    // that formatMessage would mark up.
    return ChatContent::toStyledText(HtmlSanitizer::sanitize(html));
}

QString UiApp::removeHtmlTags(const QString &text)
{
    return Helpers::removeHtmlTags(text);
}

QString UiApp::removeHtmlTagsToCopy(const QString &text)
{
    return Helpers::removeHtmlTagsToCopy(text);
}

QString UiApp::messageSummary(const QString &type, const QString &status, const QString &content)
{
    return Helpers::lastMessageTextFor(type, status, content);
}

QVariantMap UiApp::messageView(const QString &type, const QString &content)
{
    return ChatContent::messageView(type, content);
}

QVariantMap UiApp::quoteView(const QString &type, const QString &content)
{
    return ChatContent::quoteView(type, content);
}

QString UiApp::webAddress(const QString &text)
{
    return ChatContent::firstWebAddress(text);
}

QString UiApp::textWithoutAddress(const QString &text, const QString &address)
{
    return ChatContent::withoutAddress(text, address);
}

bool UiApp::isLongText(const QString &text)
{
    return ChatContent::isLongText(text);
}

QString UiApp::textExcerpt(const QString &text)
{
    return ChatContent::excerpt(text);
}

QStringList UiApp::textPages(const QString &text)
{
    return ChatContent::pages(text);
}

QString UiApp::messageTime(Message *message)
{
    // A null message gives an empty string instead of being dereferenced.
    return message ? Helpers::getMessageDate(*message) : QString();
}

int UiApp::openMessagePosition(qint64 messageId) const
{
    const Session *open = chat()->sessionPtr();
    // With no open session there is nothing to search, so the result is -1, the same value as a
    // message that is not found.
    if (!open)
        return -1;
    // A linear scan by id over the session's own list: the result is a session position, which
    // ChatMessagesModel::rowOfSessionRow turns into a view row.
    return open->messages()->indexOf([messageId](const QSharedPointer<Message> &m) { return m->id() == messageId; });
}

void UiApp::followOperatorChannels()
{
    // Does nothing when no pusher controller is present.
    if (PusherController *p = pusher())
        p->activeSessionsEvents();
}
