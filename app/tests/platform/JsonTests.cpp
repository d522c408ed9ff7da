/*
 * Checks the app's JSON helpers on exact text: what dumpJson writes, what parseJson refuses and
 * when readJson assigns to its target. Bad input is reported by an empty optional or a false
 * return, and the tests also check that a refused read leaves the variable as it was.
 */
#include "platform/Json.h"

#include <gtest/gtest.h>

using namespace Tavelo;

namespace {

TEST(JsonTest, DumpWritesTheSystemsCompactForm) {
    struct Case {
        Json value;
        const char* text;
    };
    const Case cases[] = {
        {Json{{"b", 1}, {"a", 7.0}, {"c", nullptr}},
         R"({"b":1,"a":7.0,"c":null})"}, // order kept, nulls written
        {Json{{"cfg", 0.25}, {"denoise", 0.1}}, R"({"cfg":0.25,"denoise":0.1})"}, // shortest digits
        {Json{{"big", 1e21}, {"neg", -3.0}}, R"({"big":1e+21,"neg":-3.0})"},
        {Json::array({1, "x", true, Json::object()}), R"([1,"x",true,{}])"},
        {Json{{"nan", std::nan("")}}, R"({"nan":null})"},
        {Json{{"text", "a\"b\n\xff"}},
         "{\"text\":\"a\\\"b\\n\xEF\xBF\xBD\"}"}, // invalid UTF-8 replaced
    };
    for (const Case& c : cases)
        EXPECT_EQ(dumpJson(c.value), c.text);
}

TEST(JsonTest, ParseRefusesWhatIsNotOneJsonValue) {
    for (const char* bad : {"", "{", "{\"a\":1}x", "nul", "[1,]", "{'a':1}"})
        EXPECT_FALSE(parseJson(bad).has_value()) << bad;
    // The brackets balance, so only the depth of 100000 can be the reason to refuse. Without a
    // limit, such a text could exhaust the stack of a recursive parser.
    EXPECT_FALSE(parseJson(std::string(100000, '[') + std::string(100000, ']')).has_value());
    const auto parsed = parseJson(R"( {"z":1,"a":[1.5,null]} )");
    ASSERT_TRUE(parsed.has_value());
    // Space around the value is accepted, and "z" still comes before "a", so parsing keeps the
    // order of the keys.
    EXPECT_EQ(dumpJson(*parsed), R"({"z":1,"a":[1.5,null]})");
}

TEST(JsonTest, ReadKeepsTheDefaultWhenTheKeyIsMissingNullOrOfAnotherType) {
    const Json object = *parseJson(R"({"steps":30,"name":null,"cfg":"seven","seed":-1})");
    int steps = 20, seed = 0, missing = 5;
    std::string name = "default";
    double cfg = 7.0;
    EXPECT_TRUE(readJson(object, "steps", steps));
    EXPECT_TRUE(readJson(object, "seed", seed));
    EXPECT_FALSE(readJson(object, "name", name));
    EXPECT_FALSE(readJson(object, "cfg", cfg));
    EXPECT_FALSE(readJson(object, "missing", missing));
    // A value that is not an object has no keys, so the read fails and leaves steps at the 30 read
    // above, not at its first value of 20.
    EXPECT_FALSE(readJson(Json::array(), "steps", steps));
    EXPECT_EQ(steps, 30);
    EXPECT_EQ(seed, -1);
    EXPECT_EQ(name, "default");
    EXPECT_EQ(cfg, 7.0);
    EXPECT_EQ(missing, 5);
}

} // namespace
