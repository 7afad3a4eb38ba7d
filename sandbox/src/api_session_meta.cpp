// Pinning a session and the company's tags on sessions.

#include "api_util.h"
#include "conversation_util.h"
#include "sandbox.h"

#include <QJsonArray>

void registerSessionMetaRoutes(Sandbox &sandbox)
{
    HttpServer &http = sandbox.http();
    using A = HttpServer::Access;

    // Pins or unpins a session. The path id is passed to conv::session as a "session" field with
    // OwnActive access, and is_fixed is checked only after that lookup.
    http.route("POST", QStringLiteral("/app/operator/session/<id>/fixed"), A::Operator, [&sandbox](HttpRequest &req) {
        const qint64 id = api::pathId(req, 0);
        const QJsonObject body = api::body(req);
        const qint64 sessionId = conv::session(sandbox, req, QJsonObject{{QStringLiteral("session"), id}}, "session",
                                               conv::Access::OwnActive);
        const QJsonValue fixed = body.value(QStringLiteral("is_fixed"));
        // Only JSON booleans are accepted; "true" as a string, or 1, is refused with 422.
        if (!fixed.isBool())
            return api::validation(QStringLiteral("is_fixed"),
                                   QStringLiteral("The is_fixed field must be true or false."));
        QJsonObject &s = sandbox.store().session(sessionId);
        s.insert(QStringLiteral("is_fixed"), fixed);
        s.insert(QStringLiteral("updated_at"), Store::now());
        return HttpReply::json(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("is_fixed"), fixed}});
    });

    http.route("GET", QStringLiteral("/app/tags"), A::Operator,
               [&sandbox](HttpRequest &) { return HttpReply::json(sandbox.store().tags()); });

    http.route("POST", QStringLiteral("/app/tags/toggle"), A::Operator, [&sandbox](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        const qint64 sessionId = conv::session(sandbox, req, body, "session", conv::Access::Visible);
        const qint64 tagId = api::integer(body, "tag");
        Store &store = sandbox.store();
        // The session is resolved before the tag, and an unknown tag answers 404 through
        // conv::fail.
        if (!store.tagById(tagId))
            return conv::fail(404, QStringLiteral("Tag not found"));
        // The server decides from its own state whether this adds or removes the tag.
        QJsonObject &s = store.session(sessionId);
        // Rebuilds the list without the tag. For example, tags [3, 5] toggled with 5 become [3]
        // with attached false, and toggled with 7 become [3, 5, 7] with attached true. Repeated
        // copies of the tag are all dropped in one call.
        QJsonArray tags;
        bool had = false;
        for (const QJsonValue &t : s.value(QStringLiteral("tags")).toArray()) {
            if (t.toInteger() == tagId)
                had = true;
            else
                tags.append(t);
        }
        if (!had)
            tags.append(tagId);
        s.insert(QStringLiteral("tags"), tags);
        s.insert(QStringLiteral("updated_at"), Store::now());
        // The returned tags come from renderSession, not the raw id array just stored.
        return HttpReply::json(
            QJsonObject{{QStringLiteral("success"), true},
                        {QStringLiteral("attached"), !had},
                        {QStringLiteral("tags"), store.renderSession(sessionId).value(QStringLiteral("tags"))}});
    });
}
