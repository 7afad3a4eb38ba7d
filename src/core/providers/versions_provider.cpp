/*
 * Asks the server for the latest published client version for this build's platform. Any status
 * other than 200 gives nullopt; otherwise the result is the VersionModel decoded from the body.
 */
#include "providers/versions_provider.h"

#include "net/routes.h"
#include "utils/app_build.h"
#include "utils/json_reader.h"

#include <QJsonObject>

namespace {

QJsonObject platformBody(const QString &platform)
{
    QJsonObject body;
    body.insert(QLatin1String("platform"), platform);
    return body;
}

std::optional<VersionModel> decodeVersion(const ApiResponse &answer)
{
    if (answer.status != 200)
        return std::nullopt;
    // The text body is re-encoded as UTF-8 and parsed. A 200 whose body is not a version object
    // throws rather than giving nullopt.
    const JsonDocument doc = JsonDocument::parse(answer.body.toUtf8(), "VersionModel");
    return VersionModel::fromJson(doc.object("VersionModel"));
}

} // namespace

QCoro::Task<std::optional<VersionModel>> VersionsProvider::getLatestVersion()
{
    const ApiResponse answer = co_await m_api.postJson(Routes::latestVersion, platformBody(AppBuild::platform()));
    co_return decodeVersion(answer);
}
