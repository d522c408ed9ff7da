// The png-info relay: a signed-in user's picture goes to the default
// diffusion server and its reply comes back as it is.

#include "GenerationEnvironment.h"

#include <gtest/gtest.h>

namespace tavelo::generation::testing {
namespace {

TEST(PngInfoRelay, ReturnsTheServersSettingsOfAPictureToSignedInUsersOnly) {
    GenerationEnvironment env;
    const ordered_json body{{"image", env.picture()}};

    const Reply refused = env.post("sdapi/v1/png-info", body, "");
    EXPECT_EQ(refused.status, 401);

    const Reply reply = env.post("sdapi/v1/png-info", body, env.guestToken());
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json.begin().key(), "info");
    EXPECT_NE(reply.json["info"].get<std::string>().find("input picture\nSteps: 2, "),
              std::string::npos)
        << reply.json["info"];
    const auto received = env.proxy().received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back().path, "/sdapi/v1/png-info");
    EXPECT_EQ(received.back().body, body);

    // The diffusion server's refusal of a body that is no picture is the answer.
    const Reply garbage =
        env.post("sdapi/v1/png-info", ordered_json{{"image", "////"}}, env.guestToken());
    EXPECT_EQ(garbage.status, 500) << garbage.body;
}

} // namespace
} // namespace tavelo::generation::testing
