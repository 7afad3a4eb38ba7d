#include "controllers/chat_controller.h"

#include <QHash>

// The open conversation after the realtime connection was away: what the server has now,
// merged into what is on screen, so the list keeps its place, and the reply and the draft
// being written stay.

QCoro::Task<void> ChatController::resyncOpenConversation()
{
    if (!m_session || m_session->id() == 0)
        co_return;
    const QSharedPointer<Session> open = m_session;
    const quint64 generation = m_fetchGeneration;
    const QSharedPointer<Session> fetched = co_await m_provider.getSession(open->id());
    if (m_session != open || generation != m_fetchGeneration)
        co_return; // the operator moved on, or a newer fetch stands
    if (fetched->status() == QLatin1String("finished")) {
        closeConversationOf(open->id()); // ended while the client was away
        co_return;
    }
    mergeMessages(*open, *fetched);
}

void ChatController::mergeMessages(Session &open, const Session &fetched)
{
    QHash<qint64, QSharedPointer<Message>> known;
    for (const QSharedPointer<Message> &m : *open.messages())
        if (m->id() > 0)
            known.insert(m->id(), m);
    QSharedPointer<Message> newest;
    for (const QSharedPointer<Message> &m : *fetched.messages()) {
        if (const QSharedPointer<Message> shown = known.value(m->id())) {
            // What may change after a message is sent: its delivery, an edit, a deletion.
            if (shown->status() != m->status())
                shown->setStatus(m->status());
            if (shown->isEdited() != m->isEdited())
                shown->setIsEdited(m->isEdited());
            if (shown->message() != m->message())
                shown->setMessage(m->message());
            continue;
        }
        if (absorbOwnEcho(m))
            continue;
        open.messages()->append(m);
        known.insert(m->id(), m);
        if (!newest || m->orderKey().msecs >= newest->orderKey().msecs)
            newest = m;
    }
    if (newest && (!open.lastMessage() || newest->orderKey().msecs >= open.lastMessage()->orderKey().msecs))
        open.setLastMessage(newest);
}
