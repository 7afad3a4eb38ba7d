#pragma once

#include "net/api_client.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>

// Fetches one customer; the caller decodes the answer. The id is sent exactly as the caller
// got it from an event (a JSON number, normally).
class CostumerProvider
{
public:
    explicit CostumerProvider(ApiClient &api) : m_api(api) {}

    QCoro::Task<ApiResponse> getCostumer(const QJsonValue &id);

private:
    ApiClient &m_api;
};
