#pragma once

#include "net/api_client.h"

#include <QCoro/QCoroTask>

// Server client of the company's tags and of tagging a session.
class TagProvider
{
public:
    explicit TagProvider(ApiClient &api) : m_api(api) {}

    // GET /app/tags; the answer unexamined.
    QCoro::Task<ApiResponse> getCompanyTags();
    // POST /app/tags/toggle {"session": sessionId, "tag": tagId}: the server adds the tag or
    // takes it off, as the session stands there.
    QCoro::Task<ApiResponse> tagToggle(qint64 sessionId, qint64 tagId);

private:
    ApiClient &m_api;
};
