#pragma once

// Awaiting an object's signal without losing the resumption.
//
// QCoro's signal waiter resumes through a queued call on the sender, so a
// sender deleted right after it emits (WA_DeleteOnClose, a deleteLater run
// first) drops the call, and a sender destroyed while awaited never resumes
// its caller. These waiters resume exactly once, through a call of their
// own posted to the application: on the signal, or when the sender is
// destroyed first.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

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
    // Run after the caller has resumed (and run up to its next suspension).
    std::function<void()> afterResume;

    void disconnectAll()
    {
        QObject::disconnect(onSignal);
        QObject::disconnect(onDestroyed);
        QObject::disconnect(onContextGone);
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

// co_await nextSignal(sender, &T::signal): the signal's argument (a tuple for
// several, std::monostate for none), or nothing when the sender was gone
// before it came.
template <typename T, typename Signal>
class SignalWaiter {
public:
    using Value = typename detail::SignalValue<typename detail::SignalArguments<Signal>::Tuple>::type;
    using State = detail::WaitState<Value>;

    SignalWaiter(T *sender, Signal signal) : sender_(sender), signal_(signal), state_(std::make_shared<State>()) {}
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

    bool await_ready() const noexcept { return sender_.isNull(); }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        state_->waiting = waiting;
        arm();
    }

    std::optional<Value> await_resume() { return std::move(state_->value); }

protected:
    void arm()
    {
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
    }

    QPointer<T> sender_;
    Signal signal_;
    std::shared_ptr<State> state_;
};

template <typename T, typename Signal>
SignalWaiter<T, Signal> nextSignal(T *sender, Signal signal)
{
    return SignalWaiter<T, Signal>(sender, signal);
}

} // namespace trevalo
