#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>

class QLoggingCategory;

// The line a detached operation's failure leaves: prefix + the error's text, as a warning in
// the category. An operation that logs its own failures passes alreadyLogged().
class FailureLog
{
public:
    FailureLog(const QLoggingCategory &category, QString prefix) : m_category(&category), m_prefix(std::move(prefix)) {}
    static FailureLog alreadyLogged() { return FailureLog(); }

    void write(const std::exception &error) const;
    void writeUnknown() const; // something thrown that is not a std::exception

private:
    FailureLog() = default;
    const QLoggingCategory *m_category = nullptr;
    QString m_prefix;
};

// Starts an operation nobody waits for. The task is already running (QCoro tasks start at the
// call); this waits for it so that no failure is lost: any exception is logged as `log` says
// and never passed on. Then onFailure (given the error) or, after success or failure,
// onFinished run, but only while `context` lives: nothing runs on an object destroyed meanwhile.
void runDetached(QObject *context, QCoro::Task<void> task, FailureLog log,
                 std::function<void(const std::exception &)> onFailure = {}, std::function<void()> onFinished = {});

namespace detail {
template <typename T>
QCoro::Task<void> withoutResult(QCoro::Task<T> task)
{
    co_await std::move(task);
}
} // namespace detail

// The same for an operation whose result nobody reads.
template <typename T>
void runDetached(QObject *context, QCoro::Task<T> task, FailureLog log,
                 std::function<void(const std::exception &)> onFailure = {}, std::function<void()> onFinished = {})
{
    runDetached(context, detail::withoutResult(std::move(task)), std::move(log), std::move(onFailure),
                std::move(onFinished));
}
