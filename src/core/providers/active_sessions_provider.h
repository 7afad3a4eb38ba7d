#pragma once

#include "net/api_client.h"

#include <QCoro/QCoroTask>

// Server client of the operator's active sessions.
class ActiveSessionsProvider
{
public:
    explicit ActiveSessionsProvider(ApiClient &api) : m_api(api) {}

    // GET /app/operator/active-sessions; the answer is returned unexamined.
    QCoro::Task<ApiResponse> getActiveSessions();

private:
    ApiClient &m_api;
};
