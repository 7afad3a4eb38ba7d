#include "providers/user_provider.h"


#include <QJsonObject>

namespace {

// Bodies are built outside the coroutines: gcc 12 rejects initializer lists in a coroutine frame.
QJsonObject searchBody(const QString &search)
{
    QJsonObject body;
    body.insert(QStringLiteral("search"), search);
    return body;
}

QJsonObject startBody(qint64 channelId, const QString &phone)
{
    QJsonObject body;
    body.insert(QStringLiteral("channel"), channelId);
    body.insert(QStringLiteral("phone"), phone);
    return body;
}

} // namespace

QCoro::Task<ApiResponse> UserProvider::getUser()
{
    co_return co_await m_api.get(QStringLiteral("/app/user"));
}

QCoro::Task<ApiResponse> UserProvider::canStartConversation()
{
    co_return co_await m_api.get(QStringLiteral("/app/start-conversation/can-start"));
}

QCoro::Task<ApiResponse> UserProvider::filterContacts(const QString &search)
{
    co_return co_await m_api.postJson(QStringLiteral("/app/start-conversation/contact/filter"),
                                      searchBody(search));
}

QCoro::Task<ApiResponse> UserProvider::startConversation(qint64 channelId, const QString &phone)
{
    co_return co_await m_api.postJson(QStringLiteral("/app/start-conversation"),
                                      startBody(channelId, phone));
}

QCoro::Task<ApiResponse> UserProvider::logout()
{
    co_return co_await m_api.postEmpty(QStringLiteral("/app/logout"));
}
