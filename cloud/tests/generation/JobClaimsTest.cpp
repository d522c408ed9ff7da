// Several tavelo-cloud instances on one database and one diffusion-preview,
// as behind a balancer: jobs queued through any of them run once, a killed
// or stalled holder's job is taken over after its lease and lands once,
// the per-user limit holds across instances, and a cancel reaches the job
// whichever instance it arrives at.

#include "GenerationEnvironment.h"

#include <csignal>
#include <future>
#include <gtest/gtest.h>
#include <memory>

namespace tavelo::generation::testing {
namespace {

// Leases short enough for take-overs within the tests' waits, and long
// enough that a live instance on a loaded machine keeps its claims.
const ordered_json leases = {{"lease_ms", 2000}, {"heartbeat_ms", 50}};

// Runs each test once per document store, the parameter being the store's name. Every test gets
// its own environment with one cloud, and adds further instances itself where it needs them.
class JobClaimsTest : public ::testing::TestWithParam<std::string> {
protected:
    GenerationEnvironment env{leases, GetParam()};
    std::string token;
    // Each job takes the next seed, 500, 501 and so on, which is how timesReceived() recognises it
    // at the proxy.
    int nextSeed = 500;

    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so the tests need no check of
        // their own.
        if (env.unavailable())
            GTEST_SKIP() << documents::testing::postgresSkipMessage();
        token = env.guestToken();
    }

    // A long job is 1000 steps times 64 rounds, 64 000 steps. At 1 ms a step that is 64 seconds,
    // more than the 30 seconds a wait lasts, so such a job seen to stop in a test was interrupted.
    ordered_json job(bool isLong = false) {
        ordered_json body = appJob("txt2img", "sd-local", "");
        body["seed"] = nextSeed++;
        body["steps"] = isLong ? 1000 : 3;
        body["n_iter"] = isLong ? 64 : 1;
        return body;
    }
    Reply queueAt(std::size_t at, const ordered_json& body, const std::string& as) {
        return env.postAt(at, "run_runpod", body.dump(), as);
    }
    // The check does not stop the test: after a refusal it goes on with an empty id, and the
    // reply's body is in the failure message.
    std::string queued(std::size_t at, const ordered_json& body) {
        auto reply = queueAt(at, body, token);
        EXPECT_EQ(reply.json.value("status", ""), "IN_QUEUE") << reply.body;
        return reply.json.value("id", "");
    }
    // Counts runs as the diffusion server would see them. The path is tested first, so the bodies
    // of other requests are not looked into; the default of -1 matches no job, as seeds start at
    // 500.
    std::size_t timesReceived(const ordered_json& body) {
        std::size_t count = 0;
        for (const auto& got : env.proxy().received())
            count += got.path == "/sdapi/v1/txt2img" && got.body.value("seed", -1) == body["seed"];
        return count;
    }
    Reply finished(const std::string& id, std::size_t at) {
        return env.waitForStatus(id, "sd-local", token,
                                 {"COMPLETED", "FAILED", "CANCELLED", "TIMED_OUT"}, at);
    }
    // The newline before and the space after the name make it match a whole sample line, not a
    // comment or a longer name. The value starts after newline, name and space, hence size() + 2.
    // A counter that is not listed reads as 0.
    double metric(std::size_t at, const std::string& name) {
        auto reply = env.getAt(at, "/metrics");
        auto line = reply.body.find("\n" + name + " ");
        return line == std::string::npos ? 0 : std::stod(reply.body.substr(line + name.size() + 2));
    }
};

TEST_P(JobClaimsTest, JobsQueuedThroughSeveralInstancesEachRunOnce) {
    env.addInstance();
    env.addInstance();
    std::vector<std::string> users = {token, env.guestToken(), env.guestToken()};
    struct Queued {
        std::string id, user;
        ordered_json body;
    };
    std::vector<Queued> jobs;
    // Nine jobs among three users are three each, exactly the default limit, so none is refused.
    for (std::size_t i = 0; i < 9; ++i) {
        ordered_json body = job();
        const std::string& user = users[i % users.size()];
        auto reply = queueAt(i % 3, body, user);
        ASSERT_EQ(reply.json.value("status", ""), "IN_QUEUE") << reply.body;
        jobs.push_back({reply.json["id"], user, body});
    }
    // Each job is polled at the instance after the one that took it: job 4 was queued at 1 and is
    // asked for at 2. The answer therefore has to come from the shared database.
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(i);
        auto done = env.waitForStatus(jobs[i].id, "sd-local", jobs[i].user, {"COMPLETED", "FAILED"},
                                      (i + 1) % 3);
        EXPECT_EQ(done.json["status"], "COMPLETED") << done.body;
        EXPECT_EQ(done.json["output"]["images"].size(), 1u);
    }
    for (const auto& queuedJob : jobs)
        EXPECT_EQ(timesReceived(queuedJob.body), 1u) << queuedJob.id;
    // The total also shows that nothing else, such as an interrupt, went through the proxy.
    EXPECT_EQ(env.proxy().received().size(), jobs.size());
}

TEST_P(JobClaimsTest, AKilledHoldersJobIsTakenOverAfterItsLeaseAndLandsOnce) {
    // Holding the proxy keeps the job running for as long as the test needs, so the holder is
    // certain to die in the middle of it.
    env.proxy().hold(true);
    ordered_json body = job();
    std::string id = queued(0, body);
    waitUntil([&] { return env.proxy().waiting() == 1; }, "the job to reach the server");
    // SIGKILL gives the holder no chance to hand back its claim, so only the end of the 2000 ms
    // lease frees the job. From here on every request must go to the survivor.
    std::size_t survivor = env.addInstance();
    ::kill(env.instance(0).pid(), SIGKILL);
    // Released only after the kill; otherwise the first run could finish and there would be
    // nothing to take over.
    env.proxy().release();

    auto done = finished(id, survivor);
    EXPECT_EQ(done.json["status"], "COMPLETED") << done.body;
    EXPECT_EQ(done.json["output"]["images"].size(), 1u);
    EXPECT_EQ(timesReceived(body), 2u) << "the killed holder's run, and one run after it";
    EXPECT_EQ(env.postAt(survivor, "run_runpod",
                         ordered_json{{"api_name", "progress"},
                                      {"runpod_task_id", id},
                                      {"runpod_endpoint", "sd-local"}}
                             .dump(),
                         token)
                  .json["status"],
              "COMPLETED");
}

TEST_P(JobClaimsTest, AStalledHoldersResultIsRefusedOnceItsJobWasTakenOver) {
    // A process stopped on SQLite may hold its one write lock, which stops
    // every other writer: instances that stall are a PostgreSQL arrangement
    // (JobStoreTest covers the refusal on both).
    if (GetParam() == "sqlite")
        GTEST_SKIP() << "a stopped SQLite writer blocks the database";
    env.proxy().hold(true);
    ordered_json body = job();
    std::string id = queued(0, body);
    waitUntil([&] { return env.proxy().waiting() == 1; }, "the job to reach the server");
    std::size_t other = env.addInstance();
    // The guard below keeps the address of this variable, so it has to be declared first and
    // outlive the guard.
    pid_t stalled = env.instance(0).pid();
    ::kill(stalled, SIGSTOP);
    // Never left stopped, or its stop at the end would wait for ever.
    std::unique_ptr<pid_t, void (*)(pid_t*)> resume(&stalled,
                                                    [](pid_t* pid) { ::kill(*pid, SIGCONT); });
    // The stopped process still has its connection open, so its request goes on counting. The
    // second one appears when the lease has run out and the other instance sends the job again.
    waitUntil([&] { return env.proxy().waiting() == 2; }, "the job to be taken over");
    // It wakes while both runs wait at the server; its own, sent first, ends first.
    resume.reset();
    env.proxy().release();
    auto done = finished(id, other);
    EXPECT_EQ(done.json["status"], "COMPLETED") << done.body;
    auto landed = done.json["output"];
    // The refusal is waited for before the output is compared, otherwise the late result might
    // still be on its way when the comparison passes.
    waitUntil([&] { return metric(0, "tavelo_generation_results_refused_total") == 1; },
              "the stalled holder's result to be refused");
    auto after = env.poll(id, "sd-local", token, 0);
    EXPECT_EQ(after.json["status"], "COMPLETED");
    EXPECT_EQ(after.json["output"], landed);
    EXPECT_EQ(metric(other, "tavelo_generation_results_refused_total"), 0);
}

// The proxy is held so that no job can finish and free a place while the twelve submits race.
// Three must be admitted and the other nine refused with the limit's message.
TEST_P(JobClaimsTest, ThePerUserLimitHoldsAcrossInstancesUnderSubmitsAtOnce) {
    env.proxy().hold(true);
    env.addInstance();
    env.addInstance();
    std::vector<std::future<Reply>> submits;
    // job() is evaluated in the capture, on the test's own thread, so nextSeed is not changed by
    // several threads at once.
    for (std::size_t i = 0; i < 12; ++i)
        submits.push_back(std::async(
            std::launch::async, [this, i, body = job()] { return queueAt(i % 3, body, token); }));
    int admitted = 0;
    for (auto& submit : submits) {
        auto reply = submit.get();
        if (reply.json.value("status", "") == "IN_QUEUE")
            ++admitted;
        else
            EXPECT_EQ(reply.json.value("error", ""),
                      "You already have 3 pictures being made: wait for one to finish");
    }
    EXPECT_EQ(admitted, 3);
    env.proxy().release();
}

TEST_P(JobClaimsTest, ACancelAtAnotherInstanceStopsTheRunningJob) {
    std::string id = queued(0, job(true));
    // The cancel must meet a job that is really sampling, so the test asks diffusion-preview
    // itself and not the cloud's status.
    waitUntil(
        [&] { return env.callDiffusion("/sdapi/v1/progress", nullptr).json["state"]["job"] != ""; },
        "the long job to start sampling");
    std::size_t other = env.addInstance();
    auto cancelled = env.postAt(other, "run_runpod",
                                ordered_json{{"api_name", "cancel"},
                                             {"runpod_task_id", id},
                                             {"runpod_endpoint", "sd-local"}}
                                    .dump(),
                                token);
    EXPECT_EQ(cancelled.json["status"], "CANCELLED") << cancelled.body;
    waitUntil(
        [&] { return env.callDiffusion("/sdapi/v1/progress", nullptr).json["state"]["job"] == ""; },
        "the holder to interrupt the server");
    // The next job goes in at one instance and is read at the other, which shows that the cancel
    // left neither the server nor the queue blocked.
    std::string next = queued(other, job());
    EXPECT_EQ(finished(next, 0).json["status"], "COMPLETED") << "the server takes the next job";
    EXPECT_FALSE(env.poll(id, "sd-local", token, other).json.contains("output"));
}

// The third argument names each run after its store, so a failure reads as "sqlite" or "postgres"
// and not as a number.
INSTANTIATE_TEST_SUITE_P(Stores, JobClaimsTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& store) { return store.param; });

} // namespace
} // namespace tavelo::generation::testing
