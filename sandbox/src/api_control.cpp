// The control API for tests, under /__sandbox/ and answered to loopback clients only.

#include "api_util.h"
#include "sandbox.h"
#include "sim_desk.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// A JSON value as text: a string as it stands (malformed data on purpose), anything else as
// compact JSON.
QByteArray rawOrJson(const QJsonValue &value)
{
    if (value.isString())
        return value.toString().toUtf8();
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

// An optional integer key within [min, max], `fallback` when absent; a 422 naming the key
// otherwise, so a typo never silently becomes the default.
int boundedInt(const QJsonObject &body, const char *key, int fallback, int min, int max)
{
    const QString k = QString::fromLatin1(key);
    const QJsonValue v = body.value(k);
    if (v.isUndefined())
        return fallback;
    if (!v.isDouble() || v.toInteger(0) != v.toInteger(1) || v.toInteger() < min || v.toInteger() > max)
        api::refuse(k, QStringLiteral("The %1 field must be an integer from %2 to %3.").arg(k).arg(min).arg(max));
    return int(v.toInteger());
}

// A path of the API a control call may act on: absolute, and not the control API itself.
QString targetPath(const QJsonObject &body)
{
    const QJsonValue path = body.value(QStringLiteral("path"));
    if (!path.isString() || !path.toString().startsWith(QLatin1Char('/'))
        || path.toString().startsWith(QLatin1String("/__sandbox/")))
        api::refuse(
            QStringLiteral("path"),
            QStringLiteral("The path field must be a path of the API, such as /app/user, outside /__sandbox/."));
    return path.toString();
}

} // namespace

void registerControlRoutes(Sandbox &sandbox)
{
    HttpServer &http = sandbox.http();
    using A = HttpServer::Access;
    const auto ok = [] { return HttpReply::json(QJsonObject{{QStringLiteral("success"), true}}); };

    // An empty body or {} gives the demo desk back; {"desk": "hostile"} another of the fixtures.
    http.route("POST", QStringLiteral("/__sandbox/reset"), A::Loopback, [&sandbox, ok](HttpRequest &req) {
        QString desk;
        if (!req.body.trimmed().isEmpty()) {
            const QJsonValue name = api::body(req).value(QStringLiteral("desk"));
            if (!name.isUndefined() && !name.isString())
                return api::validation(QStringLiteral("desk"), QStringLiteral("The desk is a name."));
            desk = name.toString();
        }
        QString error;
        if (!sandbox.reset(&error, desk))
            return desk.isEmpty() ? HttpReply::error(500, error) : api::validation(QStringLiteral("desk"), error);
        return ok();
    });

    http.route("GET", QStringLiteral("/__sandbox/outside"), A::Loopback, [&sandbox](HttpRequest &) {
        return HttpReply::json(QJsonObject{{QStringLiteral("port"), sandbox.outside().port()},
                                           {QStringLiteral("hits"), sandbox.outside().hits()},
                                           {QStringLiteral("streams"), sandbox.http().openStreams()}});
    });

    http.route("POST", QStringLiteral("/__sandbox/events"), A::Loopback, [&sandbox](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        const QString channel = body.value(QStringLiteral("channel")).toString();
        const QString event = body.value(QStringLiteral("event")).toString();
        if (channel.isEmpty() || event.isEmpty())
            return api::validation(QStringLiteral("channel"), QStringLiteral("A channel and an event are required."));
        const QString text = QString::fromUtf8(rawOrJson(body.value(QStringLiteral("data"))));
        const int delivered = sandbox.realtime().publish(channel, event, text);
        return HttpReply::json(
            QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("delivered"), delivered}});
    });

    http.route("GET", QStringLiteral("/__sandbox/requests"), A::Loopback,
               [&sandbox](HttpRequest &) { return HttpReply::json(sandbox.http().requestLog()); });

    // Signs every operator out on the server's side, as a revocation elsewhere would.
    http.route("POST", QStringLiteral("/__sandbox/revoke-tokens"), A::Loopback, [&sandbox, ok](HttpRequest &) {
        for (const QString &token : sandbox.store().issuedTokens())
            sandbox.store().revokeToken(token);
        return ok();
    });

    // Every token in force: tests look for them where they must never be (logs).
    http.route("GET", QStringLiteral("/__sandbox/tokens"), A::Loopback, [&sandbox](HttpRequest &) {
        return HttpReply::json(QJsonArray::fromStringList(sandbox.store().issuedTokens()));
    });

    // {path, status (4xx/5xx, default 500) or hang, count}: the error answer {"message":
    // "Injected fault"}, or none. The older, narrower form of /__sandbox/replies.
    http.route("POST", QStringLiteral("/__sandbox/faults"), A::Loopback, [&sandbox, ok](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        const QString path = body.value(QStringLiteral("path")).toString();
        const bool hang = body.value(QStringLiteral("hang")).toBool(false);
        const int status = body.value(QStringLiteral("status")).toInt(500);
        const int count = body.value(QStringLiteral("count")).toInt(1);
        if (path.startsWith(QLatin1Char('/')) && count == 0) { // the path's pending answers are dropped
            sandbox.http().clearReplies(path);
            return ok();
        }
        if (!path.startsWith(QLatin1Char('/')) || count < 1 || (!hang && (status < 400 || status > 599)))
            return api::validation(QStringLiteral("path"),
                                   QStringLiteral("Give a path, a count of at least 1, and a 4xx/5xx status or hang."));
        HttpReply reply = HttpReply::error(status, QStringLiteral("Injected fault"));
        reply.hang = hang;
        sandbox.http().addReply(path, reply, count);
        return ok();
    });

    // {path, status, body, filler_bytes, count}: the next `count` requests to `path` (its query aside) answer
    // `status` with `body` instead of what the sandbox would. The body goes out under
    // Content-Type application/json: a JSON string as its bare text, unquoted (plain text or
    // malformed JSON on purpose), any other value as compact JSON; no "body" key sends an empty
    // body. count defaults to 1; count 0 drops the path's pending answers (faults too).
    http.route("POST", QStringLiteral("/__sandbox/replies"), A::Loopback, [&sandbox, ok](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        const QString path = targetPath(body);
        const int count = boundedInt(body, "count", 1, 0, 1000000);
        if (count == 0) {
            sandbox.http().clearReplies(path);
            return ok();
        }
        if (!body.value(QStringLiteral("status")).isDouble())
            api::refuse(QStringLiteral("status"), QStringLiteral("The status field is required."));
        HttpReply reply;
        reply.status = boundedInt(body, "status", 0, 200, 599);
        const QJsonValue answer = body.value(QStringLiteral("body"));
        if (!answer.isUndefined())
            reply.body = rawOrJson(answer);
        // "filler_bytes": a JSON object of about that size (up to 64 MiB) in place of "body":
        // an answer too large to send through this endpoint itself.
        if (const int filler = boundedInt(body, "filler_bytes", 0, 0, 64 * 1024 * 1024); filler > 0)
            reply.body = "{\"filler\":\"" + QByteArray(filler, 'x') + "\"}";
        sandbox.http().addReply(path, reply, count);
        return ok();
    });

    http.route("POST", QStringLiteral("/__sandbox/delays"), A::Loopback, [&sandbox, ok](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        const QString path = body.value(QStringLiteral("path")).toString();
        const int delayMs = body.value(QStringLiteral("delay_ms")).toInt(0);
        const int count = body.value(QStringLiteral("count")).toInt(1);
        if (!path.startsWith(QLatin1Char('/')) || count < 1 || delayMs < 1 || delayMs > 60000)
            return api::validation(QStringLiteral("path"),
                                   QStringLiteral("Give a path, a count of at least 1 and delay_ms from 1 to 60000."));
        sandbox.http().addDelay(path, delayMs, count);
        return ok();
    });

    // {ms, count}: the realtime events caused by the next `count` requests that cause any go out
    // `ms` later than usual, while their answers go out at once; count 0 drops what is pending.
    http.route("POST", QStringLiteral("/__sandbox/realtime-delay"), A::Loopback, [&sandbox, ok](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        const int count = boundedInt(body, "count", 1, 0, 1000000);
        if (!body.value(QStringLiteral("ms")).isDouble() && count > 0)
            api::refuse(QStringLiteral("ms"), QStringLiteral("The ms field is required."));
        sandbox.delayRealtime(count > 0 ? boundedInt(body, "ms", 0, 1, 60000) : 0, count);
        return ok();
    });

    // {session, text}: the customer of an active session writes, as the simulated desk would:
    // stored, and announced to its operator and the company.
    http.route("POST", QStringLiteral("/__sandbox/costumer-message"), A::Loopback, [&sandbox](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        const qint64 sessionId = api::integer(body, "session");
        const QString text = body.value(QStringLiteral("text")).toString();
        Store &store = sandbox.store();
        if (!store.hasSession(sessionId) || text.trimmed().isEmpty())
            api::refuse(QStringLiteral("session"), QStringLiteral("Give a known session and a text."));
        const qint64 operatorId = store.session(sessionId).value(QStringLiteral("operator_id")).toInteger();
        const QJsonObject message =
            store.renderMessage(desk::appendText(store, sessionId, QStringLiteral("costumer"), text), sessionId);
        sandbox.emitEvent(QStringLiteral("user.%1").arg(operatorId), QStringLiteral("NewActiveMessageEvent"),
                          {{QStringLiteral("message"), message}});
        sandbox.emitEvent(QStringLiteral("company.%1").arg(store.companyId()), QStringLiteral("NewMessageEvent"),
                          {{QStringLiteral("message"), message}});
        return HttpReply::json(message);
    });

    // {ticks (1-100), seed}: the simulated desk's happenings, now, one after another.
    http.route("POST", QStringLiteral("/__sandbox/simulate"), A::Loopback, [&sandbox, ok](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        const int ticks = boundedInt(body, "ticks", 1, 1, 100);
        simulateNow(sandbox, ticks, quint32(boundedInt(body, "seed", 20261216, 0, 2147483647)));
        return ok();
    });

    http.route("POST", QStringLiteral("/__sandbox/realtime/drop"), A::Loopback, [&sandbox, ok](HttpRequest &) {
        sandbox.realtime().dropAll();
        return ok();
    });
    http.route("POST", QStringLiteral("/__sandbox/realtime/stop"), A::Loopback, [&sandbox, ok](HttpRequest &) {
        sandbox.realtime().stop();
        return ok();
    });
    http.route("POST", QStringLiteral("/__sandbox/realtime/start"), A::Loopback, [&sandbox, ok](HttpRequest &) {
        if (!sandbox.realtime().start())
            return HttpReply::error(500, QStringLiteral("The realtime server could not listen again"));
        return ok();
    });
}
