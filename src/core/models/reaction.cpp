#include "models/reaction.h"

#include "utils/json_reader.h"
#include "utils/ordered_json.h"

Reaction Reaction::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, "Reaction");
    Reaction reaction;
    reaction.id = r.integer(QStringLiteral("id"));
    reaction.chatMessageId = r.integer(QStringLiteral("chat_message_id"));
    reaction.userId = r.optInteger(QStringLiteral("user_id"));
    reaction.costumerId = r.optInteger(QStringLiteral("customer_id"));
    reaction.token = r.text(QStringLiteral("token"));
    reaction.reaction = r.text(QStringLiteral("reaction"));
    return reaction;
}

QByteArray Reaction::toJson() const
{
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
