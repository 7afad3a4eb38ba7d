/*
 * Builds and maintains a shared Session. fromJson reads the server object into a Fields struct
 * plus separate message and tag lists, constructs the session, then fills its two observable lists
 * and primes the order-key cache. Each setter changes one field and emits its signal only when the
 * value differs. messageOrderKeys rebuilds its cached keys lazily, whenever the list's revision or
 * MessageTimes' revision has moved since the last build. The last message's presence and id are
 * copied into plain fields, which the constructor and setLastMessage keep in step.
 */
#include "models/session.h"

#include "utils/json_reader.h"

#include <QJsonArray>

Session::~Session()
{
    m_lastMessage.reset(); // the holder is null before the message is destroyed
    m_costumer.reset();
}

// Both lists are parented to the session, so Qt deletes them with it. m_hasLastMessage and
// m_lastMessageId read m_lastMessage, which works because members initialise in declaration order
// and m_lastMessage is declared before both.
Session::Session(Fields fields, QObject *parent)
    : QObject(parent), m_id(fields.id),
      m_costumer(fields.costumer ? std::move(fields.costumer) : Costumer::placeholder()),
      m_departmentId(fields.departmentId), m_status(std::move(fields.status)), m_createdAt(std::move(fields.createdAt)),
      m_lastMessage(std::move(fields.lastMessage)), m_tags(new ObservableList<Tag>(this)),
      m_messages(new ObservableList<QSharedPointer<Message>>(this)), m_gptPermission(fields.gptPermission),
      m_hasNewMessages(fields.hasNewMessages), m_isContact(fields.isContact), m_isFixed(fields.isFixed),
      m_hasLastMessage(!m_lastMessage.isNull()), m_lastMessageId(m_lastMessage ? m_lastMessage->id() : 0)
{
}

QSharedPointer<Session> Session::fromJson(const QJsonObject &object)
{
    return readFromQt<Session>(object);
}

QSharedPointer<Session> Session::fromJson(const JsonObjectView &object)
{
    const JsonReader r(object, "Session");
    Fields f;
    // Keys read with a second argument fall back to it when absent. Those read without one, such
    // as "status", get no fallback here.
    f.id = r.integer("id", 0);
    if (const auto costumer = r.optObject("costumer"))
        f.costumer = Costumer::fromJson(*costumer);
    // The check calls examine keys that the session does not store.
    r.checkInteger("company_id");
    r.checkInteger("channel_id");
    f.departmentId = r.integer("department_id", 0);
    r.checkInteger("conversation_id");
    r.checkText("device");
    r.checkBoolean("nps_recommends");
    r.checkInteger("nps_grade");
    f.status = r.text("status");
    f.hasNewMessages = r.boolean("has_new_messages");
    r.checkText("variables");
    f.createdAt = r.text("created_at");
    r.checkText("updated_at", true);
    r.checkText("last_message_date");
    if (const auto last = r.optObject("last_message"))
        f.lastMessage = Message::fromJson(*last);
    f.isContact = r.boolean("isContact", false);
    f.gptPermission = r.boolean("gpt_permission", false);
    f.isFixed = r.boolean("is_fixed", false);

    // Both lists are read in full before the session exists, so a bad element leaves nothing.
    QList<QSharedPointer<Message>> messages;
    if (const auto array = r.optArray("messages")) {
        messages.reserve(array->size());
        for (const JsonValueView v : *array) {
            if (!v.isObject())
                r.fail("messages", "must hold only objects");
            messages.append(Message::fromJson(v.toObject()));
        }
    }
    QList<Tag> tags;
    if (const auto array = r.optArray("tags")) {
        tags.reserve(array->size());
        for (const JsonValueView v : *array) {
            if (!v.isObject())
                r.fail("tags", "must hold only objects");
            tags.append(Tag::fromJson(v.toObject()));
        }
    }

    // The constructor starts both lists empty, so the messages and tags are set on the built
    // session.
    auto session = QSharedPointer<Session>::create(std::move(f));
    if (!messages.isEmpty()) {
        session->m_messages->setItems(std::move(messages));
        // The returned keys are dropped; the call only fills the cache while the messages are at
        // hand.
        session->messageOrderKeys();
    }
    if (!tags.isEmpty())
        session->m_tags->setItems(std::move(tags));
    return session;
}

const QList<Message::OrderKey> &Session::messageOrderKeys() const
{
    // Both stored revisions start at all-ones, so the first call rebuilds unless a source revision
    // happens to equal that value. Afterwards, keys built at list revision 5 are reused until the
    // list's revision or MessageTimes' revision differs from what was stored.
    if (m_orderKeysRevision != m_messages->revision() || m_orderKeysTimes != MessageTimes::revision()) {
        m_orderKeys.clear();
        m_orderKeys.reserve(m_messages->count());
        for (const QSharedPointer<Message> &m : *m_messages)
            m_orderKeys.append(m->orderKey());
        m_orderKeysRevision = m_messages->revision();
        m_orderKeysTimes = MessageTimes::revision();
    }
    return m_orderKeys;
}

// Customers compare by pointer, so an equal but distinct Costumer object still replaces the old
// one and emits.
void Session::setCostumer(QSharedPointer<Costumer> costumer)
{
    if (!costumer)
        costumer = Costumer::placeholder();
    if (m_costumer == costumer)
        return;
    m_costumer = std::move(costumer);
    Q_EMIT costumerChanged();
}

void Session::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void Session::setHasNewMessages(bool value)
{
    if (m_hasNewMessages == value)
        return;
    m_hasNewMessages = value;
    Q_EMIT hasNewMessagesChanged();
}

void Session::setIsContact(bool value)
{
    if (m_isContact == value)
        return;
    m_isContact = value;
    Q_EMIT isContactChanged();
}

// An unset value and false compare unequal. Switching between them emits, even though
// gptPermissionOrFalse reads false both times.
void Session::setGptPermission(std::optional<bool> value)
{
    if (m_gptPermission == value)
        return;
    m_gptPermission = value;
    Q_EMIT gptPermissionChanged();
}

// The cached flag and id are refreshed before the signal, so a handler reading lastMessageId or
// hasLastMessage sees the new message.
void Session::setLastMessage(QSharedPointer<Message> message)
{
    if (m_lastMessage == message)
        return;
    m_lastMessage = std::move(message);
    m_hasLastMessage = !m_lastMessage.isNull();
    m_lastMessageId = m_lastMessage ? m_lastMessage->id() : 0;
    Q_EMIT lastMessageChanged();
}

// As with the other setters, writing the current value sends no signal.
void Session::setIsFixed(bool value)
{
    if (m_isFixed == value)
        return;
    m_isFixed = value;
    Q_EMIT isFixedChanged();
}
