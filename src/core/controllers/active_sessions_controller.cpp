#include "controllers/active_sessions_controller.h"

#include "app/log_categories.h"

#include <QHash>
#include <QPointer>
#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

ActiveSessionsController::ActiveSessionsController(ServiceRegistry &registry, QObject *parent)
    : QObject(parent), m_provider(*registry.find<ApiClient>()), m_sessions(new SessionList(this))
{
}

const QString ActiveSessionsController::loadFailedMessage =
    QStringLiteral("Não foi possível carregar os atendimentos.");

QCoro::Task<SessionList *> ActiveSessionsController::getActiveSessions(bool force)
{
    if (m_sessions->isEmpty() || force) {
        QPointer<ActiveSessionsController> self(this);
        const quint64 generation = m_loadGeneration;
        ++m_loading;
        setLoadError(QString());
        Q_EMIT loadStateChanged();
        // Any failure keeps what the panel shows; the panel offers to ask again.
        try {
            QList<QSharedPointer<Session>> loaded = co_await m_provider.getActiveSessions();
            if (!self)
                co_return nullptr;
            if (generation == m_loadGeneration) { // not an earlier operator's answer
                m_sessions->setItems(std::move(loaded));
                sortSessionsByLastMessageId();
                setSessionsLoaded(true);
            }
        } catch (const std::exception &error) {
            if (!self)
                co_return nullptr;
            logFailure(lcActiveSessions(), QStringLiteral("active sessions not loaded: "), error, QtDebugMsg);
            if (generation == m_loadGeneration)
                setLoadError(loadFailedMessage);
        }
        --m_loading;
        Q_EMIT loadStateChanged();
    }
    if (!m_sessions->isEmpty())
        setSessionsLoaded(true);
    co_return m_sessions;
}

QCoro::Task<void> ActiveSessionsController::resync()
{
    QPointer<ActiveSessionsController> self(this);
    const quint64 generation = m_loadGeneration;
    QList<QSharedPointer<Session>> loaded = co_await m_provider.getActiveSessions();
    if (!self || generation != m_loadGeneration)
        co_return; // signed out meanwhile
    mergeSessions(std::move(loaded));
}

void ActiveSessionsController::mergeSessions(QList<QSharedPointer<Session>> loaded)
{
    QHash<qint64, QSharedPointer<Session>> byId;
    QList<qint64> order;
    for (const QSharedPointer<Session> &s : loaded) {
        if (!byId.contains(s->id()))
            order.append(s->id());
        byId.insert(s->id(), s); // a repeated id counts once
    }
    m_sessions->removeIf([&byId](const QSharedPointer<Session> &s) { return !byId.contains(s->id()); });
    for (int row = 0; row < m_sessions->count(); ++row) {
        const qint64 id = m_sessions->at(row)->id();
        if (const QSharedPointer<Session> fresh = byId.take(id))
            m_sessions->replace(row, fresh);
        else
            m_sessions->removeAt(row--); // a second row of one id
    }
    for (qint64 id : std::as_const(order))
        if (const QSharedPointer<Session> fresh = byId.take(id))
            m_sessions->append(fresh);
    sortSessionsByLastMessageId();
    setSessionsLoaded(true);
    setLoadError(QString());
}

void ActiveSessionsController::setLoadError(const QString &text)
{
    if (m_loadError == text)
        return;
    m_loadError = text;
    Q_EMIT loadStateChanged();
}

void ActiveSessionsController::clearForSignOut()
{
    ++m_loadGeneration;
    m_sessions->clear();
    setSessionsLoaded(false);
    setLoadError(QString());
}

void ActiveSessionsController::loadActiveSessions(bool force)
{
    // getActiveSessions swallows its failures, so the dropped task cannot lose an error.
    getActiveSessions(force);
}

void ActiveSessionsController::sortSessionsByLastMessageId()
{
    const quint64 run = ++m_sortRuns;
    if (rowsHold() && !m_manyChanged && m_changed.size() == 1 && sortAfterOneChange(run))
        return;
    sortAll(run);
}

namespace {

// The element at `from` to `to`, those in between shifting by one.
template <typename T>
void moveOne(std::vector<T> &v, int from, int to)
{
    const T moved = v[size_t(from)];
    const auto first = v.begin();
    if (from < to)
        std::move(first + from + 1, first + to + 1, first + from);
    else if (to < from)
        std::move_backward(first + to, first + from, first + from + 1);
    v[size_t(to)] = moved;
}

// Display order of two unpinned rows: a message before none, then the newer message first.
template <typename K>
bool comesBefore(const K &a, const K &b)
{
    if (a.hasMessage != b.hasMessage)
        return a.hasMessage;
    return a.messageId > b.messageId;
}

} // namespace

// The list was in display order after the last sort and since then only one session's last
// message changed: that session alone moves, to where a stable sort would put it (after the
// sessions of equal key that stood above it, before those that stood below), so the outcome
// is the full sort's.
bool ActiveSessionsController::sortAfterOneChange(quint64 run)
{
    Session *changed = m_changed.first();
    const int n = static_cast<int>(m_rows.size());
    if (m_rowsRepeatSessions)
        return false; // a session listed twice: the full sort sorts that out
    // Usually the row that findSession just answered with.
    int from = m_foundRow >= 0 && m_foundRow < n && m_rows[size_t(m_foundRow)].session == changed ? m_foundRow : -1;
    for (int i = 0; from < 0 && i < n; ++i) {
        if (m_rows[size_t(i)].session == changed)
            from = i;
    }
    if (from < 0 || changed->isFixed() != m_rows[size_t(from)].fixed)
        return false;
    m_changed.clear();
    m_rowsValid = false; // until the readers below have been told

    Row &row = m_rows[size_t(from)];
    const std::optional<qint64> last = changed->lastMessageId();
    row.hasMessage = last.has_value();
    row.messageId = last.value_or(0);
    int to = from;
    if (!row.fixed) {
        // Pinned rows lead; the unpinned ones below are in order without this one.
        const int first = m_pinnedRows;
        const int others = n - first - 1;
        const auto other = [&](int j) -> const Row & {
            return m_rows[size_t(first + j + (first + j >= from ? 1 : 0))];
        };
        const auto partition = [&](auto pred) {
            int lo = 0, hi = others;
            while (lo < hi) {
                const int mid = lo + (hi - lo) / 2;
                if (pred(other(mid)))
                    lo = mid + 1;
                else
                    hi = mid;
            }
            return lo;
        };
        const int equalFrom = partition([&](const Row &r) { return comesBefore(r, row); });
        const int equalTo = partition([&](const Row &r) { return !comesBefore(row, r); });
        to = first + std::min(std::max(from - first, equalFrom), equalTo);
        moveOne(m_rows, from, to);
        moveOne(m_rowIds, from, to);
    }
    const quint64 revision = m_sessions->revision() + (to != from ? 1 : 0);
    // The same layout change and refresh as a full sort.
    m_sessions->moveRow(from, to);
    m_sessions->refresh();
    if (m_sortRuns == run && m_sessions->revision() == revision) {
        m_rowsRevision = revision;
        m_rowsValid = true;
    }
    return true;
}

void ActiveSessionsController::sortAll(quint64 run)
{
    m_changed.clear();
    m_manyChanged = false;
    m_rowsValid = false;
    const QList<QSharedPointer<Session>> &current = m_sessions->items();
    using Key = SortKey;
    // Keys taken once, so the comparison touches no session. Equal keys may land in any order.
    const int count = static_cast<int>(current.size());
    // The buffers of the last sort, taken (a reader may sort again from a signal below).
    std::vector<Key> others = std::exchange(m_sortKeys, {});
    others.resize(static_cast<size_t>(count));
    QList<int> rows = std::exchange(m_sortRows, {});
    rows.resize(count);
    std::vector<Row> byRow(static_cast<size_t>(count));
    int *out = rows.data();
    size_t unpinned = 0;
    const QSharedPointer<Session> *items = current.constData();
    for (int row = 0; row < count; ++row) {
        Session &session = *items[row];
        const std::optional<qint64> last = session.lastMessageId();
        byRow[size_t(row)] = Row{&session, last.value_or(0), last.has_value(), session.isFixed()};
        if (session.isFixed())
            *out++ = row;
        else
            others[unpinned++] = Key{last.has_value(), last.value_or(0), row};
    }
    const int pinned = count - static_cast<int>(unpinned);
    others.resize(unpinned);
    const auto before = [](const Key &a, const Key &b) { return comesBefore(a, b); };
    // A list with a few strays gets them placed by an insertion sort in one pass; a list in
    // real disorder (a fresh load), or whose few strays need too many moves, the full sort.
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

    std::vector<Row> next(static_cast<size_t>(count));
    std::vector<qint64> nextIds(static_cast<size_t>(count));
    bool moves = false;
    for (int i = 0; i < count; ++i) {
        next[size_t(i)] = byRow[size_t(rows[i])];
        nextIds[size_t(i)] = next[size_t(i)].session->id();
        moves = moves || rows[i] != i;
    }
    m_pinnedRows = pinned;
    std::vector<Session *> listed(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        listed[size_t(i)] = byRow[size_t(i)].session;
    std::vector<Session *> shown(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        shown[size_t(i)] = next[size_t(i)].session;
    const bool repeats = watchSessions(std::move(listed), std::move(shown));
    const quint64 revision = m_sessions->revision() + (moves ? 1 : 0);
    // A layout change keeps the panel's rows and scroll position; the refresh tells readers of
    // each row's last message to look again even when nothing moved.
    m_sessions->reorder(rows);
    m_sessions->refresh();
    m_sortKeys = std::move(others);
    m_sortRows = std::move(rows);
    if (m_sortRuns == run && m_sessions->revision() == revision) {
        m_rows = std::move(next);
        m_rowIds = std::move(nextIds);
        m_rowsRepeatSessions = repeats;
        m_rowsRevision = revision;
        m_rowsValid = true;
    }
}

bool ActiveSessionsController::watchSessions(std::vector<Session *> listed, std::vector<Session *> shown)
{
    // The sessions of the last sort, in the order it found or left them, none of them gone
    // since (a destroyed session takes its watches with it; a new one may reuse its address):
    // the watches stand. A reloaded or re-sorted list of thousands makes no connection.
    const bool sameSessions = !m_watchedGone && (listed == m_watchedListed || listed == m_watchedShown);
    m_watchedListed = std::move(listed);
    m_watchedShown = std::move(shown);
    if (sameSessions)
        return m_watchedRepeats;
    std::vector<Session *> byAddress = m_watchedShown;
    std::sort(byAddress.begin(), byAddress.end());
    m_watchedRepeats = std::adjacent_find(byAddress.begin(), byAddress.end()) != byAddress.end();
    for (const QMetaObject::Connection &c : m_watches)
        QObject::disconnect(c);
    m_watches.clear();
    m_watches.reserve(size_t(m_sessions->size()) * 3);
    m_watchedGone = false;
    for (const QSharedPointer<Session> &s : *m_sessions) {
        Session *session = s.data();
        m_watches.push_back(
            connect(session, &Session::lastMessageChanged, this, [this, session] { noteOrderChange(session); }));
        m_watches.push_back(
            connect(session, &Session::isFixedChanged, this, [this, session] { noteOrderChange(session); }));
        // One flag rather than a look at every connection at each sort.
        m_watches.push_back(connect(session, &QObject::destroyed, this, [this] { m_watchedGone = true; }));
    }
    return m_watchedRepeats;
}

void ActiveSessionsController::noteOrderChange(Session *session)
{
    if (m_manyChanged || m_changed.contains(session))
        return;
    if (m_changed.size() == 4) {
        m_manyChanged = true;
        m_changed.clear();
        return;
    }
    m_changed.append(session);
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
    // This runs for every incoming message: the rows of the last sort, when they still hold,
    // answer without touching a session.
    if (rowsHold()) {
        const auto found = std::find(m_rowIds.cbegin(), m_rowIds.cend(), id);
        if (found == m_rowIds.cend())
            return {};
        m_foundRow = static_cast<int>(found - m_rowIds.cbegin());
        return m_sessions->at(m_foundRow);
    }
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
