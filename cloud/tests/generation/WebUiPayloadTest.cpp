// The adaptations of a job record for the web UI, and the settings that are refused.

#include "WebUiPayload.h"

#include "GenerationSettings.h"

#include <gtest/gtest.h>

namespace tavelo::generation {
namespace {

using nlohmann::ordered_json;

TEST(WebUiPayloadTest, AsksForTheGridOnlyWhenTheJobMakesSeveralPictures) {
    struct Case {
        ordered_json counts;
        bool grid;
    };
    const std::vector<Case> cases = {{{{"batch_size", 1}, {"n_iter", 1}}, false},
                                     {{{"batch_size", 4}, {"n_iter", 1}}, true},
                                     {{{"batch_size", 1}, {"n_iter", 2}}, true},
                                     {{{"batch_size", 0}, {"n_iter", 0}}, false},
                                     {ordered_json::object(), false}};
    for (const auto& c : cases) {
        ordered_json job = c.counts;
        job["api_name"] = "txt2img";
        job["runpod_endpoint"] = "sd";
        ordered_json out = *toWebUiPayload(job);
        EXPECT_EQ(out.value("save_images", false), c.grid) << c.counts.dump();
        EXPECT_FALSE(out.contains("api_name"));
        EXPECT_FALSE(out.contains("runpod_endpoint"));
    }
}

TEST(WebUiPayloadTest, ControlNetUnitsAreEnabledAndGetTheExtensionsResizeModeNames) {
    ordered_json job = {{"alwayson_scripts",
                         {{"controlnet",
                           {{"args",
                             {{{"resize_mode", 0}},
                              {{"resize_mode", 1}},
                              {{"resize_mode", 2}},
                              {{"resize_mode", 9}},
                              {{"resize_mode", "Resize and Fill"}, {"enabled", false}}}}}}}}};
    ordered_json args = (*toWebUiPayload(job))["alwayson_scripts"]["controlnet"]["args"];
    const std::vector<std::string> modes = {"Just Resize", "Crop and Resize", "Resize and Fill",
                                            "Crop and Resize", "Resize and Fill"};
    for (std::size_t i = 0; i < modes.size(); ++i)
        EXPECT_EQ(args[i]["resize_mode"], modes[i]) << i;
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(args[i]["enabled"], true) << i;
    EXPECT_EQ(args[4]["enabled"], false) << "a unit switched off on purpose stays off";
}

TEST(GenerationSettingsTest, RefusesKeysInTheFileAndUnsafeEndpointIds) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"endpoints":{"rp":{"service":"runpod","api_key":"secret"}}})", "api_key"},
        {R"({"endpoints":{"rp":{"service":"runpod"}}})", "api_key_env or api_key_file"},
        {R"({"endpoints":{"a/b":{}}})", "not a valid endpoint id"},
        {R"({"default_server":"ftp://x"})", "http or https"},
        {R"({"endpoints":{"x":{"service":"cloud"}}})", "\"local\" or \"runpod\""},
    };
    for (const auto& [text, message] : cases) {
        try {
            parseGenerationSettings(text);
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
            EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos);
        }
    }
}

} // namespace
} // namespace tavelo::generation
