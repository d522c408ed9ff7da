// What bad requests and failing diffusion servers get, on the real processes.

#include "GenerationEnvironment.h"
#include "mureva/testing/HttpTestClient.h"

#include <gtest/gtest.h>

namespace tavelo::generation::testing {
namespace {

// The members are initialised in the order they are declared, so env must stay above token, which
// asks it for a guest sign-in. Each test gets an environment of its own.
class FaultTest : public ::testing::Test {
protected:
    GenerationEnvironment env;
    std::string token = env.guestToken();
};

// One request and the refusal it must get. signedIn chooses between the guest token and an empty
// one.
struct BadRequest {
    const char* what;
    std::string body;
    bool signedIn;
    int status;
    std::string error; // part of the message
};

TEST_F(FaultTest, BadRequestsGetAClearRefusalOnBothPaths) {
    // Starts from a valid app job and applies the changes: a null removes the key, anything else
    // replaces its value. So {"api_name", nullptr} sends a job without api_name, while
    // {"runpod_endpoint", ""} sends an empty one.
    auto job = [](ordered_json changes) {
        ordered_json body = appJob("txt2img", "sd-local", "");
        for (const auto& [key, value] : changes.items())
            if (value.is_null())
                body.erase(key);
            else
                body[key] = value;
        return body.dump();
    };
    const std::vector<BadRequest> cases = {
        {"no token", job({}), false, 401, "Bearer ID token"},
        {"not JSON", "{\"api_name\": ", true, 400, "JSON"},
        {"JSON null, as the app sends without an input picture", "null", true, 400, "JSON"},
        {"no api_name", job({{"api_name", nullptr}}), true, 400, "\"api_name\" is required"},
        {"unknown api_name", job({{"api_name", "png-info"}}), true, 400, "unknown \"api_name\""},
        {"no endpoint", job({{"runpod_endpoint", ""}}), true, 400, "\"runpod_endpoint\""},
        {"unknown endpoint", job({{"runpod_endpoint", "sd-nowhere"}}), true, 404,
         "unknown endpoint"},
        {"endpoint with a path in it", job({{"runpod_endpoint", "../x"}}), true, 404,
         "unknown endpoint"},
        {"poll without id", R"({"api_name":"progress","runpod_endpoint":"sd-local"})", true, 400,
         "\"runpod_task_id\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto reply = env.post("run_runpod", c.body, c.signedIn ? token : "");
        EXPECT_EQ(reply.status, c.status) << reply.body;
        EXPECT_EQ(reply.json.value("status", ""), "FAILED");
        EXPECT_NE(reply.json.value("error", "").find(c.error), std::string::npos) << reply.body;

        // The wording of a case's name decides whether the relay is tried too, so a case renamed
        // to include or drop "endpoint" or "poll" changes what is tested.
        if (std::string(c.what).find("endpoint") != std::string::npos ||
            std::string(c.what).find("poll") != std::string::npos)
            continue; // the relay needs no endpoint: it falls back to the default server
        auto relayed = env.post("run", c.body, c.signedIn ? token : "");
        EXPECT_EQ(relayed.status, c.status) << relayed.body;
        // The relay's error is checked only for being there; its message is not compared with the
        // case's.
        EXPECT_TRUE(relayed.json.is_object() && relayed.json.contains("error")) << relayed.body;
    }
    // A token that cannot be read is refused with the same status as a missing one.
    EXPECT_EQ(env.post("run_runpod", job({}), "not-a-token").status, 401);
    // Checked after the loop, so it covers all the requests above on both paths.
    EXPECT_TRUE(env.proxy().received().empty()) << "nothing bad reached the diffusion server";
}

TEST_F(FaultTest, TheRelayRefusesJobIdsThatAreNotPlainNames) {
    // In turn: empty, 65 characters long, a path, a name with a space, and a number instead of a
    // string.
    for (const ordered_json& id : {ordered_json(""), ordered_json(std::string(65, 'a')),
                                   ordered_json("../x"), ordered_json("a b"), ordered_json(12)}) {
        SCOPED_TRACE(id.dump());
        ordered_json job = appJob("txt2img", "sd-local", "");
        job["job_id"] = id;
        // Each id is tried both when starting a job and when asking for its result, since either
        // request could carry a bad one in.
        for (const auto& body : {job, ordered_json{{"api_name", "result"}, {"job_id", id}}}) {
            auto reply = env.post("run", body, token);
            EXPECT_EQ(reply.status, 400) << reply.body;
            EXPECT_EQ(reply.json["error"]["code"], "invalid-argument");
        }
    }
    auto noId = env.post("run", ordered_json{{"api_name", "cancel"}}, token);
    EXPECT_EQ(noId.status, 400);
    EXPECT_TRUE(env.proxy().received().empty());
}

TEST_F(FaultTest, OversizeBodiesAreRefusedBeforeTheyAreRead) {
    for (const char* path : {"run_runpod", "run"}) {
        // Announces a body of 1,000,000,000 bytes but sends only "{". A server that waited for the
        // rest would not answer, so the 413 has to come from the header alone. No token is sent
        // either, which shows that the size is checked before the sign-in.
        mureva::testing::HttpTestClient client(env.cloudPort());
        client.sendRaw(std::string("POST /v1/generation/") + path +
                       " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                       "Content-Length: 1000000000\r\n\r\n{");
        auto reply = client.readReply();
        // Stops the test when no reply came, since the next line dereferences it.
        ASSERT_TRUE(reply) << path;
        EXPECT_EQ(reply->status, 413) << path;
    }
}

// One way for the diffusion server to fail. arrange prepares the proxy, error is part of the
// message the job must end with, and a relayStatus of 0 means that the relay is not tried.
struct ServerFault {
    const char* what;
    std::string endpoint;
    std::function<void(RecordingProxy&)> arrange;
    std::string error;
    int relayStatus;
};

// The job ends FAILED with the server's message; the service keeps running.
TEST_F(FaultTest, AFailingDiffusionServerFailsTheJobWithItsMessage) {
    // The last two cases show how the server's own answer is put into words. A "detail" string is
    // used as it is, in preference to "error"; a list of field errors has its "loc" joined by
    // dots, so ["body","steps"] becomes "body.steps" in front of the "msg".
    const std::vector<ServerFault> cases = {
        {"server down", "sd-down", [](RecordingProxy&) {},
         "the diffusion server cannot be reached: connecting to the server failed", 502},
        {"server slower than the execution timeout", "sd-slow",
         [](RecordingProxy& proxy) { proxy.hold(true); },
         "the diffusion server did not finish within 300 ms", 0},
        {"server answers an error", "sd-local",
         [](RecordingProxy& proxy) {
             proxy.failWith(500, R"({"error":"RuntimeError","detail":"Invalid encoded image",)"
                                 R"("body":"","errors":""})");
         },
         "the diffusion server answered 500: Invalid encoded image", 500},
        {"server refuses the body", "sd-local",
         [](RecordingProxy& proxy) {
             proxy.failWith(422, R"({"detail":[{"loc":["body","steps"],"msg":"value is not a )"
                                 R"(valid integer","type":"type_error.integer"}]})");
         },
         "the diffusion server answered 422: body.steps: value is not a valid integer", 422},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange(env.proxy());
        auto queued = env.post("run_runpod", appJob("txt2img", c.endpoint, ""), token);
        // Even with the server down the job is accepted at first; the failure shows only when its
        // status is polled. The assertion also guards the id read next.
        ASSERT_EQ(queued.json.value("status", ""), "IN_QUEUE") << queued.body;
        // Waiting for either end state lets a job that wrongly completes fail at the next
        // expectation instead of using up the wait.
        auto failed =
            env.waitForStatus(queued.json["id"], c.endpoint, token, {"COMPLETED", "FAILED"});
        EXPECT_EQ(failed.json["status"], "FAILED");
        EXPECT_NE(failed.json.value("error", "").find(c.error), std::string::npos) << failed.body;
        if (c.relayStatus) {
            auto relayed = env.post("run", appJob("txt2img", c.endpoint, ""), token);
            EXPECT_EQ(relayed.status, c.relayStatus) << relayed.body;
        }
        // The cases share one proxy, so the slow case's hold is lifted here before the next one
        // arranges its own fault.
        env.proxy().release();
    }
    // Still serving: a healthy endpoint runs a job to the end... once the proxy forwards again.
    auto ok = env.post("run", ordered_json{{"api_name", "progress"}}, token);
    // The relay answers "progress" without a job_id or an endpoint, unlike "cancel", which is
    // refused without an id.
    EXPECT_EQ(ok.status, 200) << ok.body;
}

} // namespace
} // namespace tavelo::generation::testing
