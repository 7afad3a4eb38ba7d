#pragma once

#include "net/api_client.h"

#include <QCoro/QCoroTask>
#include <optional>

// Server call that rewrites the operator's draft: corrected, friendlier or more formal.
class SuggestionMessageProvider
{
public:
    static const QString failedMessage; // "Falha ao enviar mensagem para a API"

    explicit SuggestionMessageProvider(ApiClient &api) : m_api(api) {}

    // POST /app/suggestion-message {"message": text, "context": kind}. The suggested text, or
    // nullopt when the answer carries none ("message" absent or null). Any status but 200
    // throws failedMessage; a body that is not a JSON object, or a "message" that is not a
    // text, throws "Resposta inválida do servidor: …". Transport failures are passed on.
    QCoro::Task<std::optional<QString>> sendSuggestionMessage(const QString &message, const QString &context);

private:
    ApiClient &m_api;
};
