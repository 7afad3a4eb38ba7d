/*
 * Builds and finds the desk's JSON records held in the Store. Customers have no list of their own:
 * they are found by scanning the costumer object embedded in each session, and contacts by
 * scanning the address book. Phone matches compare only the decimal digits of the stored fields,
 * so formatting never blocks a match. New records draw their ids from Store::nextId under a kind
 * name. appendText and insertSession write into the store and touch the session they belong to,
 * but publish no event; that is left to the caller.
 */
#include "sim_desk.h"

#include <QDateTime>
#include <algorithm>

namespace desk {

namespace {

const QString kId = QStringLiteral("id");
const QString kCostumer = QStringLiteral("costumer");

} // namespace

// Keeps ASCII 0-9 only, in order, so other Unicode digits are dropped. A text with no digits gives
// an empty string.
QString digitsOf(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    return out;
}

// The first session whose embedded customer has this id wins, in sessionIds() order. Its copy is
// returned, so if two sessions hold differing copies of one customer, whichever comes first is the
// answer.
std::optional<QJsonObject> costumerById(const Store &store, qint64 id)
{
    for (const qint64 sid : store.sessionIds()) {
        const QJsonObject c = store.session(sid).value(kCostumer).toObject();
        if (c.value(kId).toInteger() == id)
            return c;
    }
    return std::nullopt;
}

std::optional<QJsonObject> costumerByPhone(const Store &store, const QString &digits)
{
    // Without this guard an empty query would match any session whose customer token has no digits
    // at all.
    if (digits.isEmpty())
        return std::nullopt;
    for (const qint64 sid : store.sessionIds()) {
        const QJsonObject c = store.session(sid).value(kCostumer).toObject();
        if (digitsOf(c.value(QStringLiteral("token")).toString()) == digits)
            return c;
    }
    return std::nullopt;
}

std::optional<QJsonObject> contactByPhone(const Store &store, const QString &digits)
{
    // Same guard: a contact with no digits in token or phone_number would otherwise match an empty
    // query.
    if (digits.isEmpty())
        return std::nullopt;
    for (const QJsonValue &v : store.contacts()) {
        const QJsonObject c = v.toObject();
        // Either field is enough. A contact whose phone_number is "+55 11 98765-4321" is found by
        // "5511987654321" whatever its token holds.
        if (digitsOf(c.value(QStringLiteral("token")).toString()) == digits
            || digitsOf(c.value(QStringLiteral("phone_number")).toString()) == digits)
            return c;
    }
    return std::nullopt;
}

QJsonObject newCostumer(Store &store, const QString &name, const QString &digits)
{
    // The token is stored exactly as passed; costumerByPhone later reaches it only through
    // digitsOf.
    return {{kId, store.nextId(QStringLiteral("costumer"))},
            {QStringLiteral("name"), name},
            {QStringLiteral("token"), digits},
            {QStringLiteral("profile_picture"), QString()}};
}

QJsonObject appendText(Store &store, qint64 sessionId, const QString &from, const QString &text, qint64 userId)
{
    // Drawn first because the message token embeds it: id 57 gives "wamid.sandbox.57".
    const qint64 id = store.nextId(QStringLiteral("message"));
    const QString now = Store::now();
    // A session without a costumer object gives 0 here. The id only lands on the message when the
    // customer is its author.
    const qint64 costumerId = store.session(sessionId).value(kCostumer).toObject().value(kId).toInteger();
    // A from other than "costumer" or "user", such as "system", leaves both costumer_id and
    // user_id null.
    const bool byCostumer = from == QLatin1String("costumer");
    const QJsonObject message{
        {kId, id},
        {QStringLiteral("chat_session_id"), sessionId},
        {QStringLiteral("token"), QStringLiteral("wamid.sandbox.%1").arg(id)},
        {QStringLiteral("from"), from},
        {QStringLiteral("type"), QStringLiteral("text")},
        {QStringLiteral("has_media"), 0},
        {QStringLiteral("is_forwarded"), 0},
        {QStringLiteral("is_status"), 0},
        {QStringLiteral("is_starred"), 0},
        {QStringLiteral("is_edited"), 0},
        {QStringLiteral("broadcast"), 0},
        {QStringLiteral("message"), text},
        // A customer's message has arrived, so it is delivered; an operator's is only accepted.
        {QStringLiteral("status"), byCostumer ? QStringLiteral("2") : QStringLiteral("1")},
        {QStringLiteral("created_at"), now},
        {QStringLiteral("updated_at"), now},
        {QStringLiteral("costumer_id"), byCostumer ? QJsonValue(costumerId) : QJsonValue()},
        {QStringLiteral("user_id"), from == QLatin1String("user") ? QJsonValue(userId) : QJsonValue()},
        {QStringLiteral("human_date"), QStringLiteral("agora")},
        {QStringLiteral("location"), QJsonValue()},
        {QStringLiteral("reactions"), QJsonArray()}};
    store.messages(sessionId).append(message);
    QJsonObject &session = store.session(sessionId);
    session.insert(QStringLiteral("updated_at"), now);
    // Only a customer's message marks the session unread; operator and system messages still bump
    // updated_at.
    if (byCostumer)
        session.insert(QStringLiteral("has_new_messages"), true);
    return message;
}

qint64 insertSession(Store &store, const QJsonObject &costumer, qint64 departmentId, qint64 channelId,
                     std::optional<qint64> operatorId)
{
    const qint64 id = store.nextId(QStringLiteral("session"));
    const QString now = Store::now();
    const QString digits = digitsOf(costumer.value(QStringLiteral("token")).toString());
    bool gpt = false;
    // gpt_permission is copied from the assigned operator when the session is created; with no
    // operator, or an unknown id, it is false.
    if (operatorId)
        if (const auto op = store.operatorById(*operatorId))
            gpt = op->value(QStringLiteral("gpt_permission")).toBool();
    // With no operator the session starts in the waiting queue ("hold") with a null operator_id,
    // and with one it starts "active". isContact is looked up once, here, from the address book.
    store.insertSession({{kId, id},
                         {kCostumer, costumer},
                         {QStringLiteral("department_id"), departmentId},
                         {QStringLiteral("channel_id"), channelId},
                         {QStringLiteral("operator_id"), operatorId ? QJsonValue(*operatorId) : QJsonValue()},
                         {QStringLiteral("status"), operatorId ? QStringLiteral("active") : QStringLiteral("hold")},
                         {QStringLiteral("has_new_messages"), false},
                         {QStringLiteral("is_fixed"), false},
                         {QStringLiteral("isContact"), contactByPhone(store, digits).has_value()},
                         {QStringLiteral("gpt_permission"), gpt},
                         {QStringLiteral("created_at"), now},
                         {QStringLiteral("updated_at"), now},
                         {QStringLiteral("tags"), QJsonArray()}});
    return id;
}

QList<qint64> waitingSessions(const Store &store)
{
    QList<qint64> out;
    for (const qint64 id : store.sessionIds())
        if (store.session(id).value(QStringLiteral("status")).toString() == QLatin1String("hold"))
            out.append(id);
    // Ordered by parsed created_at rather than by id. stable_sort keeps the sessionIds() order for
    // equal stamps.
    std::stable_sort(out.begin(), out.end(), [&store](qint64 a, qint64 b) {
        const auto created = [&store](qint64 id) {
            return QDateTime::fromString(store.session(id).value(QStringLiteral("created_at")).toString(),
                                         Qt::ISODateWithMs);
        };
        return created(a) < created(b);
    });
    return out;
}

} // namespace desk
