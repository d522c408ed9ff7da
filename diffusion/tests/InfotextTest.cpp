/*
 * Pins down the text that writeInfotext makes and the pairs that parseInfotext cuts out of such a
 * text, then sends awkward values through both. The writer's output is compared as a whole, so
 * separators and line breaks count. The parser's table looks up just the keys a case names, so
 * extra pairs go unnoticed there, and a separate test fixes the order of the pairs.
 */
#include "Infotext.h"

#include <gtest/gtest.h>

using namespace mureva::diffusion;

namespace {

// Gives the first match if a key is repeated. The marker text tells a missing key from one whose
// value is empty, and lets a case expect that a key is missing.
std::string valueOf(const InfotextParameters& parameters, const std::string& key) {
    for (const auto& [k, v] : parameters)
        if (k == key)
            return v;
    return "<absent>";
}

} // namespace

TEST(InfotextWriter, FormatsPromptsAndQuotesOnlyValuesThatNeedIt) {
    struct Case {
        const char* name;
        std::string prompt, negative;
        InfotextParameters parameters;
        std::string expected;
    };
    // Stripping applies to the joined text and not to each part: "  a cat  " loses its leading
    // spaces, but the two before the line break are inside the text by then and stay.
    const Case cases[] = {
        {"no negative prompt line when it is empty",
         "a cat",
         "",
         {{"Steps", "20"}, {"Seed", "42"}},
         "a cat\nSteps: 20, Seed: 42"},
        {"negative prompt on its own line",
         "a cat",
         "blurry",
         {{"Steps", "20"}},
         "a cat\nNegative prompt: blurry\nSteps: 20"},
        {"commas, colons and line breaks make a JSON string",
         "p",
         "",
         {{"ControlNet 0", "Module: openpose, Weight: 1.0"},
          {"Note", "two\nlines"},
          {"Plain", "x y"}},
         "p\nControlNet 0: \"Module: openpose, Weight: 1.0\", Note: \"two\\nlines\", Plain: x y"},
        {"quotes and backslashes escaped inside a quoted value",
         "p",
         "",
         {{"Q", "say \"hi\", \\ok"}},
         "p\nQ: \"say \\\"hi\\\", \\\\ok\""},
        {"non-ASCII text stays as it is", "café ☕", "", {{"V", "ü, ß"}}, "café ☕\nV: \"ü, ß\""},
        {"the whole text is stripped", "  a cat  ", "", {{"Steps", "20"}}, "a cat  \nSteps: 20"},
        {"an empty prompt leaves only the parameter line", "", "", {{"Steps", "20"}}, "Steps: 20"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(writeInfotext(c.prompt, c.negative, c.parameters), c.expected) << c.name;
}

// A whole number keeps one decimal, so 7.0 does not shrink to "7", and 0.1 comes out without the
// extra digits of its binary value.
TEST(InfotextWriter, FormatsFloatsAsTheWebUiPrintsThem) {
    EXPECT_EQ(formatFloat(7.0), "7.0");
    EXPECT_EQ(formatFloat(0.75), "0.75");
    EXPECT_EQ(formatFloat(6.5), "6.5");
    EXPECT_EQ(formatFloat(-1.0), "-1.0");
    EXPECT_EQ(formatFloat(0.1), "0.1");
}

TEST(InfotextParser, CutsPromptsAndPairs) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    // A last line needs at least three pairs to count as parameters, which is why the short cases
    // carry Steps and Seed besides the pair they are about. One written pair can become two:
    // "Size: 512x768" is read as Size-1 and Size-2. A quoted value is decoded when its closing
    // quote ends the value; otherwise the quotes stay part of the text.
    const Case cases[] = {
        {"a typical picture",
         "a cat\nNegative prompt: blurry\nSteps: 30, Sampler: DPM++ 2M, CFG scale: 6.5, Seed: 42, "
         "Size: 512x768, Model: m1",
         {{"Prompt", "a cat"},
          {"Negative prompt", "blurry"},
          {"Steps", "30"},
          {"Sampler", "DPM++ 2M"},
          {"CFG scale", "6.5"},
          {"Seed", "42"},
          {"Size-1", "512"},
          {"Size-2", "768"},
          {"Model", "m1"},
          {"Schedule type", "Automatic"}}},
        {"prompts over several lines",
         "line one\nline two\nNegative prompt: bad\nworse\nSteps: 20, Seed: 1, CFG scale: 7",
         {{"Prompt", "line one\nline two"}, {"Negative prompt", "bad\nworse"}}},
        {"quoted values are decoded",
         "p\nSteps: 20, Seed: 1, ControlNet 0: \"Module: depth, Weight: 1.0\", Xy: "
         "\"a\\\"b\\u00e9\"",
         {{"ControlNet 0", "Module: depth, Weight: 1.0"}, {"Xy", "a\"bé"}}},
        {"a quote not closing the value is read up to the comma",
         "p\nSteps: 20, Seed: 1, Ab: \"x\"y, Cd: z",
         {{"Ab", "\"x\"y"}, {"Cd", "z"}}},
        {"a last line with fewer than three pairs belongs to the prompt",
         "a cat\nstyle: oil, mood: calm",
         {{"Prompt", "a cat\nstyle: oil, mood: calm"}, {"Steps", "<absent>"}}},
        {"a sampler name carrying its schedule type is split",
         "p\nSteps: 20, Sampler: DPM++ 2M Karras, Seed: 1",
         {{"Sampler", "DPM++ 2M"}, {"Schedule type", "Karras"}}},
        {"keys the writer leaves out get the reader's defaults",
         "p\nSteps: 20, Seed: 1, CFG scale: 7",
         {{"Clip skip", "1"},
          {"RNG", "GPU"},
          {"Mask mode", "Inpaint masked"},
          {"Masked area padding", "32"}}},
        {"empty text", "", {{"Prompt", ""}, {"Negative prompt", ""}, {"Clip skip", "1"}}},
    };
    for (const Case& c : cases) {
        // Each text is parsed once, and the expected pairs are then looked up in any order.
        const InfotextParameters parsed = parseInfotext(c.text);
        for (const auto& [key, value] : c.expected)
            EXPECT_EQ(valueOf(parsed, key), value) << c.name << ": " << key;
    }
}

TEST(InfotextParser, KeepsTheParameterLineOrderBeforePromptsAndDefaults) {
    // Three pairs, the fewest that still make a parameter line.
    const auto parsed = parseInfotext("p\nSteps: 20, Sampler: Euler, Seed: 3");
    // Stops the test here if pairs are missing, since the checks below index up to 4.
    ASSERT_GE(parsed.size(), 5u);
    EXPECT_EQ(parsed[0].first, "Steps");
    EXPECT_EQ(parsed[1].first, "Sampler");
    EXPECT_EQ(parsed[2].first, "Seed");
    EXPECT_EQ(parsed[3].first, "Prompt");
    EXPECT_EQ(parsed[4].first, "Negative prompt");
}

TEST(Infotext, AwkwardValuesSurviveAWriteAndARead) {
    // The Model value holds what could break the line apart: a comma, a colon, a line break,
    // quotes and a backslash. "Euler a" ends in no schedule type, so the parser has nothing to
    // split off and the sampler comes back as written.
    const InfotextParameters written = {
        {"Steps", "20"}, {"Sampler", "Euler a"},
        {"Seed", "7"},   {"Model", "name, with: everything\n\"quoted\" \\ and ☕"},
        {"Empty", ""},
    };
    const auto parsed = parseInfotext(writeInfotext("a, b: c", "no \"quotes\"", written));
    EXPECT_EQ(valueOf(parsed, "Prompt"), "a, b: c");
    EXPECT_EQ(valueOf(parsed, "Negative prompt"), "no \"quotes\"");
    // For "Empty" this shows that the pair itself survives: had it been dropped, valueOf would
    // give "<absent>" and not an empty text.
    for (const auto& [key, value] : written)
        EXPECT_EQ(valueOf(parsed, key), value) << key;
}
