#include "providers/versions_provider.h"

#include "utils/app_build.h"

#include <QJsonObject>

namespace {

QJsonObject platformBody(const QString &platform)
{
    QJsonObject body;
    body.insert(QLatin1String("platform"), platform);
    return body;
}

} // namespace

QCoro::Task<ApiResponse> VersionsProvider::getLatestVersion()
{
    co_return co_await m_api.postJson(QStringLiteral("/app/latest-version"), platformBody(AppBuild::platform()));
}
