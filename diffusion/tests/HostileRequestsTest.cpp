// What a client that means harm can send diffusion-preview without signing
// in: bodies built to exhaust the stack or to change meaning, and more
// connections than the process has file descriptors.

#include "mureva/common/JsonReader.h"
#include "mureva/testing/DeepJson.h"
#include "support/ServerProcess.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace mureva::diffusion::testing;
using mureva::common::MAX_JSON_NESTING;
using nlohmann::ordered_json;

namespace {

// {"prompt":"x",...,"<member>":<value>}, nesting `depth` levels in all.
std::string bodyNesting(const std::string& member, int depth, bool objects) {
    return R"({"prompt":"x","steps":1,"width":64,"height":64,")" + member +
           "\":" + mureva::testing::deepJson(depth - 1, objects) + "}";
}

std::string firstMessage(const JsonReply& reply) {
    return reply.json.is_object() && reply.json["detail"].is_array()
               ? reply.json["detail"][0].value("msg", "")
               : reply.text.substr(0, 200);
}

double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            utime = std::stoll(field);
        if (index == 15) {
            stime = std::stoll(field);
            break;
        }
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

} // namespace

TEST(HostileRequests, RefusesBodiesNestedTooDeepBeforeTouchingThem) {
    ServerProcess server;
    for (const char* route : {"/sdapi/v1/txt2img", "/sdapi/v1/img2img"})
        for (const char* member :
             {"script_args", "override_settings", "alwayson_scripts", "comments"})
            for (bool objects : {false, true}) {
                const std::string name =
                    std::string(route) + " " + member + (objects ? " objects" : " arrays");
                const JsonReply reply = server.post(route, bodyNesting(member, 100'000, objects));
                EXPECT_EQ(reply.status, 422) << name << ": " << reply.text.substr(0, 200);
                EXPECT_EQ(firstMessage(reply), "the body nests deeper than 64 levels") << name;
            }
    // At the limit the body is read as usual.
    EXPECT_EQ(
        server.post("/sdapi/v1/txt2img", bodyNesting("comments", MAX_JSON_NESTING, true)).status,
        200);
    EXPECT_EQ(server.post("/sdapi/v1/txt2img", bodyNesting("script_args", MAX_JSON_NESTING, false))
                  .status,
              200);
}

TEST(HostileRequests, RefusesBodiesWhoseMeaningTheReaderWouldChange) {
    ServerProcess server;
    struct Case {
        const char* name;
        std::string body;
        std::string message;
    };
    const Case cases[] = {
        {"a repeated key", R"({"prompt":"x","steps":1,"steps":2})",
         R"(the body repeats the key "steps" in one object)"},
        {"an integer beyond 64 bits", R"({"prompt":"x","seed":18446744073709551616})",
         "the body has an integer outside the 64-bit range: 18446744073709551616"},
    };
    for (const auto& c : cases) {
        const JsonReply reply = server.post("/sdapi/v1/txt2img", c.body);
        EXPECT_EQ(reply.status, 422) << c.name;
        EXPECT_EQ(firstMessage(reply), c.message) << c.name;
    }
}

TEST(HostileRequests, WaitsOutALackOfFileDescriptorsAndServesAgain) {
    const auto log = std::filesystem::temp_directory_path() /
                     ("diffusion-accept-" + std::to_string(getpid()) + ".log");
    ServerProcess server({"--step-ms", "0"}, {.maxOpenFiles = 64, .stderrFile = log.string()});

    // Served before the descriptors run out. (This also lets UBSan's vptr
    // check see the error categories once while it can still open the pipe
    // it probes memory with; out of descriptors it would report them.)
    ASSERT_EQ(server.get("/sdapi/v1/progress").status, 200);

    std::vector<std::unique_ptr<mureva::testing::HttpTestClient>> idle;
    for (int i = 0; i < 100; ++i)
        idle.push_back(std::make_unique<mureva::testing::HttpTestClient>(server.port()));
    const double cpuBefore = cpuSeconds(server.pid());
    const auto holding = std::chrono::seconds(1);
    std::this_thread::sleep_for(holding);
    const double cpuUsed = cpuSeconds(server.pid()) - cpuBefore;
    std::cout << "CPU while out of descriptors: " << cpuUsed << " s in " << holding.count()
              << " s\n";

    // Spinning on the failing accept would keep a core busy for the whole
    // hold and write a line per attempt.
    EXPECT_LT(cpuUsed, 0.5);
    idle.clear();
    EXPECT_EQ(server.get("/sdapi/v1/progress").status, 200);

    std::ifstream in(log);
    std::string line;
    int acceptLines = 0;
    while (std::getline(in, line))
        acceptLines += line.find("accept failed") != std::string::npos;
    EXPECT_EQ(acceptLines, 1);
    std::filesystem::remove(log);
}
