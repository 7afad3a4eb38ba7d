#include "controllers/session_search.h"

#include "app/service_registry.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/holding_sessions_controller.h"

namespace {

bool matches(const Session &session, const QString &lowerQuery)
{
    const Costumer *costumer = session.costumerPtr();
    return costumer->name().toLower().contains(lowerQuery) || costumer->token().toLower().contains(lowerQuery);
}

} // namespace

SessionSearch::SessionSearch(ServiceRegistry &registry, QObject *parent)
    : QObject(parent), m_active(registry.find<ActiveSessionsController>()),
      m_holding(registry.find<HoldingSessionsController>()),
      m_results(new ObservableList<QSharedPointer<Session>>(this))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(debounceMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { getSessions(m_pending); });
    getSessions(QString());
}

void SessionSearch::setQuery(const QString &text)
{
    // The search runs with the text of this change, whatever the field holds by then.
    m_pending = text;
    m_timer.start();
    if (m_query != text) {
        m_query = text;
        Q_EMIT queryChanged();
    }
}

void SessionSearch::getSessions(const QString &q)
{
    m_results->setItems(matching(m_active->sessions()->items(), m_holding->departments()->items(), q));
    Q_EMIT searched(q);
}

QList<QSharedPointer<Session>> SessionSearch::matching(const QList<QSharedPointer<Session>> &active,
                                                      const QList<QSharedPointer<Department>> &departments,
                                                      const QString &q)
{
    const QString lower = q.toLower();
    QList<QSharedPointer<Session>> out;
    for (const QSharedPointer<Session> &s : active)
        if (matches(*s, lower))
            out.append(s);
    for (const QSharedPointer<Department> &d : departments)
        for (const QSharedPointer<Session> &s : *d->sessions())
            if (matches(*s, lower))
                out.append(s);
    return out;
}
