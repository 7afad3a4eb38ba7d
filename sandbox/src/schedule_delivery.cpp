#include "schedule_delivery.h"

#include "conversation_util.h"
#include "sandbox.h"
#include "sim_desk.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <algorithm>

Q_LOGGING_CATEGORY(lcSchedule, "sandbox.schedule")

namespace {

const QString kId = QStringLiteral("id");
const QString kStatus = QStringLiteral("status");
const QString kPending = QStringLiteral("pending");

// QTimer takes an int of milliseconds; a record years ahead is looked at again within the hour.
constexpr qint64 kLongestWaitMs = 60 * 60 * 1000;

} // namespace

namespace schedule {

std::optional<QDateTime> parseDateTime(const QString &text, const QTimeZone &local)
{
    static const QRegularExpression re(QStringLiteral(
        R"(\A(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?(Z|[+-]\d{2}:?\d{2})?\z)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int ms = m.captured(7).isEmpty() ? 0 : (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QString zone = m.captured(8);
    QDateTime dt;
    if (zone.isEmpty()) {
        dt = local.isValid() ? QDateTime(date, time, local) : QDateTime(date, time, Qt::LocalTime);
    } else if (zone == QLatin1String("Z")) {
        dt = QDateTime(date, time, Qt::UTC);
    } else {
        const QString digits = QString(zone).remove(QLatin1Char(':'));
        const int seconds = (digits.mid(1, 2).toInt() * 3600 + digits.mid(3, 2).toInt() * 60)
            * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
        dt = QDateTime(date, time, Qt::OffsetFromUTC, seconds);
    }
    return dt.isValid() ? std::optional<QDateTime>(dt) : std::nullopt;
}

} // namespace schedule

namespace {

// The routes store "scheduled_at" in UTC, having read a time without a zone in the sandbox's
// zone (--time-zone, else this machine's, which is the client's); fixture records are read with
// the same parser and zone. From then on only instants are compared, against the real clock, the
// one Store::now() stamps records with: the zone never shifts a delivery.
std::optional<QDateTime> dueAt(const QJsonObject &record, const QTimeZone &local)
{
    return schedule::parseDateTime(record.value(QStringLiteral("scheduled_at")).toString(), local);
}

} // namespace

ScheduleDelivery::ScheduleDelivery(Sandbox &sandbox) : QObject(&sandbox), m_sandbox(sandbox)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ScheduleDelivery::run);
}

void ScheduleDelivery::reload()
{
    // A desk's own records are a picture of its past and never go out by themselves: the demo's
    // dates are fixed, and a run that crossed one would see a message its tests do not expect.
    // Records made or edited through the routes go out at their time.
    m_armed.clear();
    rearm();
}

void ScheduleDelivery::track(qint64 id)
{
    for (const QJsonValue &v : m_sandbox.store().schedules())
        if (v.toObject().value(kId).toInteger() == id && v.toObject().value(kStatus).toString() == kPending)
            m_armed.insert(id);
    rearm();
}

void ScheduleDelivery::run()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QJsonArray &schedules = m_sandbox.store().schedules();
    QList<QPair<QDateTime, qint64>> due;
    for (const QJsonValue &v : std::as_const(schedules)) {
        const QJsonObject record = v.toObject();
        const qint64 id = record.value(kId).toInteger();
        if (!m_armed.contains(id) || record.value(kStatus).toString() != kPending)
            continue;
        const auto at = dueAt(record, m_sandbox.options().timeZone);
        if (at && *at <= now)
            due.append({*at, id});
    }
    std::stable_sort(due.begin(), due.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[at, id] : std::as_const(due)) {
        // Disarmed first: whatever happens below, this record is not tried again.
        m_armed.remove(id);
        for (qsizetype i = 0; i < schedules.size(); ++i) {
            QJsonObject record = schedules.at(i).toObject();
            if (record.value(kId).toInteger() != id)
                continue;
            if (deliver(record)) {
                record.insert(kStatus, QStringLiteral("sent"));
                record.insert(QStringLiteral("updated_at"), Store::now());
                schedules[i] = record;
            }
            break;
        }
    }
    rearm();
}

void ScheduleDelivery::rearm()
{
    std::optional<QDateTime> soonest;
    QSet<qint64> live;
    for (const QJsonValue &v : m_sandbox.store().schedules()) {
        const QJsonObject record = v.toObject();
        const qint64 id = record.value(kId).toInteger();
        if (!m_armed.contains(id) || record.value(kStatus).toString() != kPending)
            continue;
        live.insert(id);
        const auto at = dueAt(record, m_sandbox.options().timeZone);
        if (at && (!soonest || *at < *soonest))
            soonest = at;
    }
    m_armed = live; // deleted records drop out
    if (!soonest) {
        m_timer.stop();
        return;
    }
    const qint64 wait = std::clamp(QDateTime::currentDateTimeUtc().msecsTo(*soonest), qint64(0), kLongestWaitMs);
    m_timer.start(int(wait));
}

bool ScheduleDelivery::deliver(const QJsonObject &record)
{
    Store &store = m_sandbox.store();
    const qint64 id = record.value(kId).toInteger();
    const auto refuse = [id](const char *why) {
        qCWarning(lcSchedule).noquote()
            << QStringLiteral("scheduled message %1 not sent (%2); it stays pending").arg(id).arg(QLatin1String(why));
        return false;
    };
    const qint64 author = record.value(QStringLiteral("user_id")).toInteger();
    if (!store.operatorById(author))
        return refuse("its author is no operator of the desk");
    const qint64 channelId = record.value(QStringLiteral("channel_id")).toInteger();
    const QJsonArray channels = store.channels();
    if (std::none_of(channels.begin(), channels.end(),
                     [channelId](const QJsonValue &c) { return c.toObject().value(kId).toInteger() == channelId; }))
        return refuse("its channel is gone");
    const QString phone = desk::digitsOf(record.value(QStringLiteral("costumer_token")).toString());
    if (phone.size() < 10 || phone.size() > 15)
        return refuse("its customer number is no phone number");
    const QJsonValue transfer = record.value(QStringLiteral("transferred_operator_id"));
    const qint64 receiver = transfer.isDouble() ? transfer.toInteger() : 0;
    if (receiver != 0 && !store.operatorById(receiver))
        return refuse("the operator to transfer to is gone");
    const QString text = record.value(QStringLiteral("message")).toString();
    if (text.trimmed().isEmpty())
        return refuse("its message is empty");

    // The customer's active session, whoever attends it; otherwise the author opens one, as
    // from the new-conversation form.
    const conv::Started started = conv::startConversation(m_sandbox, author, channelId, phone);
    const qint64 session = started.session != 0 ? started.session : started.busyWith;
    conv::sendOperatorText(m_sandbox, session, author, text);
    if (receiver != 0 && store.session(session).value(QStringLiteral("operator_id")).toInteger() != receiver)
        conv::transferSession(m_sandbox, session, receiver);
    qCDebug(lcSchedule) << "scheduled message" << id << "sent in session" << session;
    return true;
}
