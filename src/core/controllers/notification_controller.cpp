#include "controllers/notification_controller.h"

NotificationController::NotificationController(ServiceRegistry &, QObject *parent)
    : QObject(parent), m_unseen(new ObservableMap(this)), m_unseenHolding(new ObservableMap(this))
{
    connect(m_unseen, &ObservableMap::changed, this, &NotificationController::sessionsWithUnseenMessagesCountChanged);
}

void NotificationController::incrementNotification(qint64 sessionId)
{
    m_unseen->set(sessionId, m_unseen->count(sessionId) + 1);
}

void NotificationController::markSessionAsSeen(qint64 sessionId)
{
    m_unseen->set(sessionId, 0);
}

void NotificationController::incrementHoldingNotification(qint64 sessionId)
{
    m_unseenHolding->set(sessionId, m_unseenHolding->count(sessionId) + 1);
}

void NotificationController::markHoldingSessionAsSeen(qint64 sessionId)
{
    m_unseenHolding->set(sessionId, 0);
}

int NotificationController::sessionsWithUnseenMessagesCount() const
{
    int n = 0;
    for (const int count : m_unseen->values())
        n += count > 0 ? 1 : 0;
    return n;
}
