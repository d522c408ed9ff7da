/*
 * Runs routines, per-frame callbacks, posted work and tasks on the manual-clock engine and checks
 * in which frame and order each goes on. Nothing resumes until a test calls runFrames, advance or
 * runUntil, so frame numbers can be compared exactly. Routines and callbacks belong to a QObject
 * and end with it, which several tests check by deleting that owner at awkward moments. The later
 * tests complete tasks from other threads and watch the count of pending operations, which must
 * return to zero when the work is finished or dropped.
 */
#include "platform/Log.h"
#include "platform/RuntimeFixture.h"
#include "platform/Task.h"
#include "platform/cloud/CloudMainThread.h"

#include <QThread>
#include <thread>

using namespace Tavelo;
using Tavelo::Testing::RuntimeFixture;

namespace {

// The owner is a member of the derived class, so it is destroyed before the base fixture resets
// the engine, and its routines end while the engine still exists.
class EngineTest : public RuntimeFixture {
protected:
    QObject owner;
    QStringList events;

    // Joins the event to the current frame number, so a step noted in frame 3 as "until" is stored
    // as "until@3".
    void note(const QString& what) {
        events.append(QStringLiteral("%1@%2").arg(what).arg(engine->frameCount()));
    }
};

// Sets a flag when the routine frame holding it is destroyed.
struct DestroyedFlag {
    // Written when the routine frame is destroyed, so the bool must outlive the routine.
    bool* flag;
    ~DestroyedFlag() { *flag = true; }
};

TEST_F(EngineTest, EachWaitResumesAtItsFrameInTheFrameOrder) {
    bool conditionFlag = false;
    engine->onFrame(&owner, [&] {
        note("update");
        // The flag is raised inside frame 3's callback and "until@3" is expected, so frame
        // callbacks have to run before waiting conditions are tested in the same frame.
        if (engine->frameCount() == 3)
            conditionFlag = true;
    });
    // The routine runs up to its first wait inside startRoutine itself, which is why "start"
    // carries frame 0.
    engine->startRoutine(&owner, [&]() -> Routine {
        note("start");
        co_await NextFrame{};
        note("next");
        co_await EndOfFrame{};
        note("end");
        const WaitUntil untilFlag{[&] { return conditionFlag; }};
        co_await untilFlag;
        note("until");
        const WaitUntil alreadyTrue{[] { return true; }};
        co_await alreadyTrue; // no wait
        note("until-now");
        co_await WaitSeconds{0.5};
        note("seconds");
    });
    engine->runFrames(40);
    // The callback notes an event in each of the 40 frames. Only the first is kept, as it is
    // enough to show that callbacks come before resumed routines.
    events.removeIf(
        [](const QString& event) { return event.startsWith("update@") && event != "update@1"; });
    // 60 frames per second: the wait of half a second started at frame 3 (time 0.05) ends at
    // frame 33.
    EXPECT_EQ(events, QStringList({"start@0", "update@1", "next@1", "end@1", "until@3",
                                   "until-now@3", "seconds@33"}));
    EXPECT_EQ(engine->routineCount(), 0);
}

TEST_F(EngineTest, NestedRoutinesRunInTheirParentAndContinueIt) {
    // A coroutine lambda reads its captures from the lambda object and not from its own frame, so
    // child has to outlive the routines it makes. The parameter frames is copied into each
    // routine.
    auto child = [&](int frames) -> Routine {
        note(QStringLiteral("child%1").arg(frames));
        for (int i = 0; i < frames; ++i)
            co_await NextFrame{};
        note(QStringLiteral("child%1-done").arg(frames));
    };
    engine->startRoutine(&owner, [&]() -> Routine {
        co_await child(0); // ends without waiting: the parent goes straight on
        co_await child(2);
        note("parent-done");
    });
    // The parent is now waiting inside child(2), yet the count is 1: a nested routine is not
    // counted separately.
    EXPECT_EQ(engine->routineCount(), 1);
    engine->runFrames(5);
    // The second child starts in frame 0, waits twice and ends in frame 2. Its parent goes on in
    // that same frame, with no extra frame for the return.
    EXPECT_EQ(events, QStringList({"child0@0", "child0-done@0", "child2@0", "child2-done@2",
                                   "parent-done@2"}));
    EXPECT_EQ(engine->routineCount(), 0);
}

TEST_F(EngineTest, DestroyingTheOwnerDestroysItsRoutinesUnresumed) {
    // The ways an owner goes: from outside, from its own routine through
    // destroyLater, and deleted outright while its routine runs.
    enum class Death { Outside, DestroyLaterInRoutine, DeleteInRoutine };
    for (Death death : {Death::Outside, Death::DestroyLaterInRoutine, Death::DeleteInRoutine}) {
        auto* screen = new QObject;
        bool parentFrameGone = false, childFrameGone = false;
        int resumedAfterDeath = 0;
        auto child = [&]() -> Routine {
            // One guard sits in each of the two frames, so the test sees that the nested frame is
            // destroyed as well as the one handed to the engine.
            DestroyedFlag guard{&childFrameGone};
            co_await NextFrame{};
            if (death == Death::DestroyLaterInRoutine)
                engine->destroyLater(screen);
            else if (death == Death::DeleteInRoutine)
                delete screen;
            // After a delete from within the routine this line is still reached, so the frame has
            // to last until the routine is suspended here, and only then may it go.
            co_await NextFrame{};
            ++resumedAfterDeath;
        };
        engine->startRoutine(screen, [&]() -> Routine {
            DestroyedFlag guard{&parentFrameGone};
            co_await child();
            ++resumedAfterDeath;
        });
        // Frame 1 takes the child past its first wait. In the Outside case the owner is then
        // deleted while both routines are suspended.
        engine->runFrames(1);
        if (death == Death::Outside)
            delete screen;
        // Three further frames give a routine that was wrongly kept the chance to resume and raise
        // the counter.
        engine->runFrames(3);
        EXPECT_TRUE(parentFrameGone && childFrameGone) << int(death);
        EXPECT_EQ(resumedAfterDeath, 0) << int(death);
        EXPECT_EQ(engine->routineCount(), 0) << int(death);
    }
}

TEST_F(EngineTest, AnObjectGivenToDestroyLaterIsRetiredAtOnceAndGoesWhenTheFrameEnds) {
    // As a tap's handler gives it, between frames: the screen and a part of
    // it stop running and signalling, and are deleted at the end of the next
    // frame, after that frame's other work.
    QPointer<QObject> screen = new QObject;
    QPointer<QObject> part = new QObject(screen);
    int screenSteps = 0, partFrames = 0, signalled = 0, stepsAfterFrameEnd = 0;
    engine->startRoutine(screen.data(), [&]() -> Routine {
        for (;;) {
            co_await NextFrame{};
            ++screenSteps;
        }
    });
    engine->onFrame(part, [&] { ++partFrames; });
    QObject::connect(part, &QObject::objectNameChanged, [&] { ++signalled; });
    // This watcher belongs to another owner, so it keeps running after the screen is retired and
    // can tell whether the screen still exists at the end of a frame.
    engine->startRoutine(&owner, [&]() -> Routine {
        for (;;) {
            co_await EndOfFrame{};
            if (screen)
                ++stepsAfterFrameEnd;
        }
    });
    engine->runFrames(1);
    ASSERT_EQ(screenSteps, 1);

    engine->destroyLater(screen);
    engine->destroyLater(screen); // a second tap's handler
    // The name does change, so the signal would normally be sent. The count staying at 0 shows
    // that the children of a retired object are silenced too.
    part->setObjectName(QStringLiteral("tapped"));
    EXPECT_TRUE(screen && part) << "nothing goes while the handler runs";
    engine->runFrames(1);
    EXPECT_FALSE(screen || part);
    EXPECT_EQ(screenSteps, 1);
    EXPECT_EQ(partFrames, 1);
    EXPECT_EQ(signalled, 0);
    // One step comes from each of the two frames: the screen is deleted only after the routines
    // waiting for the end of the second frame have resumed.
    EXPECT_EQ(stepsAfterFrameEnd, 2) << "still there for the frame's own end";
}

TEST_F(EngineTest, StopRoutinesEndsOnlyThatOwnersRoutines) {
    QObject other;
    int ownerSteps = 0, otherSteps = 0;
    auto counting = [](int& steps) {
        // The returned lambda is a temporary at the call, so its captures last only because
        // startRoutine keeps the lambda. The captured reference leads to the test's own counter.
        return [&steps]() -> Routine {
            for (;;) {
                co_await NextFrame{};
                ++steps;
            }
        };
    };
    engine->startRoutine(&owner, counting(ownerSteps));
    engine->startRoutine(&other, counting(otherSteps));
    engine->runFrames(2);
    engine->stopRoutines(&owner);
    engine->runFrames(2);
    // Both counters stand at 2 when the owner's routines are stopped. Two more frames raise only
    // the other one, to 4.
    EXPECT_EQ(ownerSteps, 2);
    EXPECT_EQ(otherSteps, 4);
}

TEST_F(EngineTest, PerFrameCallbacksGoWithTheirOwner) {
    auto* component = new QObject;
    int calls = 0;
    engine->onFrame(component, [&] { ++calls; });
    engine->runFrames(2);
    delete component;
    engine->runFrames(2);
    // Frames 1 and 2 are counted. Frames 3 and 4 come after the delete and must not call into the
    // removed callback.
    EXPECT_EQ(calls, 2);
}

TEST_F(EngineTest, PostedWorkFromOtherThreadsRunsOnTheMainThreadAtTheNextFrame) {
    int count = 0;
    bool allOnMainThread = true;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i)
                Engine::post([&] {
                    allOnMainThread &=
                        QThread::currentThread() == Tavelo::Testing::qtApp().thread();
                    // A plain int is enough because the posted callbacks run one after another on
                    // the main thread, not on the threads that post them.
                    ++count;
                });
        });
    // Joining first makes sure all 4 × 25 = 100 callbacks are queued before the frame runs, and
    // that none was run in place by post.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(count, 0);
    engine->runFrames(1);
    EXPECT_EQ(count, 100);
    EXPECT_TRUE(allOnMainThread);
}

TEST_F(EngineTest, ManualClockStepsAtTheTargetRate) {
    engine->advance(1.0);
    EXPECT_EQ(engine->frameCount(), 60);
    EXPECT_NEAR(engine->time(), 1.0, 1e-9);
    engine->setTargetFrameRate(30);
    // Half a second at 30 frames per second is 15 frames, so the count goes from 60 to 75.
    engine->advance(0.5);
    EXPECT_EQ(engine->frameCount(), 75);
    EXPECT_NEAR(engine->deltaTime(), 1.0 / 30, 1e-9);

    // A condition that stays false uses up the whole limit: 2 seconds, or 60 frames, bring the
    // count to 135 and the time to 1.0 + 0.5 + 2.0 = 3.5.
    EXPECT_FALSE(engine->runUntil([] { return false; }, 2.0));
    EXPECT_NEAR(engine->time(), 3.5, 1e-9);
    // Only five more frames are needed, and runUntil must stop there instead of using up its 2
    // seconds.
    EXPECT_TRUE(engine->runUntil([&] { return engine->frameCount() >= 140; }, 2.0));
    EXPECT_EQ(engine->frameCount(), 140);
}

TEST_F(EngineTest, AFailingRoutineIsLoggedAndItsParentGoesOn) {
    Log::Capture log;
    bool parentDone = false;
    engine->startRoutine(&owner, [&]() -> Routine {
        co_await [&]() -> Routine {
            co_await NextFrame{};
            // The exception ends the inner routine only. The engine logs it, and the parent's
            // co_await returns as if the child had finished, in the same frame.
            throw std::runtime_error("broken step");
        }();
        parentDone = true;
    });
    engine->runFrames(1);
    EXPECT_TRUE(parentDone);
    EXPECT_EQ(log.texts(Log::Level::Error), QStringList{"A routine failed: broken step"});
}

TEST_F(EngineTest, ALambdaRoutineKeepsItsCapturesAlive) {
    QString seen;
    {
        // The local string is gone before the first frame runs, so the resumed routine can read
        // its copy only if the engine has kept the lambda object.
        QString text = QStringLiteral("kept");
        engine->startRoutine(&owner, [text, &seen]() -> Routine {
            co_await NextFrame{};
            seen = text;
        });
    }
    engine->runFrames(1);
    EXPECT_EQ(seen, "kept");
}

// ---- Tasks ----

TEST_F(EngineTest, ATaskCompletedOnAnotherThreadResumesItsRoutineOnTheMainThread) {
    Task<int> task;
    int result = 0;
    bool onMainThread = false, continued = false;
    engine->startRoutine(&owner, [&]() -> Routine {
        co_await task;
        onMainThread = QThread::currentThread() == Tavelo::Testing::qtApp().thread();
        result = task.result();
    });
    task.continueWithOnMainThread([&](const Task<int>& done) { continued = done.result() == 42; });
    // The worker completes its own copy of the task and the routine waiting on the original
    // resumes, because copies share one state.
    std::thread worker([task] { task.setResult(42); });
    // Both the waiting routine and the continuation need frames on this thread, so frames are run
    // before the join, until both have seen the result.
    EXPECT_TRUE(engine->runUntil([&] { return result != 0 && continued; }, 5));
    worker.join();
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(Engine::pendingOperations(), 0);
}

TEST_F(EngineTest, ATaskCompletesOnceAndKeepsItsError) {
    Task<void> task;
    task.setError("no network");
    // The first completion wins: this later result must neither clear the error nor turn the task
    // into a success.
    task.setResult();
    EXPECT_TRUE(task.isCompleted());
    EXPECT_TRUE(task.isFaulted());
    EXPECT_EQ(task.error(), "no network");

    bool resumed = false;
    engine->startRoutine(&owner, [&]() -> Routine {
        co_await task; // already complete: no wait
        resumed = true;
    });
    // No frame has been run, so the routine must have passed the wait and ended inside
    // startRoutine.
    EXPECT_TRUE(resumed);
}

TEST_F(EngineTest, ARoutineCancelledWhileWaitingOnATaskIsNotResumedWhenItCompletes) {
    auto* screen = new QObject;
    Task<QString> task;
    bool resumed = false;
    engine->startRoutine(screen, [&]() -> Routine {
        co_await task;
        resumed = true;
    });
    delete screen;
    // The task outlives the routine that waited on it, so completing it must not reach the
    // destroyed frame. The two frames that follow would run a resumption that had been posted.
    task.setResult("late");
    engine->runFrames(2);
    EXPECT_FALSE(resumed);
    EXPECT_EQ(Engine::pendingOperations(), 0);
}

TEST_F(EngineTest, ATaskDroppedUnfinishedWithItsWaitingRoutineLeavesNoOperationOpen) {
    auto* screen = new QObject;
    {
        Task<QString> neverFinished;
        // The task is captured by value, so once the block ends the lambda kept with the routine
        // is what still holds it.
        engine->startRoutine(screen, [neverFinished]() -> Routine { co_await neverFinished; });
    }
    EXPECT_GT(Engine::pendingOperations(), 0);
    // The screen goes, and with its routine the last holder of the task: the
    // manual clock must not go on waiting for it.
    delete screen;
    EXPECT_EQ(Engine::pendingOperations(), 0);
}

TEST_F(EngineTest, AClientResultHandedToTheMainThreadClosesItsOperationOnceItIsPosted) {
    int seen = 0;
    auto done =
        onMainThread<int>(&owner, [&](const CloudResult<int>& result) { seen = result.value(); });
    // Making the callback already opens an operation, before any client has called it.
    EXPECT_EQ(Engine::pendingOperations(), 1);
    std::thread client([&done] { done(CloudResult<int>(7)); });
    client.join();
    // Closed already: work posted to an engine that goes away before its next
    // frame must not leave the next engine's clock waiting.
    EXPECT_EQ(Engine::pendingOperations(), 0);
    EXPECT_TRUE(engine->runUntil([&] { return seen == 7; }, 1));
}

// A continuation of a task that never finishes, and a client callback that
// is dropped uncalled, let go of their operations when they go.
TEST_F(EngineTest, AContinuationOrClientCallbackDroppedUnfinishedLeavesNoOperationOpen) {
    {
        Task<QString> neverFinished;
        neverFinished.continueWithOnMainThread([](const Task<QString>&) {});
        const std::function<void(CloudResult<CloudDone>)> uncalled =
            onMainThread<CloudDone>(&owner, [](const CloudResult<CloudDone>&) {});
        // One operation is for the continuation and one for the uncalled callback. Both must close
        // when the block destroys their holders, although neither has run.
        EXPECT_EQ(Engine::pendingOperations(), 2);
    }
    EXPECT_EQ(Engine::pendingOperations(), 0);
}

} // namespace
