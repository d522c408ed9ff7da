// The job path on the local job service and the self-hosted relay, against
// the real tavelo-cloud and diffusion-preview processes.

#include "GenerationEnvironment.h"

#include <gtest/gtest.h>

namespace tavelo::generation::testing {
namespace {

// Each test gets an environment of its own, so the counts of received requests start from nothing.
// env must stay the first member, because token and input are made from it.
class LocalJobTest : public ::testing::Test {
protected:
    GenerationEnvironment env;
    std::string token = env.guestToken();
    std::string input = env.picture();

    // Sends a job to the local job service and returns its id. A failed check does not stop the
    // test here, and a reply without an id gives an empty string.
    std::string queue(const std::string& kind, const std::string& endpoint = "sd-local") {
        auto reply = env.post("run_runpod", appJob(kind, endpoint, input), token);
        EXPECT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(reply.json.value("status", ""), "IN_QUEUE") << reply.body;
        return reply.json.value("id", "");
    }
};

struct KindCase {
    std::string kind;
    std::size_t images; // what the app gets back: the grid first for a batch
};

// Every record kind through both paths; the bodies diffusion-preview received
// carry the adaptations, and the app gets the grid first for a batch.
TEST_F(LocalJobTest, EveryRecordKindRunsOnBothPathsWithTheAdaptationsApplied) {
    // The batch counts 5 because the grid comes on top of its four pictures.
    const std::vector<KindCase> cases = {{"txt2img", 1}, {"txt2img-batch", 5}, {"img2img", 1},
                                         {"inpaint", 1}, {"upscale", 1},       {"pose", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // First the job service, which answers with an id to poll, then the relay, which returns
        // the pictures in its own reply.
        std::string id = queue(c.kind);
        auto done = env.waitForStatus(id, "sd-local", token, {"COMPLETED", "FAILED"});
        ASSERT_EQ(done.json["status"], "COMPLETED") << done.body;
        EXPECT_EQ(done.json["id"], id);
        EXPECT_EQ(done.json["output"]["images"].size(), c.images);
        EXPECT_GE(done.json["executionTime"].get<long long>(), 0);

        auto relayed = env.post("run", appJob(c.kind, "sd-local", input), token);
        ASSERT_EQ(relayed.status, 200) << relayed.body.substr(0, 300);
        EXPECT_EQ(relayed.json["images"].size(), c.images);
        // Comparing the images whole shows that both paths sent the server equivalent work, beyond
        // giving the same number of pictures.
        EXPECT_EQ(relayed.json["images"], done.json["output"]["images"])
            << "same inputs, same bytes";

        auto received = env.proxy().received();
        // Has to stop the test on failure: with fewer than two requests, size() - 2 would wrap
        // around and index far outside the vector.
        ASSERT_GE(received.size(), 2u);
        // The proxy keeps requests in order of arrival, so the last two are this kind's job and
        // its relayed twin.
        for (const auto& got : {received[received.size() - 2], received.back()}) {
            // Inpainting and upscaling have no path of their own here and go to img2img, while
            // batch and pose go to txt2img.
            std::string api = c.kind == "img2img" || c.kind == "inpaint" || c.kind == "upscale"
                                  ? "img2img"
                                  : "txt2img";
            EXPECT_EQ(got.path, "/sdapi/v1/" + api);
            // These two fields steer the request inside tavelo-cloud and must be gone by the time
            // the server gets the body.
            EXPECT_FALSE(got.body.contains("api_name"));
            EXPECT_FALSE(got.body.contains("runpod_endpoint"));
            EXPECT_EQ(got.body.value("save_images", false), c.kind == "txt2img-batch");
            if (c.kind == "pose")
                for (const auto& unit : got.body["alwayson_scripts"]["controlnet"]["args"]) {
                    EXPECT_EQ(unit["enabled"], true);
                    EXPECT_EQ(unit["resize_mode"], "Just Resize");
                }
        }
        if (c.kind == "txt2img-batch") {
            // info is a string that itself holds JSON, so it needs a second parse.
            auto info = ordered_json::parse(relayed.json["info"].get<std::string>());
            EXPECT_EQ(info["index_of_first_image"], 1) << "element 0 is the grid";
        }
    }
}

// IN_QUEUE and IN_PROGRESS while a server is busy, CANCELLED on request,
// TIMED_OUT past the queue's time to live, COMPLETED once the server answers.
TEST_F(LocalJobTest, PollsFollowAJobThroughEveryStatus) {
    // Must come before the first job is queued, or that job could finish before the test has
    // looked at it.
    env.proxy().hold(true);
    std::string running = queue("txt2img");
    // Once the proxy holds the request the job is surely running. Polling earlier could still find
    // it in the queue.
    waitUntil([&] { return env.proxy().waiting() == 1; }, "the first job to reach the server");
    EXPECT_EQ(env.poll(running, "sd-local", token).json["status"], "IN_PROGRESS");

    std::string waiting = queue("txt2img");
    EXPECT_EQ(env.poll(waiting, "sd-local", token).json["status"], "IN_QUEUE");
    // A cancel goes to the same function as a new job and is told apart by its api_name.
    auto cancelled = env.post("run_runpod",
                              ordered_json{{"api_name", "cancel"},
                                           {"runpod_task_id", waiting},
                                           {"runpod_endpoint", "sd-local"}},
                              token);
    EXPECT_EQ(cancelled.json["status"], "CANCELLED");
    EXPECT_EQ(env.poll(waiting, "sd-local", token).json["status"], "CANCELLED");

    // sd-ttl's jobs wait for the same server, which runs one job at a time.
    std::string expires = queue("txt2img", "sd-ttl");
    // The first job still occupies the server, so this one cannot start and its time to live runs
    // out in the queue.
    auto timedOut = env.waitForStatus(expires, "sd-ttl", token, {"TIMED_OUT"});
    EXPECT_NE(timedOut.json.value("error", "").find("waited in the queue"), std::string::npos);

    env.proxy().release();
    EXPECT_EQ(env.waitForStatus(running, "sd-local", token, {"COMPLETED", "FAILED"}).json["status"],
              "COMPLETED");
    // Asked again after the server is free, to show that a cancelled job is not picked up late.
    EXPECT_EQ(env.poll(waiting, "sd-local", token).json["status"], "CANCELLED");
    EXPECT_EQ(env.proxy().received().size(), 1u) << "the cancelled and timed-out jobs never ran";
}

TEST_F(LocalJobTest, AJobIsVisibleOnlyToItsOwnerAndUnfinishedJobsAreLimitedPerUser) {
    // Nothing can finish while the proxy holds, so the three jobs below stay unfinished and fill
    // the limit exactly.
    env.proxy().hold(true);
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(queue("txt2img"));
    auto refused = env.post("run_runpod", appJob("txt2img", "sd-local", input), token);
    // The job service reports the refusal as a job that failed, inside a normal 200 reply. The
    // relay below answers the same case with 429 and the same text.
    EXPECT_EQ(refused.status, 200);
    EXPECT_EQ(refused.json["status"], "FAILED");
    EXPECT_EQ(refused.json["error"],
              "You already have 3 pictures being made: wait for one to finish");
    auto relayRefused = env.post(
        "run",
        [&] {
            ordered_json body = appJob("txt2img", "sd-local", input);
            body["job_id"] = "one-too-many";
            return body;
        }(),
        token);
    EXPECT_EQ(relayRefused.status, 429) << "the limit counts the relay's kept jobs too";
    EXPECT_EQ(relayRefused.json["error"]["message"], refused.json["error"]);

    std::string stranger = env.guestToken();
    // A stranger gets the same 404 on the job's real endpoint as on a wrong one, so the reply does
    // not give away that the job exists.
    for (const auto& endpoint : {"sd-local", "sd-ttl"}) {
        auto reply = env.poll(ids[0], endpoint, stranger);
        EXPECT_EQ(reply.status, 404);
        EXPECT_EQ(reply.json["status"], "FAILED");
    }
    EXPECT_EQ(env.poll(ids[0], "sd-ttl", token).status, 404) << "a job answers on its own endpoint";
    // The first user is at the limit, yet this job gets in, because the count is kept per user.
    EXPECT_EQ(env.post("run_runpod", appJob("txt2img", "sd-local", input), stranger).json["status"],
              "IN_QUEUE");
    env.proxy().release();
    // One finished job is enough: it leaves at most two unfinished, so the next add fits under
    // three.
    env.waitForStatus(ids[2], "sd-local", token, {"COMPLETED"});
    EXPECT_EQ(queue("txt2img").empty(), false) << "a finished job frees its place";
}

// Jobs in the queue, and the one that was running, survive a restart and
// then complete.
TEST_F(LocalJobTest, QueuedJobsSurviveARestartOfTheServer) {
    env.proxy().hold(true);
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(queue("txt2img"));
    // Makes sure the restart hits one job in the middle of running and two still in the queue.
    waitUntil([&] { return env.proxy().waiting() == 1; }, "the first job to reach the server");
    env.restartCloud();
    // Released only after the restart, so none of the three can have completed before it.
    env.proxy().release();
    std::string fresh = env.guestToken(); // another user still sees nothing after the restart
    // The token from before the restart is used again, so the user and the ownership of the jobs
    // have to survive along with the queue.
    for (const auto& id : ids) {
        auto done = env.waitForStatus(id, "sd-local", token, {"COMPLETED", "FAILED"});
        EXPECT_EQ(done.json["status"], "COMPLETED") << done.body;
        EXPECT_EQ(done.json["output"]["images"].size(), 1u);
    }
    EXPECT_EQ(env.poll(ids[0], "sd-local", fresh).status, 404);
}

TEST_F(LocalJobTest, TheRelayForwardsProgressPolls) {
    // A progress poll names no job and no endpoint: both fields are there but empty, and the relay
    // still has to find a server.
    auto reply = env.post(
        "run",
        ordered_json{{"api_name", "progress"}, {"runpod_task_id", ""}, {"runpod_endpoint", ""}},
        token);
    ASSERT_EQ(reply.status, 200) << reply.body;
    for (const char* key : {"progress", "eta_relative", "state", "current_image", "textinfo"})
        EXPECT_TRUE(reply.json.contains(key)) << key;
    EXPECT_EQ(env.proxy().received().back().path, "/sdapi/v1/progress");
}

} // namespace
} // namespace tavelo::generation::testing
