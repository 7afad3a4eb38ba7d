#include "providers/reaction_provider.h"

const QString ReactionProvider::removeMarker = QStringLiteral("remove");

QJsonObject ReactionProvider::reactionBody(qint64 messageId, const QString &reaction)
{
    QJsonObject body;
    body.insert(QLatin1String("messageId"), messageId);
    body.insert(QLatin1String("reaction"), reaction);
    return body;
}

QCoro::Task<ApiResponse> ReactionProvider::sendReaction(const QJsonObject &body)
{
    co_return co_await m_api.postJson(QStringLiteral("/app/message/react"), body, ApiClient::HeaderSet::JsonCall);
}
