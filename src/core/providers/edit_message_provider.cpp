#include "providers/edit_message_provider.h"

#include <QJsonObject>

namespace {

// Outside the coroutine: gcc 12 rejects initializer lists in a coroutine frame.
QJsonObject editBody(qint64 messageId, const QString &text)
{
    QJsonObject body;
    body.insert(QLatin1String("message"), messageId);
    body.insert(QLatin1String("text"), text);
    return body;
}

} // namespace

QCoro::Task<ApiResponse> EditMessageProvider::editMessage(qint64 messageId, const QString &text)
{
    co_return co_await m_api.postJson(QStringLiteral("/app/message/edit"), editBody(messageId, text),
                                      ApiClient::HeaderSet::JsonCallAcceptFirst);
}
