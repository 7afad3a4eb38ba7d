#pragma once

#include "net/api_client.h"

#include <QCoro/QCoroTask>

// Server client of the department queues and of the take.
class HoldingSessionsProvider
{
public:
    explicit HoldingSessionsProvider(ApiClient &api) : m_api(api) {}

    // GET /app/operator/holding-sessions; the answer is returned unexamined.
    QCoro::Task<ApiResponse> getHoldingSessions();
    // POST /app/operator/init-session with {"session": id}; the answer is returned unexamined.
    QCoro::Task<ApiResponse> initSession(qint64 sessionId);

private:
    ApiClient &m_api;
};
