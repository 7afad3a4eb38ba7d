/*
 * Waits on operations nobody else awaits so their exceptions are logged rather than lost. It then
 * runs the optional failure and finish callbacks, but only while their context object still
 * exists.
 */
#include "controllers/run_detached.h"

#include "app/log_categories.h"

#include <QPointer>

void FailureLog::write(const std::exception &error) const
{
    // A log made by alreadyLogged has no category, so both writes do nothing.
    if (m_category)
        logFailure(*m_category, m_prefix, error);
}

void FailureLog::writeUnknown() const
{
    if (m_category)
        logLine(*m_category, m_prefix + QStringLiteral("erro desconhecido"));
}

namespace {

QCoro::Task<void> awaitDetached(QPointer<QObject> context, QCoro::Task<void> task, FailureLog log,
                                std::function<void(const std::exception &)> onFailure, std::function<void()> onFinished)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        log.write(error);
        // The QPointer turns null once the context is destroyed, so neither callback touches a
        // dead object.
        if (context && onFailure)
            onFailure(error);
    } catch (...) {
        log.writeUnknown();
    }
    if (context && onFinished)
        onFinished();
}

} // namespace

void runDetached(QObject *context, QCoro::Task<void> task, FailureLog log,
                 std::function<void(const std::exception &)> onFailure, std::function<void()> onFinished)
{
    awaitDetached(QPointer<QObject>(context), std::move(task), std::move(log), std::move(onFailure),
                  std::move(onFinished));
}
