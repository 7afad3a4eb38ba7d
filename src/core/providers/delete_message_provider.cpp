/*
 * Deletes one message. Both a failed request and a status other than 200 surface as a ZarviError
 * that starts with failedPrefix. Other exception types pass through unchanged.
 */
#include "providers/delete_message_provider.h"

#include "app/zarvi_error.h"
#include "net/routes.h"

#include <QJsonObject>

const QString DeleteMessageProvider::failedPrefix = QStringLiteral("Erro ao deletar a mensagem: ");

namespace {

QJsonObject deleteBody(qint64 messageId)
{
    QJsonObject body;
    body.insert(QLatin1String("message"), messageId);
    return body;
}

void requireDeleted(const ApiResponse &answer)
{
    if (answer.status != 200)
        throw ZarviError(DeleteMessageProvider::failedPrefix + answer.bodyForMessage());
}

} // namespace

QCoro::Task<void> DeleteMessageProvider::deleteMessage(qint64 messageId)
{
    ApiResponse answer;
    // Only the request sits inside the try, so the error thrown by requireDeleted is not caught
    // here and prefixed a second time.
    try {
        answer = co_await m_api.postJson(Routes::deleteMessage, deleteBody(messageId),
                                         ApiClient::HeaderSet::JsonCallAcceptFirst);
    } catch (const ZarviError &e) {
        throw ZarviError(failedPrefix + e.message());
    }
    // Any status but 200 fails, including other 2xx codes.
    requireDeleted(answer);
}
