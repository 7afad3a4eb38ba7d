// Scheduled messages: listing (all, or one customer's), creating, editing and deleting; ScheduleDelivery
// sends them at their time.

#include "api_util.h"
#include "sandbox.h"
#include "sim_desk.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>
#include <algorithm>

namespace {

// Key for the numeric id every schedule record carries; indexOf and the create route both look
// records up by it.
const QString kId = QStringLiteral("id");
const QString kScheduledAt = QStringLiteral("scheduled_at");

QString utcText(const QDateTime &dt)
{
    // Writes the instant in UTC with its milliseconds followed by three literal zeros, so every
    // value has six fractional digits and the same width. sorted() compares these strings
    // directly, and that only matches time order because the width is fixed and the zone is always
    // UTC.
    return dt.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000Z"));
}

// An optional id: absent or null gives nullopt; anything but an integer is refused.
std::optional<qint64> optionalId(const QJsonObject &body, const char *key)
{
    const QJsonValue v = body.value(QLatin1String(key));
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    // toInteger returns its default when the number is not integral, so asking with two different
    // defaults tells the cases apart. For example, 7 gives 7 both times, while 2.5 gives 0 and
    // then 1 and is refused. Strings and booleans fail isDouble. Zero passes here and readSchedule
    // clears it afterwards.
    if (!v.isDouble() || v.toInteger(0) != v.toInteger(1))
        api::refuse(QLatin1String(key),
                    QStringLiteral("The %1 field must be an integer or null.").arg(QLatin1String(key)));
    return v.toInteger();
}

bool channelKnown(const Store &store, qint64 id)
{
    // Linear scan over the store's channels; the first record whose id matches is enough.
    for (const QJsonValue &v : store.channels())
        if (v.toObject().value(kId).toInteger() == id)
            return true;
    return false;
}

// The fields a create or an edit sets, checked; a 422 is thrown otherwise.
// The author is the calling operator, whatever "user_id" the body names.
QJsonObject readSchedule(Store &store, const QJsonObject &body, const QTimeZone &local)
{
    const QJsonValue message = body.value(QStringLiteral("message"));
    // A message made only of whitespace counts as empty, but the message is stored exactly as
    // sent, not trimmed.
    if (!message.isString() || message.toString().trimmed().isEmpty())
        api::refuse(QStringLiteral("message"), QStringLiteral("The message field is required."));
    const QJsonValue when = body.value(kScheduledAt);
    // A non-string value never reaches parseDateTime and is refused with the same message as text
    // that fails to parse. The sandbox's configured zone is handed over for reading the text.
    const auto at = when.isString() ? schedule::parseDateTime(when.toString(), local) : std::nullopt;
    if (!at)
        api::refuse(kScheduledAt, QStringLiteral("The scheduled at field must be a valid date."));
    // Compared with the current UTC instant, so the current moment itself is refused, and an edit
    // cannot move a message into the past either.
    if (*at <= QDateTime::currentDateTimeUtc())
        api::refuse(kScheduledAt, QStringLiteral("The scheduled at field must be a date after now."));
    const QJsonValue type = body.value(QStringLiteral("message_type"));
    // An absent or null type is accepted, and the stored record always says "text" whatever was
    // allowed through.
    if (!type.isUndefined() && !type.isNull() && type.toString() != QLatin1String("text"))
        api::refuse(QStringLiteral("message_type"), QStringLiteral("Only text messages can be scheduled."));
    const QJsonValue tokenValue = body.value(QStringLiteral("costumer_token"));
    const QString digits = desk::digitsOf(tokenValue.toString());
    // The 10 to 15 limit is applied to digitsOf's result, not to the raw text, while the record
    // keeps the trimmed original text. A non-string token gives empty digits and is refused.
    if (!tokenValue.isString() || digits.size() < 10 || digits.size() > 15)
        api::refuse(QStringLiteral("costumer_token"),
                    QStringLiteral("The costumer token must be a phone number of 10 to 15 digits."));
    // api::integer throws a 422 when the channel id is missing or not integral, before the store
    // is searched.
    const qint64 channelId = api::integer(body, "channel_id");
    if (!channelKnown(store, channelId))
        api::refuse(QStringLiteral("channel_id"), QStringLiteral("The selected channel is invalid."));
    std::optional<qint64> transferTo = optionalId(body, "transferred_operator_id");
    std::optional<qint64> contactId = optionalId(body, "contact_id");
    std::optional<qint64> sessionId = optionalId(body, "session_id");
    // The form sends 0 for "none" in places; 0 names nothing.
    if (transferTo == 0)
        transferTo.reset();
    if (contactId == 0)
        contactId.reset();
    if (sessionId == 0)
        sessionId.reset();
    // These checks run after zeros are cleared, so 0 is never looked up. session_id is not checked
    // against the store at all.
    if (transferTo && !store.operatorById(*transferTo))
        api::refuse(QStringLiteral("transferred_operator_id"), QStringLiteral("The selected operator is invalid."));
    if (contactId && !store.contactById(*contactId))
        api::refuse(QStringLiteral("contact_id"), QStringLiteral("The selected contact is invalid."));

    // The display name comes from the chosen contact first, then a costumer with the same phone
    // digits, then a contact with them. If none matches, it stays a null JSON value.
    QJsonValue name;
    if (contactId)
        name = store.contactById(*contactId)->value(QStringLiteral("name"));
    else if (const auto costumer = desk::costumerByPhone(store, digits))
        name = costumer->value(QStringLiteral("name"));
    else if (const auto contact = desk::contactByPhone(store, digits))
        name = contact->value(QStringLiteral("name"));
    // Keeps every id key present in the record, as null when absent or cleared, so an edit
    // overwrites an old id with null rather than leaving it behind.
    const auto idOrNull = [](const std::optional<qint64> &v) { return v ? QJsonValue(*v) : QJsonValue(); };
    // Only the editable fields are returned. id, user_id, status and the timestamps are added by
    // the create route, and edit keeps them from the stored record.
    return QJsonObject{{QStringLiteral("session_id"), idOrNull(sessionId)},
                       {QStringLiteral("message"), message},
                       {kScheduledAt, utcText(*at)},
                       {QStringLiteral("message_type"), QStringLiteral("text")},
                       {QStringLiteral("costumer_token"), tokenValue.toString().trimmed()},
                       {QStringLiteral("channel_id"), channelId},
                       {QStringLiteral("contact_id"), idOrNull(contactId)},
                       {QStringLiteral("transferred_operator_id"), idOrNull(transferTo)},
                       {QStringLiteral("costumer_name"), name}};
}

// Returns the position of the first record with this id, or -1 when there is none. The callers
// treat a negative result as "not found".
int indexOf(const QJsonArray &schedules, qint64 id)
{
    for (qsizetype i = 0; i < schedules.size(); ++i)
        if (schedules.at(i).toObject().value(kId).toInteger() == id)
            return int(i);
    return -1;
}

// Soonest first, as the desk sends them out.
QJsonArray sorted(QList<QJsonObject> records)
{
    // stable_sort keeps store order among records with equal times. The comparison is on the
    // stored strings, not parsed dates.
    std::stable_sort(records.begin(), records.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(kScheduledAt).toString() < b.value(kScheduledAt).toString();
    });
    QJsonArray out;
    for (const QJsonObject &r : records)
        out.append(r);
    return out;
}

HttpReply edit(Sandbox &sandbox, HttpRequest &req)
{
    // The path id and the body are parsed before the lookup. An unknown id therefore gets a 404
    // before its fields are validated, while a malformed body is still refused first.
    const qint64 id = api::pathId(req, 0);
    const QJsonObject body = api::body(req);
    Store &store = sandbox.store();
    const int index = indexOf(store.schedules(), id);
    if (index < 0)
        return HttpReply::error(404, QStringLiteral("Scheduled message not found"));
    const QJsonObject fields = readSchedule(store, body, sandbox.options().timeZone);
    // Overlays the checked fields on a copy of the stored record. Keys that readSchedule does not
    // produce, such as id, user_id, status and created_at, keep their old values.
    QJsonObject record = store.schedules().at(index).toObject();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        record.insert(it.key(), it.value());
    record.insert(QStringLiteral("updated_at"), Store::now());
    // The copy is written back at the same index, so the list order used for ties in sorted() is
    // unchanged.
    store.schedules()[index] = record;
    sandbox.scheduled().track(id); // at the new time, and never at the old
    return HttpReply::json(QJsonObject{{QStringLiteral("data"), record}});
}

} // namespace

void registerScheduleRoutes(Sandbox &sandbox)
{
    HttpServer &http = sandbox.http();
    using A = HttpServer::Access;

    // Lists every scheduled message regardless of author, soonest first.
    http.route("GET", QStringLiteral("/app/schedule-messages/get"), A::Operator, [&sandbox](HttpRequest &) {
        QList<QJsonObject> all;
        for (const QJsonValue &v : sandbox.store().schedules())
            all.append(v.toObject());
        return HttpReply::json(QJsonObject{{QStringLiteral("data"), sorted(all)}});
    });

    http.route("GET", QStringLiteral("/app/schedule-messages/get-api"), A::Operator, [&sandbox](HttpRequest &req) {
        // "+" arrives as "%2B" or raw; either way only the digits are compared.
        const QString token = req.query.queryItemValue(QStringLiteral("costumer_token"), QUrl::FullyDecoded);
        const QString digits = desk::digitsOf(token);
        // A token with no digits at all, including a missing parameter, is answered with a 422
        // built by api::validation and returned here rather than thrown.
        if (digits.isEmpty())
            return api::validation(QStringLiteral("costumer_token"),
                                   QStringLiteral("The costumer token field is required."));
        QList<QJsonObject> matching;
        // Stored tokens are reduced to digits too, so "+55 11..." and "5511..." match the same
        // query.
        for (const QJsonValue &v : sandbox.store().schedules())
            if (desk::digitsOf(v.toObject().value(QStringLiteral("costumer_token")).toString()) == digits)
                matching.append(v.toObject());
        return HttpReply::json(QJsonObject{{QStringLiteral("data"), sorted(matching)}});
    });

    http.route("POST", QStringLiteral("/app/schedule-messages/create"), A::Operator, [&sandbox](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        Store &store = sandbox.store();
        QJsonObject record = readSchedule(store, body, sandbox.options().timeZone);
        const QString now = Store::now();
        // Draws ids until one is free, so an id already used by a record loaded from fixtures is
        // skipped rather than duplicated.
        qint64 id = store.nextId(QStringLiteral("schedule"));
        while (indexOf(store.schedules(), id) >= 0) // ids from the fixtures are taken
            id = store.nextId(QStringLiteral("schedule"));
        record.insert(kId, id);
        // The author is always the authenticated operator. Any user_id in the body was never read
        // by readSchedule.
        record.insert(QStringLiteral("user_id"), req.operatorId);
        record.insert(QStringLiteral("status"), QStringLiteral("pending"));
        record.insert(QStringLiteral("created_at"), now);
        record.insert(QStringLiteral("updated_at"), now);
        store.schedules().append(record);
        // Hands the new id to the delivery side only after the record is in the store.
        sandbox.scheduled().track(id);
        return HttpReply::json(QJsonObject{{QStringLiteral("data"), record}}, 201);
    });

    // Both paths share one handler, so they accept the same body and give the same answers.
    http.route("POST", QStringLiteral("/app/schedule-messages/edit/<id>"), A::Operator,
               [&sandbox](HttpRequest &req) { return edit(sandbox, req); });
    http.route("POST", QStringLiteral("/app/schedule-messages/edit-api/<id>"), A::Operator,
               [&sandbox](HttpRequest &req) { return edit(sandbox, req); });

    http.route("DELETE", QStringLiteral("/app/schedule-messages/delete/<id>"), A::Operator,
               [&sandbox](HttpRequest &req) {
                   const qint64 id = api::pathId(req, 0);
                   const QJsonObject body = api::body(req);
                   // The body must repeat the id. A mismatch is refused with 422 before the
                   // lookup, even when the id does not exist.
                   const qint64 bodyId = api::integer(body, "id");
                   if (bodyId != id)
                       return api::validation(QStringLiteral("id"),
                                              QStringLiteral("The id in the body must be the id in the path."));
                   Store &store = sandbox.store();
                   const int index = indexOf(store.schedules(), id);
                   if (index < 0)
                       return HttpReply::error(404, QStringLiteral("Scheduled message not found"));
                   store.schedules().removeAt(index);
                   // After removal the deleted id is not tracked again. The delivery side is only
                   // told to rearm from what remains in the store.
                   sandbox.scheduled().rearm();
                   return HttpReply::json(
                       QJsonObject{{QStringLiteral("success"), true},
                                   {QStringLiteral("message"), QStringLiteral("Mensagem agendada excluída.")}});
               });
}
