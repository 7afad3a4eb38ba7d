#include "providers/holding_sessions_provider.h"

#include <QJsonObject>

QCoro::Task<ApiResponse> HoldingSessionsProvider::getHoldingSessions()
{
    co_return co_await m_api.get(QLatin1String("/app/operator/holding-sessions"));
}

QCoro::Task<ApiResponse> HoldingSessionsProvider::initSession(qint64 sessionId)
{
    // QStringLiteral inside a coroutine body trips GCC 12 ("array used as initializer").
    QJsonObject body;
    body.insert(QLatin1String("session"), sessionId);
    co_return co_await m_api.postJson(QLatin1String("/app/operator/init-session"), body);
}
