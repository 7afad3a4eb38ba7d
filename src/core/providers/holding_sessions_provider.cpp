/*
 * Reads the department queues and takes a waiting session. A take is decided by a boolean
 * "success", and only a refusal is told apart by HTTP status. The department list has no status
 * check of its own; the body must parse as a Department array.
 */
#include "providers/holding_sessions_provider.h"

#include "net/routes.h"
#include "providers/action_answer.h"
#include "utils/json_reader.h"

#include <QJsonObject>

namespace {

QJsonObject takeBody(qint64 sessionId)
{
    QJsonObject body;
    body.insert(QLatin1String("session"), sessionId);
    return body;
}

QList<QSharedPointer<Department>> decodeDepartments(const ApiResponse &response)
{
    const JsonDocument doc = JsonDocument::parse(response.body.toUtf8(), "Department");
    return readJsonList<Department>(doc.array("Department"));
}

HoldingSessionsProvider::Take decodeTake(const ApiResponse &response)
{
    using Take = HoldingSessionsProvider::Take;
    // Throws mode: a body without a boolean "success" is an error carrying the status, never a
    // refusal.
    const bool taken = ActionAnswer::settled(
        response.body.toUtf8(), ActionAnswer::WithoutSuccess::Throws,
        QStringLiteral("Erro ao iniciar atendimento: resposta sem \"success\" (status %1)").arg(response.status));
    // true wins over the status: {"success": true} with a 403 still counts as Taken.
    if (taken)
        return Take::Taken;
    // {"success": false} with a 403 is TakenByOther; with 409 or 200 it is a plain Refused.
    return response.status == 403 ? Take::TakenByOther : Take::Refused;
}

} // namespace

QCoro::Task<QList<QSharedPointer<Department>>> HoldingSessionsProvider::getHoldingSessions()
{
    const ApiResponse answer = co_await m_api.get(Routes::holdingSessions);
    co_return decodeDepartments(answer);
}

QCoro::Task<HoldingSessionsProvider::Take> HoldingSessionsProvider::initSession(qint64 sessionId)
{
    const ApiResponse answer = co_await m_api.postJson(Routes::initSession, takeBody(sessionId));
    co_return decodeTake(answer);
}
