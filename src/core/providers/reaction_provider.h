#pragma once

#include "net/api_client.h"

#include <QCoro/QCoroTask>

// Server call of the message reactions: adding an emoji to a message or taking the
// operator's reaction away.
class ReactionProvider
{
public:
    // The text that asks the server to drop the operator's reaction instead of adding one.
    static const QString removeMarker; // "remove"
    static const QString reactFailed;  // "Erro ao reagir: "
    static const QString removeFailed; // "Erro ao remover reação: "

    explicit ReactionProvider(ApiClient &api) : m_api(api) {}

    // POST /app/message/react {"messageId": id, "reaction": emoji or "remove"} with the JSON
    // call headers (content-type first). A status other than 200 throws reactFailed (or
    // removeFailed) + the answer's body, a failed request the same prefix + the failure.
    QCoro::Task<void> sendReaction(qint64 messageId, QString emoji);
    QCoro::Task<void> removeReaction(qint64 messageId);

private:
    QCoro::Task<void> post(qint64 messageId, QString reaction, QString failurePrefix);

    ApiClient &m_api;
};
