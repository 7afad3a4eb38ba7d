/*
 * Sends the login request and sorts the server's answer into a token, one of two refusals, or a
 * bad answer. login awaits the client's login call with the body from loginBody, then hands the
 * response to judge. judge tries the raw body as JSON first, and any JSON object ends the judging
 * there, so only a body that does not parse as an object can become a token. Every Answer carries
 * the HTTP status, whatever its kind.
 */
#include "providers/login_provider.h"

#include "net/routes.h"
#include "utils/json_reader.h"

#include <QJsonObject>
#include <optional>

namespace {

// Built outside the coroutine: gcc 12 miscompiles initializer lists in a coroutine frame.
QJsonObject loginBody(const QString &email, const QString &password, const QString &device)
{
    return QJsonObject{{QStringLiteral("email"), email},
                       {QStringLiteral("password"), password},
                       {QStringLiteral("device_name"), device}};
}

LoginProvider::Answer judge(const ApiResponse &answer)
{
    using Kind = LoginProvider::Answer::Kind;
    // Starts as BadAnswer, the struct's default, so every path below that sets no kind reports a
    // bad answer.
    LoginProvider::Answer judged;
    judged.status = answer.status;
    std::optional<JsonDocument> doc;
    try {
        // When parsing throws, the optional stays empty and the body goes on to the plain-text
        // token check below.
        doc.emplace(JsonDocument::parse(answer.rawBody, "login"));
    } catch (const RecordError &) {
        // not JSON: perhaps a token
    }
    // A JSON object is never a token. "errors" naming "email" gives WrongCredentials and
    // "no_permission" gives NoPermission; anything else stays BadAnswer. "email" is tested first,
    // so an object naming both is WrongCredentials.
    if (doc && doc->root().isObject()) {
        const JsonValueView errors = JsonReader(doc->root().toObject(), "login").value("errors");
        if (errors.isObject()) {
            const JsonReader named(errors.toObject(), "login");
            if (named.has("email"))
                judged.kind = Kind::WrongCredentials;
            else if (named.has("no_permission"))
                judged.kind = Kind::NoPermission;
        }
        return judged;
    }
    // A token needs a successful status and a body that is not only whitespace, so an empty 200
    // stays BadAnswer. The trimming only serves this test; the stored token is answer.body itself.
    if (answer.isSuccess() && !answer.body.trimmed().isEmpty()) {
        judged.kind = Kind::Token;
        judged.token = answer.body;
    }
    return judged;
}

} // namespace

QCoro::Task<LoginProvider::Answer> LoginProvider::login(const QString &email, const QString &password,
                                                        const QString &device)
{
    const ApiResponse answer = co_await m_api.login(Routes::login, loginBody(email, password, device));
    co_return judge(answer);
}
