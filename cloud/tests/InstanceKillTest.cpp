#include "CloudProcess.h"
#include "TwoUsersTest.h"
#include "generation/ServerProcess.h"
#include "s3/S3Server.h"
#include "util/Crypto.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using nlohmann::ordered_json;
using tavelo::cloud::testing::CloudProcess;
using tavelo::cloud::testing::S3Server;
using tavelo::cloud::testing::Session;
using tavelo::cloud::testing::targetOf;

namespace {

// The instances a client may reach, as a load balancer that sends a request
// on only once its connection to an instance failed would see them.
class Instances {
public:
    explicit Instances(std::vector<CloudProcess*> all)
        : all_(std::move(all))
        , up_(all_.size(), true) {}

    void setUp(std::size_t index, bool up) {
        std::lock_guard lock(mutex_);
        up_[index] = up;
    }

    struct Answer {
        tavelo::cloud::testing::ApiReply reply;
        bool failed = false; // sent, and no reply came
    };
    Answer call(std::size_t turn, const std::string& method, const std::string& target,
                const std::string& body, const std::string& token) {
        for (std::size_t tried = 0; tried < all_.size(); ++tried) {
            CloudProcess* instance = nullptr;
            {
                std::lock_guard lock(mutex_);
                const std::size_t index = (turn + tried) % all_.size();
                if (up_[index])
                    instance = all_[index];
            }
            if (!instance)
                continue;
            try {
                return {instance->call(method, target, body, token)};
            } catch (const std::runtime_error& error) {
                if (std::string(error.what()) != "connect failed")
                    return {{}, true};
            }
        }
        return {{}, true};
    }

private:
    std::vector<CloudProcess*> all_;
    std::vector<bool> up_;
    std::mutex mutex_;
};

struct Acknowledged {
    std::vector<std::string> artworks;                        // ids
    std::vector<std::pair<std::string, std::string>> uploads; // link, bytes
    std::vector<std::string> jobs;                            // ids
    int signIns = 0;
    int failures = 0; // requests sent that got no reply, or a 5xx
};

// A small picture job on the local job service.
std::string pictureJob(int seed) {
    return ordered_json{{"api_name", "txt2img"},
                        {"runpod_endpoint", "sd-local"},
                        {"prompt", "a lighthouse"},
                        {"seed", seed},
                        {"steps", 10},
                        {"width", 64},
                        {"height", 64}}
        .dump();
}

std::string pollOf(const std::string& id) {
    return ordered_json{
        {"api_name", "progress"}, {"runpod_task_id", id}, {"runpod_endpoint", "sd-local"}}
        .dump();
}

} // namespace

// Three instances on one PostgreSQL, one object store and one diffusion
// server under sign-ins, document writes, uploads and queued jobs; one is
// killed and later started again. Every write a client was told about is
// there afterwards, every queued job ends COMPLETED with its picture (the
// killed instance's running job taken over once its lease ran out), and the
// only requests that fail are those that were in flight on the killed one.
TEST(InstanceKillTest, LosesNothingAcknowledgedWhenAnInstanceDies) {
    if (auto problem = tavelo::cloud::testing::s3ToolsProblem(); !problem.empty())
        FAIL() << problem;
    CloudProcess first("postgres");
    if (first.unavailable())
        GTEST_SKIP() << tavelo::documents::testing::postgresSkipMessage();
    first.stop(); // started again below with the shared store
    S3Server s3;
    const auto folder = first.dataDir() / "shared";
    const auto settings = tavelo::cloud::testing::writeS3Settings(folder, s3.endpoint());
    tavelo::generation::testing::ServerProcess diffusion(
        DIFFUSION_PREVIEW_BINARY, {"--listen", "127.0.0.1:0", "--step-ms", "2"});
    diffusion.start();
    const auto generation = folder / "generation.json";
    std::ofstream(generation) << ordered_json{
        {"default_server", diffusion.url()},
        {"per_user_queue_limit", 1000},
        {"lease_ms", 1000},
        {"heartbeat_ms", 100}}.dump();
    const std::vector<std::string> shared = {"--storage",    settings.string(),
                                             "--keys",       (folder / "keys").string(),
                                             "--generation", generation.string()};
    CloudProcess a(first, shared), b(first, shared), c(first, shared);
    Instances instances({&a, &b, &c});

    constexpr int clients = 5; // the last one queues jobs
    std::vector<Session> users;
    for (int i = 0; i < clients; ++i)
        users.push_back(a.signUp("user" + std::to_string(i) + "@example.com"));
    std::atomic<bool> stopping{false};
    std::vector<Acknowledged> acknowledged(clients);
    std::vector<std::thread> threads;
    for (int client = 0; client < clients; ++client)
        threads.emplace_back([&, client] {
            const Session& user = users[client];
            Acknowledged& mine = acknowledged[client];
            for (int i = 0; !stopping; ++i) {
                const std::size_t turn = std::size_t(client + i);
                Instances::Answer answer;
                std::string id, bytes;
                if (client == clients - 1) {
                    answer = instances.call(turn, "POST", "/v1/generation/run_runpod",
                                            pictureJob(i), user.idToken);
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                } else if (i % 3 == 0) {
                    answer = instances.call(
                        turn, "POST", "/v1/auth/signIn",
                        ordered_json{{"email", "user" + std::to_string(client) + "@example.com"},
                                     {"password", "password-1"}}
                            .dump(),
                        "");
                } else if (i % 3 == 1) {
                    id = "w" + std::to_string(client) + "-" + std::to_string(i);
                    answer = instances.call(
                        turn, "PUT", "/v1/documents/artworks/" + id,
                        ordered_json{{"fields", {{"uid", user.uid}, {"id", id}}}}.dump(),
                        user.idToken);
                } else {
                    bytes = tavelo::cloud::testing::onePixelPng + std::to_string(i);
                    answer = instances.call(turn, "PUT",
                                            "/v1/storage/objects/images/" + user.uid + "/" +
                                                std::to_string(i) + ".png",
                                            bytes, user.idToken);
                }
                if (answer.failed || answer.reply.status >= 500) {
                    ++mine.failures;
                    continue;
                }
                ASSERT_EQ(answer.reply.status / 100, 2) << answer.reply.body;
                if (client == clients - 1) {
                    ASSERT_EQ(answer.reply.json.value("status", ""), "IN_QUEUE")
                        << answer.reply.body;
                    mine.jobs.push_back(answer.reply.json["id"]);
                } else if (i % 3 == 0)
                    ++mine.signIns;
                else if (i % 3 == 1)
                    mine.artworks.push_back(id);
                else
                    mine.uploads.emplace_back(answer.reply.json["downloadUrl"], bytes);
            }
        });

    std::this_thread::sleep_for(std::chrono::seconds(1));
    b.kill(); // requests to it fail to connect and go to the others, as through the balancer
    instances.setUp(1, false); // before it moves to another port
    std::this_thread::sleep_for(std::chrono::seconds(1));
    b.start();
    instances.setUp(1, true);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    stopping = true;
    for (auto& thread : threads)
        thread.join();

    int failures = 0;
    for (int client = 0; client < clients; ++client) {
        const Acknowledged& mine = acknowledged[client];
        failures += mine.failures;
        if (client == clients - 1)
            EXPECT_FALSE(mine.jobs.empty());
        else
            EXPECT_GT(mine.signIns, 0);
        for (const auto& id : mine.jobs) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            tavelo::cloud::testing::ApiReply done;
            do {
                done =
                    a.call("POST", "/v1/generation/run_runpod", pollOf(id), users[client].idToken);
                if (done.json.value("status", "") != "IN_QUEUE" &&
                    done.json.value("status", "") != "IN_PROGRESS")
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            } while (std::chrono::steady_clock::now() < deadline);
            EXPECT_EQ(done.json.value("status", ""), "COMPLETED") << id << " " << done.body;
            EXPECT_EQ(done.json["output"]["images"].size(), 1u) << id;
        }
        for (const auto& id : mine.artworks)
            EXPECT_EQ(
                c.call("GET", "/v1/documents/artworks/" + id, "", users[client].idToken).status,
                200)
                << id;
        for (const auto& [link, bytes] : mine.uploads)
            EXPECT_EQ(b.call("GET", targetOf(link)).body, bytes) << link;
    }
    // At most one request of each client was on the killed instance when it died.
    EXPECT_LE(failures, clients);
}
