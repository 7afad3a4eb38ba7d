/*
 * Shared steps of the conversation endpoints, working on the Store held by a Sandbox. session()
 * and quoted() check ids a request names, throwing the refusal to send. sendOperatorMessage()
 * appends a message, announces NewMessageEvent and starts advanceStatus(), which walks the message
 * through kDeliverySteps on timers. transferSession() and startConversation() change or create
 * sessions and announce them. Each change is written to the store before its event is emitted, so
 * rendered payloads show the new state.
 */
#include "conversation_util.h"

#include "api_util.h"
#include "sandbox.h"
#include "sim_desk.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QTimer>

namespace conv {

namespace {

// The statuses a sent message takes after "1", one per timer. The step argument indexes this list,
// so its size ends the chain in advanceStatus().
const QStringList kDeliverySteps = {QStringLiteral("2"), QStringLiteral("4")};

QString randomHex(int bytes)
{
    QByteArray raw(bytes, '\0');
    for (char &c : raw)
        c = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

// One delivery step later; the token guards against a reset store that reused the id.
void advanceStatus(Sandbox &sandbox, qint64 messageId, const QString &token, int step)
{
    // With two entries, step 0 sets "2", step 1 sets "4", and step 2 stops. Each step waits the
    // same delay: statusDelayMs 500 and realtimeLateMs 0 give "2" at 500 ms and "4" at 1000 ms
    // after sending.
    if (step >= kDeliverySteps.size())
        return;
    // The first step waits for a delayed NewMessageEvent too, so the steps never overtake it.
    const int delayMs = std::max(0, sandbox.options().statusDelayMs) + sandbox.realtimeLateMs();
    // The sandbox is the timer's context object, so Qt drops the call if the sandbox is destroyed
    // first, and the captured reference is used only while it lives.
    QTimer::singleShot(delayMs, Qt::PreciseTimer, &sandbox, [&sandbox, messageId, token, step] {
        qint64 sessionId = 0;
        // The message is looked up again when the timer fires, since the store may have changed. A
        // missing message, a different token, or status "5" ends the chain with no event.
        QJsonObject *m = sandbox.store().findMessage(messageId, &sessionId);
        if (!m || m->value(QStringLiteral("token")).toString() != token
            || m->value(QStringLiteral("status")).toString() == QLatin1String("5"))
            return;
        const QString status = kDeliverySteps.at(step);
        m->insert(QStringLiteral("status"), status);
        sandbox.emitEvent(companyChannel(sandbox.store()), QStringLiteral("MessageStatusUpdateEvent"),
                          QJsonObject{{QStringLiteral("chatMessage"),
                                       QJsonObject{{QStringLiteral("id"), messageId},
                                                   {QStringLiteral("chat_session_id"), sessionId},
                                                   {QStringLiteral("status"), status}}}});
        advanceStatus(sandbox, messageId, token, step + 1);
    });
}

// The session of this customer that is still open (active or waiting), if any.
std::optional<qint64> openSessionOf(const Store &store, qint64 costumerId)
{
    // A linear scan in sessionIds() order that returns the first open match. "hold" is the waiting
    // status that mayUse() and startConversation() also test.
    for (const qint64 id : store.sessionIds()) {
        const QJsonObject s = store.session(id);
        const QString status = s.value(QStringLiteral("status")).toString();
        if ((status == QLatin1String("active") || status == QLatin1String("hold"))
            && s.value(QStringLiteral("costumer")).toObject().value(QStringLiteral("id")).toInteger() == costumerId)
            return id;
    }
    return std::nullopt;
}

} // namespace

HttpReply fail(int status, const QString &message)
{
    return HttpReply::json(QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("message"), message}},
                           status);
}

QString companyChannel(const Store &store)
{
    return QStringLiteral("company.%1").arg(store.companyId());
}

// An active session is usable only by its own operator, whatever the access asked. A "hold"
// session is usable only with Visible access and only by an operator serving its department. Any
// other status, or an unknown id, is refused.
bool mayUse(const Store &store, qint64 sessionId, qint64 operatorId, Access access)
{
    if (!store.hasSession(sessionId))
        return false;
    const QJsonObject s = store.session(sessionId);
    const QString status = s.value(QStringLiteral("status")).toString();
    if (status == QLatin1String("active"))
        return s.value(QStringLiteral("operator_id")).toInteger() == operatorId;
    if (status == QLatin1String("hold") && access == Access::Visible)
        return store.servesDepartment(operatorId, s.value(QStringLiteral("department_id")).toInteger());
    return false;
}

// The check order sets the answer: a missing or non-integer key gives 422 from api::integer, then
// an unknown id gives 404, then 403 with a message matching the access asked.
qint64 session(Sandbox &sandbox, const HttpRequest &req, const QJsonObject &body, const char *key, Access access)
{
    const qint64 id = api::integer(body, key);
    if (!sandbox.store().hasSession(id))
        throw Refusal(fail(404, QStringLiteral("Session not found")));
    if (!mayUse(sandbox.store(), id, req.operatorId, access))
        throw Refusal(fail(403,
                           access == Access::OwnActive
                               ? QStringLiteral("This session is not one of your active sessions")
                               : QStringLiteral("This operator may not see this session")));
    return id;
}

qint64 quoted(Store &store, qint64 sessionId, const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return 0;
    // toInteger(0) and toInteger(1) agree only when the double is a whole number in range, so 7
    // passes while 3.5 is refused. Non-numbers fail isDouble() first.
    if (!value.isDouble() || value.toInteger(0) != value.toInteger(1))
        api::refuse(QStringLiteral("quoted"), QStringLiteral("The quoted field must be a message id."));
    qint64 owner = 0;
    // findMessage reports the owning session through owner, so a message id from another session
    // is refused like an unknown one.
    if (!store.findMessage(value.toInteger(), &owner) || owner != sessionId)
        api::refuse(QStringLiteral("quoted"), QStringLiteral("The quoted message is not a message of this session."));
    return value.toInteger();
}

QJsonObject sendOperatorMessage(Sandbox &sandbox, qint64 sessionId, qint64 operatorId, const NewMessage &message)
{
    Store &store = sandbox.store();
    const QString now = Store::now();
    const qint64 id = store.nextId(QStringLiteral("message"));
    // The token is "wamid." plus 32 uppercase hex digits. advanceStatus() compares it so that a
    // later message given the same id after a reset is not advanced.
    const QString token = QStringLiteral("wamid.") + randomHex(16).toUpper();
    // "from" is "user" with a null costumer_id for operator messages. location is kept only when
    // it is a JSON object; any other value is stored as null.
    QJsonObject m{{QStringLiteral("id"), id},
                  {QStringLiteral("chat_session_id"), sessionId},
                  {QStringLiteral("token"), token},
                  {QStringLiteral("from"), QStringLiteral("user")},
                  {QStringLiteral("type"), message.type},
                  {QStringLiteral("has_media"), message.hasMedia ? 1 : 0},
                  {QStringLiteral("is_forwarded"), 0},
                  {QStringLiteral("is_status"), 0},
                  {QStringLiteral("is_starred"), 0},
                  {QStringLiteral("is_edited"), 0},
                  {QStringLiteral("broadcast"), 0},
                  {QStringLiteral("message"), message.content},
                  {QStringLiteral("status"), QStringLiteral("1")},
                  {QStringLiteral("created_at"), now},
                  {QStringLiteral("updated_at"), now},
                  {QStringLiteral("costumer_id"), QJsonValue()},
                  {QStringLiteral("user_id"), operatorId},
                  {QStringLiteral("human_date"), QStringLiteral("agora")},
                  {QStringLiteral("location"), message.location.isObject() ? message.location : QJsonValue()},
                  {QStringLiteral("reactions"), QJsonArray()}};
    // When nothing is quoted, quoted_id is left out rather than stored as 0.
    if (message.quotedId != 0)
        m.insert(QStringLiteral("quoted_id"), message.quotedId);
    store.messages(sessionId).append(m);
    // session() returns the stored object by reference here, so updated_at changes in the store,
    // as the append to messages() does.
    store.session(sessionId).insert(QStringLiteral("updated_at"), now);

    // Rendered after storing, so the event and the return value match. The delivery steps start
    // only after NewMessageEvent has been emitted.
    const QJsonObject rendered = store.renderMessage(m, sessionId);
    sandbox.emitEvent(companyChannel(store), QStringLiteral("NewMessageEvent"),
                      QJsonObject{{QStringLiteral("message"), rendered}});
    advanceStatus(sandbox, id, token, 0);
    return rendered;
}

QJsonObject sendOperatorText(Sandbox &sandbox, qint64 sessionId, qint64 operatorId, const QString &text,
                             qint64 quotedId)
{
    NewMessage m;
    m.type = QStringLiteral("text");
    // Stored as the client echoes it, with the author's name in bold, so a reload reads alike.
    const auto author = sandbox.store().operatorById(operatorId);
    const QString name = author ? author->value(QStringLiteral("name")).toString() : QString();
    m.content = QStringLiteral("<b>%1</b>: %2").arg(name.toHtmlEscaped(), text);
    m.quotedId = quotedId;
    return sendOperatorMessage(sandbox, sessionId, operatorId, m);
}

void transferSession(Sandbox &sandbox, qint64 sessionId, qint64 receiver)
{
    Store &store = sandbox.store();
    QJsonObject &s = store.session(sessionId);
    // The giver is read before the owner is overwritten, so the notice reaches the previous
    // operator. Both events carry the same rendering, which already shows the receiver.
    const qint64 giver = s.value(QStringLiteral("operator_id")).toInteger();
    s.insert(QStringLiteral("operator_id"), receiver);
    s.insert(QStringLiteral("has_new_messages"), true);
    s.insert(QStringLiteral("updated_at"), Store::now());
    const QJsonObject payload{{QStringLiteral("session"), store.renderSession(sessionId)}};
    sandbox.emitEvent(QStringLiteral("user.%1").arg(receiver), QStringLiteral("TransferSessionEvent"), payload);
    sandbox.emitEvent(QStringLiteral("user.%1").arg(giver), QStringLiteral("NotifySessionWasTransferredEvent"),
                      payload);
}

Started startConversation(Sandbox &sandbox, qint64 operatorId, qint64 channelId, const QString &phone)
{
    Store &store = sandbox.store();
    // An unknown operator yields an empty object, so the system line names nobody and the new
    // session gets department 0.
    const QJsonObject op = store.operatorById(operatorId).value_or(QJsonObject());
    const QString company = companyChannel(store);
    QJsonObject costumer;
    // A known customer with an open session is answered from that session. A known customer
    // without one, or an unknown number, falls through to a new session. An unknown number first
    // becomes a customer named after a matching contact, or "+" and the digits.
    if (const auto known = desk::costumerByPhone(store, phone)) {
        costumer = *known;
        if (const auto open = openSessionOf(store, costumer.value(QStringLiteral("id")).toInteger())) {
            QJsonObject &session = store.session(*open);
            const QString status = session.value(QStringLiteral("status")).toString();
            const qint64 owner = session.value(QStringLiteral("operator_id")).toInteger();
            // Outcomes: the caller's own active session gives {id, 0}; another operator's active
            // session gives {0, id}; a waiting session is taken over and gives {id, 0}.
            if (status == QLatin1String("active") && owner == operatorId)
                return {*open, 0};
            if (status == QLatin1String("active"))
                return {0, *open};
            // Waiting in a queue: the operator takes the customer out of it.
            const qint64 departmentId = session.value(QStringLiteral("department_id")).toInteger();
            // Taking over rewrites the status, owner and channel, then announces NewActiveSession
            // to the company and FinishHoldingSessionEvent to the department the session waited
            // in.
            session.insert(QStringLiteral("status"), QStringLiteral("active"));
            session.insert(QStringLiteral("operator_id"), operatorId);
            session.insert(QStringLiteral("channel_id"), channelId);
            session.insert(QStringLiteral("updated_at"), Store::now());
            const QJsonObject rendered = store.renderSession(*open);
            sandbox.emitEvent(company, QStringLiteral("NewActiveSession"), {{QStringLiteral("session"), rendered}});
            sandbox.emitEvent(QStringLiteral("department.%1").arg(departmentId),
                              QStringLiteral("FinishHoldingSessionEvent"), {{QStringLiteral("session"), rendered}});
            return {*open, 0};
        }
    } else {
        const auto contact = desk::contactByPhone(store, phone);
        const QString name = contact ? contact->value(QStringLiteral("name")).toString() : QStringLiteral("+") + phone;
        costumer = desk::newCostumer(store, name, phone);
    }

    const QJsonArray departments = op.value(QStringLiteral("departments")).toArray();
    // The operator's first listed department, or 0 when none is listed.
    const qint64 departmentId = departments.isEmpty() ? 0 : departments.first().toInteger();
    const qint64 id = desk::insertSession(store, costumer, departmentId, channelId, operatorId);
    // A conversation opened by the company starts with an approved template, which the desk
    // records as a system line.
    desk::appendText(store, id, QStringLiteral("system"),
                     QStringLiteral("Atendimento iniciado por %1.").arg(op.value(QStringLiteral("name")).toString()));
    sandbox.emitEvent(company, QStringLiteral("NewActiveSession"),
                      {{QStringLiteral("session"), store.renderSession(id)}});
    return {id, 0};
}

} // namespace conv
