#include "providers/suggestion_message_provider.h"

#include "app/zarvi_error.h"

#include <QJsonDocument>

const QString SuggestionMessageProvider::failedMessage = QStringLiteral("Falha ao enviar mensagem para a API");

namespace {

QJsonObject suggestionBody(const QString &message, const QString &context)
{
    QJsonObject body;
    body.insert(QLatin1String("message"), message);
    body.insert(QLatin1String("context"), context);
    return body;
}

QJsonObject decodeObject(const ApiResponse &answer)
{
    const QJsonDocument doc = answer.json();
    if (!doc.isObject())
        throw ZarviError(QStringLiteral("Resposta inválida do servidor: a sugestão não é um objeto JSON"));
    return doc.object();
}

} // namespace

QCoro::Task<QJsonObject> SuggestionMessageProvider::sendSuggestionMessage(const QString &message, const QString &context)
{
    const ApiResponse answer =
        co_await m_api.postJson(QStringLiteral("/app/suggestion-message"), suggestionBody(message, context));
    if (answer.status != 200)
        throw ZarviError(failedMessage);
    co_return decodeObject(answer);
}
