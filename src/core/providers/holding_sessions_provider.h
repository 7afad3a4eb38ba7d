#pragma once

#include "models/department.h"
#include "net/api_client.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSharedPointer>

// Server client of the department queues and of the take.
class HoldingSessionsProvider
{
public:
    // The server's word on a take: refused with 403 when another operator took it first.
    enum class Take { Taken, Refused, TakenByOther };

    explicit HoldingSessionsProvider(ApiClient &api) : m_api(api) {}

    // GET /app/operator/holding-sessions: the departments with their queues, as received.
    QCoro::Task<QList<QSharedPointer<Department>>> getHoldingSessions();
    // POST /app/operator/init-session with {"session": id}. An answer without a boolean
    // "success" throws "Erro ao iniciar atendimento: resposta sem \"success\" (status <n>)".
    QCoro::Task<Take> initSession(qint64 sessionId);

private:
    ApiClient &m_api;
};
