#pragma once

#include "platform/Engine.h"

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace Tavelo {

template <typename T>
class Task;

// The result of a service operation that may complete on any thread. Copies
// share one state. Complete it once with setResult or setError (later calls
// are ignored); readers on the main thread either continue with
// continueWithOnMainThread or `co_await task` inside a routine (resumed on the
// main thread, through the engine).
template <typename T>
class TaskBase {
public:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    bool isCompleted() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->completed;
    }
    bool isFaulted() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->completed && m_state->faulted;
    }
    QString error() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->error;
    }
    void setError(const QString& message) const {
        complete([&](State& state) {
            state.faulted = true;
            state.error = message;
        });
    }

    // Runs `continuation` on the main thread once the task completed (at the
    // next frame when it already has).
    void continueWithOnMainThread(std::function<void(const Task<T>&)> continuation) const;

    // Awaiting inside a routine.
    struct Awaiter {
        std::shared_ptr<typename TaskBase::State> state;
        bool await_ready() const {
            std::lock_guard lock(state->mutex);
            return state->completed;
        }
        bool await_suspend(Routine::Handle routine) const {
            std::lock_guard lock(state->mutex);
            if (state->completed)
                return false;
            state->waiters.push_back(Engine::resumer(routine));
            return true;
        }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() const { return Awaiter{m_state}; }

protected:
    struct State {
        mutable std::mutex mutex;
        bool completed = false;
        bool faulted = false;
        QString error;
        Value value{};
        std::vector<std::function<void()>> waiters;
    };

    TaskBase()
        : m_state(std::make_shared<State>()) {}

    template <typename Change>
    void complete(Change change) const {
        std::vector<std::function<void()>> waiters;
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->completed)
                return;
            change(*m_state);
            m_state->completed = true;
            waiters.swap(m_state->waiters);
        }
        for (auto& waiter : waiters)
            waiter();
    }

    std::shared_ptr<State> m_state;
};

template <typename T>
class Task : public TaskBase<T> {
public:
    Task() = default;
    static Task fromError(const QString& message) {
        Task task;
        task.setError(message);
        return task;
    }
    void setResult(T value) const {
        this->complete([&](auto& state) { state.value = std::move(value); });
    }
    // The value; the default-constructed one while not completed or faulted.
    T result() const {
        std::lock_guard lock(this->m_state->mutex);
        return this->m_state->value;
    }
};

template <>
class Task<void> : public TaskBase<void> {
public:
    Task() = default;
    static Task completed() {
        Task task;
        task.setResult();
        return task;
    }
    static Task fromError(const QString& message) {
        Task task;
        task.setError(message);
        return task;
    }
    void setResult() const {
        complete([](auto&) {});
    }
};

template <typename T>
void TaskBase<T>::continueWithOnMainThread(std::function<void(const Task<T>&)> continuation) const {
    // The waiter holds its task weakly: a task that never completes and is
    // dropped must not keep itself (and the operation) alive.
    auto run = [state = std::weak_ptr<State>(m_state), continuation = std::move(continuation),
                operation = Engine::startOperation()] {
        Task<T> self;
        self.m_state = state.lock(); // run while completing, so the state is there
        Engine::post([self, continuation] { continuation(self); });
        operation->end();
    };
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->completed) {
            m_state->waiters.push_back(std::move(run));
            return;
        }
    }
    run();
}

} // namespace Tavelo
