#pragma once

#include <QByteArray>
#include <QString>

class JsonValueView;

// The one reader of "success", the server's verdict on an action (a send, a take, a session
// action, a contact, a tag toggle). Only the JSON boolean true settles an action: the server
// answers booleans, and taking 1 or "true" for one would show as done what was not.
namespace ActionAnswer {

// What an answer without a boolean "success" means: a body that is not JSON or not an object,
// or a "success" absent, null or of another kind. The callers differ on purpose. A send, a
// new contact or a tag toggle reports every answer but a yes with its own refusal text, so
// such an answer is Refused. A take or a session action tells a refusal (someone else took
// the session) from an answer it cannot read, which must not pass for a refusal: it Throws.
enum class WithoutSuccess { Refused, Throws };

// true for "success": true, false for "success": false; an answer without a boolean is false
// (Refused) or throws ZarviError(error) (Throws).
bool settled(const JsonValueView &root, WithoutSuccess mode, const QString &error = QString());
// The same read from the body.
bool settled(const QByteArray &body, WithoutSuccess mode, const QString &error = QString());

} // namespace ActionAnswer
