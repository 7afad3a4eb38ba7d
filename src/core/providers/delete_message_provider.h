#pragma once

#include "net/api_client.h"

#include <QCoro/QCoroTask>

// Server call that deletes one of the operator's messages. Returns the raw answer; the
// controller judges the status.
class DeleteMessageProvider
{
public:
    explicit DeleteMessageProvider(ApiClient &api) : m_api(api) {}

    // POST /app/message/delete {"message": id}, accept header first.
    QCoro::Task<ApiResponse> deleteMessage(qint64 messageId);

private:
    ApiClient &m_api;
};
