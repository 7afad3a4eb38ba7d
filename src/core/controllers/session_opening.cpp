/*
 * Opens a conversation picked from the sessions panel, the session search, the keyboard or a
 * notification. Every path but the search result ends in openRow or in open's in-page branch.
 * There the ChatController is told to refetch and takes the session, the session's new-messages
 * flag is cleared, and the NotificationController marks it seen in the active or the waiting
 * counters. On the narrow layout the Navigator then shows the conversation page. Services are
 * looked up in the registry at each call; openNeighbour and openFirstWaiting return false when
 * their sessions controller is not registered.
 */
#include "controllers/session_opening.h"

#include "app/navigator.h"
#include "app/service_registry.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/notification_controller.h"
#include "controllers/session_search.h"
#include "controllers/user_controller.h"
#include "models/session.h"

SessionOpening::SessionOpening(ServiceRegistry &registry, QObject *parent) : QObject(parent), m_registry(registry) {}

void SessionOpening::openRow(Session *session, bool holding)
{
    // A null session opens nothing.
    if (!session)
        return;
    auto *chat = m_registry.find<ChatController>();
    chat->setChatLoaded(false);
    // The flag is cleared on the tapped record and again below on the record the conversation
    // holds after openSession, in case the two are not the same object.
    session->setHasNewMessages(false);
    chat->openSession(session);
    if (Session *open = chat->sessionPtr())
        open->setHasNewMessages(false);
    auto *notifications = m_registry.find<NotificationController>();
    // holding picks the waiting counters, so a row from a queue is marked seen there and not among
    // the active sessions.
    if (holding)
        notifications->markHoldingSessionAsSeen(session->id());
    else
        notifications->markSessionAsSeen(session->id());
    // Only the narrow layout pushes the conversation page, passing the tapped session as its
    // argument.
    if (!chat->desktopLayout())
        m_registry.find<Navigator>()->push(PageRoute::Chat,
                                           {{QStringLiteral("session"), QVariant::fromValue(session)}});
}

void SessionOpening::openSearchResult(SessionSearch *search, int row, bool page)
{
    // Out-of-range rows are ignored: with three results, row 3 or row -1 opens nothing.
    if (!search || row < 0 || row >= search->results()->count())
        return;
    const QSharedPointer<Session> session = search->results()->at(row);
    auto *chat = m_registry.find<ChatController>();
    chat->setChatLoaded(false);
    if (page) {
        // The page shows this very record: it may have left the queues since the search.
        chat->setSession(session);
        m_registry.find<Navigator>()->push(PageRoute::Chat,
                                           {{QStringLiteral("session"), QVariant::fromValue(session.data())}});
        return;
    }
    session->setHasNewMessages(false);
    // Without the page form, the result replaces the conversation only when one is already open;
    // otherwise only the refetch mark and the cleared flag remain.
    if (chat->hasSession()) {
        chat->setSession(session);
        chat->sessionPtr()->setHasNewMessages(false);
    }
}

void SessionOpening::open(Session *session, bool holding)
{
    auto *chat = m_registry.find<ChatController>();
    // The narrow layout's conversation page follows the open session: no second page.
    if (!chat->desktopLayout() && m_registry.find<Navigator>()->currentRoute() == PageRoute::Chat) {
        // Same steps as openRow without the push; the conversation's own record keeps its flag on
        // this path.
        chat->setChatLoaded(false);
        session->setHasNewMessages(false);
        chat->openSession(session);
        auto *notifications = m_registry.find<NotificationController>();
        if (holding)
            notifications->markHoldingSessionAsSeen(session->id());
        else
            notifications->markSessionAsSeen(session->id());
        return;
    }
    openRow(session, holding);
}

bool SessionOpening::openNeighbour(int step)
{
    if (!m_registry.has<ActiveSessionsController>())
        return false;
    const auto *list = m_registry.find<ActiveSessionsController>()->sessions();
    if (list->isEmpty() || step == 0)
        return false;
    auto *chat = m_registry.find<ChatController>();
    const qint64 openId = chat->hasSession() ? chat->sessionPtr()->id() : 0;
    const int row =
        openId == 0 ? -1 : list->indexOf([openId](const QSharedPointer<Session> &s) { return s->id() == openId; });
    // With five active rows and row 4 open, step 1 gives 5 and returns false, since the list does
    // not wrap; with no open session, step -1 starts at row 4 and step 1 at row 0.
    const int next = row < 0 ? (step > 0 ? 0 : list->count() - 1) : row + step;
    if (next < 0 || next >= list->count())
        return false;
    open(list->at(next).data(), false);
    return true;
}

bool SessionOpening::openNotified(const QString &target)
{
    const qsizetype colon = target.indexOf(QLatin1Char(':'));
    bool ok = false;
    // "waiting:17" splits at index 7 into kind "waiting" and id 17; a missing colon, a colon at
    // the front, a non-number or an id of 0 or less returns false before any tab changes.
    const qint64 id = colon > 0 ? target.mid(colon + 1).toLongLong(&ok) : 0;
    if (!ok || id <= 0)
        return false;
    const QString kind = target.left(colon);
    auto *account = m_registry.has<UserController>() ? m_registry.find<UserController>() : nullptr;
    if (kind == QLatin1String("session")) {
        if (account)
            account->setSelectedTab(1);
        const QSharedPointer<Session> session = m_registry.find<ActiveSessionsController>()->findSession(id);
        // The active tab is already shown, so a session that is gone still leaves the panel on it.
        if (!session)
            return false;
        open(session.data(), false);
        return true;
    }
    if (kind != QLatin1String("waiting") && kind != QLatin1String("queue"))
        return false;
    if (account)
        account->setSelectedTab(0);
    // A queue target returns true without using its id.
    if (kind == QLatin1String("queue")) {
        // The queue is on the panel: the narrow layout's conversation page gives way to it.
        if (!m_registry.find<ChatController>()->desktopLayout())
            m_registry.find<Navigator>()->leavePage(PageRoute::Chat);
        return true;
    }
    // Departments are searched in their list order; the first one holding the id opens it as a
    // waiting session.
    for (const auto &department : *m_registry.find<HoldingSessionsController>()->departments()) {
        const int row =
            department->sessions()->indexOf([id](const QSharedPointer<Session> &s) { return s->id() == id; });
        if (row >= 0) {
            open(department->sessions()->at(row).data(), true);
            return true;
        }
    }
    return false;
}

bool SessionOpening::openFirstWaiting()
{
    if (!m_registry.has<HoldingSessionsController>())
        return false;
    for (const auto &department : *m_registry.find<HoldingSessionsController>()->departments()) {
        // Empty queues are skipped, so the first session of the first non-empty department opens.
        if (!department->sessions()->isEmpty()) {
            open(department->sessions()->at(0).data(), true);
            return true;
        }
    }
    return false;
}
