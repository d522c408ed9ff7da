/*
 * Feeds readJson() texts on both sides of its limits and checks the reason given for each refusal,
 * then that accepted values come through unchanged.
 */
#include "mureva/common/JsonReader.h"

#include "mureva/testing/DeepJson.h"

#include <gtest/gtest.h>

using namespace mureva::common;

using mureva::testing::deepJson;

TEST(JsonReaderTest, AcceptsOrRefusesEachText) {
    struct Case {
        const char* name;
        std::string text;
        JsonRefusal refusal;
    };
    // The unclosed brackets are also bad syntax, so TooDeep shows that depth is judged before the
    // end of the text is reached. Whole numbers must fit a signed or unsigned 64-bit integer,
    // while a point or an exponent makes a number a double, which is not held to that range.
    const Case cases[] = {
        {"arrays at the limit", deepJson(MAX_JSON_NESTING, false), JsonRefusal::None},
        {"arrays one level deeper", deepJson(MAX_JSON_NESTING + 1, false), JsonRefusal::TooDeep},
        {"objects one level deeper", deepJson(MAX_JSON_NESTING + 1, true), JsonRefusal::TooDeep},
        {"a hostile depth, unclosed", std::string(100'000, '['), JsonRefusal::TooDeep},
        {"brackets inside strings do not nest", "[\"" + std::string(1000, '[') + "\"]",
         JsonRefusal::None},
        {"a repeated key", R"({"fields":{"a":1,"a":2}})", JsonRefusal::DuplicateKey},
        {"the same key in sibling objects", R"([{"a":1},{"a":2}])", JsonRefusal::None},
        {"the same key at two levels", R"({"a":{"a":1}})", JsonRefusal::None},
        {"the largest signed integer", "9223372036854775807", JsonRefusal::None},
        {"the smallest signed integer", "-9223372036854775808", JsonRefusal::None},
        {"the largest unsigned integer", "18446744073709551615", JsonRefusal::None},
        {"below the signed range", "-9223372036854775809", JsonRefusal::IntegerRange},
        {"2^64", "[18446744073709551616]", JsonRefusal::IntegerRange},
        {"10^39", R"({"n":1000000000000000000000000000000000000000})", JsonRefusal::IntegerRange},
        {"a large double stays a double", "1.8446744073709552e19", JsonRefusal::None},
        {"an exponent without a point", "1E300", JsonRefusal::None},
        {"not JSON", "{\"a\":", JsonRefusal::Syntax},
        {"empty", "", JsonRefusal::Syntax},
        {"trailing bytes", "{} x", JsonRefusal::Syntax},
    };
    for (const auto& c : cases) {
        JsonRead read = readJson(c.text);
        EXPECT_EQ(read.refusal, c.refusal) << c.name << ": " << read.message;
        if (!read.accepted()) {
            // A refused text leaves no partly built value behind.
            EXPECT_TRUE(read.value.is_null()) << c.name;
        }
    }
}

TEST(JsonReaderTest, KeepsValuesAndNamesTheLimit) {
    JsonRead read = readJson(R"({"b":[1,-2,18446744073709551615,1.5,"x",null,true],"a":{}})");
    ASSERT_TRUE(read.accepted());
    // "b" stays ahead of "a", so the order of keys is kept, not sorted.
    EXPECT_EQ(read.value.dump(), R"({"b":[1,-2,18446744073709551615,1.5,"x",null,true],"a":{}})");
    // 2^64 - 1 has to stay an unsigned integer; as a double it would be rounded.
    EXPECT_TRUE(read.value["b"][2].is_number_unsigned());

    // Written as 65 and not through the constant, so changing MAX_JSON_NESTING fails here even
    // though the table above would follow it.
    JsonRead deep = readJson(deepJson(65, false));
    EXPECT_EQ(deep.message, "nests deeper than 64 levels");
}
