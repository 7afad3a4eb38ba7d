#pragma once

#include "net/api_client.h"

#include <QCoro/QCoroTask>

// Server client of the pinned flag of an active session.
class FixSessionProvider
{
public:
    explicit FixSessionProvider(ApiClient &api) : m_api(api) {}

    // POST /app/operator/session/<id>/fixed {"is_fixed": fixed}; the answer unexamined.
    QCoro::Task<ApiResponse> setFixed(bool fixed, qint64 sessionId);

private:
    ApiClient &m_api;
};
