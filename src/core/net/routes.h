/*
 * Keeps each server path as a compile-time Latin-1 view, so naming a route allocates nothing until
 * a caller turns it into a QString or URL. Paths that carry a record id are inline functions
 * instead, each formatting a fresh QString with the id written into it. The Pusher client takes
 * channelAuth as the default for its Options::authPath.
 */
#pragma once

#include <QLatin1StringView>
#include <QString>

// Every path the client asks of the server, relative to its base URL (the notification icon
// to the asset URL). Named once here so that a path is never spelled twice.
namespace Routes {

// The operator's account
inline constexpr QLatin1StringView login{"/app/sanctum/token"};
inline constexpr QLatin1StringView user{"/app/user"};
inline constexpr QLatin1StringView logout{"/app/logout"};
inline constexpr QLatin1StringView canStartConversation{"/app/start-conversation/can-start"};
inline constexpr QLatin1StringView filterContacts{"/app/start-conversation/contact/filter"};
inline constexpr QLatin1StringView startConversation{"/app/start-conversation"};
inline constexpr QLatin1StringView latestVersion{"/app/latest-version"};
inline constexpr QLatin1StringView suggestionMessage{"/app/suggestion-message"};

// Queues and sessions
inline constexpr QLatin1StringView activeSessions{"/app/operator/active-sessions"};
inline constexpr QLatin1StringView holdingSessions{"/app/operator/holding-sessions"};
inline constexpr QLatin1StringView initSession{"/app/operator/init-session"};
// fixedSession below builds on this same prefix, adding "/<id>/fixed" after it.
inline constexpr QLatin1StringView session{"/app/operator/session"};
// QString::arg writes the id in decimal, so fixedSession(42) yields
// "/app/operator/session/42/fixed" and a negative id keeps its minus sign.
inline QString fixedSession(qint64 sessionId)
{
    return QStringLiteral("/app/operator/session/%1/fixed").arg(sessionId);
}
// The operator actions from here to toggleTag are fixed strings with no id in the path.
inline constexpr QLatin1StringView transferSession{"/app/operator/transfer-session"};
inline constexpr QLatin1StringView putOnHold{"/app/operator/put-on-hold"};
inline constexpr QLatin1StringView endSession{"/app/operator/end-session"};
inline constexpr QLatin1StringView addContact{"/app/operator/add-contact"};
inline constexpr QLatin1StringView messageTemplates{"/app/operator/message-templates"};
inline constexpr QLatin1StringView locations{"/app/operator/get-locations"};
inline constexpr QLatin1StringView operators{"/app/operator/get-operators"};
inline constexpr QLatin1StringView operatorsManager{"/app/operator/get-operators-manager"};
inline constexpr QLatin1StringView costumer{"/app/costumer"};
inline constexpr QLatin1StringView tags{"/app/tags"};
// Sits under the tags path, one segment deeper, as "/app/tags/toggle".
inline constexpr QLatin1StringView toggleTag{"/app/tags/toggle"};

// Messages
inline constexpr QLatin1StringView textMessage{"/app/message/text"};
inline constexpr QLatin1StringView editMessage{"/app/message/edit"};
inline constexpr QLatin1StringView deleteMessage{"/app/message/delete"};
inline constexpr QLatin1StringView reactToMessage{"/app/message/react"};
// Each attachment kind has its own path under "/app/attach/".
inline constexpr QLatin1StringView attachAudio{"/app/attach/audio"};
inline constexpr QLatin1StringView attachImage{"/app/attach/image"};
inline constexpr QLatin1StringView attachDocument{"/app/attach/document"};
inline constexpr QLatin1StringView attachLocation{"/app/attach/location"};
inline constexpr QLatin1StringView attachContact{"/app/attach/contact"};

// Scheduled messages
inline constexpr QLatin1StringView scheduledMessages{"/app/schedule-messages/get"};
// Differs from scheduledMessages only in its last segment, "get-api" rather than "get".
inline constexpr QLatin1StringView costumerScheduledMessages{"/app/schedule-messages/get-api"};
inline constexpr QLatin1StringView createScheduledMessage{"/app/schedule-messages/create"};
// editScheduledMessage(7) yields "/app/schedule-messages/edit/7".
inline QString editScheduledMessage(qint64 id)
{
    return QStringLiteral("/app/schedule-messages/edit/%1").arg(id);
}
// Same shape as editScheduledMessage but with an "edit-api" segment, so apiEditScheduledMessage(7)
// yields "/app/schedule-messages/edit-api/7".
inline QString apiEditScheduledMessage(qint64 id)
{
    return QStringLiteral("/app/schedule-messages/edit-api/%1").arg(id);
}
// deleteScheduledMessage(7) yields "/app/schedule-messages/delete/7".
inline QString deleteScheduledMessage(qint64 id)
{
    return QStringLiteral("/app/schedule-messages/delete/%1").arg(id);
}

// Realtime channel authorisation
inline constexpr QLatin1StringView channelAuth{"/broadcasting/auth"};

// On the asset URL
inline constexpr QLatin1StringView notificationIcon{"/app/assets/zarvi_notification_icon.png"};

} // namespace Routes
