#pragma once

#include "models/costumer.h"
#include "net/api_client.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QSharedPointer>

// Fetches one customer. The id is sent exactly as the caller got it from an event (a JSON
// number, normally).
class CostumerProvider
{
public:
    explicit CostumerProvider(ApiClient &api) : m_api(api) {}

    // The customer of the answer; a body that is not one throws RecordError.
    QCoro::Task<QSharedPointer<Costumer>> getCostumer(const QJsonValue &id);

private:
    ApiClient &m_api;
};
