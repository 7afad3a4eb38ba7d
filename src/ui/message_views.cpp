/*
 * Static helpers that turn message data into maps and lists for QML delegates. Most forward to
 * ChatContent, MediaViews, VCard or MessageOptions; imageContent and openMessagePosition also look
 * up the registry's ImageSenderController and ChatController for live state.
 */
#include "message_views.h"

#include "chat_content.h"
#include "qml_controllers.h"

#include "controllers/chat_controller.h"
#include "controllers/image_sender_controller.h"
#include "models/message.h"
#include "models/session.h"
#include "utils/media_views.h"
#include "utils/message_options.h"
#include "utils/vcard.h"

#include <QDateTime>
#include <QFileInfo>
#include <QUrl>

MessageViews::MessageViews(QObject *parent) : QObject(parent)
{
    // QML's first use of this singleton sets up the shared hooks.
    screens::installHooks();
}

QVariantMap MessageViews::messageView(const QString &type, const QString &content)
{
    return ChatContent::messageView(type, content);
}

QVariantMap MessageViews::quoteView(const QString &type, const QString &content)
{
    return ChatContent::quoteView(type, content);
}

QVariantMap MessageViews::imageContent(const QString &content)
{
    MediaViews::ImageContent image = MediaViews::readImageContent(content);
    // A local path in a content is kept only when the image sender reports it as its own file; any
    // other path is cleared, leaving localUrl empty.
    if (!image.localPath.isEmpty()
        && !ServiceRegistry::instance().find<ImageSenderController>()->isOwnFile(image.localPath))
        image.localPath.clear();
    // Only a regular file: a device or pipe named in a content would block the image loader.
    const QFileInfo local(image.localPath);
    // absoluteFilePath turns a relative path into a full file URL.
    const bool usable = !image.localPath.isEmpty() && local.isFile() && local.isReadable();
    return {{QStringLiteral("url"), image.url},
            {QStringLiteral("localPath"), image.localPath},
            {QStringLiteral("localUrl"), usable ? QUrl::fromLocalFile(local.absoluteFilePath()).toString() : QString()},
            {QStringLiteral("caption"), image.caption}};
}

QVariantMap MessageViews::readVCard(const QString &text)
{
    const VCard card = VCard::read(text);
    return {{QStringLiteral("name"), card.name}, {QStringLiteral("phone"), card.phone}};
}

QString MessageViews::mediaClock(qint64 milliseconds)
{
    return MediaViews::clockText(milliseconds);
}

QVariantList MessageViews::messageOptions(Message *message)
{
    // A message the server has not given an id yet (a text on its way, a failed send) has
    // nothing to act on.
    if (!message || message->id() == 0)
        return {};
    return MessageOptions::menuEntries(*message, QDateTime::currentDateTime());
}

int MessageViews::openMessagePosition(qint64 messageId)
{
    // No open conversation gives -1.
    const Session *open = ServiceRegistry::instance().find<ChatController>()->sessionPtr();
    if (!open)
        return -1;
    // A linear search of the loaded messages by id.
    return open->messages()->indexOf([messageId](const QSharedPointer<Message> &m) { return m->id() == messageId; });
}
