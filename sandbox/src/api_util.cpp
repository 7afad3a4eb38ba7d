#include "api_util.h"

#include <QJsonArray>

namespace api {

HttpReply validation(const QString &key, const QString &message)
{
    return HttpReply::json(QJsonObject{{QStringLiteral("message"), message},
                                       {QStringLiteral("errors"), QJsonObject{{key, QJsonArray{message}}}}},
                           422);
}

std::optional<QJsonObject> body(const HttpRequest &request, HttpReply *refusal)
{
    auto object = request.jsonObject();
    if (!object)
        *refusal = HttpReply::error(400, QStringLiteral("The body must be a JSON object"));
    return object;
}

std::optional<qint64> integer(const QJsonObject &body, const char *key, HttpReply *refusal)
{
    const QString k = QString::fromLatin1(key);
    const QJsonValue v = body.value(k);
    if (!v.isDouble() || v.toInteger(0) != v.toInteger(1)) {
        *refusal = validation(k, QStringLiteral("The %1 field must be an integer.").arg(k));
        return std::nullopt;
    }
    return v.toInteger();
}

std::optional<qint64> pathId(const HttpRequest &request, int index, HttpReply *refusal)
{
    bool ok = false;
    const qint64 id = index < request.pathArgs.size() ? request.pathArgs.at(index).toLongLong(&ok) : 0;
    if (!ok) {
        *refusal = HttpReply::error(404, QStringLiteral("Not found"));
        return std::nullopt;
    }
    return id;
}

} // namespace api
