/*
 * Implements the Message shared core and JSON reading. Each message points at a Core holding the
 * status, edited mark and time, registers itself in that core's members and removes itself when
 * destroyed; the setters change the core and notify every registered message that still reads it.
 * replaceCreatedAt can move a message's time to a private core, so m_timeCore and m_core may
 * differ. Time changes also go out through the MessageTimes singleton and bump a global revision
 * counter. fromJson reads every field into Fields, then builds the message and fills its reactions
 * only when there are some.
 */
#include "models/message.h"

#include "utils/json_reader.h"
#include "utils/string_pool.h"

#include <QJsonArray>

#include <atomic>

struct Message::Core
{
    QString status;
    QDateTime createdAt;
    bool isEdited = false;
    // Messages reading this core. Almost always one or two (a message and a quote of it).
    QVarLengthArray<Message *, 1> members;

    // A message that is not found is ignored, so the destructor can safely call this on both
    // cores.
    void remove(Message *m)
    {
        const auto i = members.indexOf(m);
        if (i >= 0)
            members.remove(i);
    }
};

// Short vocabulary strings are interned so that many messages share their storage; optional ids
// are kept as a value plus a presence bit; a fresh core serves as both the status core and the
// time core.
Message::Message(Fields fields, QObject *parent)
    : QObject(parent), m_id(fields.id), m_chatSessionId(fields.chatSessionId), m_token(std::move(fields.token)),
      m_from(internRecordString(fields.from)), m_type(internRecordString(fields.type)),
      m_message(std::move(fields.message)), m_humanDate(internRecordString(fields.humanDate)),
      m_replyTo(std::move(fields.replyTo)), m_updatedAt(fields.updatedAt), m_costumerId(fields.costumerId.value_or(0)),
      m_userId(fields.userId.value_or(0)),
      m_location(fields.location ? std::make_unique<const Location>(std::move(*fields.location)) : nullptr),
      m_core(std::make_shared<Core>()), m_hasMedia(fields.hasMedia), m_isForwarded(fields.isForwarded),
      m_isStatus(fields.isStatus), m_isStarred(fields.isStarred), m_broadcast(fields.broadcast),
      m_hasCostumerId(fields.costumerId.has_value()), m_hasUserId(fields.userId.has_value())
{
    m_core->status = internRecordString(fields.status);
    m_core->createdAt = fields.createdAt;
    m_core->isEdited = fields.isEdited;
    // Both pointers start on the same core, so attach registers this message only once.
    m_timeCore = m_core;
    attach();
}

// The copy shares both cores of its source, so later status, edit and time changes reach it too;
// the location is copied and reactions are not.
Message::Message(const Message &source, QSharedPointer<Message> replyTo)
    : QObject(nullptr), m_id(source.m_id), m_chatSessionId(source.m_chatSessionId), m_token(source.m_token),
      m_from(source.m_from), m_type(source.m_type), m_message(source.m_message), m_humanDate(source.m_humanDate),
      m_replyTo(std::move(replyTo)), m_updatedAt(source.m_updatedAt), m_costumerId(source.m_costumerId),
      m_userId(source.m_userId),
      m_location(source.m_location ? std::make_unique<const Location>(*source.m_location) : nullptr),
      m_core(source.m_core), m_timeCore(source.m_timeCore), m_hasMedia(source.m_hasMedia),
      m_isForwarded(source.m_isForwarded), m_isStatus(source.m_isStatus), m_isStarred(source.m_isStarred),
      m_broadcast(source.m_broadcast), m_hasCostumerId(source.m_hasCostumerId), m_hasUserId(source.m_hasUserId)
{
    attach();
}

Message::~Message()
{
    // Both registrations are dropped, so notify never reaches a deleted message.
    m_core->remove(this);
    if (m_timeCore != m_core)
        m_timeCore->remove(this);
}

void Message::attach()
{
    m_core->members.append(this);
    // This message is added to the time core only when it is a separate core, so no message
    // appears twice in one members list.
    if (m_timeCore != m_core)
        m_timeCore->members.append(this);
}

QSharedPointer<Message> Message::clone() const
{
    // Reply chains are cloned recursively; each clone has no parent and is owned by its shared
    // pointer.
    return QSharedPointer<Message>(new Message(*this, m_replyTo ? m_replyTo->clone() : nullptr));
}

// Emits signal on every message that reads core through the given member. A slot may delete
// a message, so each one is looked up again before it is told; the core itself is held here,
// since a slot may also drop the last message that owned it.
template <typename Signal>
void Message::notify(std::shared_ptr<Core> core, std::shared_ptr<Core> Message::*slot, Signal signal)
{
    const auto members = core->members;
    for (Message *m : members) {
        // The second test skips a message that replaceCreatedAt has since moved to another time
        // core.
        if (core->members.contains(m) && (m->*slot) == core)
            Q_EMIT(m->*signal)();
    }
}

void Message::setMessage(const QString &message)
{
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT messageChanged();
}

QString Message::status() const
{
    return m_core->status;
}

void Message::setStatus(const QString &status)
{
    if (m_core->status == status)
        return;
    // The status is interned before it is stored, so equal statuses share one string.
    m_core->status = internRecordString(status);
    // Every message sharing this core is notified, this one included.
    notify(m_core, &Message::m_core, &Message::statusChanged);
}

bool Message::isEdited() const
{
    return m_core->isEdited;
}

void Message::setIsEdited(bool edited)
{
    if (m_core->isEdited == edited)
        return;
    m_core->isEdited = edited;
    notify(m_core, &Message::m_core, &Message::isEditedChanged);
}

MessageTimes *MessageTimes::instance()
{
    static auto *times = new MessageTimes; // lives as long as any message may change
    return times;
}

namespace {
std::atomic<quint64> g_timesRevision{0};
} // namespace

quint64 MessageTimes::revision()
{
    return g_timesRevision.load(std::memory_order_relaxed);
}

void Message::emitCreatedAtChanged()
{
    // The counter is bumped before any slot runs, so a slot that reads revision() already sees the
    // new count.
    g_timesRevision.fetch_add(1, std::memory_order_relaxed);
    Q_EMIT createdAtChanged();
    Q_EMIT MessageTimes::instance()->createdAtChanged(this);
}

QDateTime Message::createdAt() const
{
    return m_timeCore->createdAt;
}

Message::OrderKey Message::orderKey() const
{
    // The time is converted to local time so that day groups messages by the viewer's calendar; an
    // invalid time leaves day and msecs at 0.
    const QDateTime at = m_timeCore->createdAt.toLocalTime();
    OrderKey key;
    key.id = m_id;
    if (at.isValid()) {
        key.day = at.date().toJulianDay();
        key.msecs = at.toMSecsSinceEpoch();
    }
    return key;
}

void Message::setCreatedAt(const QDateTime &createdAt)
{
    // QDateTime equality compares the instant, so a change of time spec alone (UTC to local for
    // the same instant) still counts as a change here.
    if (m_timeCore->createdAt == createdAt && m_timeCore->createdAt.timeSpec() == createdAt.timeSpec())
        return;
    m_timeCore->createdAt = createdAt;
    // Routed through emitCreatedAtChanged, so each message sharing the time bumps the revision
    // once and is announced through MessageTimes.
    notify(m_timeCore, &Message::m_timeCore, &Message::emitCreatedAtChanged);
}

void Message::replaceCreatedAt(const QDateTime &createdAt)
{
    // Compared before the swap; unlike setCreatedAt, only the instant counts here, so a change of
    // time spec alone emits nothing.
    const bool changed = m_timeCore->createdAt != createdAt;
    // The old time core is left only when it is a private one; when it is m_core, this message
    // stays registered there for status and edit.
    if (m_timeCore != m_core)
        m_timeCore->remove(this);
    m_timeCore = std::make_shared<Core>();
    m_timeCore->createdAt = createdAt;
    m_timeCore->members.append(this);
    if (changed)
        emitCreatedAtChanged();
}

std::optional<qint64> Message::costumerId() const
{
    return m_hasCostumerId ? std::optional(m_costumerId) : std::nullopt;
}

std::optional<qint64> Message::userId() const
{
    return m_hasUserId ? std::optional(m_userId) : std::nullopt;
}

std::optional<Location> Message::location() const
{
    return m_location ? std::optional(*m_location) : std::nullopt;
}

QVariant Message::costumerIdVariant() const
{
    return m_hasCostumerId ? QVariant(m_costumerId) : QVariant();
}

QVariant Message::userIdVariant() const
{
    return m_hasUserId ? QVariant(m_userId) : QVariant();
}

QVariant Message::locationVariant() const
{
    return m_location ? QVariant::fromValue(*m_location) : QVariant();
}

ObservableList<Reaction> *Message::reactions() const
{
    // The list is made lazily and parented to this message, which is why the const getter needs
    // the cast.
    if (!m_reactions) {
        auto *self = const_cast<Message *>(this);
        m_reactions = new ObservableList<Reaction>(self);
        // hasReactionsChanged fires only when the list crosses between empty and non-empty: a
        // count going from 0 to 1 emits, from 1 to 2 does not.
        QObject::connect(m_reactions, &ObservableListBase::countChanged, self, [self] {
            const bool has = self->hasReactions();
            if (has != self->m_hadReactions) {
                self->m_hadReactions = has;
                Q_EMIT self->hasReactionsChanged();
            }
        });
    }
    return m_reactions;
}

QSharedPointer<Message> Message::fromJson(const QJsonObject &object)
{
    return readFromQt<Message>(object);
}

QSharedPointer<Message> Message::fromJson(const JsonObjectView &object)
{
    const JsonReader r(object, "Message");
    // The message flags arrive as 0/1 numbers; only the number 1 means yes (true, "1" do not).
    Fields f;
    f.id = r.integer("id");
    f.chatSessionId = r.integer("chat_session_id", 0);
    f.token = r.text("token", QString());
    // The short vocabularies come straight from the document's bytes as shared literals.
    f.from = internRecordString(r.textView("from"));
    f.type = internRecordString(r.textView("type"));
    f.hasMedia = r.value("has_media").isNumberOne();
    f.isForwarded = r.value("is_forwarded").isNumberOne();
    f.isStatus = r.value("is_status").isNumberOne();
    f.isStarred = r.value("is_starred").isNumberOne();
    f.isEdited = r.value("is_edited").isNumberOne();
    // A nested reply is read by the same rules, so a bad reply fails this message too.
    if (const auto reply = r.optObject("reply_to"))
        f.replyTo = fromJson(*reply);
    f.broadcast = r.value("broadcast").isNumberOne();
    f.message = r.text("message");
    f.status = internRecordString(r.textView("status"));
    // For updated_at below, raw text equal to created_at's reuses this parsed time; when
    // optDateTime gives nothing, the current time is used.
    f.createdAt = r.dateTime("created_at");
    // The server usually writes both times alike: the same text is not read twice.
    if (const auto updated = r.optTextView("updated_at"); updated && *updated == r.textView("created_at"))
        f.updatedAt = f.createdAt;
    else if (auto updatedAt = r.optDateTime("updated_at"))
        f.updatedAt = std::move(*updatedAt);
    else
        f.updatedAt = QDateTime::currentDateTime();
    // An absent id stays an empty optional, which is kept distinct from an explicit 0.
    f.costumerId = r.optInteger("costumer_id");
    f.userId = r.optInteger("user_id");
    // A missing human_date is interned as an empty view.
    f.humanDate = internRecordString(r.optTextView("human_date").value_or(std::string_view()));
    if (const auto location = r.optObject("location"))
        f.location = Location::fromJson(*location);

    QList<Reaction> reactions;
    if (const auto array = r.optArray("reactions")) {
        reactions.reserve(array->size());
        for (const JsonValueView v : *array) {
            // Any element that is not an object fails the whole message.
            if (!v.isObject())
                r.fail("reactions", "must hold only objects");
            reactions.append(Reaction::fromJson(v.toObject()));
        }
    }

    // Reactions are set after construction because Fields has none; an empty array creates no list
    // at all.
    auto message = QSharedPointer<Message>::create(std::move(f));
    if (!reactions.isEmpty())
        message->reactions()->setItems(std::move(reactions));
    return message;
}
