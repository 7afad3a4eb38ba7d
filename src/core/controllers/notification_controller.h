#pragma once

#include "app/observable.h"
#include "app/service_registry.h"

#include <QObject>

// Counts of messages the operator has not seen, per session, for the panel's badges. A
// session without an entry counts 0; counts only grow by one or go back to 0, and survive a
// logout.
class NotificationController : public QObject, public Service
{
    Q_OBJECT
    Q_PROPERTY(ObservableMap *unseenMessages READ unseenMessages CONSTANT)
    Q_PROPERTY(ObservableMap *unseenHoldingMessages READ unseenHoldingMessages CONSTANT)
    Q_PROPERTY(int sessionsWithUnseenMessagesCount READ sessionsWithUnseenMessagesCount NOTIFY
                   sessionsWithUnseenMessagesCountChanged)

public:
    explicit NotificationController(ServiceRegistry &registry, QObject *parent = nullptr);

    ObservableMap *unseenMessages() const { return m_unseen; }
    ObservableMap *unseenHoldingMessages() const { return m_unseenHolding; }

    Q_INVOKABLE void incrementNotification(qint64 sessionId);
    Q_INVOKABLE void markSessionAsSeen(qint64 sessionId);
    Q_INVOKABLE void incrementHoldingNotification(qint64 sessionId);
    Q_INVOKABLE void markHoldingSessionAsSeen(qint64 sessionId);
    // Sessions of unseenMessages whose count is above 0.
    int sessionsWithUnseenMessagesCount() const;

Q_SIGNALS:
    void sessionsWithUnseenMessagesCountChanged();

private:
    ObservableMap *m_unseen;
    ObservableMap *m_unseenHolding;
};
