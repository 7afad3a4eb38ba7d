/*
 * Posts message reactions, either an emoji or the remove marker, through one private post. The two
 * public calls differ only in the reaction text and the failure prefix. post puts that prefix in
 * front of a caught ZarviError's message, or in front of the body of a non-200 answer, so the
 * error names the operation.
 */
#include "providers/reaction_provider.h"

#include "app/zarvi_error.h"
#include "net/routes.h"

#include <QJsonObject>

const QString ReactionProvider::removeMarker = QStringLiteral("remove");
const QString ReactionProvider::reactFailed = QStringLiteral("Erro ao reagir: ");
const QString ReactionProvider::removeFailed = QStringLiteral("Erro ao remover reação: ");

namespace {

QJsonObject reactionBody(qint64 messageId, const QString &reaction)
{
    QJsonObject body;
    body.insert(QLatin1String("messageId"), messageId);
    body.insert(QLatin1String("reaction"), reaction);
    return body;
}

void requireReacted(const ApiResponse &answer, const QString &failurePrefix)
{
    // Only exactly 200 counts as done; any other status throws with the answer's body appended,
    // and that includes other 2xx codes.
    if (answer.status != 200)
        throw ZarviError(failurePrefix + answer.bodyForMessage());
}

} // namespace

QCoro::Task<void> ReactionProvider::sendReaction(qint64 messageId, QString emoji)
{
    co_await post(messageId, std::move(emoji), reactFailed);
}

QCoro::Task<void> ReactionProvider::removeReaction(qint64 messageId)
{
    co_await post(messageId, removeMarker, removeFailed);
}

QCoro::Task<void> ReactionProvider::post(qint64 messageId, QString reaction, QString failurePrefix)
{
    ApiResponse answer;
    try {
        answer = co_await m_api.postJson(Routes::reactToMessage, reactionBody(messageId, reaction),
                                         ApiClient::HeaderSet::JsonCall);
    } catch (const ZarviError &e) {
        // Rethrown with the operation's prefix, so a failed remove reads differently from a failed
        // react.
        throw ZarviError(failurePrefix + e.message());
    }
    requireReacted(answer, failurePrefix);
}
