#pragma once

#include "net/api_client.h"

#include <QCoro/QCoroTask>

// Server call that replaces the text of one of the operator's messages. Returns the raw
// answer; the controller judges the status.
class EditMessageProvider
{
public:
    explicit EditMessageProvider(ApiClient &api) : m_api(api) {}

    // POST /app/message/edit {"message": id, "text": text}, accept header first.
    QCoro::Task<ApiResponse> editMessage(qint64 messageId, const QString &text);

private:
    ApiClient &m_api;
};
