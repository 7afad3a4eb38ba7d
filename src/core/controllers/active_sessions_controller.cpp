#include "controllers/active_sessions_controller.h"

#include "utils/json_reader.h"

#include <QLoggingCategory>
#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcActiveSessions, "zarvi.active_sessions")

ActiveSessionsController::ActiveSessionsController(ServiceRegistry &registry, QObject *parent)
    : QObject(parent), m_provider(*registry.find<ApiClient>()), m_sessions(new SessionList(this))
{
}

QCoro::Task<SessionList *> ActiveSessionsController::getActiveSessions(bool force)
{
    if (m_sessions->isEmpty() || force) {
        // Any failure keeps what the panel shows; the next build of an empty panel asks again.
        try {
            const ApiResponse response = co_await m_provider.getActiveSessions();
            const JsonDocument doc = JsonDocument::parse(response.body.toUtf8(), "Session");
            QList<QSharedPointer<Session>> loaded = readJsonList<Session>(doc.array("Session"));
            m_sessions->setItems(std::move(loaded));
            sortSessionsByLastMessageId();
            setSessionsLoaded(true);
        } catch (const std::exception &error) {
            qCDebug(lcActiveSessions) << "active sessions not loaded:" << error.what();
        }
    }
    if (!m_sessions->isEmpty())
        setSessionsLoaded(true);
    co_return m_sessions;
}

void ActiveSessionsController::loadActiveSessions(bool force)
{
    // getActiveSessions swallows its failures, so the dropped task cannot lose an error.
    getActiveSessions(force);
}

void ActiveSessionsController::sortSessionsByLastMessageId()
{
    const QList<QSharedPointer<Session>> &current = m_sessions->items();
    using Key = SortKey;
    // Keys taken once, so the comparison touches no session. Equal keys may land in any order.
    // Written through raw pointers: this runs for every incoming message.
    const int count = static_cast<int>(current.size());
    // The buffers of the last sort, taken (a reader may sort again from a signal below).
    std::vector<Key> others = std::exchange(m_sortKeys, {});
    others.resize(static_cast<size_t>(count));
    QList<int> rows = std::exchange(m_sortRows, {});
    rows.resize(count);
    int *out = rows.data();
    size_t unpinned = 0;
    const QSharedPointer<Session> *items = current.constData();
    // The sessions lie all over the heap and are rarely in cache when a message arrives: ask
    // for them some rows ahead.
    constexpr int kAhead = 8;
    for (int row = 0; row < std::min(count, kAhead); ++row)
        __builtin_prefetch(items[row].data());
    for (int row = 0; row < count; ++row) {
        if (row + kAhead < count)
            __builtin_prefetch(items[row + kAhead].data());
        const Session &session = *items[row];
        if (session.isFixed()) {
            *out++ = row;
        } else {
            const std::optional<qint64> last = session.lastMessageId();
            others[unpinned++] = Key{last.has_value(), last.value_or(0), row};
        }
    }
    others.resize(unpinned);
    const auto before = [](const Key &a, const Key &b) {
        if (a.hasMessage != b.hasMessage)
            return a.hasMessage;
        return a.messageId > b.messageId;
    };
    // A new message moves one session, so the keys are mostly in order already: an insertion
    // sort places the few strays in one pass. A list in real disorder (a fresh load) gets the
    // full sort, as does one whose few strays turn out to need too many moves.
    const size_t n = others.size();
    size_t descents = 0;
    for (size_t i = 1; i < n; ++i)
        descents += before(others[i], others[i - 1]) ? 1 : 0;
    constexpr size_t kFewStrays = 8;
    bool sorted = descents == 0;
    if (!sorted && descents <= kFewStrays) {
        const size_t budget = 4 * n;
        size_t shifts = 0;
        for (size_t i = 1; i < n && shifts <= budget; ++i) {
            if (!before(others[i], others[i - 1]))
                continue;
            const Key key = others[i];
            size_t j = i;
            for (; j > 0 && before(key, others[j - 1]); --j)
                others[j] = others[j - 1];
            others[j] = key;
            shifts += i - j;
        }
        sorted = shifts <= budget;
    }
    if (!sorted)
        std::sort(others.begin(), others.end(), before);
    for (const Key &key : others)
        *out++ = key.row;
    // A layout change keeps the panel's rows and scroll position; the refresh tells readers of
    // each row's last message to look again even when nothing moved.
    m_sessions->reorder(rows);
    m_sessions->refresh();
    m_sortKeys = std::move(others);
    m_sortRows = std::move(rows);
}

void ActiveSessionsController::addSession(const QSharedPointer<Session> &session)
{
    m_sessions->insert(0, session);
}

bool ActiveSessionsController::removeActiveSession(qint64 id)
{
    return m_sessions->removeIf([id](const QSharedPointer<Session> &s) { return s->id() == id; }) > 0;
}

void ActiveSessionsController::removeActiveSessionByCostumerId(qint64 costumerId)
{
    m_sessions->removeIf([costumerId](const QSharedPointer<Session> &s) { return s->costumer()->id() == costumerId; });
}

QSharedPointer<Session> ActiveSessionsController::findSession(qint64 id) const
{
    // A plain loop: this runs for every incoming message.
    for (const QSharedPointer<Session> &session : *m_sessions)
        if (session->id() == id)
            return session;
    return {};
}

void ActiveSessionsController::setSessionsLoaded(bool value)
{
    if (m_sessionsLoaded == value)
        return;
    m_sessionsLoaded = value;
    Q_EMIT sessionsLoadedChanged();
}
