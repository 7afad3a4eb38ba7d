#include "providers/tags_provider.h"

#include <QJsonObject>

namespace {

QJsonObject toggleBody(qint64 sessionId, qint64 tagId)
{
    QJsonObject body;
    body.insert(QStringLiteral("session"), sessionId);
    body.insert(QStringLiteral("tag"), tagId);
    return body;
}

} // namespace

QCoro::Task<ApiResponse> TagProvider::getCompanyTags()
{
    co_return co_await m_api.get(QStringLiteral("/app/tags"));
}

QCoro::Task<ApiResponse> TagProvider::tagToggle(qint64 sessionId, qint64 tagId)
{
    co_return co_await m_api.postJson(QStringLiteral("/app/tags/toggle"), toggleBody(sessionId, tagId));
}
