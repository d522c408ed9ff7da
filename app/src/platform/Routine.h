#pragma once

// moc cannot parse the standard coroutine header and needs nothing of this
// file, so Q_OBJECT headers may include it freely.
#ifndef Q_MOC_RUN

#include <coroutine>
#include <exception>
#include <memory>
#include <utility>

namespace Tavelo {

namespace detail {
// What the engine keeps of one started routine: its owner is tracked there,
// and every routine it awaits (nested) shares it. `alive` turns false when the
// routine is cancelled; a pending wake-up then finds nothing to resume.
struct RoutineState;
} // namespace detail

// The return type of every routine (a C++20 coroutine):
//
//     Routine UISplash::Load() {
//         co_await WaitSeconds{0.5};
//         co_await NextFrame{};
//     }
//     Engine::instance().startRoutine(this, Load());
//
// A Routine does nothing until it is started by Engine::startRoutine, or
// awaited by a running routine (`co_await Other()`), which runs it at once in
// the same owner and continues when it ends. The Routine object owns the
// coroutine until then; a Routine never started is destroyed unrun.
class [[nodiscard]] Routine {
public:
    struct promise_type {
        std::shared_ptr<detail::RoutineState> state;
        std::coroutine_handle<> continuation; // the awaiting routine, if nested

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        auto final_suspend() noexcept {
            struct ResumeAwaiting {
                bool await_ready() noexcept { return false; }
                std::coroutine_handle<>
                await_suspend(std::coroutine_handle<promise_type> self) noexcept {
                    auto next = self.promise().continuation;
                    return next ? next : std::noop_coroutine();
                }
                void await_resume() noexcept {}
            };
            return ResumeAwaiting{};
        }
        void return_void() noexcept {}
        // A routine that throws is logged and ends; its awaiting routine goes on.
        void unhandled_exception() noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept
        : m_handle(std::exchange(other.m_handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    bool isDone() const { return !m_handle || m_handle.done(); }

    // Awaiting a routine from another one runs it now, in the awaiting
    // routine's owner.
    bool await_ready() const noexcept { return isDone(); }
    std::coroutine_handle<> await_suspend(Handle awaiting) noexcept {
        m_handle.promise().state = awaiting.promise().state;
        m_handle.promise().continuation = awaiting;
        return m_handle;
    }
    void await_resume() const noexcept {}

    // For the engine: takes the coroutine out of this object.
    Handle release() { return std::exchange(m_handle, {}); }

private:
    explicit Routine(Handle handle)
        : m_handle(handle) {}
    void reset() {
        if (m_handle)
            m_handle.destroy();
        m_handle = {};
    }

    Handle m_handle;
};

} // namespace Tavelo

#endif // Q_MOC_RUN
