#pragma once

// Awaiting an object's signal, or a time limit, without losing the
// resumption. The program's one way of waiting for a signal.
//
// QCoro's signal waiter resumes through a queued call on the sender, so a
// sender deleted right after it emits (WA_DeleteOnClose, a deleteLater run
// first) drops the call, and a sender destroyed while awaited never resumes
// its caller; resuming within the emission instead would end the waiting
// frame, and whatever it owns, inside the sender's own signal. These waiters
// resume exactly once, through a call of their own posted to the
// application: on the signal, when the time limit passes, or when the sender
// is destroyed first.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

namespace trevalo {

namespace detail {

template <typename Signal>
struct SignalArguments;

template <typename R, typename C, typename... Args>
struct SignalArguments<R (C::*)(Args...)> {
    using Tuple = std::tuple<std::remove_cvref_t<Args>...>;
};

template <typename Tuple>
struct SignalValue {
    using type = Tuple;
    static type from(Tuple &&t) { return std::move(t); }
};

template <>
struct SignalValue<std::tuple<>> {
    using type = std::monostate;
    static type from(std::tuple<> &&) { return {}; }
};

template <typename One>
struct SignalValue<std::tuple<One>> {
    using type = One;
    static type from(std::tuple<One> &&t) { return std::move(std::get<0>(t)); }
};

// What a waiter shares with the calls it posted: they may run after the
// waiter (and the coroutine frame holding it) is gone.
template <typename Value>
struct WaitState {
    std::optional<Value> value;
    std::coroutine_handle<> waiting;
    bool ended = false;
    QMetaObject::Connection onSignal;
    QMetaObject::Connection onDestroyed;
    QMetaObject::Connection onContextGone;
    std::unique_ptr<QTimer> limit;
    // Run after the caller has resumed (and run up to its next suspension).
    std::function<void()> afterResume;

    void disconnectAll()
    {
        QObject::disconnect(onSignal);
        QObject::disconnect(onDestroyed);
        QObject::disconnect(onContextGone);
        if (limit)
            limit->stop();
    }
};

template <typename Value>
void endWait(const std::shared_ptr<WaitState<Value>> &state)
{
    if (state->ended)
        return;
    state->ended = true;
    state->disconnectAll();
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [state] {
            const std::coroutine_handle<> waiting = std::exchange(state->waiting, nullptr);
            if (waiting)
                waiting.resume();
            if (state->afterResume)
                std::exchange(state->afterResume, nullptr)();
        },
        Qt::QueuedConnection);
}

} // namespace detail

// co_await nextSignal(sender, &T::signal[, limit]): the signal's argument (a
// tuple for several, std::monostate for none), or nothing when the sender
// was gone before it came or the time limit passed first. listen() starts
// listening (and the time limit) before the co_await, for a signal that
// may come from the code between the two; the waiter is then awaited with
// co_await std::move(waiter).
template <typename T, typename Signal>
class SignalWaiter {
public:
    using Value = typename detail::SignalValue<typename detail::SignalArguments<Signal>::Tuple>::type;
    using State = detail::WaitState<Value>;

    SignalWaiter(T *sender, Signal signal, std::chrono::milliseconds limit = std::chrono::milliseconds::zero())
        : sender_(sender), signal_(signal), limit_(limit), state_(std::make_shared<State>())
    {
    }
    SignalWaiter(SignalWaiter &&) noexcept = default;
    SignalWaiter(const SignalWaiter &) = delete;
    SignalWaiter &operator=(const SignalWaiter &) = delete;

    ~SignalWaiter()
    {
        // The awaiting frame went away unresumed: nothing may resume it now.
        if (state_) {
            state_->waiting = nullptr;
            state_->disconnectAll();
        }
    }

    void listen() { arm(); }

    bool await_ready() const noexcept { return sender_.isNull() || state_->ended; }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        state_->waiting = waiting;
        arm();
    }

    std::optional<Value> await_resume() { return std::move(state_->value); }

protected:
    void arm()
    {
        if (armed_)
            return;
        armed_ = true;
        std::weak_ptr<State> weak = state_;
        // Direct: the value is taken while the sender still exists.
        state_->onSignal = QObject::connect(sender_.data(), signal_, [weak](auto &&...args) {
            if (auto state = weak.lock(); state && !state->ended) {
                using Tuple = typename detail::SignalArguments<Signal>::Tuple;
                state->value.emplace(detail::SignalValue<Tuple>::from(Tuple(args...)));
                detail::endWait(state);
            }
        });
        state_->onDestroyed = QObject::connect(sender_.data(), &QObject::destroyed, [weak] {
            if (auto state = weak.lock())
                detail::endWait(state);
        });
        if (limit_ > std::chrono::milliseconds::zero()) {
            // Owned by the state, so it is deleted from the event loop after
            // the resumption, never inside its own timeout().
            state_->limit = std::make_unique<QTimer>();
            state_->limit->setSingleShot(true);
            QObject::connect(state_->limit.get(), &QTimer::timeout, [weak] {
                if (auto state = weak.lock())
                    detail::endWait(state);
            });
            state_->limit->start(limit_);
        }
    }

    QPointer<T> sender_;
    Signal signal_;
    std::chrono::milliseconds limit_;
    bool armed_ = false;
    std::shared_ptr<State> state_;
};

template <typename T, typename Signal>
SignalWaiter<T, Signal> nextSignal(T *sender, Signal signal,
                                   std::chrono::milliseconds limit = std::chrono::milliseconds::zero())
{
    return SignalWaiter<T, Signal>(sender, signal, limit);
}

// co_await waitFor(wait): resumes from the event loop once the whole time
// has passed (a precise timer: a coarse one may end a little early).
inline QCoro::Task<void> waitFor(std::chrono::milliseconds wait)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(wait);
    co_await nextSignal(&timer, &QTimer::timeout);
}

} // namespace trevalo
