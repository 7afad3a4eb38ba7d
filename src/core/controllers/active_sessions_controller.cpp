#include "controllers/active_sessions_controller.h"

#include "utils/json_reader.h"

#include <QLoggingCategory>
#include <algorithm>
#include <exception>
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
    struct Key
    {
        bool hasMessage;
        qint64 messageId;
        int row;
    };
    // Keys taken once, so the comparison touches no session. Equal keys may land in any order.
    std::vector<Key> others;
    others.reserve(static_cast<size_t>(current.size()));
    QList<int> rows;
    rows.reserve(current.size());
    for (int row = 0; row < current.size(); ++row) {
        const Session &session = *current.at(row);
        if (session.isFixed()) {
            rows.append(row);
        } else {
            const Message *last = session.lastMessagePtr();
            others.push_back(Key{last != nullptr, last ? last->id() : 0, row});
        }
    }
    std::sort(others.begin(), others.end(), [](const Key &a, const Key &b) {
        if (a.hasMessage != b.hasMessage)
            return a.hasMessage;
        return a.messageId > b.messageId;
    });
    for (const Key &key : others)
        rows.append(key.row);
    // A layout change keeps the panel's rows and scroll position; the refresh tells readers of
    // each row's last message to look again even when nothing moved.
    m_sessions->reorder(rows);
    m_sessions->refresh();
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
    const int row = m_sessions->indexOf([id](const QSharedPointer<Session> &s) { return s->id() == id; });
    return row < 0 ? QSharedPointer<Session>() : m_sessions->at(row);
}

void ActiveSessionsController::setSessionsLoaded(bool value)
{
    if (m_sessionsLoaded == value)
        return;
    m_sessionsLoaded = value;
    Q_EMIT sessionsLoadedChanged();
}
