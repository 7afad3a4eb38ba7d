#pragma once

#include "models/session.h"
#include "net/api_client.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSharedPointer>

// Server client of the operator's active sessions.
class ActiveSessionsProvider
{
public:
    explicit ActiveSessionsProvider(ApiClient &api) : m_api(api) {}

    // GET /app/operator/active-sessions: the sessions of a 200 answer. Another status throws
    // "status <n>"; a bad record fails the whole list (RecordError).
    QCoro::Task<QList<QSharedPointer<Session>>> getActiveSessions();

private:
    ApiClient &m_api;
};
