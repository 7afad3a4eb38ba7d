#include "controllers/session_opening.h"

#include "app/navigator.h"
#include "app/service_registry.h"
#include "controllers/chat_controller.h"
#include "controllers/notification_controller.h"
#include "controllers/session_search.h"
#include "models/session.h"

SessionOpening::SessionOpening(ServiceRegistry &registry, QObject *parent) : QObject(parent), m_registry(registry) {}

void SessionOpening::openRow(Session *session, bool holding)
{
    if (!session)
        return;
    auto *chat = m_registry.find<ChatController>();
    chat->setChatLoaded(false);
    session->setHasNewMessages(false);
    chat->openSession(session);
    if (Session *open = chat->sessionPtr())
        open->setHasNewMessages(false);
    auto *notifications = m_registry.find<NotificationController>();
    if (holding)
        notifications->markHoldingSessionAsSeen(session->id());
    else
        notifications->markSessionAsSeen(session->id());
    if (!chat->desktopLayout())
        m_registry.find<Navigator>()->push(PageRoute::Chat,
                                           {{QStringLiteral("session"), QVariant::fromValue(session)}});
}

void SessionOpening::openSearchResult(SessionSearch *search, int row, bool page)
{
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
    if (chat->hasSession()) {
        chat->setSession(session);
        chat->sessionPtr()->setHasNewMessages(false);
    }
}
