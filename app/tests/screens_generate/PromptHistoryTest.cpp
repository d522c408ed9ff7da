/*
 * Tests the prompt history as functions over a list the caller owns and one stored preference,
 * without a screen. Adding and clearing change the list and write it to the preferences in the
 * same call, while loading reads it back and gives an empty list when the stored text is of no
 * use. The tests reopen the preferences before reading, so the result comes from what was really
 * written.
 */
#include "generation/PromptHistory.h"

#include "support/GenerateFixture.h"

namespace Tavelo::Testing {
namespace {

class PromptHistoryTest : public RuntimeFixture {
protected:
    // The raw text under the key, for checks on the exact stored form that loadPromptHistory()
    // would hide.
    QString stored() const { return prefs->getString(PromptHistory::STORAGE_KEY); }
};

struct AddCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores, as GoogleTest demands.
    const char* name;
    QStringList added;
    QStringList expected;
};

class PromptHistoryAddTest : public PromptHistoryTest,
                             public ::testing::WithParamInterface<AddCase> {};

// Both ends are included: numbered(1, 21) gives 21 prompts.
QStringList numbered(int from, int to) {
    QStringList prompts;
    for (int i = from; i <= to; ++i)
        prompts.append(QStringLiteral("prompt %1").arg(i));
    return prompts;
}

TEST_P(PromptHistoryAddTest, FoldsOnlyRepeatsOfTheNewestAndKeepsTheLastTwenty) {
    QStringList history;
    // 20 is the limit passed in. Every call also stores the list, so the last one leaves the final
    // state in the preferences.
    for (const QString& prompt : GetParam().added)
        PromptHistory::AddPromptHistory(history, 20, prompt);
    EXPECT_EQ(history, GetParam().expected);
    reopenPreferences();
    EXPECT_EQ(PromptHistory::loadPromptHistory(), GetParam().expected);
}

// "A", "A" leaves one entry, but in "A", "B", "A" the second "A" stays, because it is compared
// with the newest entry "B" alone. Empty prompts follow the same rule. With 21 prompts the oldest,
// "prompt 1", drops out and 2 to 21 remain.
INSTANTIATE_TEST_SUITE_P(Sequences, PromptHistoryAddTest,
                         ::testing::Values(AddCase{"SameTwice", {"A", "A"}, {"A"}},
                                           AddCase{"Interleaved", {"A", "B", "A"}, {"A", "B", "A"}},
                                           AddCase{"EmptyPrompts", {"", "", "B"}, {"", "B"}},
                                           AddCase{"TwentyOne", numbered(1, 21), numbered(2, 21)}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(PromptHistoryTest, StoresTheWrapperTextAndClearsToAnEmptyList) {
    EXPECT_EQ(PromptHistory::loadPromptHistory(), QStringList{}); // absent key
    QStringList history;
    PromptHistory::AddPromptHistory(history, 20, QStringLiteral("a \"quoted\" cat"));
    PromptHistory::AddPromptHistory(history, 20, QStringLiteral("Straße"));
    // Fixes the stored format: an object with one list, oldest first, quotes escaped and letters
    // such as ß written as they are. Text stored in another form might not load again.
    EXPECT_EQ(stored(), QStringLiteral(R"({"stringList":["a \"quoted\" cat","Straße"]})"));
    PromptHistory::ClearPromptHistory(history);
    EXPECT_TRUE(history.isEmpty());
    reopenPreferences(); // written through: it survives a restart
    EXPECT_EQ(stored(), QStringLiteral(R"({"stringList":[]})"));
}

TEST_F(PromptHistoryTest, UnreadableStoredTextGivesAnEmptyHistory) {
    // Four ways to be unreadable: no JSON at all, an array where an object is needed, a list entry
    // that is a plain string, and an object without the list. Each gives an empty history instead
    // of an error.
    for (const char* text : {"not json", "[1,2]", R"({"stringList":"x"})", R"({"other":[]})"}) {
        prefs->setString(PromptHistory::STORAGE_KEY, QString::fromLatin1(text));
        EXPECT_EQ(PromptHistory::loadPromptHistory(), QStringList{}) << text;
    }
}

} // namespace
} // namespace Tavelo::Testing
