// Unseen-message counts behind the panel's badges.

#include "app/service_registry.h"
#include "controllers/notification_controller.h"

#include <QSignalSpy>
#include <QtTest>

class TestUnseenCounts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countsPerSession();
    void holdingCountsAreSeparate();
};

// Each session id has its own count in unseenMessages. The badge is the number of sessions whose
// count is above zero.
void TestUnseenCounts::countsPerSession()
{
    ServiceRegistry registry;
    NotificationController n(registry);
    QSignalSpy badge(&n, &NotificationController::sessionsWithUnseenMessagesCountChanged);
    QSignalSpy mapChanged(n.unseenMessages(), &ObservableMap::changed);
    QCOMPARE(n.sessionsWithUnseenMessagesCount(), 0);

    n.incrementNotification(1); // no entry yet: 1
    QCOMPARE(n.unseenMessages()->count(1), 1);
    n.incrementNotification(1);
    n.incrementNotification(3);
    for (int i = 0; i < 5; ++i)
        n.incrementNotification(5);
    n.markSessionAsSeen(3);
    // 2, 0 and 5: two sessions with something unseen; the seen one keeps its entry at 0.
    QCOMPARE(n.unseenMessages()->count(1), 2);
    QCOMPARE(n.unseenMessages()->count(5), 5);
    QVERIFY(n.unseenMessages()->contains(3));
    QCOMPARE(n.unseenMessages()->count(3), 0);
    QCOMPARE(n.sessionsWithUnseenMessagesCount(), 2);
    // Eight increments plus one markSessionAsSeen make nine changes. Each call emits both signals,
    // even when the badge value stays the same.
    QCOMPARE(mapChanged.count(), 9);
    QCOMPARE(badge.count(), 9);

    n.markSessionAsSeen(42); // an unknown session gets an entry at 0 and counts nothing
    QCOMPARE(n.unseenMessages()->count(42), 0);
    QCOMPARE(n.sessionsWithUnseenMessagesCount(), 2);
}

// Holding counts live in a separate map, so they change neither the regular counts nor the badge.
void TestUnseenCounts::holdingCountsAreSeparate()
{
    ServiceRegistry registry;
    NotificationController n(registry);
    n.incrementHoldingNotification(7);
    n.incrementHoldingNotification(7);
    QCOMPARE(n.unseenHoldingMessages()->count(7), 2);
    QCOMPARE(n.unseenMessages()->count(7), 0);
    QCOMPARE(n.sessionsWithUnseenMessagesCount(), 0);
    // Marking a holding session seen sets its count to 0.
    n.markHoldingSessionAsSeen(7);
    QCOMPARE(n.unseenHoldingMessages()->count(7), 0);
}

QTEST_MAIN(TestUnseenCounts)
#include "test_unseen_counts.moc"
