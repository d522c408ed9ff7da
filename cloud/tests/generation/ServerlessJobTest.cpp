// The job path on the serverless API (a fake of it on loopback, whose
// "worker" is the test calling diffusion-preview with the job's input).

#include "GenerationEnvironment.h"

#include <gtest/gtest.h>

namespace tavelo::generation::testing {
namespace {

class ServerlessJobTest : public ::testing::TestWithParam<std::string> {
protected:
    GenerationEnvironment env;
    std::string token = env.guestToken();
    std::string endpoint = GetParam();
    bool envelope = endpoint == "rp-envelope";

    std::string queue(const std::string& kind) {
        auto reply = env.post("run_runpod", appJob(kind, endpoint, env.picture()), token);
        EXPECT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(reply.json.value("status", ""), "IN_QUEUE") << reply.body;
        return reply.json.value("id", "");
    }

    // What the worker does with the job it was given.
    ordered_json work(const ServerlessJob& job) {
        const ordered_json& input = job.body["input"];
        std::string path =
            envelope ? input["api"]["endpoint"].get<std::string>() : "/sdapi/v1/txt2img";
        const ordered_json& payload = envelope ? input["payload"] : input;
        return env.callDiffusion(path, payload).json;
    }
};

TEST_P(ServerlessJobTest, JobsReachTheWorkerInItsProtocolAndPollsFollowEveryStatus) {
    for (const std::string kind : {"txt2img-batch", "img2img"}) {
        if (kind == "img2img" && !envelope)
            continue; // the plain worker only runs txt2img
        SCOPED_TRACE(kind);
        std::string id = queue(kind);
        auto job = env.serverless().job(id);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->endpoint, endpoint);
        EXPECT_EQ(job->authorization, std::string("Bearer ") + serverlessKey);
        EXPECT_EQ(job->body["policy"]["executionTimeout"], 600000);
        const ordered_json& input = job->body["input"];
        const ordered_json& payload = envelope ? input["payload"] : input;
        if (envelope) {
            EXPECT_EQ(input["api"],
                      (ordered_json{{"method", "POST"},
                                    {"endpoint", kind == "img2img" ? "/sdapi/v1/img2img"
                                                                   : "/sdapi/v1/txt2img"}}));
        }
        EXPECT_FALSE(payload.contains("api_name"));
        EXPECT_FALSE(payload.contains("runpod_endpoint"));
        EXPECT_EQ(payload.value("save_images", false), kind == "txt2img-batch");

        EXPECT_EQ(env.poll(id, endpoint, token).json["status"], "IN_QUEUE");
        env.serverless().setState(id, {{"status", "IN_PROGRESS"}, {"delayTime", 120}});
        auto running = env.poll(id, endpoint, token);
        EXPECT_EQ(running.json["status"], "IN_PROGRESS");
        EXPECT_EQ(running.json["delayTime"], 120);

        ordered_json output = work(*job);
        env.serverless().setState(id, {{"status", "COMPLETED"},
                                       {"delayTime", 120},
                                       {"executionTime", 900},
                                       {"output", output}});
        auto done = env.poll(id, endpoint, token);
        EXPECT_EQ(done.json["status"], "COMPLETED");
        EXPECT_EQ(done.json["executionTime"], 900);
        EXPECT_EQ(done.json["output"]["images"], output["images"]);
        EXPECT_EQ(done.json["output"]["images"].size(), kind == "txt2img-batch" ? 5u : 1u);
    }

    struct Ending {
        ordered_json state;
        std::string status;
        std::string error;
    };
    const std::vector<Ending> endings = {
        {{{"status", "FAILED"}, {"error", "CUDA out of memory"}}, "FAILED", "CUDA out of memory"},
        {{{"status", "TIMED_OUT"}}, "TIMED_OUT", ""},
        {{{"status", "COMPLETED"},
          {"output", {{"error", "RuntimeError"}, {"detail", "Invalid encoded image"}}}},
         "FAILED",
         "the worker returned no pictures: Invalid encoded image"}};
    for (const auto& ending : endings) {
        std::string id = queue("txt2img");
        env.serverless().setState(id, ending.state);
        auto reply = env.poll(id, endpoint, token);
        EXPECT_EQ(reply.json["status"], ending.status) << reply.body;
        EXPECT_EQ(reply.json.value("error", ""), ending.error);
    }

    std::string id = queue("txt2img");
    auto cancel = env.post(
        "run_runpod",
        ordered_json{{"api_name", "cancel"}, {"runpod_task_id", id}, {"runpod_endpoint", endpoint}},
        token);
    EXPECT_EQ(cancel.json["status"], "CANCELLED");
    EXPECT_EQ(env.poll(id, endpoint, token).json["status"], "CANCELLED");
    EXPECT_EQ(env.poll(id, endpoint, env.guestToken()).status, 404) << "owners only";
    env.restartCloud();
    EXPECT_EQ(env.poll(id, endpoint, token).json["status"], "CANCELLED") << "owners are stored";
}

INSTANTIATE_TEST_SUITE_P(Protocols, ServerlessJobTest, ::testing::Values("rp-plain", "rp-envelope"),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             return param.param == "rp-plain" ? "Plain" : "Envelope";
                         });

} // namespace
} // namespace tavelo::generation::testing
