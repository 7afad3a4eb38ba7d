/*
 * Fetches the operator's active sessions with one GET. A status other than 200 becomes a
 * ZarviError before any parsing. A 200 body must be a JSON array of Session records.
 */
#include "providers/active_sessions_provider.h"

#include "app/zarvi_error.h"
#include "net/routes.h"
#include "utils/json_reader.h"

namespace {

QList<QSharedPointer<Session>> decodeSessions(const ApiResponse &response)
{
    // The status is checked before parsing, so an error page is never read as JSON.
    if (response.status != 200)
        throw ZarviError(QStringLiteral("status %1").arg(response.status));
    const JsonDocument doc = JsonDocument::parse(response.body.toUtf8(), "Session");
    return readJsonList<Session>(doc.array("Session"));
}

} // namespace

QCoro::Task<QList<QSharedPointer<Session>>> ActiveSessionsProvider::getActiveSessions()
{
    const ApiResponse answer = co_await m_api.get(Routes::activeSessions);
    co_return decodeSessions(answer);
}
