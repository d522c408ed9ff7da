#include "CloudProcess.h"
#include "mureva/testing/HttpTestClient.h"

#include <fstream>
#include <gtest/gtest.h>

using nlohmann::ordered_json;
using tavelo::cloud::testing::CloudProcess;

TEST(Operations, ServesConfigurationWithAnETag) {
    CloudProcess cloud;
    auto empty = cloud.call("GET", "/v1/config");
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.json["values"], ordered_json::object());

    std::filesystem::path catalog = cloud.dataDir() / "catalog.json";
    std::ofstream(catalog) << R"([{"id": 4823}])";
    int status = -1;
    cloud.runCommand({"config", "set", "ns_game_checkpoints", "--file", catalog.string()}, &status);
    EXPECT_EQ(status, 0);
    cloud.runCommand({"config", "set", "ns_game_is_local_docker", "--value", "1"}, &status);
    EXPECT_EQ(cloud.runCommand({"config", "get", "ns_game_is_local_docker"}), "1\n");

    auto fetched = cloud.call("GET", "/v1/config");
    EXPECT_EQ(fetched.json["values"]["ns_game_checkpoints"], R"([{"id": 4823}])");
    EXPECT_EQ(fetched.json["values"]["ns_game_is_local_docker"], "1");
    std::string etag = fetched.headers["etag"];
    EXPECT_NE(etag, empty.headers["etag"]);
    auto unchanged = cloud.call("GET", "/v1/config", "", "", "If-None-Match: " + etag);
    EXPECT_EQ(unchanged.status, 304);
    EXPECT_EQ(unchanged.body, "");
}

TEST(Operations, CountsAnalyticsEventsPerDay) {
    CloudProcess cloud;
    auto user = cloud.guest();
    const std::pair<std::string, int> events[] = {
        {R"({"name":"ns_generate","parameter":"TXT2IMG"})", 204},
        {R"({"name":"ns_generate","parameter":"POSE"})", 204},
        {R"({"name":"ns_save"})", 204},
        {R"({"name":"ns_save","parameter":null})", 204},
        {R"({"name":"ns_save","parameter":3})", 400},
        {R"({"name":"bad name!"})", 400},
        {R"({"parameter":"x"})", 400},
    };
    for (const auto& [body, status] : events)
        EXPECT_EQ(cloud.call("POST", "/v1/analytics/events", body, user.idToken).status, status)
            << body;
    EXPECT_EQ(cloud.call("POST", "/v1/analytics/events", R"({"name":"ns_save"})").status, 401);

    std::string report = cloud.runCommand({"analytics", "report"});
    EXPECT_NE(report.find("\tns_generate\t2\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\tns_save\t2\n"), std::string::npos) << report;
}

TEST(Operations, AnswersEveryBadRequestAndKeepsServing) {
    CloudProcess cloud;
    auto user = cloud.guest();
    struct Case {
        std::string method, target, body;
        int status;
        std::string code;
    };
    const Case cases[] = {
        {"GET", "/nothing/here", "", 404, "not-found"},
        {"DELETE", "/v1/auth/signIn", "", 405, "method-not-allowed"},
        {"POST", "/v1/analytics/events", std::string(5000, ' '), 413, "payload-too-large"},
        {"PUT", "/v1/documents/users/" + user.uid, std::string(2 << 20, ' '), 413,
         "payload-too-large"},
        {"GET", "/v1/documents/users/%zz", "", 400, "invalid-argument"},
    };
    for (const auto& c : cases) {
        auto reply = cloud.call(c.method, c.target, c.body, user.idToken);
        EXPECT_EQ(reply.status, c.status) << c.method << " " << c.target;
        EXPECT_EQ(reply.errorCode(), c.code) << c.method << " " << c.target;
    }
    EXPECT_EQ(cloud.call("GET", "/healthz").json["status"], "ok");
    std::string metrics = cloud.call("GET", "/metrics").body;
    EXPECT_NE(metrics.find(R"(tavelo_http_requests_total{method="GET",route="-",status="404"} 1)"),
              std::string::npos)
        << metrics;
    EXPECT_NE(metrics.find("tavelo_http_request_duration_seconds_bucket"), std::string::npos);
    // Tokens never reach the metrics: routes are patterns, not paths.
    EXPECT_EQ(metrics.find(user.uid), std::string::npos);
}

TEST(Operations, CommandLineRefusesWhatItCannotDo) {
    CloudProcess cloud;
    int status = 0;
    cloud.runCommand({"admin", "grant", "nobody@example.com"}, &status);
    EXPECT_EQ(status, 1);
    cloud.runCommand({"config", "set", "k"}, &status);
    EXPECT_EQ(status, 2);
    cloud.runCommand({"frobnicate"}, &status);
    EXPECT_EQ(status, 2);
}
