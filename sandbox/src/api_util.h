#pragma once

#include "http_types.h"

#include <QJsonObject>

// Reading request bodies the way every endpoint does: a JSON object, integer ids. Each reader
// throws a Refusal with the answer to send when the request does not have what it needs.
namespace api {

// The body as a JSON object; 400 otherwise.
QJsonObject body(const HttpRequest &request);
// A required integer key; 422 when absent or not an integer.
qint64 integer(const QJsonObject &body, const char *key);
// The path argument at index as an integer; 404 otherwise.
qint64 pathId(const HttpRequest &request, int index);
HttpReply validation(const QString &key, const QString &message);
// Throws the 422 of validation().
[[noreturn]] void refuse(const QString &key, const QString &message);

} // namespace api
