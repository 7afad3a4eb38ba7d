#pragma once

#include "net/api_client.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>

// Server call that rewrites the operator's draft: corrected, friendlier or more formal.
class SuggestionMessageProvider
{
public:
    static const QString failedMessage; // "Falha ao enviar mensagem para a API"

    explicit SuggestionMessageProvider(ApiClient &api) : m_api(api) {}

    // POST /app/suggestion-message {"message": text, "context": kind}. Returns the answer's
    // object on status 200; any other status throws failedMessage, and a 200 whose body is not
    // a JSON object throws too. Transport failures are passed on.
    QCoro::Task<QJsonObject> sendSuggestionMessage(const QString &message, const QString &context);

private:
    ApiClient &m_api;
};
