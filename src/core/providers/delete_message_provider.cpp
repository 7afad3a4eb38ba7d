#include "providers/delete_message_provider.h"

#include <QJsonObject>

namespace {

QJsonObject deleteBody(qint64 messageId)
{
    QJsonObject body;
    body.insert(QLatin1String("message"), messageId);
    return body;
}

} // namespace

QCoro::Task<ApiResponse> DeleteMessageProvider::deleteMessage(qint64 messageId)
{
    co_return co_await m_api.postJson(QStringLiteral("/app/message/delete"), deleteBody(messageId),
                                      ApiClient::HeaderSet::JsonCallAcceptFirst);
}
