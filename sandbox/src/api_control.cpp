// The control API for tests, under /__sandbox/ and answered to loopback clients only.

#include "api_util.h"
#include "sandbox.h"

#include <QJsonArray>
#include <QJsonDocument>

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
        // A JSON string is sent as it stands (malformed data on purpose); anything else as JSON.
        const QJsonValue data = body.value(QStringLiteral("data"));
        QString text;
        if (data.isString())
            text = data.toString();
        else if (data.isObject())
            text = QString::fromUtf8(QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact));
        else if (data.isArray())
            text = QString::fromUtf8(QJsonDocument(data.toArray()).toJson(QJsonDocument::Compact));
        else
            text = QString::fromUtf8(QJsonDocument(QJsonArray{data}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
        const int delivered = sandbox.realtime().publish(channel, event, text);
        return HttpReply::json(
            QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("delivered"), delivered}});
    });

    http.route("GET", QStringLiteral("/__sandbox/requests"), A::Loopback,
               [&sandbox](HttpRequest &) { return HttpReply::json(sandbox.http().requestLog()); });

    http.route("POST", QStringLiteral("/__sandbox/faults"), A::Loopback, [&sandbox, ok](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        const QString path = body.value(QStringLiteral("path")).toString();
        const bool hang = body.value(QStringLiteral("hang")).toBool(false);
        const int status = body.value(QStringLiteral("status")).toInt(500);
        const int count = body.value(QStringLiteral("count")).toInt(1);
        if (path.startsWith(QLatin1Char('/')) && count == 0) { // the path's pending faults are dropped
            sandbox.http().clearFault(path);
            return ok();
        }
        if (!path.startsWith(QLatin1Char('/')) || count < 1 || (!hang && (status < 400 || status > 599)))
            return api::validation(QStringLiteral("path"),
                                   QStringLiteral("Give a path, a count of at least 1, and a 4xx/5xx status or hang."));
        sandbox.http().addFault(path, status, hang, count);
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
