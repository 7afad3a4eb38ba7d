/*
 * Converts a Reaction between the server's JSON and the struct. Reading goes through readFromQt or
 * a JsonObjectView. Writing produces either ordered bytes or a QJsonObject, with the same six keys
 * and values in both.
 */
#include "models/reaction.h"

#include "utils/json_reader.h"
#include "utils/ordered_json.h"

Reaction Reaction::fromJson(const QJsonObject &object)
{
    return readFromQt<Reaction>(object);
}

Reaction Reaction::fromJson(const JsonObjectView &object)
{
    const JsonReader r(object, "Reaction");
    Reaction reaction;
    reaction.id = r.integer("id");
    reaction.chatMessageId = r.integer("chat_message_id");
    // Both ids are optional. An absent one stays empty and is written back as null by jsonOrNull.
    reaction.userId = r.optInteger("user_id");
    reaction.costumerId = r.optInteger("customer_id");
    reaction.token = r.text("token");
    reaction.reaction = r.text("reaction");
    return reaction;
}

QByteArray Reaction::toJson() const
{
    // OrderedJsonWriter emits keys in the order they are added. The QJsonObject from toJsonObject
    // keeps its keys sorted instead.
    return OrderedJsonWriter()
        .add(QStringLiteral("id"), id)
        .add(QStringLiteral("chat_message_id"), chatMessageId)
        .add(QStringLiteral("token"), token)
        .add(QStringLiteral("reaction"), reaction)
        .add(QStringLiteral("costumer_id"), jsonOrNull(costumerId))
        .add(QStringLiteral("user_id"), jsonOrNull(userId))
        .toJson();
}

QJsonObject Reaction::toJsonObject() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("chat_message_id"), chatMessageId},
            {QStringLiteral("token"), token},
            {QStringLiteral("reaction"), reaction},
            {QStringLiteral("costumer_id"), jsonOrNull(costumerId)},
            {QStringLiteral("user_id"), jsonOrNull(userId)}};
}
