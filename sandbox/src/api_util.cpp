/*
 * Helpers that turn bad request input into a ready-made error reply thrown as a Refusal, so route
 * handlers can read fields in a single line. refuse and integer throw a 422 validation reply
 * naming the field, body throws a 400 when the JSON is not an object, and pathId throws a 404.
 * validation builds the same 422 reply for handlers that return it instead of throwing.
 */
#include "api_util.h"

#include <QJsonArray>

namespace api {

HttpReply validation(const QString &key, const QString &message)
{
    return HttpReply::json(QJsonObject{{QStringLiteral("message"), message},
                                       {QStringLiteral("errors"), QJsonObject{{key, QJsonArray{message}}}}},
                           422);
}

void refuse(const QString &key, const QString &message)
{
    throw Refusal(validation(key, message));
}

QJsonObject body(const HttpRequest &request)
{
    auto object = request.jsonObject();
    if (!object)
        throw Refusal(HttpReply::error(400, QStringLiteral("The body must be a JSON object")));
    return *object;
}

qint64 integer(const QJsonObject &body, const char *key)
{
    const QString k = QString::fromLatin1(key);
    const QJsonValue v = body.value(k);
    // Uses the same two-defaults test as optionalId. Missing keys, strings and fractions like 2.5
    // are all refused.
    if (!v.isDouble() || v.toInteger(0) != v.toInteger(1))
        refuse(k, QStringLiteral("The %1 field must be an integer.").arg(k));
    return v.toInteger();
}

qint64 pathId(const HttpRequest &request, int index)
{
    bool ok = false;
    // A missing path argument or one that is not a number both end in 404, as if the route did not
    // match.
    const qint64 id = index < request.pathArgs.size() ? request.pathArgs.at(index).toLongLong(&ok) : 0;
    if (!ok)
        throw Refusal(HttpReply::error(404, QStringLiteral("Not found")));
    return id;
}

} // namespace api
