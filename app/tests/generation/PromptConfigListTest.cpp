/*
 * Exercises the PromptConfigList helpers on a vector that the caller owns: loading fills it with
 * one configuration per request type, lookup returns a pointer into it, and replacement rebuilds
 * one entry from another. Both tests also save a configuration to the fixture's store, because
 * loading reads from there and replacing has to clear what is stored for its type.
 */
#include "generation/PromptConfigList.h"

#include "generation/GenerationFixture.h"

namespace Tavelo::Testing {
namespace {

using PromptConfigListTest = GenerationTest;

TEST_F(PromptConfigListTest, OneConfigurationPerTypeFromStorage) {
    std::vector<PromptConfig> list;
    // Looking up a type in an empty list is not an error; the answer is null, so a caller that may
    // hold an unloaded list must check it before use.
    EXPECT_EQ(PromptConfigList::getPromptConfig(list, RequestType::TXT2IMG), nullptr);

    PromptConfig stored(RequestType::POSE);
    stored.positive_prompt = "dancing";
    stored.save();
    PromptConfigList::loadPromptConfigList(list);
    ASSERT_EQ(list.size(), 5u);
    for (std::size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i].requestType, ALL_REQUEST_TYPES[i]);
    EXPECT_EQ(PromptConfigList::getPromptConfig(list, RequestType::POSE)->positive_prompt,
              "dancing");

    PromptConfigList::getPromptConfig(list, RequestType::UPSCALE)->scaleBy = 4; // edited in place
    EXPECT_EQ(list[1].scaleBy, 4);
}

// Sending an artwork's settings to a mode: its prompts, size, tags, checkpoint
// and networks; everything else is the mode's default, and nothing is saved.
TEST_F(PromptConfigListTest, ReplaceStartsTheTypeAfreshFromAnother) {
    std::vector<PromptConfig> list;
    PromptConfigList::loadPromptConfigList(list);
    // Saved after the list was loaded, so "stale" exists in storage only. The replacement must
    // neither pick it up nor leave its key behind.
    PromptConfig old(RequestType::IMG2IMG);
    old.positive_prompt = "stale";
    old.save();

    // A reference into the vector: once the replacement has reordered the list it may refer to
    // another element, so the checks below look entries up by type again.
    auto& source = *PromptConfigList::getPromptConfig(list, RequestType::TXT2IMG);
    source.positive_prompt = "a castle";
    source.negative_prompt = "fog";
    source.width = 828;
    source.height = 512;
    source.steps = 30;
    source.seed = 7;
    source.denoise_strength = 0.9f;
    source.base_model_id = 5120;
    source.selectedTags = {44, 12};
    source.selectedAiNetworks = {{103, 0.6f}, {101, 0.3f}};
    source.imageInputPath = "/data/x.jpg";

    // The source is an element of the list that the replacement reorders.
    PromptConfigList::replacePromptConfig(list, RequestType::IMG2IMG, source);

    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list.back().requestType, RequestType::IMG2IMG);
    const auto& fresh = *PromptConfigList::getPromptConfig(list, RequestType::IMG2IMG);
    EXPECT_EQ(fresh.positive_prompt, "a castle");
    EXPECT_EQ(fresh.negative_prompt, "fog");
    EXPECT_EQ(fresh.width, 828);
    EXPECT_EQ(fresh.height, 512);
    EXPECT_EQ(fresh.base_model_id, 5120);
    EXPECT_EQ(fresh.selectedTags, (std::vector{44, 12}));
    ASSERT_EQ(fresh.selectedAiNetworks.size(), 2u);
    EXPECT_EQ(fresh.selectedAiNetworks[0].id, 103);
    EXPECT_EQ(fresh.selectedAiNetworks[1].weight, 0.3f);
    // The source had 30 steps, seed 7 and strength 0.9; the IMG2IMG defaults 20, random and 0.5
    // show that none of them was carried over.
    EXPECT_EQ(fresh.steps, 20);
    EXPECT_EQ(fresh.seed, AiData::SEED_RANDOM);
    EXPECT_EQ(fresh.denoise_strength, 0.5f);
    EXPECT_FALSE(fresh.imageInputPath.has_value());
    EXPECT_FALSE(store->hasKey("PromptConfigIMG2IMG"));
    EXPECT_EQ(PromptConfigList::getPromptConfig(list, RequestType::TXT2IMG)->steps, 30);
}

} // namespace
} // namespace Tavelo::Testing
