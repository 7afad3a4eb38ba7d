#pragma once

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QTimeZone>
#include <QTimer>
#include <optional>

class Sandbox;

namespace schedule {

// ISO 8601 with "T" or a space between date and time. Without a zone the time is in `local`
// (the sandbox's --time-zone; when invalid, this machine's, where the client runs too).
std::optional<QDateTime> parseDateTime(const QString &text, const QTimeZone &local);

} // namespace schedule

// Sends the scheduled messages when their time comes, as their author would from the
// conversation: into the customer's active session, or one opened for them, then hands the
// session to the transfer target, if any. One timer on the sandbox's loop, armed for the soonest
// due record; a record is "pending" until sent and "sent" after, so it goes out once.
class ScheduleDelivery : public QObject
{
public:
    explicit ScheduleDelivery(Sandbox &sandbox);

    // The store was loaded or replaced: forget what was armed for the old one.
    void reload();
    // The record was created or its time edited: it goes out at its (new) time.
    void track(qint64 id);
    // Sends what is due and arms the timer for the next.
    void run();
    // Arms the timer for the soonest armed record still pending (after a delete too).
    void rearm();

private:
    // False (and logged) when the record cannot be sent; it then stays pending.
    bool deliver(const QJsonObject &record);

    Sandbox &m_sandbox;
    QTimer m_timer;
    QSet<qint64> m_armed; // ids of the pending records this sandbox will send
};
