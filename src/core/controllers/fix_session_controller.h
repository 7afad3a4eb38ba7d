#pragma once

#include "app/service_registry.h"
#include "providers/fix_session_provider.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSharedPointer>

class ActiveSessionsController;
class ChatController;
class Session;

// Pins and unpins active sessions. The change shows at once (flag and list order) and is
// undone when the server does not take it; the flag itself lives on each Session.
class FixSessionController : public QObject, public Service
{
    Q_OBJECT
public:
    // Finds ApiClient and ActiveSessionsController, and ChatController when registered.
    explicit FixSessionController(ServiceRegistry &registry, QObject *parent = nullptr);

    // Flips the isFixed of the active session with that id (nothing is sent when there is
    // none), re-sorts the list and tells the server. Ends with the server's settled value;
    // throws "Falha HTTP <status>: <body>" for a status other than 200, or the transport or
    // reading error, after putting the old value back. When toggles of one session overlap,
    // only the latest one's outcome is applied, whatever order the answers come in: an older
    // answer only records what the server settled on, which is what a failed latest toggle
    // puts back (and what an older answer arriving after that failure shows).
    QCoro::Task<void> togglePinnedSession(qint64 sessionId);
    // The header menu's form: failures are already undone and are not reported.
    Q_INVOKABLE void togglePinned(qint64 sessionId);

private:
    void apply(const QSharedPointer<Session> &session, bool fixed);

    // The toggles of one session still waiting for their answers.
    struct Pending
    {
        quint64 latest = 0; // the newest toggle's number
        int running = 0;
        bool confirmed = false; // the server's value as last known
        bool latestFailed = false;
    };
    QHash<qint64, Pending> m_pending;
    quint64 m_nextToggle = 0;

    FixSessionProvider m_provider;
    ActiveSessionsController *m_active;
    ChatController *m_chat;
};
