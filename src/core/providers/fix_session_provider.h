#pragma once

#include "net/api_client.h"

#include <QCoro/QCoroTask>

class JsonObjectView;

// Server client of the pinned flag of an active session.
class FixSessionProvider
{
public:
    explicit FixSessionProvider(ApiClient &api) : m_api(api) {}

    // POST /app/operator/session/<id>/fixed {"is_fixed": fixed}: the value the server settled
    // on. A status other than 200 throws "Falha HTTP <status>: <body>", an answer that is not
    // a JSON object RecordError.
    QCoro::Task<bool> setFixed(bool fixed, qint64 sessionId);

    // What the server settled on: a boolean as it is, a number when it is 1, a text "1" or
    // "true" (any case); anything else, an absent key included, leaves the requested value.
    static bool settledValue(const JsonObjectView &answer, bool requested);

private:
    ApiClient &m_api;
};
