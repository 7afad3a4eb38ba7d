/*
 * Fetches one customer by posting its id. The id is passed on as the QJsonValue it arrived as, so
 * its JSON kind is kept. The answer must be a JSON object that Costumer::fromJson reads.
 */
#include "providers/costumer_provider.h"

#include "net/routes.h"
#include "utils/json_reader.h"

#include <QJsonObject>

namespace {

QJsonObject idBody(const QJsonValue &id)
{
    QJsonObject body;
    body.insert(QLatin1String("id"), id);
    return body;
}

QSharedPointer<Costumer> decodeCostumer(const ApiResponse &answer)
{
    const JsonDocument doc = JsonDocument::parse(answer.body.toUtf8(), "Costumer");
    return Costumer::fromJson(doc.object("Costumer"));
}

} // namespace

QCoro::Task<QSharedPointer<Costumer>> CostumerProvider::getCostumer(const QJsonValue &id)
{
    // Sent with postJson's default header set, and the status is not checked before decoding.
    const ApiResponse answer = co_await m_api.postJson(Routes::costumer, idBody(id));
    co_return decodeCostumer(answer);
}
