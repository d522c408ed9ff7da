/*
 * Checks the request bodies that a prompt configuration turns into for five kinds of job, against
 * golden files and single expected values. The tests start from composed(), whose tags and
 * networks refer to the fixture catalog and whose input is the test picture, and then change what
 * a case needs. Generation gives either a job, whose JSON text is examined, or a refusal, whose
 * message is. The catalog must be loaded by the base fixture before that, because ids are looked
 * up in it.
 */
#include "generation/GenerationFixture.h"
#include "generation/PromptConfig.h"
#include "platform/Json.h"

namespace Tavelo::Testing {
namespace {

class JobRecordsTest : public GenerationTest {
protected:
    // A configuration with something in every part of the prompt.
    PromptConfig composed(RequestType type) const {
        PromptConfig config(type);
        config.positive_prompt = "a lighthouse, ";
        config.negative_prompt = "blurry, ";
        config.seed = 42;
        config.selectedTags = {12, 7};
        config.selectedAiNetworks = {{101, 0.8f}, {103, 0.8f}};
        // No mask is set here, so tests that need one add it, and the refusal of an inpainting job
        // without one needs no change at all.
        config.imageInputPath = generationDataPath("input.png");
        return config;
    }

    static std::string readPictureBase64() {
        return QByteArray::fromStdString(readGenerationData("input.png")).toBase64().toStdString();
    }

    static std::size_t occurrences(const std::string& text, const std::string& part) {
        std::size_t count = 0;
        // The search resumes one character after each match, so overlapping matches count too:
        // "aa" occurs twice in "aaa".
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
};

TEST_F(JobRecordsTest, EachJobKindMatchesItsGoldenBody) {
    // The input picture is removed and the three sampling values are set to their sentinels, so
    // the golden body shows what is filled in for them.
    auto txt2img = composed(RequestType::TXT2IMG);
    txt2img.imageInputPath.reset();
    txt2img.steps = AiData::STEPS_NULL; // the checkpoint's defaults stand in
    txt2img.cfg = AiData::CFG_NULL;
    txt2img.sampler_index = AiData::SAMPLER_INDEX_NULL;

    auto upscale = composed(RequestType::UPSCALE);
    upscale.scaleBy = 2;
    upscale.width = 512;
    upscale.height = 828;
    upscale.imageMaskPath = generationDataPath("mask.png");

    auto inpaint = composed(RequestType::INPAINT);
    inpaint.imageMaskPath = generationDataPath("mask.png");
    inpaint.inpaint_full_res = true; // does not travel

    auto img2img = composed(RequestType::IMG2IMG);
    img2img.imageMaskPath = generationDataPath("mask.png"); // not sent for image-to-image
    img2img.base_model_id = 5120;

    auto pose = composed(RequestType::POSE);
    pose.controlnet_weight = 0.75f;
    pose.controlnet_startStep = 0.1f;

    // Pointers avoid copying the configurations, which live until the end of the test.
    const std::pair<const PromptConfig*, const char*> cases[] = {
        {&txt2img, "job_txt2img.json"}, {&upscale, "job_upscale.json"},
        {&inpaint, "job_inpaint.json"}, {&img2img, "job_img2img.json"},
        {&pose, "job_pose.json"},
    };
    for (const auto& [config, golden] : cases) {
        const auto job = config->GenerateRequestParameters();
        // Stops at the first job that is refused, since there would be no value to compare.
        ASSERT_TRUE(job.ok()) << golden << ": " << job.message().toStdString();
        expectMatchesGolden(job.value()->toJsonText(), golden);
    }
}

TEST_F(JobRecordsTest, TextToImageBodyHasTheThirtyOneKeys) {
    const auto job = composed(RequestType::TXT2IMG).GenerateTxt2ImgParameters();
    ASSERT_TRUE(job.ok());
    const auto body = *parseJson(job->toJsonText());
    EXPECT_EQ(body.size(), 31u);
    EXPECT_TRUE(body.at("styles").is_null());
    EXPECT_TRUE(body.at("sampler_name").is_null());
    // The type is checked apart from the value because a JSON 0.0 would also compare equal to 0.
    EXPECT_TRUE(body.at("s_tmax").is_number_integer());
    EXPECT_EQ(body.at("s_tmax"), 0);
    EXPECT_EQ(body.at("steps"), 20); // set steps are sent as they are
}

TEST_F(JobRecordsTest, ImageInputBodiesCarryOneApiName) {
    for (const auto type : {RequestType::UPSCALE, RequestType::INPAINT, RequestType::IMG2IMG}) {
        auto config = composed(type);
        config.imageMaskPath = generationDataPath("mask.png");
        config.steps = AiData::STEPS_NULL; // image-to-image sends the sentinel as it is
        const auto job = config.GenerateRequestParameters();
        ASSERT_TRUE(job.ok());
        const auto text = job.value()->toJsonText();
        // Repeated keys have to be counted in the raw text: after parsing, an object holds one
        // entry per key and a second api_name would no longer show.
        EXPECT_EQ(occurrences(text, "\"api_name\""), 1u);
        EXPECT_EQ(parseJson(text)->at("api_name"), "img2img");
        EXPECT_EQ(parseJson(text)->at("steps"), AiData::STEPS_NULL);
    }
}

TEST_F(JobRecordsTest, UpscaleScriptArguments) {
    auto config = composed(RequestType::UPSCALE);
    config.scaleBy = 4;
    const auto job = config.GenerateImg2ImgUpscaleParameters();
    ASSERT_TRUE(job.ok());
    const auto body = *parseJson(job->toJsonText());
    const auto& args = body.at("script_args");
    ASSERT_EQ(args.size(), 18u);
    EXPECT_TRUE(args[0].is_null());
    // Comparing the printed text pins the spelling: 0.35 held as a float and widened to double
    // would print as 0.3499999940395355.
    EXPECT_EQ(dumpJson(args[6]), "0.35");
    // With a scale of 4, the last argument, both sides are expected as 2048, which is 4 times 512.
    EXPECT_EQ(args[15], 2048);
    EXPECT_EQ(args[16], 2048);
    EXPECT_EQ(args[17], 4);
    EXPECT_TRUE(body.at("mask").is_null()); // no mask path set
    EXPECT_EQ(body.at("batch_size"), 1);
}

TEST_F(JobRecordsTest, PoseUnitsShareOnePictureText) {
    // Without depth there is one unit, for the pose; with it a second one follows, so the pose
    // unit stays at index 0 either way.
    for (const bool depth : {false, true}) {
        auto config = composed(RequestType::POSE);
        config.controlnet_useDepth = depth;
        const auto job = config.GenerateTxt2ImgControlNetParameters();
        ASSERT_TRUE(job.ok());
        // This refers into the job, which has to stay alive while the units are examined.
        const auto& units = job->alwayson_scripts->controlnet->args.value();
        ASSERT_EQ(units.size(), depth ? 2u : 1u);
        EXPECT_EQ(units[0].module, "openpose");
        EXPECT_EQ(units[0].input_image, readPictureBase64());
        if (depth) {
            EXPECT_EQ(units[1].module, "depth_leres++");
            EXPECT_EQ(units[1].model, "control_v11f1p_sd15_depth [cfd03158]");
            EXPECT_EQ(units[1].input_image, units[0].input_image);
        }
    }
}

// What a job cannot be built from is refused with a message the pipeline can
// show, instead of failing inside the generator.
TEST_F(JobRecordsTest, JobsThatCannotBeBuiltAreRefused) {
    // Each case changes one thing in a configuration that composed() makes for its type, so the
    // message can be traced to that change. The "no mask" case changes nothing, as composed() sets
    // no mask.
    const struct {
        const char* what;
        RequestType type;
        std::function<void(PromptConfig&)> change;
        QString message;
    } cases[] = {
        {"unknown checkpoint", RequestType::TXT2IMG, [](auto& c) { c.base_model_id = 1; },
         "The base model 1 is not in the catalog"},
        {"unknown tag", RequestType::POSE, [](auto& c) { c.selectedTags.push_back(99); },
         "The tag 99 is not in the catalog"},
        {"unknown network", RequestType::IMG2IMG,
         [](auto& c) { c.selectedAiNetworks.emplace_back(555, 1.0f); },
         "The add-on network 555 is not in the catalog"},
        {"no input path", RequestType::IMG2IMG, [](auto& c) { c.imageInputPath.reset(); },
         "imageInputPath is null or empty, cannot generate Img2ImgParameters"},
        {"empty input path", RequestType::UPSCALE, [](auto& c) { c.imageInputPath = ""; },
         "imageInputPath is null or empty, cannot generate Img2ImgParameters"},
        {"no pose picture", RequestType::POSE, [](auto& c) { c.imageInputPath.reset(); },
         "imageInputPath is null or empty, cannot generate Txt2ImgControlNetParameters"},
        {"no mask", RequestType::INPAINT, [](auto&) {},
         "imageMaskPath is null or empty, cannot generate Img2ImgParameters"},
        {"unreadable input", RequestType::POSE,
         [](auto& c) { c.imageInputPath = "/nonexistent/in.png"; },
         "The input picture cannot be read: /nonexistent/in.png"},
        {"unreadable mask", RequestType::UPSCALE,
         [](auto& c) { c.imageMaskPath = "/nonexistent/m.png"; },
         "The mask picture cannot be read: /nonexistent/m.png"},
    };
    for (const auto& c : cases) {
        auto config = composed(c.type);
        c.change(config);
        const auto job = config.GenerateRequestParameters();
        EXPECT_FALSE(job.ok()) << c.what;
        // The message is compared whole, including the id or path it names.
        EXPECT_EQ(job.message(), c.message) << c.what;
    }
}

} // namespace
} // namespace Tavelo::Testing
