#include "controllers/session_search.h"

#include "app/service_registry.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/holding_sessions_controller.h"

#include <array>

namespace {

// Lower case of every Latin-1 character; for these QString::toLower maps one to one.
const std::array<char16_t, 256> &latin1Lower()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[static_cast<size_t>(c)] = QChar(c).toLower().unicode();
        return t;
    }();
    return table;
}

// text.toLower().contains(lowerQuery), without a heap copy for the usual short Latin-1 name
// or number; anything else takes the full Unicode lowering.
bool containsLowered(const QString &text, const QString &lowerQuery)
{
    constexpr qsizetype kBuffer = 128;
    if (text.size() <= kBuffer) {
        char16_t buffer[kBuffer];
        const auto &table = latin1Lower();
        bool latin1 = true;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text.at(i).unicode();
            if (c >= 0x100) {
                latin1 = false;
                break;
            }
            buffer[i] = table[c];
        }
        if (latin1)
            return QStringView(buffer, text.size()).contains(lowerQuery);
    }
    return text.toLower().contains(lowerQuery);
}

bool matches(const Session &session, const QString &lowerQuery)
{
    const Costumer *costumer = session.costumerPtr();
    return containsLowered(costumer->name(), lowerQuery) || containsLowered(costumer->token(), lowerQuery);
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
