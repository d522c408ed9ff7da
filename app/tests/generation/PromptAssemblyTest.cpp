/*
 * Pins the exact strings that a PromptConfig builds from its checkpoint, tags, free text and
 * selected networks. The tests set the public fields by hand and compare the complete result, so
 * order and separators count as much as the words. Weight formatting is tested on its own first;
 * the network text embeds its output, and the positive prompt embeds the network text in turn.
 */
#include "generation/GenerationFixture.h"
#include "generation/PromptConfig.h"

namespace Tavelo::Testing {
namespace {

using PromptAssemblyTest = GenerationTest;

// 0.8f / 3 is about 0.26666667 and is rounded to seven digits, 0.2666667. Trailing zeros are not
// written, and a value as small as 0.00001 switches to the exponent form.
TEST(NetworkWeightFormat, SevenSignificantDigitsInvariant) {
    const struct {
        float weight;
        const char* text;
    } cases[] = {
        {0.8f, "0.8"},   {0.4f, "0.4"},   {0.8f / 3, "0.2666667"}, {1.0f, "1"},
        {1.25f, "1.25"}, {-0.5f, "-0.5"}, {0.00001f, "1E-05"},     {0.0f, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatNetworkWeight(c.weight), c.text) << c.text;
}

// The weight is divided by the number of selected networks: 0.8 alone stays 0.8, two entries give
// 0.4 each and three give 0.2666667.
TEST_F(PromptAssemblyTest, NetworkTextPerModelTypeWithSharedWeights) {
    const struct {
        std::vector<PromptConfig::SelectedAiNetwork> selection;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{{101, 0.8f}}, "pixel art, <lora:pixelart:0.8>, "},
        {{{102, 0.8f}, {103, 0.8f}}, ", <lora:fine.detail:0.4>, moody, (moody:0.4), "},
        {{{101, 0.8f}, {102, 0.8f}, {103, 0.8f}},
         "pixel art, <lora:pixelart:0.2666667>, , <lora:fine.detail:0.2666667>, moody, "
         "(moody:0.2666667), "},
        {{{104, 1.0f}}, "hyper, <hyper:1>, "}, // a name without "." is kept whole
    };
    for (const auto& c : cases) {
        PromptConfig config(RequestType::TXT2IMG);
        config.selectedAiNetworks = c.selection;
        EXPECT_EQ(config.getAiNetworkPromptText(), c.text);
    }
}

// The parts run tags, text, checkpoint text, networks, style, and no separator is put between
// them: "a cat" without its own ", " runs straight into "sharp focus, ".
TEST_F(PromptAssemblyTest, PositivePromptJoinsTagsTextCheckpointNetworksAndStyle) {
    const auto photo = AiData::POSITIVE_PROMPT_PORTRAIT_PHOTOGRAPHY;
    const auto animation = AiData::POSITIVE_PROMPT_PORTRAIT_ANIMATION;
    const struct {
        const char* what;
        int checkpoint;
        std::vector<int> tags;
        const char* text;
        std::vector<PromptConfig::SelectedAiNetwork> networks;
        QString expected;
    } cases[] = {
        {"nothing chosen", 4823, {}, "", {}, "sharp focus, " + photo},
        {"tags then the text",
         4823,
         {12, 7},
         "a cat",
         {},
         "(smiling), (on the beach)a cat" + QString("sharp focus, ") + photo},
        {"networks after the checkpoint text",
         4823,
         {},
         "a cat, ",
         {{101, 0.8f}},
         "a cat, sharp focus, pixel art, <lora:pixelart:0.8>, " + photo},
        {"a checkpoint without REALISTIC", 5120, {44}, "a cat", {}, "(at night)a cat" + animation},
    };
    for (const auto& c : cases) {
        PromptConfig config(RequestType::TXT2IMG);
        config.base_model_id = c.checkpoint;
        config.selectedTags = c.tags;
        config.positive_prompt = c.text;
        config.selectedAiNetworks = c.networks;
        EXPECT_EQ(config.getPositivePrompt(), c.expected) << c.what;
    }
}

TEST_F(PromptAssemblyTest, NegativePromptJoinsTextCheckpointAndGeneralText) {
    PromptConfig config(RequestType::TXT2IMG);
    config.negative_prompt = "blurry, ";
    EXPECT_EQ(config.getNegativePrompt(), "blurry, cartoon, " + AiData::NEGATIVE_PROMPT_GENERAL);
    // The text is built on each call, so changing the checkpoint of the same config is enough to
    // drop "cartoon, ".
    config.base_model_id = 5120;
    EXPECT_EQ(config.getNegativePrompt(), "blurry, " + AiData::NEGATIVE_PROMPT_GENERAL);
}

} // namespace
} // namespace Tavelo::Testing
