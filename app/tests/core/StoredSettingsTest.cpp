/*
 * Checks that the settings on `AppManager` are a thin layer over the preference store. Each test
 * goes through the manager on one side and `prefs` on the other, so the key names and stored
 * formats are pinned as well as the values. Numbers, a text, a flag and lists of ids each have
 * their own rules for a missing or unreadable entry.
 */
#include "core/AppManager.h"
#include "core/CoreFixture.h"

namespace Tavelo::Testing {
namespace {

class StoredSettingsTest : public CoreFixture {
protected:
    AppManager* manager = new AppManager;
};

TEST_F(StoredSettingsTest, NumbersLiveInTheStoreUnderTheirKeys) {
    // Member function pointers here trip GCC 12's UBSan (a wrong `this`), so
    // the rows hold small functions.
    const struct {
        // The key exactly as stored. Renaming one would leave values saved under the old name
        // unread.
        const char* key;
        std::function<int()> get;
        std::function<void(int)> set;
    } settings[] = {
        {"popupCheckpointFilterBy", [&] { return manager->popupCheckpointFilterBy(); },
         [&](int v) { manager->setPopupCheckpointFilterBy(v); }},
        {"popupCheckpointSortBy", [&] { return manager->popupCheckpointSortBy(); },
         [&](int v) { manager->setPopupCheckpointSortBy(v); }},
        {"popupAiNetworkFilterBy", [&] { return manager->popupAiNetworkFilterBy(); },
         [&](int v) { manager->setPopupAiNetworkFilterBy(v); }},
        {"popupAiNetworkSortBy", [&] { return manager->popupAiNetworkSortBy(); },
         [&](int v) { manager->setPopupAiNetworkSortBy(v); }},
        {"tagSortBy", [&] { return manager->tagSortBy(); },
         [&](int v) { manager->setTagSortBy(v); }},
        {"guidedMode", [&] { return manager->guidedMode(); },
         [&](int v) { manager->setGuidedMode(v); }},
        {"guidedModeStepIndex", [&] { return manager->guidedModeStepIndex(); },
         [&](int v) { manager->setGuidedModeStepIndex(v); }},
    };
    // Each setting gets its own number, 3 for the first row up to 9 for the seventh, so a getter
    // or setter that used another row's key would show up.
    int value = 3;
    for (const auto& setting : settings) {
        const QString key = QLatin1String(setting.key);
        // An absent key reads as 0. As earlier rows have been written by now, this also shows that
        // they did not touch this key.
        EXPECT_EQ(setting.get(), 0) << setting.key;
        setting.set(value);
        EXPECT_EQ(prefs->getInt(key), value) << setting.key;
        // Nothing is cached: a write by someone else is read at once.
        prefs->setInt(key, value + 100);
        // For the first row, 3 went in through the setter and 103 straight into the store; the
        // getter must now give 103.
        EXPECT_EQ(setting.get(), value + 100) << setting.key;
        ++value;
    }
}

TEST_F(StoredSettingsTest, TagFilterIsAText) {
    EXPECT_EQ(manager->tagFilterBy(), QStringLiteral(""));
    manager->setTagFilterBy(QStringLiteral("style"));
    EXPECT_EQ(prefs->getString(QStringLiteral("tagFilterBy")), QStringLiteral("style"));
}

TEST_F(StoredSettingsTest, GuidedModeIsOnUnlessStoredAsAnythingButOne) {
    // Nothing is stored yet, and a missing entry counts as on.
    EXPECT_TRUE(manager->isGuidedMode());
    const struct {
        int stored;
        // Only exactly 1 reads as true. Other non-zero numbers such as 2 and -1 are off, unlike an
        // ordinary conversion from int to bool.
        bool reads;
    } cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    for (const auto& c : cases) {
        prefs->setInt(QStringLiteral("isGuidedMode"), c.stored);
        EXPECT_EQ(manager->isGuidedMode(), c.reads) << c.stored;
    }
    manager->setIsGuidedMode(true);
    EXPECT_EQ(prefs->getInt(QStringLiteral("isGuidedMode")), 1);
    manager->setIsGuidedMode(false);
    EXPECT_EQ(prefs->getInt(QStringLiteral("isGuidedMode")), 0);
}

TEST_F(StoredSettingsTest, FavouriteIdListsAreJsonTexts) {
    EXPECT_TRUE(manager->favCheckpointIdList().empty());
    // The ids are deliberately not in ascending order: the list must come back in the order it was
    // given, not sorted.
    manager->setFavCheckpointIdList({4823, 7});
    EXPECT_EQ(prefs->getString(QStringLiteral("favCheckpointIdList")), QStringLiteral("[4823,7]"));
    EXPECT_EQ(manager->favCheckpointIdList(), (std::vector<int>{4823, 7}));

    // Written straight to the store, so this half tests the reading alone. The key has to match
    // the stored spelling letter for letter.
    prefs->setString(QStringLiteral("favAiNetworIdList"), QStringLiteral("[12,13]"));
    EXPECT_EQ(manager->favAiNetworIdList(), (std::vector<int>{12, 13}));
    // A cut-off array, an object in place of an array, and an array with a text in it. The last
    // one gives an empty list too: the valid 1 before the text is not kept.
    for (const char* unreadable : {"[12,", "{\"a\":1}", "[1,\"x\"]"}) {
        prefs->setString(QStringLiteral("favAiNetworIdList"), QLatin1String(unreadable));
        EXPECT_TRUE(manager->favAiNetworIdList().empty()) << unreadable;
    }
}

} // namespace
} // namespace Tavelo::Testing
