/*
 * Sends the operator's draft and its context for a suggested rewrite, and reads the suggestion
 * from the answer's "message". sendSuggestionMessage posts the body and hands the response to
 * decodeSuggestion. decodeSuggestion gives one of three outcomes: the text, nullopt when there is
 * no suggestion, or a ZarviError for a bad status or a badly shaped body.
 */
#include "providers/suggestion_message_provider.h"

#include "app/zarvi_error.h"
#include "net/routes.h"

#include <QJsonDocument>
#include <QJsonObject>

const QString SuggestionMessageProvider::failedMessage = QStringLiteral("Falha ao enviar mensagem para a API");

namespace {

QJsonObject suggestionBody(const QString &message, const QString &context)
{
    QJsonObject body;
    body.insert(QLatin1String("message"), message);
    body.insert(QLatin1String("context"), context);
    return body;
}

// Read through ApiResponse::json(), whose refusal of a body that is not JSON names Qt's reason.
std::optional<QString> decodeSuggestion(const ApiResponse &answer)
{
    // The status is checked before the body, so a failed call never reaches JSON decoding.
    if (answer.status != 200)
        throw ZarviError(SuggestionMessageProvider::failedMessage);
    const QJsonDocument doc = answer.json();
    if (!doc.isObject())
        throw ZarviError(QStringLiteral("Resposta inválida do servidor: a sugestão não é um objeto JSON"));
    const QJsonValue message = doc.object().value(QLatin1String("message"));
    // Absent and null both mean there is no suggestion, which is not an error; a number or an
    // object in their place does throw.
    if (message.isUndefined() || message.isNull())
        return std::nullopt;
    if (!message.isString())
        throw ZarviError(QStringLiteral("Resposta inválida do servidor: \"message\" não é um texto"));
    return message.toString();
}

} // namespace

QCoro::Task<std::optional<QString>> SuggestionMessageProvider::sendSuggestionMessage(const QString &message,
                                                                                     const QString &context)
{
    const ApiResponse answer = co_await m_api.postJson(Routes::suggestionMessage, suggestionBody(message, context));
    co_return decodeSuggestion(answer);
}
