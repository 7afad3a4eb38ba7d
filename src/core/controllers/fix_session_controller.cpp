#include "controllers/fix_session_controller.h"

#include "app/log_categories.h"
#include "app/zarvi_error.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/run_detached.h"
#include "models/session.h"

#include <exception>

FixSessionController::FixSessionController(ServiceRegistry &registry, QObject *parent)
    : QObject(parent), m_provider(*registry.find<ApiClient>()), m_active(registry.find<ActiveSessionsController>()),
      m_chat(registry.has<ChatController>() ? registry.find<ChatController>() : nullptr)
{
}

QCoro::Task<void> FixSessionController::togglePinnedSession(qint64 sessionId)
{
    const QSharedPointer<Session> session = m_active->findSession(sessionId);
    if (!session)
        co_return;
    const bool oldValue = session->isFixed();
    const bool newValue = !oldValue;
    Pending &entry = m_pending[sessionId];
    if (entry.running == 0)
        entry.confirmed = oldValue;
    ++entry.running;
    const quint64 number = ++m_nextToggle;
    entry.latest = number;
    entry.latestFailed = false;
    apply(session, newValue);

    bool settled = newValue;
    bool answered = false;
    std::exception_ptr failure;
    try {
        settled = co_await m_provider.setFixed(newValue, sessionId);
        answered = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // The entry may have moved while this waited: look it up again.
    Pending &now = m_pending[sessionId];
    if (answered)
        now.confirmed = settled;
    if (now.latest == number) {
        now.latestFailed = !answered;
        apply(session, answered ? settled : now.confirmed);
    } else if (answered && now.latestFailed) {
        apply(session, settled); // the newest toggle failed: show what the server has
    }
    if (--now.running == 0)
        m_pending.remove(sessionId);
    if (failure)
        std::rethrow_exception(failure);
}

void FixSessionController::togglePinned(qint64 sessionId)
{
    runDetached(this, togglePinnedSession(sessionId),
                FailureLog(lcFixSession(), QStringLiteral("Erro ao fixar conversa: ")));
}

void FixSessionController::apply(const QSharedPointer<Session> &session, bool fixed)
{
    session->setIsFixed(fixed);
    m_active->sortSessionsByLastMessageId();
    // The open conversation may hold another object for the same session.
    if (m_chat && m_chat->hasSession() && m_chat->session()->id() == session->id())
        m_chat->session()->setIsFixed(fixed);
}
