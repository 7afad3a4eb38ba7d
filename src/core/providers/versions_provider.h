#pragma once

#include "models/version_model.h"
#include "net/api_client.h"

#include <QCoro/QCoroTask>
#include <optional>

// Server call that names the latest published version of the client for a platform.
class VersionsProvider
{
public:
    explicit VersionsProvider(ApiClient &api) : m_api(api) {}

    // POST /app/latest-version {"platform": this client's platform}: the published version of
    // a 200 answer, nullopt for another status; a body that is not a version throws RecordError.
    QCoro::Task<std::optional<VersionModel>> getLatestVersion();

private:
    ApiClient &m_api;
};
