#include "providers/active_sessions_provider.h"

QCoro::Task<ApiResponse> ActiveSessionsProvider::getActiveSessions()
{
    co_return co_await m_api.get(QLatin1String("/app/operator/active-sessions"));
}
