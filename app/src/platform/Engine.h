#pragma once

#include "platform/Routine.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Tavelo {

// ---- What a routine can wait on (inside a Routine: `co_await NextFrame{};`) ----

// The next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) const;
    void await_resume() const noexcept {}
};

// The end of the current frame, after every routine and per-frame callback of
// the frame ran (outside a frame: the end of the next one).
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) const;
    void await_resume() const noexcept {}
};

// The first frame at which at least `seconds` of engine time have passed.
struct WaitSeconds {
    double seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) const;
    void await_resume() const noexcept {}
};

// Until `condition` holds: tested now and then once per frame. May be awaited
// again (a named WaitUntil in a loop).
//
// GCC 12 destroys a temporary of a co_await operand twice when it has a
// non-trivial destructor (an awaiter with members, a lambda capturing a
// QString or shared_ptr by value). Name such awaiters in a local first:
//     const WaitUntil loaded{[load] { return load->isDone(); }};
//     co_await loaded;
// Awaiters returned by a function call are safe: `co_await untilDone(task)`.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(Routine::Handle routine) const;
    void await_resume() const noexcept {}
};

// The frame tick of the app and the home of its routines. All of it runs on
// the main thread, except post() which any thread may call.
//
// One frame: time advances; posted work runs; per-frame callbacks run; the
// routines whose wait is over resume (NextFrame, then WaitSeconds, then
// WaitUntil); the routines waiting for EndOfFrame resume; the objects given
// to destroyLater() are deleted. Deleting only there means no object goes
// while code of its own is on the stack: a routine may unload its own screen
// and still finish its step, and a QML handler may replace the screen that
// holds it, the screen going at the end of the next frame.
class Engine : public QObject {
    Q_OBJECT
public:
    enum class Mode {
        Window,   // a precise timer at the target frame rate; sleeps while nothing waits on a frame
        Headless, // a plain 60 Hz timer
        Manual,   // no timer: tests step frames with runFrames/advance/runUntil
    };

    explicit Engine(Mode mode, QObject* parent = nullptr);
    ~Engine() override;

    static Engine& instance();
    static bool exists();

    Mode mode() const { return m_mode; }
    void setTargetFrameRate(int framesPerSecond);
    int targetFrameRate() const { return m_frameRate; }
    double time() const { return m_time; } // seconds since start, at the start of this frame
    double deltaTime() const { return m_deltaTime; }
    qint64 frameCount() const { return m_frameCount; }

    // Starts a routine at once: it runs until its first wait. When `owner` is
    // destroyed the routine is destroyed with it (never resumed on a dead
    // object). A null owner: the routine lives until it ends or the engine goes.
    void startRoutine(QObject* owner, Routine routine);
    // A lambda returning a Routine: the lambda is kept alive while its
    // routine runs, so captures such as [this] or values stay valid.
    template <typename Function>
    requires std::is_invocable_r_v<Routine, Function&>
    void startRoutine(QObject* owner, Function function) {
        startRoutine(owner, keepCallableAlive(std::move(function)));
    }
    void stopRoutines(QObject* owner);
    int routineCount() const; // started and not ended

    // Called once per frame, before routines resume, while `owner` lives.
    void onFrame(QObject* owner, std::function<void()> callback);
    void removeOnFrame(QObject* owner);

    // Thread-safe: runs `work` on the main thread at the next frame (in
    // Window and Headless modes, as soon as the event loop gets to it).
    static void post(std::function<void()> work);

    // Retires `object` now and deletes it at the end of the current frame (of
    // the next one outside a frame). Retired, it and its descendants run no
    // routine or per-frame callback and emit no signal (a tap that reaches a
    // control of a screen on its way out does nothing), and a second call
    // changes nothing.
    void destroyLater(QObject* object);
    // Deletes at once what destroyLater was given, for an owner of the QML
    // engine that made those objects and is about to go; never from a handler.
    void destroyRetired();

    // The manual clock (Manual mode). Each frame is 1 / target frame rate.
    void runFrames(int count);
    // Runs the frames that fall within `seconds` from now.
    void advance(double seconds);
    // Runs frames until `condition` holds or `limitSeconds` of engine time
    // passed; returns the condition. Between frames Qt events are processed.
    // While a routine waits on an operation of another thread or the network
    // (a task, a web request), the clock stands still and the call waits for
    // it in real time, up to `limitSeconds` of real time, so tests against
    // real servers stay deterministic in engine time.
    bool runUntil(const std::function<bool()>& condition, double limitSeconds = 10);

    // Operations of other threads or the network that the app waits on; the
    // manual clock stands still while there are any (see runUntil).
    // Thread-safe.
    static void beginOperation();
    static void endOperation();
    static int pendingOperations();

    // One operation as an object, shared by the callbacks that may end it:
    // begun when made, ended by the first end() or, when none comes, once
    // the last reference goes. Work dropped without ever completing (a
    // callback destroyed uncalled, with the task or client that held it)
    // thus never holds the manual clock still for the rest of the run.
    class Operation {
    public:
        Operation() { beginOperation(); }
        ~Operation() { end(); }
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;
        void end() {
            if (!m_ended.exchange(true))
                endOperation();
        }

    private:
        std::atomic<bool> m_ended{false};
    };
    static std::shared_ptr<Operation> startOperation() { return std::make_shared<Operation>(); }

    // ---- For awaitables ----
    enum class Wake { NextFrame, EndOfFrame };
    void waitFrame(Routine::Handle routine, Wake wake);
    void waitSeconds(Routine::Handle routine, double seconds);
    void waitUntil(Routine::Handle routine, std::function<bool()> condition);
    // A callable for an operation that completes elsewhere: calling it (once,
    // from any thread) resumes `routine` on the main thread at the next frame,
    // unless the routine was cancelled meanwhile. Counts as a pending
    // operation until it is called.
    static std::function<void()> resumer(Routine::Handle routine);

signals:
    void frameStarted();

private:
    struct Waiter {
        std::coroutine_handle<> handle;
        std::shared_ptr<detail::RoutineState> state;
    };
    struct TimedWaiter {
        Waiter waiter;
        double wakeAt;
    };
    struct ConditionWaiter {
        Waiter waiter;
        std::function<bool()> condition;
    };
    struct Owned {
        std::vector<std::shared_ptr<detail::RoutineState>> routines;
        QMetaObject::Connection destroyed;
    };
    struct FrameCallback {
        QPointer<QObject> owner;
        bool owned;
        std::function<void()> callback;
    };

    static Routine keepCallableAlive(std::function<Routine()> function);
    void frame();
    void runPosted();
    void resume(const Waiter& waiter);
    void finishIfDone(const std::shared_ptr<detail::RoutineState>& state);
    void cancel(const std::shared_ptr<detail::RoutineState>& state);
    Owned& ownedBy(QObject* owner);
    void ownerDestroyed(QObject* owner);
    void scheduleTick();
    bool hasFrameWork() const;
    bool hasPosted();
    void removeRoutine(const std::shared_ptr<detail::RoutineState>& state);

    Mode m_mode;
    int m_frameRate = 60;
    double m_time = 0;
    double m_deltaTime = 0;
    qint64 m_frameCount = 0;
    QElapsedTimer m_clock;

    std::vector<Waiter> m_nextFrame;
    std::vector<Waiter> m_endOfFrame;
    std::vector<TimedWaiter> m_timed;
    std::vector<ConditionWaiter> m_conditions;
    QHash<QObject*, Owned> m_owned;
    std::vector<std::shared_ptr<detail::RoutineState>> m_unowned;
    std::vector<FrameCallback> m_frameCallbacks;
    std::vector<QPointer<QObject>> m_toDestroy;
    bool m_inFrame = false;

    std::mutex m_postMutex;
    std::vector<std::function<void()>> m_posted;
    bool m_wakePosted = false; // a queued call to run posted work is under way
    QTimer m_timer;
};

} // namespace Tavelo
