// Jobs that outlive their request: cancel on both paths, queue places, the
// relay's jobs with an id of the app's, the list of a user's jobs, and what
// survives a restart; against the real tavelo-cloud and diffusion-preview
// on each document store.

#include "GenerationEnvironment.h"
#include "mureva/testing/HttpTestClient.h"

#include <algorithm>
#include <future>
#include <gtest/gtest.h>

namespace tavelo::generation::testing {
namespace {

// Covers two ways to run a job. On "run_runpod" the answer comes at once with an id made by the
// cloud, and queue(), cancel() and poll() work with that. On "run" the request stays open until
// the job ends, under an id chosen by the caller; hold() sends one in the background while relay()
// and waitForResult() ask about it.
class JobControlTest : public ::testing::TestWithParam<std::string> {
protected:
    // The limit is raised from 3 to 8 because the list test queues a fourth job while three of the
    // same user are still unfinished.
    GenerationEnvironment env{ordered_json{{"per_user_queue_limit", 8}}, GetParam()};
    std::string token;
    int nextSeed = 100;

    void SetUp() override {
        if (env.unavailable())
            GTEST_SKIP() << documents::testing::postgresSkipMessage();
        token = env.guestToken();
    }

    // A small job with a seed of its own, so the diffusion server's log of
    // bodies tells the jobs apart; a long one takes 64 000 steps (64 s at
    // diffusion-preview's 1 ms per step), which only an interrupt ends
    // within the tests' waits.
    ordered_json job(const std::string& endpoint = "sd-local", bool isLong = false) {
        ordered_json body = appJob("txt2img", endpoint, "");
        body["seed"] = nextSeed++;
        body["steps"] = isLong ? 1000 : 3;
        body["n_iter"] = isLong ? 64 : 1;
        return body;
    }
    // Every call takes a new seed, so two bodies made for the same id differ. To send the very
    // same job again, keep the body.
    ordered_json relayJob(const std::string& jobId, bool isLong = false) {
        ordered_json body = job("sd-local", isLong);
        body["job_id"] = jobId;
        return body;
    }
    // Counts what passed through the proxy, so a job started twice gives 2 and a job cancelled
    // while waiting gives 0.
    std::size_t timesReceived(const ordered_json& body) {
        std::size_t count = 0;
        for (const auto& got : env.proxy().received())
            if (got.path == "/sdapi/v1/txt2img" && got.body.value("seed", -1) == body["seed"])
                ++count;
        return count;
    }
    // Only the cloud's own interrupts are seen here, since the tests' direct calls to
    // diffusion-preview do not pass the proxy.
    std::size_t interruptsReceived() {
        std::size_t count = 0;
        for (const auto& got : env.proxy().received())
            count += got.path == "/sdapi/v1/interrupt";
        return count;
    }
    // The server names no job when it is idle. Asking it directly leaves the proxy's record alone,
    // so this can be polled as often as needed.
    bool diffusionBusy() {
        return env.callDiffusion("/sdapi/v1/progress", nullptr).json["state"]["job"] != "";
    }

    std::string queue(const ordered_json& body, const std::string& as = {}) {
        auto reply = env.post("run_runpod", body, as.empty() ? token : as);
        EXPECT_EQ(reply.json.value("status", ""), "IN_QUEUE") << reply.body;
        return reply.json.value("id", "");
    }
    // The reply carries the state the job is left in: "CANCELLED" if it was stopped, but
    // "COMPLETED" if it had already ended.
    Reply cancel(const std::string& id) {
        return env.post("run_runpod",
                        ordered_json{{"api_name", "cancel"},
                                     {"runpod_task_id", id},
                                     {"runpod_endpoint", "sd-local"}},
                        token);
    }
    // Here the id alone names the job, with no endpoint beside it. The api_name is "result" to
    // read it or "cancel" to stop it.
    Reply relay(const std::string& apiName, const std::string& jobId, const std::string& as = {}) {
        return env.post("run", ordered_json{{"api_name", apiName}, {"job_id", jobId}},
                        as.empty() ? token : as);
    }
    Reply waitForResult(const std::string& jobId, const std::set<std::string>& statuses) {
        Reply last;
        waitUntil(
            [&] {
                // An id the cloud does not know yet answers 404, which counts as not there yet. So
                // this may be called before a request sent in the background has arrived.
                last = relay("result", jobId);
                return last.status == 200 && statuses.count(last.json.value("status", ""));
            },
            "a relay job's status");
        return last;
    }
    // A relay request held in the background, as the app's while its job runs.
    std::future<Reply> hold(const ordered_json& body) {
        // The body is captured by value because callers pass temporaries that are gone before the
        // thread uses them. The future of std::async waits in its destructor, so a test that ends
        // early still waits for the request to return.
        return std::async(std::launch::async,
                          [this, body] { return env.post("run", body, token); });
    }
};

TEST_P(JobControlTest, CancelOnTheJobPathStopsQueuedAndRunningJobsAndKeepsFinishedOnes) {
    // One job is finished before the others start, to show further down that a cancel cannot take
    // its pictures away.
    std::string finished = queue(job());
    env.waitForStatus(finished, "sd-local", token, {"COMPLETED"});

    // The long job occupies the diffusion server, so the two queued after it stay waiting while
    // their places are checked.
    ordered_json runningBody = job("sd-local", true);
    std::string running = queue(runningBody);
    ordered_json secondBody = job();
    std::string second = queue(secondBody);
    std::string third = queue(job());
    waitUntil([&] { return diffusionBusy(); }, "the long job to start sampling");
    EXPECT_EQ(env.poll(running, "sd-local", token).json["status"], "IN_PROGRESS");
    auto waiting = env.poll(second, "sd-local", token);
    EXPECT_EQ(waiting.json["status"], "IN_QUEUE");
    // Places count from 1 among the waiting jobs and leave out the running one: second is 1 and
    // third is 2. Once second is cancelled, third moves to 1.
    EXPECT_EQ(waiting.json["position"], 1);
    EXPECT_EQ(env.poll(third, "sd-local", token).json["position"], 2);

    EXPECT_EQ(cancel(second).json["status"], "CANCELLED");
    EXPECT_EQ(env.poll(third, "sd-local", token).json["position"], 1) << "the queue moved up";
    EXPECT_EQ(cancel(running).json["status"], "CANCELLED");
    waitUntil([&] { return !diffusionBusy(); }, "the interrupted job to stop");
    // One interrupt for two cancels: the waiting job was never at the server, and an interrupt on
    // its account would have hit the running one.
    EXPECT_EQ(interruptsReceived(), 1u);

    EXPECT_EQ(env.waitForStatus(third, "sd-local", token, {"COMPLETED", "FAILED"}).json["status"],
              "COMPLETED")
        << "the interrupted server takes the next job";
    EXPECT_EQ(timesReceived(secondBody), 0u) << "a cancelled waiting job never starts";

    auto late = cancel(finished);
    EXPECT_EQ(late.json["status"], "COMPLETED") << "a job that had ended keeps its pictures";
    // After the restart the answers can only come from the document store, so this checks that the
    // cancelled states and the finished pictures were written there.
    env.restartCloud();
    for (const auto& id : {running, second}) {
        auto reply = env.poll(id, "sd-local", token);
        EXPECT_EQ(reply.json["status"], "CANCELLED");
        EXPECT_FALSE(reply.json.contains("output")) << "a cancelled job's pictures never return";
    }
    EXPECT_EQ(env.poll(finished, "sd-local", token).json["output"]["images"].size(), 1u);
}

TEST_P(JobControlTest, ARelayJobWithAnIdRunsOnceAndIsKeptWhenItsCallerGoesAway) {
    ordered_json body = relayJob("art-1");
    {
        // The caller sends the job and leaves before any reply.
        mureva::testing::HttpTestClient leaving(env.cloudPort());
        // The text is kept in a variable because its exact size goes into Content-Length; the
        // server needs that to know the body is complete.
        std::string text = body.dump();
        leaving.sendRaw("POST /v1/generation/run HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                        "Authorization: Bearer " +
                        token + "\r\nContent-Type: application/json\r\nContent-Length: " +
                        std::to_string(text.size()) + "\r\n\r\n" + text);
    }
    // Both end states are accepted so that a failure shows its body in the assertion below and
    // does not run into the time limit.
    auto done = waitForResult("art-1", {"COMPLETED", "FAILED"});
    ASSERT_EQ(done.json["status"], "COMPLETED") << done.body;
    EXPECT_EQ(done.json["id"], "art-1");
    EXPECT_EQ(done.json["output"]["images"].size(), 1u);

    // The same id is answered from the stored result. The relay puts "images" at the top of its
    // reply, while "result" has them under "output", hence the two different paths compared here.
    auto again = env.post("run", body, token);
    ASSERT_EQ(again.status, 200) << again.body.substr(0, 300);
    EXPECT_EQ(again.json["images"], done.json["output"]["images"]);
    EXPECT_EQ(timesReceived(body), 1u) << "a known id is not run twice";

    // Another user gets the same 404 as for an id that was never sent, for reading as well as for
    // cancelling.
    std::string stranger = env.guestToken();
    for (const char* apiName : {"result", "cancel"}) {
        auto foreign = relay(apiName, "art-1", stranger);
        EXPECT_EQ(foreign.status, 404) << apiName;
        EXPECT_EQ(foreign.json["error"]["code"], "not-found");
    }
    EXPECT_EQ(relay("result", "never-sent").status, 404);
    EXPECT_EQ(timesReceived(body), 1u);
}

TEST_P(JobControlTest, CancelOnTheRelayAnswersTheHeldRequestsAndInterruptsTheServer) {
    auto first = env.post("run", relayJob("done-1"), token);
    ASSERT_EQ(first.status, 200) << first.body.substr(0, 300);

    auto running = hold(relayJob("long-1", true));
    // The second job is sent only once the first is sampling; sent together, either might have
    // reached the server first.
    waitUntil([&] { return diffusionBusy(); }, "the long job to start sampling");
    ordered_json waitingBody = relayJob("queued-1");
    auto waiting = hold(waitingBody);
    auto queued = waitForResult("queued-1", {"IN_QUEUE"});
    EXPECT_EQ(queued.json["position"], 1);
    EXPECT_EQ(waitForResult("long-1", {"IN_PROGRESS"}).json["id"], "long-1");

    // The waiting job is cancelled before the running one. The other way round, the freed server
    // could start it before its cancel arrived.
    EXPECT_EQ(relay("cancel", "queued-1").json["status"], "CANCELLED");
    EXPECT_EQ(relay("cancel", "long-1").json["status"], "CANCELLED");
    // Both open requests must now return, with 409 and the code "cancelled" instead of pictures.
    for (auto* held : {&waiting, &running}) {
        auto reply = held->get();
        EXPECT_EQ(reply.status, 409) << reply.body;
        EXPECT_EQ(reply.json["error"]["code"], "cancelled");
    }
    waitUntil([&] { return !diffusionBusy(); }, "the interrupted job to stop");
    EXPECT_EQ(interruptsReceived(), 1u);
    EXPECT_EQ(timesReceived(waitingBody), 0u);
    for (const char* id : {"queued-1", "long-1"}) {
        auto result = relay("result", id);
        EXPECT_EQ(result.json["status"], "CANCELLED") << id;
        EXPECT_FALSE(result.json.contains("output")) << id;
        // This body has a new seed but the old id, and is still refused: the id decides, not the
        // content.
        EXPECT_EQ(env.post("run", relayJob(id), token).status, 409) << "a cancelled id stays so";
    }
    EXPECT_EQ(relay("cancel", "done-1").json["status"], "COMPLETED");
    EXPECT_EQ(relay("result", "done-1").json["output"]["images"], first.json["images"]);
}

// A relay job that was waiting or running when tavelo-cloud stopped runs
// again after the restart, and every result stays readable.
TEST_P(JobControlTest, RelayJobsAndTheirResultsSurviveARestart) {
    // Finished before the restart, so its pictures can be compared with what is read back
    // afterwards.
    auto finished = env.post("run", relayJob("before-1"), token);
    ASSERT_EQ(finished.status, 200);
    env.proxy().hold(true);
    // The restart may cut this connection, which the client reports by throwing. The thread
    // catches that, as get() would otherwise throw it again in the test. Whichever status comes
    // back is ignored; what counts is the stored result.
    auto cutOff = std::async(std::launch::async, [&] {
        try {
            return env.post("run", relayJob("during-1"), token).status;
        } catch (const std::exception&) {
            return 0; // the connection went with the old process
        }
    });
    // The job has to be at the server before the restart, or the test would only cover one that
    // was still waiting.
    waitUntil([&] { return env.proxy().waiting() == 1; }, "the job to reach the server");
    env.restartCloud();
    // The proxy is released after the restart, so the first run cannot complete the job under the
    // old process and the result has to come from the new one.
    env.proxy().release();
    cutOff.get();

    auto rerun = waitForResult("during-1", {"COMPLETED", "FAILED"});
    EXPECT_EQ(rerun.json["status"], "COMPLETED") << rerun.body;
    EXPECT_EQ(rerun.json["output"]["images"].size(), 1u);
    EXPECT_EQ(relay("result", "before-1").json["output"]["images"], finished.json["images"]);
}

TEST_P(JobControlTest, TheListShowsTheOwnersJobsOnBothPathsNewestFirst) {
    env.proxy().hold(true);
    std::string runningId = queue(job());
    waitUntil([&] { return env.proxy().waiting() == 1; }, "the first job to reach the server");
    std::string waitingId = queue(job());
    auto relayed = hold(relayJob("mine-1"));
    // Waiting until the relay job is known fixes the order in which the jobs were made, since its
    // request is sent from another thread.
    waitForResult("mine-1", {"IN_QUEUE"});
    std::string remoteId = queue(job("rp-plain"));
    // The fake is told to report a failure, and the poll after it makes sure the cloud has seen
    // that before the list is read.
    env.serverless().setState(remoteId, {{"status", "FAILED"}, {"error", "out of memory"}});
    EXPECT_EQ(env.poll(remoteId, "rp-plain", token).json["status"], "FAILED");

    auto list = env.get("jobs", token);
    ASSERT_EQ(list.status, 200) << list.body;
    const ordered_json& jobs = list.json["jobs"];
    ASSERT_EQ(jobs.size(), 4u) << list.body;
    // A position of 0 stands for a line without that field, as for running and ended jobs. The two
    // waiting jobs are on different paths and both expect 1, so neither is counted behind the
    // other.
    struct Expected {
        std::string id, route, status;
        long long position;
    };
    // Newest first; jobs made within one millisecond may stand either way.
    const std::vector<Expected> expected = {{remoteId, "run_runpod", "FAILED", 0},
                                            {"mine-1", "run", "IN_QUEUE", 1},
                                            {waitingId, "run_runpod", "IN_QUEUE", 1},
                                            {runningId, "run_runpod", "IN_PROGRESS", 0}};
    // Returns an iterator into the expected order, so two lines can be compared by their places
    // there; an unknown id gives end(), which the loop asserts against.
    auto placeOf = [&](const ordered_json& line) {
        return std::find_if(expected.begin(), expected.end(),
                            [&](const Expected& e) { return line["id"] == e.id; });
    };
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        auto wanted = placeOf(jobs[i]);
        ASSERT_NE(wanted, expected.end()) << jobs[i].dump();
        SCOPED_TRACE(wanted->id);
        // Neighbours are compared in two steps: the times must never rise down the list, and only
        // where they differ must the jobs also stand in the expected order.
        if (i > 0) {
            EXPECT_GE(jobs[i - 1]["createdAt"], jobs[i]["createdAt"]);
            if (jobs[i - 1]["createdAt"] != jobs[i]["createdAt"]) {
                EXPECT_LT(placeOf(jobs[i - 1]), wanted) << "newest first";
            }
        }
        EXPECT_EQ(jobs[i]["route"], wanted->route);
        EXPECT_EQ(jobs[i]["status"], wanted->status);
        EXPECT_EQ(jobs[i].value("position", 0LL), wanted->position);
        EXPECT_TRUE(jobs[i]["createdAt"].is_number_integer());
        if (wanted->id == remoteId) {
            EXPECT_EQ(jobs[i]["endpoint"], "rp-plain");
            EXPECT_EQ(jobs[i]["error"], "out of memory");
            EXPECT_TRUE(jobs[i].contains("endedAt"));
        }
    }

    // A user without jobs gets an empty array, not null or a missing field. With no token at all
    // the answer is 401.
    EXPECT_EQ(env.get("jobs", env.guestToken()).json["jobs"], ordered_json::array());
    EXPECT_EQ(env.get("jobs", "").status, 401);

    env.proxy().release();
    // The held request returns normally once the proxy lets go, which also joins its thread before
    // the restart.
    EXPECT_EQ(relayed.get().status, 200);
    env.restartCloud();
    // The list must still have four lines after the restart. The remote job is let through by its
    // id, because it failed and stays that way, while the local ones must have completed.
    auto after = env.get("jobs", token).json["jobs"];
    ASSERT_EQ(after.size(), 4u) << after.dump();
    for (const auto& line : after)
        EXPECT_TRUE(line["status"] == "COMPLETED" || line["id"] == remoteId) << line.dump();
}

// Every test above runs once on each store, and the store's name becomes the last part of the
// test's name.
INSTANTIATE_TEST_SUITE_P(Stores, JobControlTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& store) { return store.param; });

} // namespace
} // namespace tavelo::generation::testing
