#pragma once

#include "net/api_client.h"

#include <QCoro/QCoroTask>

// Server call that names the latest published version of the client for a platform.
class VersionsProvider
{
public:
    explicit VersionsProvider(ApiClient &api) : m_api(api) {}

    // POST /app/latest-version {"platform": this client's platform}; the answer unexamined.
    QCoro::Task<ApiResponse> getLatestVersion();

private:
    ApiClient &m_api;
};
