/*
 * Handles the realtime events of the user, company and department channels, turning each payload
 * into changes on the active list, the holding queues, the open conversation and the
 * notifications. Each handler reads its payload through small path readers that throw RecordError
 * on a missing or mistyped field. guarded catches that error, so one bad event ends only itself,
 * logged at debug level. Handlers that must fetch first (the active list, a customer) are
 * coroutines, and after each wait they check through a QPointer that this object still exists. New
 * active messages arrive as a simdjson document and are read with a parallel set of readers.
 */
#include "controllers/realtime_events.h"

#include "app/log_categories.h"
#include "app/navigator.h"
#include "app/zarvi_error.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/edit_message_controller.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/notification_controller.h"
#include "controllers/reaction_controller.h"
#include "controllers/user_controller.h"
#include "utils/helpers.h"
#include "utils/json_reader.h"

#include <QPointer>
#include <exception>
#include <initializer_list>

const QString RealtimeEvents::transferredText = QStringLiteral("Um novo atendimento foi transferido para você.");
const QString RealtimeEvents::newHoldingText = QStringLiteral("Novo atendimento em espera!");
const QString RealtimeEvents::botDisconnectedText =
    QStringLiteral("O bot está desconectado! A mensagem não foi enviada!");

namespace {

// What a click on a notification about that active session opens.
QString sessionTarget(qint64 sessionId)
{
    // The id is written in decimal after the prefix: session 42 gives "session:42".
    return QStringLiteral("session:%1").arg(sessionId);
}

} // namespace

namespace {

// The value at a key path; undefined when a step is missing or not an object.
QJsonValue at(const QJsonValue &data, std::initializer_list<const char *> path)
{
    QJsonValue v = data;
    // Each key descends one object level: for {"session","id"}, a payload whose "session" is a
    // text gives undefined at the second step.
    for (const char *key : path) {
        if (!v.isObject())
            return QJsonValue(QJsonValue::Undefined);
        v = v.toObject().value(QLatin1String(key));
    }
    return v;
}

// An id read as an integer: a number without a fraction. Ids sent as text match nothing.
std::optional<qint64> intAt(const QJsonValue &data, std::initializer_list<const char *> path)
{
    const QJsonValue v = at(data, path);
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // The round trip through qint64 rejects fractions: 3.0 passes, while 3.5 casts to 3 and fails
    // the comparison.
    if (d != static_cast<double>(static_cast<qint64>(d)))
        return std::nullopt;
    return static_cast<qint64>(d);
}

// Stops the handler the way a missing key does.
qint64 requireInt(const QJsonValue &data, std::initializer_list<const char *> path, const char *what)
{
    // The thrown RecordError names the field, so the debug line says which key was wrong.
    const std::optional<qint64> v = intAt(data, path);
    if (!v)
        throw RecordError(QStringLiteral("event: %1 is not an integer").arg(QLatin1String(what)));
    return *v;
}

QString requireText(const QJsonValue &data, std::initializer_list<const char *> path, const char *what)
{
    const QJsonValue v = at(data, path);
    if (!v.isString())
        throw RecordError(QStringLiteral("event: %1 is not a text").arg(QLatin1String(what)));
    return v.toString();
}

// The same readings on a simdjson document.
JsonValueView at(JsonValueView v, std::initializer_list<const char *> path)
{
    // An empty view comes back for a non-object step or a missing key, and it fails every type
    // test in the callers.
    for (const char *key : path) {
        if (!v.isObject())
            return {};
        simdjson::dom::element next;
        // The lookup's error code, not an exception, marks a missing key.
        if (v.toObject().raw()[key].get(next) != simdjson::SUCCESS)
            return {};
        v = JsonValueView(next);
    }
    return v;
}

std::optional<qint64> intAt(JsonValueView data, std::initializer_list<const char *> path)
{
    const JsonValueView v = at(data, path);
    // simdjson keeps integers and doubles apart, so an exact integer is taken directly and a
    // double such as 12.0 goes through the fraction check below.
    if (v.isInteger())
        return v.toInteger();
    // As QJsonValue reads it: any number without a fraction.
    if (!v.isNumber())
        return std::nullopt;
    const double d = v.toDouble();
    if (d != static_cast<double>(static_cast<qint64>(d)))
        return std::nullopt;
    return static_cast<qint64>(d);
}

qint64 requireInt(JsonValueView data, std::initializer_list<const char *> path, const char *what)
{
    const std::optional<qint64> v = intAt(data, path);
    if (!v)
        throw RecordError(QStringLiteral("event: %1 is not an integer").arg(QLatin1String(what)));
    return *v;
}

// "message" then "message" as a text: the message's own content when it holds the same
// characters (as it does, read from the same key), so no second string is made for it.
QString contentText(JsonValueView root, const Message &message)
{
    const JsonValueView v = at(root, {"message", "message"});
    if (!v.isString())
        throw RecordError(QStringLiteral("event: message.message is not a text"));
    const std::string_view bytes = v.toStringView();
    QString content = message.message();
    // Compares the UTF-8 bytes with the message's UTF-16 text without converting either. When they
    // are equal the existing QString is returned; otherwise the bytes are decoded afresh.
    if (QAnyStringView::equal(content, QUtf8StringView(bytes.data(), static_cast<qsizetype>(bytes.size()))))
        return content;
    return v.toString();
}

QSharedPointer<Message> messageFrom(const std::shared_ptr<const JsonDocument> &doc)
{
    // A null document is treated like a payload with no message object.
    const JsonValueView v = doc ? at(doc->root(), {"message"}) : JsonValueView();
    if (!v.isObject())
        throw RecordError(QStringLiteral("event: no message object"));
    return Message::fromJson(v.toObject());
}

QSharedPointer<Session> sessionFrom(const QJsonValue &data)
{
    const QJsonValue v = at(data, {"session"});
    if (!v.isObject())
        throw RecordError(QStringLiteral("event: no session object"));
    return Session::fromJson(v.toObject());
}

QSharedPointer<Message> messageFrom(const QJsonValue &data)
{
    const QJsonValue v = at(data, {"message"});
    if (!v.isObject())
        throw RecordError(QStringLiteral("event: no message object"));
    return Message::fromJson(v.toObject());
}

QSharedPointer<Message> findMessage(const Session &session, qint64 id)
{
    // A linear search by id over the session's messages; null when none matches.
    const int row = session.messages()->indexOf([id](const QSharedPointer<Message> &m) { return m->id() == id; });
    return row >= 0 ? session.messages()->at(row) : QSharedPointer<Message>();
}

// The open conversation's message an edit or reaction names. Pending uploads all have id 0 and
// ids are matched within the session the event says, so an event never lands on another
// conversation's message or on a picture still being sent.
QSharedPointer<Message> eventTarget(const QSharedPointer<Session> &open, const std::optional<qint64> &id,
                                    const std::optional<qint64> &sessionId)
{
    // Example: with session 10 open, an event for id 55 with chat_session_id 10 is looked up. Id
    // 0, or chat_session_id 11, gives null. A missing session id does not reject the event.
    if (!open || !id || *id <= 0 || (sessionId && *sessionId != open->id()))
        return {};
    return findMessage(*open, *id);
}

// Plain functions for the coroutine bodies (gcc 12 rejects brace lists inside them).
QJsonValue sessionValue(const QJsonValue &data)
{
    return at(data, {"session"});
}

QJsonValue costumerIdValue(const QJsonValue &data)
{
    return at(data, {"session", "costumer_id"});
}

// The department of the operator's queues with that id, or null (unlike getDepartmentById,
// no placeholder: an unknown department ends the handler).
QSharedPointer<Department> listedDepartment(const HoldingSessionsController &holding, qint64 id)
{
    // Only the departments the holding controller lists are searched.
    for (const QSharedPointer<Department> &d : *holding.departments())
        if (d->id() == id)
            return d;
    return {};
}

// An event's handling ended early: a debug line naming the event.
void logStopped(const char *event, const std::exception &error)
{
    logFailure(lcEvents(), QLatin1String(event) + QLatin1String(" stopped: "), error, QtDebugMsg);
}

// Runs one handler; whatever it throws ends that event only.
template <typename F>
void guarded(const char *event, F &&handler)
{
    // Only std::exception is caught; the handler runs to completion inside this call.
    try {
        handler();
    } catch (const std::exception &error) {
        logStopped(event, error);
    }
}

} // namespace

// Every collaborator is looked up once here and dereferenced later without a check, so all of them
// must be registered before this object is made.
RealtimeEvents::RealtimeEvents(ServiceRegistry &registry, QObject *parent)
    : QObject(parent), m_registry(registry), m_costumers(*registry.find<ApiClient>()),
      m_user(registry.find<UserController>()), m_notifications(registry.find<NotificationController>()),
      m_holding(registry.find<HoldingSessionsController>()), m_active(registry.find<ActiveSessionsController>()),
      m_chat(registry.find<ChatController>())
{
}

QString RealtimeEvents::takenElsewhereText(const QString &costumerName)
{
    return QStringLiteral("O Atendimento de ") + costumerName + QStringLiteral(" foi iniciado por outro atendente.");
}

qint64 RealtimeEvents::operatorId() const
{
    const QSharedPointer<User> user = m_user->user();
    // 0 when the user controller holds no user.
    return user ? user->id() : 0;
}

std::optional<qint64> RealtimeEvents::openConversationId() const
{
    const QSharedPointer<Session> open = m_chat->session();
    return open ? std::optional<qint64>(open->id()) : std::nullopt;
}

void RealtimeEvents::closeOpenConversation()
{
    // Through the open session's id: the page it stands on is left even beneath a dialog, and
    // the answer of the operator's own action on it, before or after, finds nothing to close.
    if (const std::optional<qint64> open = openConversationId())
        m_chat->closeConversationOf(*open);
}

QCoro::Task<bool> RealtimeEvents::fillCostumer(QSharedPointer<Session> session, QJsonValue costumerId)
{
    // A session whose customer already has a non-zero id needs no fetch.
    if (session->costumer()->id() != 0)
        co_return true;
    QPointer<RealtimeEvents> self(this);
    // The fetch may throw; callers catch the error and stop their event.
    QSharedPointer<Costumer> costumer = co_await m_costumers.getCostumer(costumerId);
    // false tells the caller that this object was destroyed during the fetch, so it must stop
    // without touching members.
    if (!self)
        co_return false;
    session->setCostumer(std::move(costumer));
    co_return true;
}

// ---- the user channel

QCoro::Task<void> RealtimeEvents::transferSession(QJsonValue data)
{
    guarded("TransferSessionEvent", [&] {
        // This build is used only to compare ids with the open conversation.
        const QSharedPointer<Session> session = sessionFrom(data);
        if (openConversationId() == session->id())
            closeOpenConversation();
        // A second build: the panel's row must not share an object with what was closed.
        m_active->addSession(sessionFrom(data));
        m_notifications->showNotification(transferredText, QString(), sessionTarget(session->id()));
    });
    // The body never awaits, so the task finishes at once.
    co_return;
}

QCoro::Task<void> RealtimeEvents::newActiveMessage(QJsonValue data)
{
    // The QJsonValue form wraps the payload and runs the document form.
    return newActiveMessage(PusherEventData(data));
}

QCoro::Task<void> RealtimeEvents::newActiveMessage(PusherEventData data)
{
    // The document outlives the wait below; every view into it is taken after it.
    const std::shared_ptr<const JsonDocument> doc = data.document();
    // A payload without a message object ends here, already logged by activeMessageFrom.
    const QSharedPointer<Message> message = activeMessageFrom(doc);
    if (!message)
        co_return;
    QPointer<RealtimeEvents> self(this);
    // Events that arrive before the active list has loaded wait for it, so that their session can
    // be found.
    if (!m_active->sessionsLoaded())
        co_await m_active->getActiveSessions(); // never throws
    if (!self)
        co_return;
    applyActiveMessage(*doc, message);
}

void RealtimeEvents::handleNewActiveMessage(const PusherEventData &data)
{
    if (!m_active->sessionsLoaded()) {
        // Not awaited: the coroutine holds the event until the list arrives and finishes on its
        // own.
        newActiveMessage(data); // it waits for the list, holding the event
        return;
    }
    // Nothing to wait for: the same steps, without a coroutine frame per event.
    const std::shared_ptr<const JsonDocument> doc = data.document();
    if (const QSharedPointer<Message> message = activeMessageFrom(doc))
        applyActiveMessage(*doc, message);
}

QSharedPointer<Message> RealtimeEvents::activeMessageFrom(const std::shared_ptr<const JsonDocument> &doc)
{
    try {
        return messageFrom(doc);
    } catch (const std::exception &error) {
        logStopped("NewActiveMessageEvent", error);
        return {};
    }
}

void RealtimeEvents::applyActiveMessage(const JsonDocument &doc, const QSharedPointer<Message> &message)
{
    guarded("NewActiveMessageEvent", [&] {
        const JsonValueView root = doc.root();
        // The session id is required; a session missing from the active list ends the event
        // without a log line.
        const qint64 sessionId = requireInt(root, {"message", "chat_session_id"}, "message.chat_session_id");
        const QSharedPointer<Session> session = m_active->findSession(sessionId);
        if (!session)
            return;
        // The last message is replaced only when the session already has one.
        if (session->hasLastMessage())
            session->setLastMessage(message);
        // Only an active session triggers the resort by last message id.
        if (session->status() == QLatin1String("active"))
            m_active->sortSessionsByLastMessageId();
        const std::optional<qint64> open = openConversationId();
        if (open == sessionId) {
            // In the open conversation, a message already listed by id, or one ChatController
            // absorbs as the echo of the operator's own send, is not added again.
            if (!findMessage(*m_chat->session(), message->id()) && !m_chat->absorbOwnEcho(message))
                m_chat->addMessage(message);
        } else {
            // For any other conversation the message is appended to the listed session, which is
            // flagged and counted in the notifications.
            session->messages()->append(message);
            session->setHasNewMessages(true);
            m_notifications->incrementNotification(session->id());
        }
        // worthNotifying receives the open conversation's id, or 0 when none is open; the notice
        // text comes from contentText.
        if (m_notifications->worthNotifying(session->id(), open.value_or(0)))
            m_notifications->showNotification(contentText(root, *message), session->costumer()->name(),
                                              sessionTarget(session->id()));
    });
}

void RealtimeEvents::reaction(const QJsonValue &data)
{
    guarded("ReactionEvent", [&] {
        // The reacted message is read from reaction.chat_message; an event without that object
        // changes nothing.
        const QJsonValue chatMessage = at(data, {"reaction", "chat_message"});
        if (!chatMessage.isObject())
            return;
        const QSharedPointer<Message> message =
            eventTarget(m_chat->session(), intAt(chatMessage, {"id"}), intAt(chatMessage, {"chat_session_id"}));
        // With no matching message, or no ReactionController registered, the event is dropped.
        if (!message || !m_registry.has<ReactionController>())
            return;
        m_registry.find<ReactionController>()->reactionFromEvent(*message, at(data, {"reaction"}).toObject());
    });
}

void RealtimeEvents::editedMessage(const QJsonValue &data)
{
    guarded("EditedMessageEvent", [&] {
        const QSharedPointer<Message> message =
            eventTarget(m_chat->session(), intAt(data, {"message", "id"}), intAt(data, {"message", "chat_session_id"}));
        if (!message || !m_registry.has<EditMessageController>())
            return;
        // The new text goes through whatsAppParser before it replaces the message's text. A
        // missing text stops the event only after the target was found.
        const QString text = Helpers::whatsAppParser(requireText(data, {"message", "message"}, "message.message"));
        m_registry.find<EditMessageController>()->updateMessageLocally(*message, text);
    });
}

void RealtimeEvents::notifySessionWasTransferred(const QJsonValue &data)
{
    guarded("NotifySessionWasTransferredEvent", [&] {
        const qint64 id = requireInt(data, {"session", "id"}, "session.id");
        // The session is marked as seen only when it was actually removed from the active list.
        if (m_active->removeActiveSession(id))
            m_notifications->markSessionAsSeen(id);
    });
}

void RealtimeEvents::messageDeleted(const QJsonValue &data)
{
    guarded("MessageDeletedEvent", [&] {
        const QSharedPointer<Session> open = m_chat->session();
        if (!open)
            return;
        // Both fields are required even when a different conversation is open, so a malformed
        // event is logged rather than silently skipped.
        const qint64 sessionId = requireInt(data, {"chatMessage", "chat_session_id"}, "chatMessage.chat_session_id");
        const qint64 id = requireInt(data, {"chatMessage", "id"}, "chatMessage.id");
        if (open->id() != sessionId)
            return;
        if (const QSharedPointer<Message> message = findMessage(*open, id))
            message->setStatus(QStringLiteral("5"));
        const QSharedPointer<Message> last = open->lastMessage();
        // The session's last message gets the same status, but only while its message list is not
        // empty.
        if (last && last->id() == id && !open->messages()->isEmpty())
            last->setStatus(QStringLiteral("5"));
    });
}

// ---- the company channel

QCoro::Task<void> RealtimeEvents::newActiveSession(QJsonValue data)
{
    // A missing or null session ends the coroutine without a log line.
    const QJsonValue raw = sessionValue(data);
    if (raw.isUndefined() || raw.isNull())
        co_return;
    QSharedPointer<Session> session;
    try {
        session = sessionFrom(data);
    } catch (const std::exception &error) {
        logStopped("NewActiveSession", error);
        co_return;
    }
    // The session leaves the waiting queues before the customer fetch, whoever took it.
    m_holding->removeHoldingSession(session->id());
    QPointer<RealtimeEvents> self(this);
    try {
        // The customer is fetched only when the payload's session has none; a failed fetch stops
        // the event.
        if (!co_await fillCostumer(session, costumerIdValue(data)))
            co_return;
    } catch (const std::exception &error) {
        logStopped("NewActiveSession", error);
        co_return;
    }
    if (!self)
        co_return;
    guarded("NewActiveSession", [&] {
        const std::optional<qint64> owner = intAt(data, {"session", "operator_id"});
        // Mine only when operator_id is an integer equal to the operator's id.
        const bool mine = owner && *owner == operatorId();
        if (!mine) {
            // Taken by another operator: every holding and active row of that customer goes. If it
            // was the open conversation, that conversation closes with a notice naming the
            // customer.
            const qint64 costumerId = requireInt(data, {"session", "costumer_id"}, "session.costumer_id");
            m_holding->removeHoldingSessionByCostumerId(costumerId);
            m_active->removeActiveSessionByCostumerId(costumerId);
            if (openConversationId() == session->id()) {
                closeOpenConversation();
                m_notifications->showNotification(
                    takenElsewhereText(requireText(data, {"session", "costumer", "name"}, "session.costumer.name")));
            }
        }
        // Added only when it is mine and not yet listed, so a repeated event adds no second row.
        if (!m_active->findSession(session->id()) && mine)
            m_active->addSession(session);
    });
}

void RealtimeEvents::finishActiveSession(const QJsonValue &data)
{
    guarded("FinishActiveSessionEvent", [&] {
        const QSharedPointer<Session> session = sessionFrom(data);
        // Removal is by customer id, so any active row of that customer goes, not only this
        // session's.
        m_active->removeActiveSessionByCostumerId(requireInt(data, {"session", "costumer_id"}, "session.costumer_id"));
        if (openConversationId() == session->id()) {
            closeOpenConversation();
            // The notice takes the name from the customer inside the built session.
            m_notifications->showNotification(takenElsewhereText(session->costumer()->name()));
        }
    });
}

void RealtimeEvents::channelDisconnected(const QJsonValue &)
{
    // The notice is emitted first; the dashboard then replaces the current page when a Navigator
    // is registered.
    Q_EMIT notice(QStringLiteral("Erro"), botDisconnectedText, 15000);
    if (m_registry.has<Navigator>())
        m_registry.find<Navigator>()->replace(PageRoute::Dashboard);
}

void RealtimeEvents::newMessage(const QJsonValue &data)
{
    guarded("NewMessageEvent", [&] {
        // The same steps as applyActiveMessage, but read from a QJsonValue and without waiting for
        // the active list.
        const qint64 sessionId = requireInt(data, {"message", "chat_session_id"}, "message.chat_session_id");
        if (openConversationId() == sessionId) {
            const qint64 id = requireInt(data, {"message", "id"}, "message.id");
            // The message is built only when no message with its id is already in the open
            // conversation.
            if (!findMessage(*m_chat->session(), id)) {
                const QSharedPointer<Message> message = messageFrom(data);
                if (!m_chat->absorbOwnEcho(message))
                    m_chat->addMessage(message);
            }
        }
        if (const QSharedPointer<Session> listed = m_active->findSession(sessionId)) {
            if (listed->hasLastMessage())
                listed->setLastMessage(messageFrom(data));
            if (listed->status() == QLatin1String("active"))
                m_active->sortSessionsByLastMessageId();
        }
    });
}

void RealtimeEvents::endSession(const QJsonValue &data)
{
    guarded("EndSessionEvent", [&] {
        const QSharedPointer<Session> session = sessionFrom(data);
        const qint64 id = requireInt(data, {"session", "id"}, "session.id");
        // Both lists drop the session by id; an open conversation for it closes without a notice.
        m_active->removeActiveSession(id);
        m_holding->removeHoldingSession(id);
        if (openConversationId() == session->id())
            closeOpenConversation();
    });
}

void RealtimeEvents::messageStatusUpdate(const QJsonValue &data)
{
    guarded("MessageStatusUpdateEvent", [&] {
        const qint64 sessionId = requireInt(data, {"chatMessage", "chat_session_id"}, "chatMessage.chat_session_id");
        const qint64 id = requireInt(data, {"chatMessage", "id"}, "chatMessage.id");
        const QSharedPointer<Session> open = m_chat->session();
        if (!open || open->id() != sessionId)
            return;
        // Ids of 0 or below match no message.
        const QSharedPointer<Message> message = id > 0 ? findMessage(*open, id) : QSharedPointer<Message>();
        const QString status = requireText(data, {"chatMessage", "status"}, "chatMessage.status");
        // The list is refreshed only when the status actually changes.
        if (!message || message->status() == status)
            return; // a repeated status redraws nothing
        message->setStatus(status);
        open->messages()->refresh();
    });
}

void RealtimeEvents::holdingSessionMessageDeleted(const QJsonValue &data)
{
    guarded("HoldingSessionMessageDeletedEvent", [&] {
        const qint64 sessionId = requireInt(data, {"chatMessage", "chat_session_id"}, "chatMessage.chat_session_id");
        const qint64 id = requireInt(data, {"chatMessage", "id"}, "chatMessage.id");
        const QSharedPointer<Session> open = m_chat->session();
        if (!open)
            return;
        // With no conversation open the event ended above, before the queues are scanned; the open
        // conversation's message changes only when the session ids match.
        if (open->id() == sessionId)
            if (const QSharedPointer<Message> message = findMessage(*open, id))
                message->setStatus(QStringLiteral("5"));
        // Every department is scanned because the payload names none; a matching last message in
        // any queue gets the same status.
        for (const QSharedPointer<Department> &d : *m_holding->departments()) {
            const int row =
                d->sessions()->indexOf([sessionId](const QSharedPointer<Session> &s) { return s->id() == sessionId; });
            if (row < 0)
                continue;
            const QSharedPointer<Message> last = d->sessions()->at(row)->lastMessage();
            if (last && last->id() == id)
                last->setStatus(QStringLiteral("5"));
        }
    });
}

// ---- a department's channel

QCoro::Task<void> RealtimeEvents::newHoldingSession(qint64 departmentId, QJsonValue data)
{
    QSharedPointer<Session> session;
    try {
        // A payload without a session object ends the event before anything changes.
        session = sessionFrom(data);
    } catch (const std::exception &error) {
        logStopped("NewHoldingSessionEvent", error);
        co_return;
    }
    // The session leaves the active list, and an open conversation for it closes, before the
    // customer fetch.
    m_active->removeActiveSession(session->id());
    if (openConversationId() == session->id())
        closeOpenConversation();
    QPointer<RealtimeEvents> self(this);
    try {
        if (!co_await fillCostumer(session, costumerIdValue(data)))
            co_return;
    } catch (const std::exception &error) {
        logStopped("NewHoldingSessionEvent", error);
        co_return;
    }
    if (!self)
        co_return;
    guarded("NewHoldingSessionEvent", [&] {
        const QSharedPointer<Department> department = listedDepartment(*m_holding, departmentId);
        // A department the operator does not list ends the handler, so the session is queued
        // nowhere and no notice is shown.
        if (!department)
            return;
        const bool queued = department->sessions()->indexOf([&session](const QSharedPointer<Session> &s) {
            return s->id() == session->id();
        }) >= 0;
        // Appended only when not yet queued, then the queue is resorted oldest first; the notice
        // is shown in either case.
        if (!queued) {
            department->sessions()->append(session);
            HoldingSessionsController::sortOldestFirst(*department);
        }
        m_notifications->showNotification(newHoldingText, QString(), QStringLiteral("queue:%1").arg(session->id()));
    });
}

void RealtimeEvents::finishHoldingSession(const QJsonValue &data)
{
    guarded("FinishHoldingSessionEvent", [&] {
        const QSharedPointer<Session> session = sessionFrom(data);
        m_holding->removeHoldingSessionByCostumerId(
            requireInt(data, {"session", "costumer_id"}, "session.costumer_id"));
        // The closing and notice below concern only the open conversation.
        if (openConversationId() != session->id())
            return;
        // The taker's own client hears this too: the session it just took is now in its
        // active list, and stays open.
        if (const QSharedPointer<Session> mine = m_active->findSession(session->id());
            mine && mine->status() == QLatin1String("active"))
            return;
        closeOpenConversation();
        m_notifications->showNotification(
            takenElsewhereText(requireText(data, {"session", "costumer", "name"}, "session.costumer.name")));
    });
}

void RealtimeEvents::newHoldingMessage(const QJsonValue &data)
{
    guarded("NewHoldingMessageEvent", [&] {
        const qint64 departmentId =
            requireInt(data, {"message", "session", "department_id"}, "message.session.department_id");
        const QSharedPointer<Department> department = listedDepartment(*m_holding, departmentId);
        // The session is found through the department the payload names; a session missing from
        // that queue ends the event.
        if (!department)
            return;
        const qint64 sessionId = requireInt(data, {"message", "session", "id"}, "message.session.id");
        const int row = department->sessions()->indexOf(
            [sessionId](const QSharedPointer<Session> &s) { return s->id() == sessionId; });
        if (row < 0)
            return;
        const QSharedPointer<Session> session = department->sessions()->at(row);
        // The last message is replaced unconditionally here, unlike the active path, which first
        // checks hasLastMessage.
        session->setLastMessage(messageFrom(data));
        const std::optional<qint64> open = openConversationId();
        if (open != session->id()) {
            session->setHasNewMessages(true);
            m_notifications->incrementHoldingNotification(session->id());
        } else {
            // In the open conversation the message is added directly, from a second build of the
            // payload.
            m_chat->addMessage(messageFrom(data));
        }
        // The notice text is message.message read as plain text, and the click target uses the
        // waiting: prefix.
        if (m_notifications->worthNotifying(session->id(), open.value_or(0)))
            m_notifications->showNotification(requireText(data, {"message", "message"}, "message.message"),
                                              session->costumer()->name(),
                                              QStringLiteral("waiting:%1").arg(session->id()));
    });
}
