// Jobs a pool lets callers run on their own thread: never more callers at
// once than it allows (the rest queued, not refused or waited for), never
// any for a pool that allows none, and a failed job gives its place back.

#include "mureva/common/WorkerPool.h"

#include <future>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace mureva::common {
namespace {

std::thread::id runOn(WorkerPool& pool) {
    std::promise<std::thread::id> ran;
    auto where = ran.get_future();
    EXPECT_TRUE(pool.runHereOrSubmit([&ran] { ran.set_value(std::this_thread::get_id()); }));
    return where.get();
}

TEST(WorkerPoolTest, CallersBeyondTheAllowanceAreQueuedToThePool) {
    WorkerPool pool(1, 16, 1);
    EXPECT_EQ(runOn(pool), std::this_thread::get_id());

    // One caller holds the only place; a second is handed to the pool's
    // thread and returns at once instead of waiting for the place.
    std::promise<void> entered, release;
    std::thread holder([&] {
        pool.runHereOrSubmit([&] {
            entered.set_value();
            release.get_future().wait();
        });
    });
    entered.get_future().wait();
    const std::thread::id queuedOn = runOn(pool);
    EXPECT_NE(queuedOn, std::this_thread::get_id());
    EXPECT_NE(queuedOn, holder.get_id());
    release.set_value();
    holder.join();

    EXPECT_EQ(runOn(pool), std::this_thread::get_id()) << "the place is given back";
}

TEST(WorkerPoolTest, APoolThatAllowsNoCallerRunsEveryJobItself) {
    WorkerPool pool(1, 16);
    EXPECT_NE(runOn(pool), std::this_thread::get_id());
}

TEST(WorkerPoolTest, AJobThatThrowsGivesItsPlaceBack) {
    WorkerPool pool(1, 16, 1);
    EXPECT_TRUE(pool.runHereOrSubmit([] { throw std::runtime_error("failed"); }));
    EXPECT_EQ(runOn(pool), std::this_thread::get_id());
}

TEST(WorkerPoolTest, AStoppedPoolRefusesCallersToo) {
    WorkerPool pool(1, 16, 1);
    pool.stop();
    bool ran = false;
    EXPECT_FALSE(pool.runHereOrSubmit([&ran] { ran = true; }));
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace mureva::common
