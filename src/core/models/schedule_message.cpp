/*
 * Reads a ScheduleMessage from the server's JSON and writes it back out. fromJson fills every
 * stored field except the two Operator fields. scheduleFields builds the eleven key/value pairs
 * once, in a fixed order. Both toJson and toJsonObject iterate those pairs, so the two outputs
 * carry the same keys and values.
 */
#include "models/schedule_message.h"

#include "utils/iso_date.h"
#include "utils/json_reader.h"
#include "utils/ordered_json.h"

#include <array>
#include <utility>

ScheduleMessage ScheduleMessage::fromJson(const QJsonObject &object)
{
    return readFromQt<ScheduleMessage>(object);
}

ScheduleMessage ScheduleMessage::fromJson(const JsonObjectView &object)
{
    const JsonReader r(object, "ScheduleMessage");
    ScheduleMessage s;
    s.id = r.integer("id");
    s.sessionId = r.optInteger("session_id");
    s.userId = r.integer("user_id");
    s.message = r.text("message");
    s.scheduledAt = r.dateTimeKeepZone("scheduled_at");
    s.status = r.text("status");
    s.messageType = r.text("message_type");
    s.costumerToken = r.text("costumer_token");
    s.channelId = r.integer("channel_id");
    s.contactId = r.optInteger("contact_id");
    s.transferredOperatorId = r.optInteger("transferred_operator_id");
    // Read after "costumer_token" so the token is already known as the fallback. For example, with
    // no "costumer_name" and token "abc", the name becomes "abc".
    s.costumerName = r.text("costumer_name", s.costumerToken);
    return s;
}

// costumerName and the two Operator fields are left out, so none of them reaches the output.
// Adding a key means raising the array size too, or the brace list no longer fits.
static std::array<std::pair<QString, QJsonValue>, 11> scheduleFields(const ScheduleMessage &s)
{
    // An invalid date, such as a default-constructed one, goes out as null rather than as text.
    const QJsonValue scheduledAt =
        s.scheduledAt.isValid() ? QJsonValue(toIsoString(s.scheduledAt)) : QJsonValue(QJsonValue::Null);
    return {{
        {QStringLiteral("id"), s.id},
        {QStringLiteral("session_id"), jsonOrNull(s.sessionId)},
        {QStringLiteral("user_id"), s.userId},
        {QStringLiteral("message"), s.message},
        {QStringLiteral("scheduled_at"), scheduledAt},
        {QStringLiteral("status"), s.status},
        {QStringLiteral("message_type"), s.messageType},
        {QStringLiteral("costumer_token"), s.costumerToken},
        {QStringLiteral("channel_id"), s.channelId},
        {QStringLiteral("contact_id"), jsonOrNull(s.contactId)},
        {QStringLiteral("transferred_operator_id"), jsonOrNull(s.transferredOperatorId)},
    }};
}

QByteArray ScheduleMessage::toJson() const
{
    OrderedJsonWriter writer;
    for (const auto &[key, value] : scheduleFields(*this))
        writer.add(key, value);
    return writer.toJson();
}

QJsonObject ScheduleMessage::toJsonObject() const
{
    QJsonObject object;
    // Every key in scheduleFields is distinct, so no insert overwrites another.
    for (const auto &[key, value] : scheduleFields(*this))
        object.insert(key, value);
    return object;
}
