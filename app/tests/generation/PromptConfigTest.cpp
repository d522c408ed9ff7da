/*
 * Covers the life of one PromptConfig: the defaults chosen by its request type, its JSON form, its
 * saving, loading and erasing, and edits to its networks and tags. Serialize() is the common
 * yardstick, since the round trip, the stored text and the log lines are compared with it. Tests
 * that touch storage use the fixture, whose store load(), save() and erase() reach without being
 * handed it. Loading falls back to the defaults of the requested type when the stored text cannot
 * be used.
 */
#include "generation/PromptConfig.h"

#include "generation/GenerationFixture.h"
#include "platform/Log.h"

namespace Tavelo::Testing {
namespace {

using PromptConfigTest = GenerationTest;

TEST(PromptConfigDefaults, DifferByRequestType) {
    const struct {
        RequestType type;
        int batch_size, steps;
        const char* sampler;
        float denoise;
        bool inpaintFullRes;
    } cases[] = {
        {RequestType::TXT2IMG, 4, 20, "DPM++ 2M Karras", 0.25f, false},
        {RequestType::UPSCALE, 1, 25, "DPM++ SDE Karras", 0.25f, false},
        {RequestType::INPAINT, 1, 20, "DPM++ 2M Karras", 0.75f, true},
        {RequestType::IMG2IMG, 1, 20, "DPM++ 2M Karras", 0.5f, false},
        {RequestType::POSE, 1, 20, "DPM++ 2M Karras", 0.5f, false},
    };
    for (const auto& c : cases) {
        const PromptConfig config(c.type);
        const auto name = requestTypeName(c.type).toStdString();
        EXPECT_EQ(config.requestType, c.type) << name;
        EXPECT_EQ(config.batch_size, c.batch_size) << name;
        EXPECT_EQ(config.steps, c.steps) << name;
        EXPECT_EQ(config.sampler_index, QString(c.sampler)) << name;
        EXPECT_EQ(config.denoise_strength, c.denoise) << name;
        EXPECT_EQ(config.inpaint_full_res, c.inpaintFullRes) << name;
    }
}

TEST(PromptConfigJson, DefaultFormKeepsKeyOrderNullsAndDecimalPoints) {
    expectMatchesGolden(PromptConfig(RequestType::TXT2IMG).Serialize().toStdString(),
                        "promptconfig_txt2img_default.json");
}

TEST(PromptConfigJson, EveryFieldSurvivesARoundTrip) {
    PromptConfig config(RequestType::POSE);
    // The umlaut, the quotes and the newline need UTF-8 handling and JSON escaping, which a plain
    // ASCII text would not exercise.
    config.positive_prompt = QString::fromUtf8("ein Käfer, \"quoted\"\n");
    config.negative_prompt = "blurry";
    config.seed = 123456789;
    config.batch_size = 4;
    // cfg and steps carry their null value as an ordinary number, while the sampler's null value
    // comes back as an empty optional, as the checks at the end show.
    config.steps = AiData::STEPS_NULL;
    config.cfg = AiData::CFG_NULL;
    config.clip_skip = 2;
    config.width = 828;
    config.height = 512;
    config.restore_faces = false;
    config.sampler_index = AiData::SAMPLER_INDEX_NULL;
    config.base_model_id = 5120;
    config.selectedAiNetworks = {{101, 0.8f}, {103, 0.35f}};
    config.selectedTags = {12, 7};
    config.imageInputPath = "/data/tmpImageInput.jpg";
    config.imageMaskPath = "";
    config.scaleBy = 4;
    config.denoise_strength = 0.3f;
    config.inpaint_full_res = true;
    config.controlnet_pose_module = "openpose_full";
    config.controlnet_useDepth = false;
    config.controlnet_weight = 0.7f;
    config.controlnet_startStep = 0.1f;
    config.controlnet_endStep = 0.9f;

    const auto text = config.Serialize();
    // The lowest float is written with eight significant digits, enough to read the same value
    // back, and 0.35f below appears as 0.35 rather than as its widened double, 0.3499999940395355.
    EXPECT_TRUE(text.contains(R"("cfg":-3.4028235e+38)")) << text.toStdString();
    EXPECT_TRUE(text.contains(R"("weight":0.35})")) << text.toStdString();
    const auto back = PromptConfig::fromJsonText(text.toStdString());
    ASSERT_TRUE(back.ok()) << back.message().toStdString();
    EXPECT_EQ(back->Serialize(), text);
    EXPECT_EQ(back->cfg, AiData::CFG_NULL);
    EXPECT_EQ(back->steps, AiData::STEPS_NULL);
    EXPECT_FALSE(back->sampler_index.has_value());
    EXPECT_EQ(back->imageMaskPath, QString(""));
}

// Stored texts and what load() makes of them; keys a stored form lacks keep
// the defaults of the type it is loaded as.
TEST_F(PromptConfigTest, LoadReadsStoredForms) {
    // A stored form is taken whole or not at all: with steps given as "many", the valid seed 5 is
    // dropped too and stays -1, and a form of another type does not pass on its batch_size of 4. A
    // refused form leaves one warning, whereas missing keys leave none.
    const struct {
        const char* what;
        RequestType type;
        std::optional<QString> stored;
        std::function<void(const PromptConfig&)> check;
        const char* warning;
    } cases[] = {
        {"nothing stored", RequestType::UPSCALE, std::nullopt,
         [](const PromptConfig& c) { EXPECT_EQ(c.steps, 25); }, nullptr},
        {"{}", RequestType::INPAINT, "{}",
         [](const PromptConfig& c) { EXPECT_EQ(c.denoise_strength, 0.75f); }, nullptr},
        {"older form without denoise_strength", RequestType::INPAINT,
         R"({"requestType":2,"positive_prompt":"a garden","steps":30,"selectedTags":[7]})",
         [](const PromptConfig& c) {
             EXPECT_EQ(c.denoise_strength, 0.75f);
             EXPECT_EQ(c.positive_prompt, "a garden");
             EXPECT_EQ(c.steps, 30);
             EXPECT_EQ(c.selectedTags, std::vector{7});
         },
         nullptr},
        {"network entry without weight", RequestType::TXT2IMG,
         R"({"requestType":0,"selectedAiNetworks":[{"id":101}]})",
         [](const PromptConfig& c) {
             ASSERT_EQ(c.selectedAiNetworks.size(), 1u);
             EXPECT_EQ(c.selectedAiNetworks[0].weight, 0.0f);
         },
         nullptr},
        {"without requestType", RequestType::UPSCALE, R"({"scaleBy":2})",
         [](const PromptConfig& c) {
             // A form that names no type is accepted as the type asked for; the last case shows
             // that a differing requestType is refused.
             EXPECT_EQ(c.requestType, RequestType::UPSCALE);
             EXPECT_EQ(c.scaleBy, 2);
         },
         nullptr},
        {"not JSON", RequestType::IMG2IMG, R"({"requestType":3,)",
         [](const PromptConfig& c) { EXPECT_EQ(c.denoise_strength, 0.5f); },
         "PromptConfig.load(): the text is not JSON"},
        {"a field of the wrong type", RequestType::TXT2IMG, R"({"steps":"many","seed":5})",
         [](const PromptConfig& c) { EXPECT_EQ(c.seed, -1); },
         "PromptConfig.load(): \"steps\" is not a 32-bit integer"},
        {"another type's form", RequestType::POSE, R"({"requestType":0,"batch_size":4})",
         [](const PromptConfig& c) {
             EXPECT_EQ(c.requestType, RequestType::POSE);
             EXPECT_EQ(c.batch_size, 1);
         },
         "PromptConfig.load(): the stored configuration is of the type TXT2IMG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The key is set or deleted for each case because the store outlives a turn of the loop
        // and several cases share a type, so a leftover could pass for the case's own text.
        if (c.stored)
            store->setString(PromptConfig::storageKey(c.type), *c.stored);
        else
            store->deleteKey(PromptConfig::storageKey(c.type));
        Log::Capture log;
        const auto config = PromptConfig::load(c.type);
        c.check(config);
        // The full list of warnings is compared, so a null warning demands that none was logged at
        // all.
        EXPECT_EQ(log.texts(Log::Level::Warning),
                  c.warning ? QStringList{c.warning} : QStringList{});
        // The info line carries the configuration as returned, so after a refused form it shows
        // the defaults and not the stored text.
        EXPECT_TRUE(log.contains(Log::Level::Info, "PromptConfig.load(): " + config.Serialize()));
    }
}

TEST_F(PromptConfigTest, SaveStoresUnderTheTypeKeyAndEraseRemovesIt) {
    PromptConfig config(RequestType::IMG2IMG);
    config.positive_prompt = "a boat";
    Log::Capture log;
    config.save();
    EXPECT_EQ(store->getString("PromptConfigIMG2IMG"), config.Serialize());
    EXPECT_TRUE(log.contains(Log::Level::Info, "PromptConfig.save(): " + config.Serialize()));

    // Saved means committed: a second store on the same folder sees it.
    store.reset();
    // The first store is destroyed beforehand, so the second can only know what reached the
    // folder.
    store = std::make_unique<PreferenceStore>(folder.path());
    EXPECT_EQ(PromptConfig::load(RequestType::IMG2IMG).positive_prompt, "a boat");

    PromptConfig::erase(RequestType::IMG2IMG);
    EXPECT_FALSE(store->hasKey("PromptConfigIMG2IMG"));
    EXPECT_EQ(PromptConfig::load(RequestType::IMG2IMG).positive_prompt, "");
}

TEST_F(PromptConfigTest, NetworkAndTagSelection) {
    PromptConfig config(RequestType::TXT2IMG);
    const auto& pixel = *catalog.getAdditionalNetworkById(101);
    const auto& moody = *catalog.getAdditionalNetworkById(103);

    ASSERT_NE(config.AddAiNetowrk(pixel, 0.8f), nullptr);
    EXPECT_EQ(config.AddAiNetowrk(pixel, 0.2f), nullptr); // already selected: unchanged
    EXPECT_EQ(config.GetSelectedAiNetowrkWeigthById(101), 0.8f);
    // A network that is not selected reports weight 0, which looks the same as one selected with
    // weight 0; IsSelected() tells the two apart.
    EXPECT_EQ(config.GetSelectedAiNetowrkWeigthById(103), 0.0f);
    EXPECT_TRUE(config.IsSelected(pixel));
    EXPECT_FALSE(config.IsSelected(moody));
    config.GetSelectedAiNetowrkById(101)->weight = 0.5f;
    config.RemoveAiNetwork(moody);
    EXPECT_EQ(config.selectedAiNetworks.size(), 1u);
    config.RemoveAiNetwork(pixel);
    EXPECT_TRUE(config.selectedAiNetworks.empty());

    config.AddSelectedTag(12);
    config.AddSelectedTag(7);
    // Deleting the key makes the next save visible: otherwise a text saved by the earlier
    // additions could satisfy the storage check below.
    store->deleteKey("PromptConfigTXT2IMG");
    config.AddSelectedTag(12); // already selected: the list stays, and it still saves
    EXPECT_EQ(config.selectedTags, (std::vector{12, 7}));
    EXPECT_EQ(store->getString("PromptConfigTXT2IMG"), config.Serialize());
    // The argument is not a tag id. With {12, 7} selected, 3 is matched by tag 12, since removing
    // 12 turns the answer false, and 2 has no match.
    EXPECT_TRUE(config.hasSelectedTags(3));
    EXPECT_FALSE(config.hasSelectedTags(2));
    config.RemoveSelectedTag(12);
    EXPECT_FALSE(config.hasSelectedTags(3));
    config.ClearSelectedTags();
    EXPECT_TRUE(config.selectedTags.empty());
    // The text checked in storage above held {12, 7}, so an empty list here shows that the later
    // edits were saved as well.
    EXPECT_EQ(PromptConfig::load(RequestType::TXT2IMG).selectedTags, std::vector<int>{});
}

} // namespace
} // namespace Tavelo::Testing
