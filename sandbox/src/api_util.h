#pragma once

#include "http_types.h"

#include <QJsonObject>
#include <optional>

// Reading request bodies the way every endpoint does: a JSON object, integer ids.
namespace api {

// The body as a JSON object, or the 422 reply to send.
std::optional<QJsonObject> body(const HttpRequest &request, HttpReply *refusal);
// A required integer key; nullopt (and the 422 reply) when absent or not an integer.
std::optional<qint64> integer(const QJsonObject &body, const char *key, HttpReply *refusal);
// The path argument at index as an integer, or the 404 reply.
std::optional<qint64> pathId(const HttpRequest &request, int index, HttpReply *refusal);
HttpReply validation(const QString &key, const QString &message);

} // namespace api
