#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>

// `co_await nextSignal(sender, &Sender::signal)`: the arguments of the signal's next emission,
// or nullopt at once when the sender is gone; a sender destroyed while waiting leaves the
// coroutine suspended, as an awaited object that never answers would.
//
// Unlike awaiting a signal through a queued connection, a second emission in the same turn of
// the event loop (a navigator dropping several pages at once) cannot reach an awaiter whose
// coroutine has moved on: the first emission disconnects at once, and the resumption, posted
// for the next turn, is dropped when the coroutine's frame went meanwhile.
template <typename Sender, typename... Args>
class NextSignal
{
public:
    using Result = std::tuple<std::decay_t<Args>...>;

    NextSignal(Sender *sender, void (Sender::*signal)(Args...)) : m_sender(sender), m_signal(signal) {}
    NextSignal(NextSignal &&) noexcept = default;
    NextSignal &operator=(NextSignal &&) = delete;
    ~NextSignal()
    {
        if (!m_state)
            return; // moved from
        QObject::disconnect(m_state->connection);
        m_state->handle = nullptr;
    }

    bool await_ready() const noexcept { return m_sender.isNull(); }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        std::shared_ptr<State> state = m_state;
        state->handle = awaiting;
        QObject *context = m_sender.data();
        state->connection = QObject::connect(
            m_sender.data(), m_signal, context,
            [state, context](Args... args) {
                if (state->result)
                    return;
                QObject::disconnect(state->connection);
                state->result.emplace(std::forward<Args>(args)...);
                // Not inside the emission: the sender may be halfway through a change.
                QTimer::singleShot(0, context, [state] {
                    if (std::coroutine_handle<> handle = std::exchange(state->handle, nullptr))
                        handle.resume();
                });
            },
            Qt::DirectConnection);
    }

    std::optional<Result> await_resume() { return std::move(m_state->result); }

private:
    struct State
    {
        std::coroutine_handle<> handle;
        QMetaObject::Connection connection;
        std::optional<Result> result;
    };

    QPointer<Sender> m_sender;
    void (Sender::*m_signal)(Args...);
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

template <typename Sender, typename... Args>
NextSignal<Sender, Args...> nextSignal(Sender *sender, void (Sender::*signal)(Args...))
{
    return NextSignal<Sender, Args...>(sender, signal);
}
