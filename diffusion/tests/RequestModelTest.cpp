/*
 * Checks how the JSON body of a generation request is read, in two stages. readGenerationBody
 * coerces the fields, fills in defaults and collects issues; readGenerationRequest yields the
 * typed request with its overrides, upscale settings and ControlNet units. A refusal comes in one
 * of two forms: a ValidationFailure with a list of located issues, or an ApiFailure with one
 * status and detail. The tests name the form they expect, so a refusal of the other kind fails
 * them too.
 */
#include "ApiErrors.h"
#include "GenerationRequest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace mureva::diffusion;
using nlohmann::ordered_json;

namespace {

// The issues of a body that fails validation, as "field:type" texts.
std::vector<std::string> issuesOf(const std::string& body, JobKind kind = JobKind::Txt2Img) {
    // An accepted body gives an empty list, so callers can tell success from failure by the list
    // alone.
    const Outcome<ordered_json> read = readGenerationBody(body, kind);
    if (read)
        return {};
    std::vector<std::string> found;
    // std::get throws if the refusal holds the other form, which fails the calling test.
    for (const ValidationIssue& issue : std::get<ValidationFailure>(read.refusal()).issues) {
        std::string where;
        // A location mixes names and numbers, and a slash follows each part: body, init_images and
        // 2 become "body/init_images/2/", then a colon and the issue type.
        for (const LocationPart& part : issue.location)
            where += std::visit(
                [](const auto& v) {
                    // The choice is made at compile time because std::to_string does not accept a
                    // string. Both branches give a std::string, as std::visit needs the same
                    // return type for each alternative.
                    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, int>)
                        return std::to_string(v) + "/";
                    else
                        return v + "/";
                },
                part);
        found.push_back(where + ":" + issue.type);
    }
    return found;
}

} // namespace

TEST(RequestModel, CoercesValuesTheLenientWay) {
    struct Case {
        const char* field;
        std::string value;    // JSON
        std::string expected; // JSON of the coerced value, or the issue type
    };
    // Lenient has limits. 20.9 is cut to 20 and not rounded, and true counts as 1, but for a flag
    // 0 is accepted and 2 is not. A number turns into text for the prompt, while a lone text does
    // not turn into a list for styles. "nan" is refused as no number at all, whereas the huge seed
    // is a readable integer and is refused for its size.
    const Case cases[] = {
        {"steps", "20", "20"},
        {"steps", "\"20\"", "20"},
        {"steps", "20.9", "20"},
        {"steps", "true", "1"},
        {"steps", "\"twenty\"", "type_error.integer"},
        {"steps", "[20]", "type_error.integer"},
        {"steps", "0", "value_error.number.not_ge"},
        {"width", "5000", "value_error.number.not_le"},
        {"cfg_scale", "7", "7.0"},
        {"cfg_scale", "\"6.5\"", "6.5"},
        {"cfg_scale", "\"x\"", "type_error.float"},
        {"cfg_scale", "\"nan\"", "type_error.float"},
        {"seed", "9223372036854775807", "value_error.number.not_le"},
        {"tiling", "\"yes\"", "true"},
        {"tiling", "0", "false"},
        {"tiling", "\"maybe\"", "type_error.bool"},
        {"tiling", "2", "type_error.bool"},
        {"prompt", "12", "\"12\""},
        {"prompt", "{}", "type_error.str"},
        {"styles", "\"one\"", "type_error.list"},
        {"override_settings", "[]", "type_error.dict"},
        {"script_args", "{}", "type_error.list"},
    };
    for (const Case& c : cases) {
        const std::string body = std::string("{\"") + c.field + "\":" + c.value + "}";
        const auto issues = issuesOf(body);
        // The prefix decides how the row is checked. It cannot be mistaken for a coerced value,
        // because a JSON text would start with a quote.
        if (c.expected.starts_with("type_error") || c.expected.starts_with("value_error")) {
            // Exactly one issue: a single bad field must not set off others, and the next line
            // reads the first entry.
            ASSERT_EQ(issues.size(), 1u) << body;
            EXPECT_EQ(issues[0], std::string("body/") + c.field + "/:" + c.expected) << body;
        } else {
            // The message is built only when the check fails, so issues[0] is not read from an
            // empty list.
            ASSERT_TRUE(issues.empty()) << body << " " << issues[0];
            // Comparing the dumped JSON also checks the type: 7.0 differs from 7, and "12" in
            // quotes from a bare 12.
            EXPECT_EQ(readGenerationBody(body, JobKind::Txt2Img).value()[c.field].dump(),
                      c.expected)
                << body;
        }
    }
}

TEST(RequestModel, FillsDefaultsForMissingAndNullFieldsAndDropsUnknownOnes) {
    const ordered_json p =
        readGenerationBody(
            R"({"steps": null, "prompt": "x", "not_a_field": 1, "sampler_index": null})",
            JobKind::Txt2Img)
            .value();
    // The body has null here, which must give the default just as a missing field does.
    EXPECT_EQ(p["steps"], 50);
    EXPECT_EQ(p["prompt"], "x");
    EXPECT_EQ(p["sampler_index"], "Euler");
    EXPECT_EQ(p["seed"], -1);
    EXPECT_EQ(p["cfg_scale"], 7.0);
    EXPECT_EQ(p["width"], 512);
    EXPECT_EQ(p["denoising_strength"], 0.75);
    EXPECT_EQ(p["override_settings_restore_afterwards"], true);
    EXPECT_EQ(p["send_images"], true);
    EXPECT_EQ(p["save_images"], false);
    // Containers default to empty ones of their own kind, not to null.
    EXPECT_EQ(p["script_args"], ordered_json::array());
    EXPECT_EQ(p["alwayson_scripts"], ordered_json::object());
    EXPECT_FALSE(p.contains("not_a_field"));
    EXPECT_FALSE(p.contains("init_images")); // img2img only
    // The body names steps first, yet prompt leads the result: the order does not follow the
    // request.
    EXPECT_EQ(p.begin().key(), "prompt");

    // An empty object is enough for this stage; the missing input picture is refused later, by
    // readGenerationRequest.
    const ordered_json i = readGenerationBody("{}", JobKind::Img2Img).value();
    EXPECT_EQ(i["resize_mode"], 0);
    EXPECT_EQ(i["inpaint_full_res"], true);
    EXPECT_EQ(i["include_init_images"], false);
    EXPECT_FALSE(i.contains("enable_hr"));
}

TEST(RequestModel, ReportsEveryBadFieldAndBadBodiesAtOnce) {
    // Both bad fields are reported in one go, and the good prompt adds nothing.
    EXPECT_EQ(issuesOf(R"({"steps":"a","width":[],"prompt":"ok"})"),
              (std::vector<std::string>{"body/steps/:type_error.integer",
                                        "body/width/:type_error.integer"}));
    // The 5 passes because numbers are coerced to text; the object at index 2 is the one item
    // refused, and the issue names its index.
    EXPECT_EQ(issuesOf(R"({"init_images":["ok", 5, {}]})", JobKind::Img2Img),
              (std::vector<std::string>{"body/init_images/2/:type_error.str"}));
    EXPECT_EQ(issuesOf("[1]"), (std::vector<std::string>{"body/:type_error.dict"}));
    // A body of null counts as missing, while the array above is present but of the wrong type.
    EXPECT_EQ(issuesOf("null"), (std::vector<std::string>{"body/:value_error.missing"}));
    // The number is the position where reading failed: the text is 9 characters long and ends
    // before any value.
    EXPECT_EQ(issuesOf("{\"steps\":"),
              (std::vector<std::string>{"body/9/:value_error.jsondecode"}));
}

TEST(GenerationRequest, ReadsTheFieldsThatChooseWhatIsPainted) {
    const GenerationRequest r =
        readGenerationRequest(
            R"({"sampler_name": "DPM++ 2M Karras", "sampler_index": "Euler", "mask_blur": 9,
            "init_images": ["abc"], "mask": "def", "override_settings":
            {"sd_model_checkpoint": "dreamCanvas_v8.safetensors", "CLIP_stop_at_last_layers": 2}})",
            JobKind::Img2Img)
            .value();
    // sampler_name wins over sampler_index, and the schedule type is still part of the name;
    // resolveSampler is what splits it off.
    EXPECT_EQ(r.sampler, "DPM++ 2M Karras");
    EXPECT_EQ(r.maskBlur, 9);
    // The request keeps its input picture even though the echoed parameters checked below show
    // null.
    EXPECT_EQ(r.initImages, std::vector<std::string>{"abc"});
    EXPECT_EQ(r.overrides.checkpoint, "dreamCanvas_v8.safetensors");
    EXPECT_EQ(r.overrides.clipSkip, 2);
    // The echo leaves the input pictures out unless include_init_images asks for them.
    EXPECT_TRUE((*r.parameters)["init_images"].is_null());
    EXPECT_TRUE((*r.parameters)["mask"].is_null());
    // Same picture, now with the flag set, so the echo must carry it.
    const GenerationRequest kept =
        readGenerationRequest(R"({"init_images": ["abc"], "include_init_images": true})",
                              JobKind::Img2Img)
            .value();
    EXPECT_EQ((*kept.parameters)["init_images"], ordered_json::array({"abc"}));
}

TEST(GenerationRequest, RefusesUnknownScriptsAndMissingInputs) {
    struct Case {
        const char* body;
        JobKind kind;
        int status;
        std::string detail;
    };
    // An empty picture list and a missing one are refused alike. The "X/Y plot" case brings a
    // picture along so that the script name is what it fails on. The upscale script is known to
    // img2img but counts as not found in txt2img.
    const Case cases[] = {
        {R"({"init_images": []})", JobKind::Img2Img, 404, "Init image not found"},
        {R"({})", JobKind::Img2Img, 404, "Init image not found"},
        {R"({"init_images": ["a"], "script_name": "X/Y plot"})", JobKind::Img2Img, 422,
         "Script 'X/Y plot' not found"},
        {R"({"script_name": "Ultimate SD upscale"})", JobKind::Txt2Img, 422,
         "Script 'Ultimate SD upscale' not found"},
        {R"({"alwayson_scripts": {"magic": {"args": []}}})", JobKind::Txt2Img, 422,
         "always on script magic not found"},
    };
    for (const Case& c : cases) {
        const Outcome<GenerationRequest> read = readGenerationRequest(c.body, c.kind);
        // Stops here if the body was accepted, as there is then no refusal to read.
        ASSERT_FALSE(read) << c.body << " was accepted";
        const ApiFailure& failure = std::get<ApiFailure>(read.refusal());
        EXPECT_EQ(failure.status, c.status) << c.body;
        EXPECT_EQ(failure.detail, c.detail) << c.body;
    }
}

TEST(GenerationRequest, ReadsTheUpscaleScriptArgumentsByPosition) {
    // The script name matches whatever its case. Counting from 0, position 8 holds the upscaler
    // index, 14 the size type and 17 the scale, where the integer 4 is read as 4.0.
    const GenerationRequest r = readGenerationRequest(
                                    R"({"init_images": ["a"], "script_name": "ultimate sd UPSCALE",
            "script_args": [null, 512, 0, 8, 32, 64, 0.35, 32, 3, true, 0, true, 8, 0, 2, 0, 0, 4]})",
                                    JobKind::Img2Img)
                                    .value();
    ASSERT_TRUE(r.upscale);
    EXPECT_EQ(r.upscale->upscalerIndex, 3);
    EXPECT_EQ(r.upscale->targetSizeType, 2);
    EXPECT_DOUBLE_EQ(r.upscale->customScale, 4.0);
    EXPECT_DOUBLE_EQ(r.upscale->seamsFixDenoise, 0.35);

    // Missing positions keep the script's defaults; a wrongly typed one is refused.
    const GenerationRequest shortArgs =
        readGenerationRequest(
            R"({"init_images": ["a"], "script_name": "Ultimate SD upscale", "script_args": [null, 256]})",
            JobKind::Img2Img)
            .value();
    // Position 1 is the tile width; the null at position 0 sets nothing that is checked here.
    EXPECT_EQ(shortArgs.upscale->tileWidth, 256);
    EXPECT_EQ(shortArgs.upscale->targetSizeType, 0);
    const Outcome<GenerationRequest> wrongType =
        readGenerationRequest(R"({"init_images": ["a"], "script_name": "Ultimate SD upscale",
                                           "script_args": [null, "wide"]})",
                              JobKind::Img2Img);
    // A badly typed argument is a validation failure, unlike an unknown script name, which gives
    // an ApiFailure.
    ASSERT_FALSE(wrongType);
    EXPECT_TRUE(std::holds_alternative<ValidationFailure>(wrongType.refusal()));
}

TEST(GenerationRequest, KeepsOnlyEnabledValidControlNetUnits) {
    struct Case {
        const char* name;
        std::string unit;
        bool kept;
    };
    // A unit that is off or invalid is dropped without refusing the request. The resize mode has
    // to be a text here, so the integer 0 drops the unit, and so do a weight of 2.5 and a guidance
    // range that starts at 0.8 but ends at 0.2.
    const Case cases[] = {
        {"enabled with its picture", R"({"enabled": true, "image": "a"})", true},
        {"the older picture field",
         R"({"enabled": true, "input_image": "a", "resize_mode": "Just Resize"})", true},
        {"enabled missing (off by default)", R"({"input_image": "a"})", false},
        {"disabled", R"({"enabled": false, "image": "a"})", false},
        {"integer resize mode", R"({"enabled": true, "image": "a", "resize_mode": 0})", false},
        {"weight beyond 2", R"({"enabled": true, "image": "a", "weight": 2.5})", false},
        {"guidance start after end",
         R"({"enabled": true, "image": "a", "guidance_start": 0.8, "guidance_end": 0.2})", false},
        {"not a map", R"("unit")", false},
    };
    for (const Case& c : cases) {
        // The unit is pasted in as raw JSON, which is how the last case can put a plain text where
        // a map belongs.
        const GenerationRequest r =
            readGenerationRequest(R"({"alwayson_scripts": {"ControlNet": {"args": [)" + c.unit +
                                      "]}}}",
                                  JobKind::Txt2Img)
                .value();
        // Each request carries one unit, so the count is 1 if it was kept and 0 if it was dropped.
        EXPECT_EQ(r.controlNetUnits.size(), c.kept ? 1u : 0u) << c.name;
    }
}
