#include "providers/costumer_provider.h"

#include <QJsonObject>

namespace {
QJsonObject idBody(const QJsonValue &id)
{
    QJsonObject body;
    body.insert(QLatin1String("id"), id);
    return body;
}
} // namespace

QCoro::Task<ApiResponse> CostumerProvider::getCostumer(const QJsonValue &id)
{
    co_return co_await m_api.postJson(QLatin1String("/app/costumer"), idBody(id));
}
