/*
 * Replaces a message's text with the body {"message": id, "text": text}. A request failure is
 * rethrown with failedPrefix added. A status other than 200 throws failedPrefix plus the answer's
 * body. Only ZarviError is rewrapped.
 */
#include "providers/edit_message_provider.h"

#include "app/zarvi_error.h"
#include "net/routes.h"

#include <QJsonObject>

const QString EditMessageProvider::failedPrefix = QStringLiteral("Erro ao editar a mensagem: ");

namespace {

// Outside the coroutine: gcc 12 rejects initializer lists in a coroutine frame.
QJsonObject editBody(qint64 messageId, const QString &text)
{
    QJsonObject body;
    body.insert(QLatin1String("message"), messageId);
    body.insert(QLatin1String("text"), text);
    return body;
}

void requireEdited(const ApiResponse &answer)
{
    if (answer.status != 200)
        throw ZarviError(EditMessageProvider::failedPrefix + answer.bodyForMessage());
}

} // namespace

QCoro::Task<void> EditMessageProvider::editMessage(qint64 messageId, const QString &text)
{
    ApiResponse answer;
    try {
        // The try wraps only the request; requireEdited runs after it, so its own ZarviError is
        // not caught and prefixed twice.
        answer = co_await m_api.postJson(Routes::editMessage, editBody(messageId, text),
                                         ApiClient::HeaderSet::JsonCallAcceptFirst);
    } catch (const ZarviError &e) {
        throw ZarviError(failedPrefix + e.message());
    }
    requireEdited(answer);
}
