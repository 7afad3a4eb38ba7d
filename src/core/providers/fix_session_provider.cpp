#include "providers/fix_session_provider.h"

#include <QJsonObject>

namespace {

QJsonObject fixedBody(bool fixed)
{
    QJsonObject body;
    body.insert(QStringLiteral("is_fixed"), fixed);
    return body;
}

} // namespace

QCoro::Task<ApiResponse> FixSessionProvider::setFixed(bool fixed, qint64 sessionId)
{
    const QString path = QStringLiteral("/app/operator/session/%1/fixed").arg(sessionId);
    co_return co_await m_api.postJson(path, fixedBody(fixed));
}
