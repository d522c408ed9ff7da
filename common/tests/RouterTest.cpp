/*
 * Exercises request dispatch without a server or socket: SetUp fills a router with small routes,
 * and requests are handed straight to it. The route helper captures the answer and errorOf unpacks
 * the JSON error body, so the tests can compare matched routes, decoded parameters, status codes
 * and error details. Some handlers throw or drop their reply on purpose, to pin down what a client
 * sees then.
 */
#include "mureva/common/Router.h"

#include <gtest/gtest.h>

using namespace mureva::common;

namespace {

// The reply callback writes to a local through a reference, so the answer has to arrive before
// dispatch returns. If none does, the expectation fails and a default Response comes back, which
// spares the caller from reading an empty optional.
Response route(const Router& router, std::string method, std::string path) {
    Request request;
    request.method = std::move(method);
    request.path = std::move(path);
    std::optional<Response> result;
    router.dispatch(std::move(request), Reply([&](Response r) { result = std::move(r); }));
    EXPECT_TRUE(result);
    return result.value_or(Response{});
}

nlohmann::json errorOf(const Response& response) {
    return nlohmann::json::parse(response.body).at("error");
}

class RouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        router.get("/v1/items/{id}", [](const Request& r) {
            return Response::text(200, "item " + r.param("id") + " via " + r.route);
        });
        router.add("DELETE", "/v1/items/{id}",
                   [](const Request&) { return Response::text(204, ""); });
        // The starred parameter takes the rest of the path, slashes included:
        // tok/images/2024/x%2Fy.png yields images/2024/x/y.png, with the escaped slash decoded
        // too.
        router.get("/v1/files/{token}/{path*}", [](const Request& r) {
            return Response::text(200, r.param("token") + "|" + r.param("path"));
        });
        router.get("/v1/fails", [](const Request&) {
            return errorResponse(ErrorReply{409, "conflict", "taken", {{"number", 7}}});
        });
        router.get("/v1/crashes",
                   [](const Request&) -> Response { throw std::runtime_error("secret detail"); });
        // Drops its Reply without calling it; the client is still expected to get a 500.
        router.getAsync("/v1/forgets", [](Request, Reply) {});
    }
    Router router;
};

} // namespace

TEST_F(RouterTest, MatchesLiteralsAndDecodesParameters) {
    EXPECT_EQ(route(router, "GET", "/v1/items/a%20b").body, "item a b via /v1/items/{id}");
    EXPECT_EQ(route(router, "GET", "/v1/files/tok/images/2024/x%2Fy.png").body,
              "tok|images/2024/x/y.png");
    EXPECT_EQ(route(router, "DELETE", "/v1/items/3").status, 204);
}

TEST_F(RouterTest, AnswersUnknownPathsAndMethodsWithJsonErrors) {
    const std::tuple<std::string, std::string, int, std::string> cases[] = {
        {"GET", "/v1/nothing", 404, "not-found"},
        {"GET", "/v1/items", 404, "not-found"},
        {"GET", "/v1/items/", 404, "not-found"},
        {"GET", "/v1/items/1/extra", 404, "not-found"},
        {"GET", "/v1/files/tok", 404, "not-found"},
        {"POST", "/v1/items/1", 405, "method-not-allowed"},
        {"GET", "/v1/items/%zz", 400, "invalid-argument"},
    };
    for (const auto& [method, path, status, code] : cases) {
        Response response = route(router, method, path);
        EXPECT_EQ(response.status, status) << method << " " << path;
        EXPECT_EQ(errorOf(response).at("code"), code) << method << " " << path;
    }
    // A 405 names the methods the path does have, here in the order SetUp added them.
    EXPECT_EQ(route(router, "POST", "/v1/items/1").header("Allow"), "GET, DELETE");
}

TEST_F(RouterTest, CarriesRefusalDetailsAndHidesCrashes) {
    Response conflict = route(router, "GET", "/v1/fails");
    EXPECT_EQ(conflict.status, 409);
    EXPECT_EQ(errorOf(conflict),
              (nlohmann::json{{"code", "conflict"}, {"message", "taken"}, {"number", 7}}));

    Response crash = route(router, "GET", "/v1/crashes");
    EXPECT_EQ(crash.status, 500);
    EXPECT_EQ(crash.body.find("secret"), std::string::npos) << "internal details leak to clients";

    EXPECT_EQ(route(router, "GET", "/v1/forgets").status, 500);
}
