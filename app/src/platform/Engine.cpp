#include "platform/Engine.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <cmath>

namespace Tavelo {

namespace detail {
struct RoutineState {
    Routine::Handle top;
    QObject* owner = nullptr;
    size_t indexInOwner = 0;
    bool alive = true;
    bool running = false;
    bool destroyWhenSuspended = false; // its owner died while it ran
};
} // namespace detail

using detail::RoutineState;

namespace {
// Guards the instance pointer against other threads posting while the
// engine is created or destroyed.
std::mutex instanceMutex;
Engine* currentEngine = nullptr;
std::atomic<int> pendingOperationCount{0};

// Time comparisons allow for the rounding of summed frame times.
constexpr double TIME_EPSILON = 1e-9;
} // namespace

void Routine::promise_type::unhandled_exception() noexcept {
    try {
        throw;
    } catch (const std::exception& error) {
        Log::error(QStringLiteral("A routine failed: %1").arg(QString::fromUtf8(error.what())));
    } catch (...) {
        Log::error(QStringLiteral("A routine failed with an unknown exception"));
    }
}

void NextFrame::await_suspend(Routine::Handle routine) const {
    Engine::instance().waitFrame(routine, Engine::Wake::NextFrame);
}
void EndOfFrame::await_suspend(Routine::Handle routine) const {
    Engine::instance().waitFrame(routine, Engine::Wake::EndOfFrame);
}
void WaitSeconds::await_suspend(Routine::Handle routine) const {
    Engine::instance().waitSeconds(routine, seconds);
}
void WaitUntil::await_suspend(Routine::Handle routine) const {
    Engine::instance().waitUntil(routine, condition);
}

Engine::Engine(Mode mode, QObject* parent)
    : QObject(parent)
    , m_mode(mode) {
    {
        std::lock_guard lock(instanceMutex);
        currentEngine = this;
    }
    m_clock.start();
    m_timer.setTimerType(mode == Mode::Window ? Qt::PreciseTimer : Qt::CoarseTimer);
    m_timer.setInterval(1000 / m_frameRate);
    connect(&m_timer, &QTimer::timeout, this, &Engine::frame);
    if (mode == Mode::Headless)
        m_timer.start();
}

Engine::~Engine() {
    {
        std::lock_guard lock(instanceMutex);
        currentEngine = nullptr;
    }
    m_timer.stop();
    for (auto it = m_owned.begin(); it != m_owned.end(); ++it) {
        disconnect(it->destroyed);
        for (auto& state : it->routines)
            cancel(state);
    }
    for (auto& state : m_unowned)
        cancel(state);
    destroyRetired();
}

Engine& Engine::instance() {
    if (!currentEngine)
        qFatal("Engine::instance() called before the engine was created");
    return *currentEngine;
}

bool Engine::exists() {
    return currentEngine != nullptr;
}

void Engine::setTargetFrameRate(int framesPerSecond) {
    m_frameRate = std::clamp(framesPerSecond, 1, 1000);
    m_timer.setInterval(1000 / m_frameRate);
}

// ---- Routines ----

Routine Engine::keepCallableAlive(std::function<Routine()> function) {
    co_await function();
}

void Engine::startRoutine(QObject* owner, Routine routine) {
    Routine::Handle handle = routine.release();
    if (!handle)
        return;
    auto state = std::make_shared<RoutineState>();
    state->top = handle;
    state->owner = owner;
    handle.promise().state = state;
    auto& list = owner ? ownedBy(owner).routines : m_unowned;
    state->indexInOwner = list.size();
    list.push_back(state);
    resume({handle, state});
    scheduleTick();
}

Engine::Owned& Engine::ownedBy(QObject* owner) {
    auto found = m_owned.find(owner);
    if (found != m_owned.end())
        return *found;
    Owned& owned = m_owned[owner];
    owned.destroyed =
        connect(owner, &QObject::destroyed, this, [this, owner] { ownerDestroyed(owner); });
    return owned;
}

void Engine::ownerDestroyed(QObject* owner) {
    auto found = m_owned.find(owner);
    if (found == m_owned.end())
        return;
    Owned owned = std::move(*found);
    m_owned.erase(found);
    for (auto& state : owned.routines)
        cancel(state);
}

void Engine::stopRoutines(QObject* owner) {
    auto found = m_owned.find(owner);
    if (found == m_owned.end())
        return;
    disconnect(found->destroyed);
    ownerDestroyed(owner);
}

int Engine::routineCount() const {
    qsizetype count = qsizetype(m_unowned.size());
    for (const Owned& owned : m_owned)
        count += qsizetype(owned.routines.size());
    return int(count);
}

void Engine::cancel(const std::shared_ptr<RoutineState>& state) {
    if (!state->alive)
        return;
    state->alive = false;
    if (state->running)
        state->destroyWhenSuspended = true;
    else
        state->top.destroy();
}

void Engine::removeRoutine(const std::shared_ptr<RoutineState>& state) {
    std::vector<std::shared_ptr<RoutineState>>* list = &m_unowned;
    if (state->owner) {
        auto found = m_owned.find(state->owner);
        if (found == m_owned.end())
            return;
        list = &found->routines;
    }
    const size_t index = state->indexInOwner;
    if (index >= list->size() || (*list)[index] != state)
        return;
    (*list)[index] = std::move(list->back());
    (*list)[index]->indexInOwner = index;
    list->pop_back();
    if (state->owner && list->empty()) {
        disconnect(m_owned[state->owner].destroyed);
        m_owned.remove(state->owner);
    }
}

void Engine::resume(const Waiter& waiter) {
    RoutineState& state = *waiter.state;
    if (!state.alive)
        return;
    state.running = true;
    waiter.handle.resume();
    state.running = false;
    if (state.destroyWhenSuspended) {
        state.destroyWhenSuspended = false;
        state.top.destroy();
    } else {
        finishIfDone(waiter.state);
    }
}

void Engine::finishIfDone(const std::shared_ptr<RoutineState>& state) {
    if (!state->alive || !state->top.done())
        return;
    state->alive = false;
    state->top.destroy();
    removeRoutine(state);
}

void Engine::destroyLater(QObject* object) {
    if (!object ||
        std::any_of(m_toDestroy.cbegin(), m_toDestroy.cend(),
                    [object](const QPointer<QObject>& queued) { return queued == object; }))
        return;
    QObjectList retired = object->findChildren<QObject*>();
    retired.prepend(object);
    for (QObject* each : std::as_const(retired)) {
        stopRoutines(each);
        removeOnFrame(each);
        each->blockSignals(true);
    }
    m_toDestroy.emplace_back(object);
    scheduleTick();
}

void Engine::destroyRetired() {
    // Deleting one may retire more (a destructor unloading a scene).
    while (!m_toDestroy.empty()) {
        auto objects = std::move(m_toDestroy);
        m_toDestroy.clear();
        for (auto& object : objects)
            delete object.data();
    }
}

// ---- Waits ----

void Engine::waitFrame(Routine::Handle routine, Wake wake) {
    auto& list = wake == Wake::NextFrame ? m_nextFrame : m_endOfFrame;
    list.push_back({routine, routine.promise().state});
    scheduleTick();
}

void Engine::waitSeconds(Routine::Handle routine, double seconds) {
    m_timed.push_back({{routine, routine.promise().state}, m_time + seconds});
    scheduleTick();
}

void Engine::waitUntil(Routine::Handle routine, std::function<bool()> condition) {
    m_conditions.push_back({{routine, routine.promise().state}, std::move(condition)});
    scheduleTick();
}

std::function<void()> Engine::resumer(Routine::Handle routine) {
    Waiter waiter{routine, routine.promise().state};
    // Held until the routine is resumed, or until nothing can resume it any
    // more: a task dropped unfinished (its producer's owner gone) takes its
    // waiters with it, and the manual clock must not wait for it for ever.
    return [waiter, operation = startOperation()] {
        post([waiter] {
            if (Engine::exists())
                Engine::instance().resume(waiter);
        });
        operation->end();
    };
}

void Engine::beginOperation() {
    ++pendingOperationCount;
}
void Engine::endOperation() {
    --pendingOperationCount;
}
int Engine::pendingOperations() {
    return pendingOperationCount.load();
}

// ---- Per-frame callbacks and posted work ----

void Engine::onFrame(QObject* owner, std::function<void()> callback) {
    m_frameCallbacks.push_back({owner, owner != nullptr, std::move(callback)});
    scheduleTick();
}

void Engine::removeOnFrame(QObject* owner) {
    for (auto& entry : m_frameCallbacks)
        if (entry.owner == owner)
            entry.callback = nullptr;
}

void Engine::post(std::function<void()> work) {
    std::lock_guard lock(instanceMutex);
    Engine* engine = currentEngine;
    if (!engine)
        return;
    std::lock_guard postLock(engine->m_postMutex);
    engine->m_posted.push_back(std::move(work));
    if (engine->m_wakePosted)
        return;
    engine->m_wakePosted = true;
    // Wakes the main thread: outside Manual mode the work runs right away,
    // in Manual mode a waiting runUntil notices it.
    QMetaObject::invokeMethod(
        engine,
        [engine] {
            {
                std::lock_guard relock(engine->m_postMutex);
                engine->m_wakePosted = false;
            }
            if (engine->m_mode != Mode::Manual)
                engine->runPosted();
        },
        Qt::QueuedConnection);
}

bool Engine::hasPosted() {
    std::lock_guard lock(m_postMutex);
    return !m_posted.empty();
}

void Engine::runPosted() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(m_postMutex);
        work.swap(m_posted);
    }
    for (auto& item : work)
        item();
    scheduleTick();
}

// ---- The frame ----

bool Engine::hasFrameWork() const {
    return !m_nextFrame.empty() || !m_endOfFrame.empty() || !m_timed.empty() ||
           !m_conditions.empty() || !m_frameCallbacks.empty() || !m_toDestroy.empty();
}

void Engine::scheduleTick() {
    if (m_mode != Mode::Window || m_inFrame)
        return;
    if (!hasFrameWork())
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start();
}

void Engine::frame() {
    m_inFrame = true;
    const double previous = m_time;
    if (m_mode == Mode::Manual)
        m_time += 1.0 / m_frameRate;
    else
        m_time = double(m_clock.nsecsElapsed()) / 1e9;
    m_deltaTime =
        m_frameCount == 0 && m_mode != Mode::Manual ? 1.0 / m_frameRate : m_time - previous;
    ++m_frameCount;
    emit frameStarted();
    runPosted();

    const size_t callbackCount = m_frameCallbacks.size();
    for (size_t i = 0; i < callbackCount; ++i) {
        // Copied: a callback may add callbacks, which moves the vector.
        auto entry = m_frameCallbacks[i];
        if (entry.callback && (!entry.owned || entry.owner))
            entry.callback();
    }
    std::erase_if(m_frameCallbacks, [](const FrameCallback& entry) {
        return !entry.callback || (entry.owned && !entry.owner);
    });

    auto nextFrame = std::move(m_nextFrame);
    m_nextFrame.clear();
    for (const Waiter& waiter : nextFrame)
        resume(waiter);

    std::vector<Waiter> due;
    std::erase_if(m_timed, [&](const TimedWaiter& timed) {
        if (!timed.waiter.state->alive)
            return true;
        if (timed.wakeAt > m_time + TIME_EPSILON)
            return false;
        due.push_back(timed.waiter);
        return true;
    });
    for (const Waiter& waiter : due)
        resume(waiter);

    auto conditions = std::move(m_conditions);
    m_conditions.clear();
    std::vector<ConditionWaiter> waiting;
    for (auto& entry : conditions) {
        if (!entry.waiter.state->alive)
            continue;
        if (entry.condition())
            resume(entry.waiter);
        else
            waiting.push_back(std::move(entry));
    }
    waiting.insert(waiting.end(), std::make_move_iterator(m_conditions.begin()),
                   std::make_move_iterator(m_conditions.end()));
    m_conditions = std::move(waiting);

    auto endOfFrame = std::move(m_endOfFrame);
    m_endOfFrame.clear();
    for (const Waiter& waiter : endOfFrame)
        resume(waiter);

    destroyRetired();
    m_inFrame = false;
    scheduleTick();
}

// ---- The manual clock ----

void Engine::runFrames(int count) {
    for (int i = 0; i < count; ++i)
        frame();
}

void Engine::advance(double seconds) {
    const double target = m_time + seconds;
    const double step = 1.0 / m_frameRate;
    while (m_time + step <= target + TIME_EPSILON)
        frame();
}

bool Engine::runUntil(const std::function<bool()>& condition, double limitSeconds) {
    const double endTime = m_time + limitSeconds;
    QElapsedTimer realTime;
    realTime.start();
    const bool haveEventLoop = QCoreApplication::instance() != nullptr;
    while (true) {
        if (haveEventLoop)
            QCoreApplication::processEvents();
        if (condition())
            return true;
        if (pendingOperations() > 0 && !hasPosted()) {
            // Something of another thread or the network is under way: wait
            // for it in real time, the clock standing still.
            const qint64 left = qint64(limitSeconds * 1000) - realTime.elapsed();
            if (left <= 0 || !haveEventLoop)
                return condition();
            QEventLoop wait;
            QTimer::singleShot(std::min<qint64>(left, 50), &wait, &QEventLoop::quit);
            wait.processEvents(QEventLoop::WaitForMoreEvents);
            continue;
        }
        if (m_time >= endTime - TIME_EPSILON)
            return false;
        frame();
    }
}

} // namespace Tavelo
