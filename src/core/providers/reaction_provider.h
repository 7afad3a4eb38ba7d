#pragma once

#include "net/api_client.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>

// Server call of the message reactions: adding an emoji to a message or taking the
// operator's reaction away. Returns the raw answer; the controller judges the status.
class ReactionProvider
{
public:
    // The text that asks the server to drop the operator's reaction instead of adding one.
    static const QString removeMarker; // "remove"

    explicit ReactionProvider(ApiClient &api) : m_api(api) {}

    // {"messageId": id, "reaction": emoji or "remove"}
    static QJsonObject reactionBody(qint64 messageId, const QString &reaction);

    // POST /app/message/react with the JSON call headers (content-type first).
    QCoro::Task<ApiResponse> sendReaction(const QJsonObject &body);

private:
    ApiClient &m_api;
};
