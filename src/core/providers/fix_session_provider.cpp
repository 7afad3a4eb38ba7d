/*
 * Sets a session's pinned flag and returns the value the server settled on. The status is checked
 * first. The body must be a JSON object, and settledValue then reads a loose "is_fixed" that falls
 * back to the requested value.
 */
#include "providers/fix_session_provider.h"

#include "app/zarvi_error.h"
#include "net/routes.h"
#include "utils/json_reader.h"

#include <QJsonObject>

namespace {

QJsonObject fixedBody(bool fixed)
{
    QJsonObject body;
    body.insert(QStringLiteral("is_fixed"), fixed);
    return body;
}

bool decodeFixed(const ApiResponse &answer, bool requested)
{
    if (answer.status != 200)
        throw ZarviError(QStringLiteral("Falha HTTP %1: ").arg(answer.status) + answer.bodyForMessage());
    // Parses the undecoded rawBody bytes, where other providers parse body.toUtf8().
    const JsonDocument doc = JsonDocument::parse(answer.rawBody, "fixed");
    return FixSessionProvider::settledValue(doc.object("fixed"), requested);
}

} // namespace

QCoro::Task<bool> FixSessionProvider::setFixed(bool fixed, qint64 sessionId)
{
    const QString path = Routes::fixedSession(sessionId);
    const ApiResponse answer = co_await m_api.postJson(path, fixedBody(fixed));
    co_return decodeFixed(answer, fixed);
}

bool FixSessionProvider::settledValue(const JsonObjectView &answer, bool requested)
{
    const JsonReader reader(answer, "fixed");
    const JsonValueView value = reader.value("is_fixed");
    if (value.isBool())
        return value.toBool();
    // A number counts as true only when it is 1, so 0 and 2 both give false.
    if (value.isNumber())
        return value.isNumberOne();
    if (value.isString()) {
        const QString text = value.toString();
        // Only "1" or "true" in any case is true: "TRUE" gives true, "yes" and "0" give false.
        return text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    // null, an object or an absent key leaves the caller's request, so asking to pin with such an
    // answer returns true.
    return requested;
}
