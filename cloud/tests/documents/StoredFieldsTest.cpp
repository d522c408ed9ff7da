// Reading a few fields of a stored text finds what reading the whole
// document finds, however the rest of the text is made.

#include "StoredFields.h"

#include "DocumentStore.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace tavelo::documents {
namespace {

using Json = nlohmann::ordered_json;

const std::vector<std::string> names = {"uid", "publish"};

// What a full read gives for the same names, in the text's order.
Json expectedFields(const std::string& text) {
    const Json fields = Json::parse(text);
    Json found = Json::object();
    for (const auto& [name, value] : fields.items())
        if (std::find(names.begin(), names.end(), name) != names.end() &&
            (value.is_string() || value.is_boolean()))
            found[name] = value;
    return found;
}

TEST(StoredFieldsTest, FindsWhatAFullReadFinds) {
    const std::vector<std::string> texts = {
        R"({"id":"a1","uid":"ann","publish":true,"promptConfig":"{\"uid\":\"bob\"}"})",
        R"({"meta":{"uid":"bob","publish":true},"list":[{"uid":"bob"},"]}"],"uid":"ann"})",
        R"({"note":"a \"quoted\" \\ backslash \\","publish":false,"uid":"a\u006en"})",
        R"({"uid":"ann","uid":"bob"})",
        R"({"uid":"ann","uid":7,"publish":"true"})",
        R"({"uid":null,"publish":1,"n":-1.5e3,"flag":false})",
        " {\n \"publish\" : true ,\t\"uid\" :\"ann\" } ",
        R"({})",
        R"({"uid":"\u00e9\ud83d\ude00","publish":true})",
    };
    for (const auto& text : texts)
        EXPECT_EQ(readStoredFields(text, names), expectedFields(text)) << text;
}

TEST(StoredFieldsTest, ANameSpeltWithEscapesIsLeftOut) {
    // Stored texts never spell names so; leaving it out refuses, like a
    // document without an owner.
    EXPECT_EQ(readStoredFields(R"({"u\u0069d":"ann"})", names), Json::object());
}

TEST(StoredFieldsTest, TextsThatAreNotObjectsAreUnreadable) {
    for (const char* text : {"", "[]", "{", R"({"uid":"ann")", R"({"uid":"ann)", R"({"uid" "a"})",
                             R"({"uid":"ann";"x":1})", R"({"uid":"\x"})"}) {
        try {
            readStoredFields(text, names);
            ADD_FAILURE() << text << ": read";
        } catch (const DocumentError& error) {
            EXPECT_EQ(error.code, "internal") << text;
        }
    }
}

} // namespace
} // namespace tavelo::documents
