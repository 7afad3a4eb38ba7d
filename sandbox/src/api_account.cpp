// Login, the account, logout, the can-start question and channel authorisation.

#include "api_util.h"
#include "conversation_util.h"
#include "sandbox.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace {

// Decides whether the operator may subscribe to a private channel, and refuses any name not of the
// form private-<kind>.<digits>. For example, "private-user.7" passes only when operatorId is 7,
// "private-company.3" only when the store's company id is 3, and "private-department.7" asks the
// store whether this operator serves department 7. A session number goes to conv::mayUse with
// Visible access.
bool channelAllowed(Store &store, qint64 operatorId, const QString &channel)
{
    // \A and \z anchor the whole name, so a trailing newline or suffix fails the match. The limit
    // of 1 to 18 digits keeps the number below the qint64 maximum, so toLongLong cannot overflow.
    static const QRegularExpression re(QStringLiteral(R"(\Aprivate-(user|company|department|session)\.(\d{1,18})\z)"));
    const auto m = re.match(channel);
    if (!m.hasMatch())
        return false;
    const QString kind = m.captured(1);
    const qint64 id = m.captured(2).toLongLong();
    if (kind == QLatin1String("user"))
        return id == operatorId;
    if (kind == QLatin1String("company"))
        return id == store.companyId();
    if (kind == QLatin1String("department"))
        return store.servesDepartment(operatorId, id);
    // Only whoever may open the session: its operator, or while it waits, those serving its
    // department.
    return conv::mayUse(store, id, operatorId, conv::Access::Visible);
}

} // namespace

void registerAccountRoutes(Sandbox &sandbox)
{
    HttpServer &http = sandbox.http();
    using A = HttpServer::Access;

    // Login checks run in order: a non-empty email, a non-empty password, a known operator and the
    // password, then the permission flag. The password is compared with store.password(), which
    // takes no operator. An unknown email and a wrong password get the same 422 under "email".
    http.route("POST", QStringLiteral("/app/sanctum/token"), A::Public, [&sandbox](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        const QString email = body.value(QStringLiteral("email")).toString();
        const QString password = body.value(QStringLiteral("password")).toString();
        if (email.isEmpty())
            return api::validation(QStringLiteral("email"), QStringLiteral("The email field is required."));
        if (password.isEmpty())
            return api::validation(QStringLiteral("password"), QStringLiteral("The password field is required."));
        Store &store = sandbox.store();
        const auto op = store.operatorByEmail(email);
        if (!op || password != store.password())
            return api::validation(QStringLiteral("email"), QStringLiteral("The provided credentials are incorrect."));
        // A record with no "permission" key counts as permitted because of toBool(true). Only an
        // explicit false gets the 403 with errors.no_permission.
        if (!op->value(QStringLiteral("permission")).toBool(true))
            return HttpReply::json(
                QJsonObject{{QStringLiteral("message"), QStringLiteral("This user may not use the app.")},
                            {QStringLiteral("errors"), QJsonObject{{QStringLiteral("no_permission"), true}}}},
                403);
        const QString token = store.issueToken(op->value(QStringLiteral("id")).toInteger());
        // The token goes back as bare text, not wrapped in JSON.
        return HttpReply::text(token.toUtf8());
    });

    http.route("GET", QStringLiteral("/app/user"), A::Operator,
               [&sandbox](HttpRequest &req) { return HttpReply::json(sandbox.store().userJson(req.operatorId)); });

    http.route("POST", QStringLiteral("/app/logout"), A::Operator, [&sandbox](HttpRequest &req) {
        // Only the token this request came with is revoked; other tokens issued to the same
        // operator stay in force.
        sandbox.store().revokeToken(req.token);
        return HttpReply::json(QJsonObject{{QStringLiteral("success"), true}});
    });

    http.route("GET", QStringLiteral("/app/start-conversation/can-start"), A::Operator, [&sandbox](HttpRequest &req) {
        // An operator record with no "can_start" key answers false. The channel list is the
        // store's, the same for every operator.
        const QJsonObject op = *sandbox.store().operatorById(req.operatorId);
        return HttpReply::json(
            QJsonObject{{QStringLiteral("can_start"), op.value(QStringLiteral("can_start")).toBool()},
                        {QStringLiteral("channels"), sandbox.store().channels()}});
    });

    http.route("POST", QStringLiteral("/broadcasting/auth"), A::Operator, [&sandbox](HttpRequest &req) {
        const QUrlQuery form = req.form();
        const QString socketId = form.queryItemValue(QStringLiteral("socket_id"), QUrl::FullyDecoded);
        const QString channel = form.queryItemValue(QStringLiteral("channel_name"), QUrl::FullyDecoded);
        // The socket id must be two runs of digits joined by a dot, such as "1234.5678".
        // Otherwise, or with an empty channel, the answer is a 422 under "socket_id".
        static const QRegularExpression socketRe(QStringLiteral(R"(\A\d+\.\d+\z)"));
        if (!socketRe.match(socketId).hasMatch() || channel.isEmpty())
            return api::validation(QStringLiteral("socket_id"),
                                   QStringLiteral("A socket id and a channel name are required."));
        if (!channelAllowed(sandbox.store(), req.operatorId, channel))
            return HttpReply::error(403, QStringLiteral("This operator may not listen on %1").arg(channel));
        // The realtime server computes the signature over this exact socket id and channel name.
        return HttpReply::json(
            QJsonObject{{QStringLiteral("auth"), sandbox.realtime().authSignature(socketId, channel)}});
    });
}
