// Reactions, edits and deletions of single messages.

#include "api_util.h"
#include "conversation_util.h"
#include "sandbox.h"

#include <QJsonArray>

namespace {

using conv::Access;

// The message found for an action, together with the id of the session that holds it.
struct Target
{
    // This points at the stored object itself, so inserts through it change the store in place
    // without any write-back.
    QJsonObject *message = nullptr;
    qint64 sessionId = 0;
};

// The message named by body[key], in a session the caller may see; refused (thrown) otherwise.
Target target(Sandbox &sandbox, const HttpRequest &req, const QJsonObject &body, const char *key)
{
    // Refusals are thrown rather than returned, so a failing lookup ends the route with that
    // reply. The checks run in order: 404 when the message is missing, 403 when it is not visible,
    // 422 when it is deleted.
    const qint64 id = api::integer(body, key);
    Target t;
    t.message = sandbox.store().findMessage(id, &t.sessionId);
    if (!t.message)
        throw Refusal(conv::fail(404, QStringLiteral("Message not found")));
    if (!conv::mayUse(sandbox.store(), t.sessionId, req.operatorId, Access::Visible))
        throw Refusal(conv::fail(403, QStringLiteral("This message is not in one of your sessions")));
    // Status "5" is what the delete route writes, so a deleted message can no longer be reacted
    // to, edited or deleted again.
    if (t.message->value(QStringLiteral("status")).toString() == QLatin1String("5"))
        throw Refusal(conv::fail(422, QStringLiteral("This message was deleted")));
    return t;
}

// Only the operator who wrote a message changes it, and only for a while after sending it.
void requireAuthorWithin(const HttpRequest &req, const QJsonObject &message, qint64 limitSeconds, const QString &what)
{
    // The message must come from an operator ("user") whose user_id is the caller's. A customer's
    // message, or another operator's, is refused.
    if (message.value(QStringLiteral("from")).toString() != QLatin1String("user")
        || message.value(QStringLiteral("user_id")).toInteger() != req.operatorId)
        throw Refusal(conv::fail(403, QStringLiteral("Only the operator who wrote a message may %1 it").arg(what)));
    // A created_at that does not parse as an ISO date with milliseconds makes the date invalid,
    // and the message is then treated as too old.
    const QDateTime sent =
        QDateTime::fromString(message.value(QStringLiteral("created_at")).toString(), Qt::ISODateWithMs);
    // The limit is exclusive. For edits it is 900 s, so a message sent 899 s ago passes and one
    // sent 900 s ago is refused.
    if (!sent.isValid() || sent.secsTo(QDateTime::currentDateTimeUtc()) >= limitSeconds)
        throw Refusal(conv::fail(403, QStringLiteral("This message is too old to %1").arg(what)));
}

// The caller's channel, and the attending operator's when that is someone else.
QStringList operatorChannels(const Store &store, qint64 sessionId, qint64 caller)
{
    // The caller's own channel is always included. The attending operator's channel is added only
    // when it is set and is someone else, so no channel gets the event twice.
    QStringList channels{QStringLiteral("user.%1").arg(caller)};
    const qint64 attending = store.session(sessionId).value(QStringLiteral("operator_id")).toInteger();
    if (attending != 0 && attending != caller)
        channels << QStringLiteral("user.%1").arg(attending);
    return channels;
}

// Scans every reaction of every message in every session, so each call costs time in proportion to
// all the reactions in the store.
bool reactionIdInUse(Store &store, qint64 id)
{
    for (const qint64 sid : store.sessionIds())
        for (const QJsonObject &m : store.messages(sid))
            for (const QJsonValue &r : m.value(QStringLiteral("reactions")).toArray())
                if (r.toObject().value(QStringLiteral("id")).toInteger() == id)
                    return true;
    return false;
}

} // namespace

void registerMessageActionRoutes(Sandbox &sandbox)
{
    HttpServer &http = sandbox.http();
    using A = HttpServer::Access;

    http.route("POST", QStringLiteral("/app/message/react"), A::Operator, [&sandbox](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        // This route reads the message id from "messageId", while edit and delete read it from
        // "message".
        const Target t = target(sandbox, req, body, "messageId");
        const QJsonValue emoji = body.value(QStringLiteral("reaction"));
        // "remove" passes this check like any other non-empty string and is handled further down.
        if (!emoji.isString() || emoji.toString().isEmpty())
            return api::validation(QStringLiteral("reaction"),
                                   QStringLiteral("The reaction field must be an emoji or \"remove\"."));
        Store &store = sandbox.store();
        // The operator's hash_slug lets the caller's reactions also be recognised by their token,
        // not only by user_id.
        const QString slug = store.operatorById(req.operatorId)->value(QStringLiteral("hash_slug")).toString();
        const qint64 messageId = t.message->value(QStringLiteral("id")).toInteger();

        // One reaction per operator and message: a new one replaces the old, "remove" drops it.
        QJsonArray kept;
        // Every reaction that belongs to the caller is dropped. The token comparison is skipped
        // when the slug is empty, so reactions without a token are not taken for the caller's.
        for (const QJsonValue &r : t.message->value(QStringLiteral("reactions")).toArray()) {
            const QJsonObject o = r.toObject();
            const bool mine = o.value(QStringLiteral("user_id")).toInteger() == req.operatorId
                || (!slug.isEmpty() && o.value(QStringLiteral("token")).toString() == slug);
            if (!mine)
                kept.append(o);
        }
        // This reaction is built even for "remove". It is then emitted and returned with the
        // reaction "remove" and no id, but it is not stored.
        QJsonObject reaction{{QStringLiteral("chat_message_id"), messageId},
                             {QStringLiteral("user_id"), req.operatorId},
                             {QStringLiteral("customer_id"), QJsonValue()},
                             {QStringLiteral("token"), slug},
                             {QStringLiteral("reaction"), emoji}};
        if (emoji.toString() != QLatin1String("remove")) {
            // Ids already carried by any reaction are skipped, so a new reaction never shares an
            // id with an existing one.
            qint64 id = store.nextId(QStringLiteral("reaction"));
            while (reactionIdInUse(store, id))
                id = store.nextId(QStringLiteral("reaction"));
            reaction.insert(QStringLiteral("id"), id);
            kept.append(reaction);
        }
        // The new reaction goes last, after the other operators' reactions, which keep their
        // order.
        t.message->insert(QStringLiteral("reactions"), kept);

        // The event adds the message id and its session id next to the reaction fields.
        QJsonObject event = reaction;
        event.insert(QStringLiteral("chat_message"),
                     QJsonObject{{QStringLiteral("id"), messageId}, {QStringLiteral("chat_session_id"), t.sessionId}});
        for (const QString &channel : operatorChannels(store, t.sessionId, req.operatorId))
            sandbox.emitEvent(channel, QStringLiteral("ReactionEvent"),
                              QJsonObject{{QStringLiteral("reaction"), event}});
        return HttpReply::json(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("reaction"), reaction}});
    });

    http.route("POST", QStringLiteral("/app/message/edit"), A::Operator, [&sandbox](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        const Target t = target(sandbox, req, body, "message");
        const QJsonValue text = body.value(QStringLiteral("text"));
        // The text is validated before authorship and age, so an empty text is reported even for a
        // message the caller could not edit anyway.
        if (!text.isString() || text.toString().isEmpty())
            return api::validation(QStringLiteral("text"), QStringLiteral("The text field must be a non-empty text."));
        requireAuthorWithin(req, *t.message, 15 * 60, QStringLiteral("edit"));
        // The type is checked only after authorship and age, so a non-text message that is too old
        // is refused as too old.
        if (t.message->value(QStringLiteral("type")).toString() != QLatin1String("text"))
            return conv::fail(422, QStringLiteral("Only text messages can be edited"));
        t.message->insert(QStringLiteral("message"), text);
        // Edits change only the text, the is_edited flag and updated_at; created_at stays as it
        // was, so the edit window is always measured from sending.
        t.message->insert(QStringLiteral("is_edited"), 1);
        t.message->insert(QStringLiteral("updated_at"), Store::now());
        Store &store = sandbox.store();
        // The message is rendered after the changes, so the event and the reply carry the new
        // text.
        const QJsonObject rendered = store.renderMessage(*t.message, t.sessionId);
        for (const QString &channel : operatorChannels(store, t.sessionId, req.operatorId))
            sandbox.emitEvent(channel, QStringLiteral("EditedMessageEvent"),
                              QJsonObject{{QStringLiteral("message"), rendered}});
        return HttpReply::json(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("message"), rendered}});
    });

    http.route("POST", QStringLiteral("/app/message/delete"), A::Operator, [&sandbox](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        const Target t = target(sandbox, req, body, "message");
        // The delete window is 60 * 3600 = 216000 s, that is 60 hours, much longer than the 15
        // minutes allowed for editing.
        requireAuthorWithin(req, *t.message, 60 * 3600, QStringLiteral("delete"));
        // Deletion is soft: the message stays in its session with status "5", and later calls to
        // target refuse it with 422.
        t.message->insert(QStringLiteral("status"), QStringLiteral("5"));
        t.message->insert(QStringLiteral("updated_at"), Store::now());
        Store &store = sandbox.store();
        // The same payload is used for the operator events, the company event and the reply.
        const QJsonObject payload{{QStringLiteral("chatMessage"),
                                   QJsonObject{{QStringLiteral("id"), t.message->value(QStringLiteral("id"))},
                                               {QStringLiteral("chat_session_id"), t.sessionId},
                                               {QStringLiteral("status"), QStringLiteral("5")}}}};
        for (const QString &channel : operatorChannels(store, t.sessionId, req.operatorId))
            sandbox.emitEvent(channel, QStringLiteral("MessageDeletedEvent"), payload);
        // When the session is still waiting in the queue ("hold"), the company channel is also
        // told about the deletion.
        if (store.session(t.sessionId).value(QStringLiteral("status")).toString() == QLatin1String("hold"))
            sandbox.emitEvent(conv::companyChannel(store), QStringLiteral("HoldingSessionMessageDeletedEvent"),
                              payload);
        return HttpReply::json(
            QJsonObject{{QStringLiteral("success"), true},
                        {QStringLiteral("chatMessage"), payload.value(QStringLiteral("chatMessage"))}});
    });
}
