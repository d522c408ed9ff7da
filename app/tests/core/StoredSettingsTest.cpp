#include "core/AppManager.h"
#include "core/CoreFixture.h"

namespace Tavelo::Testing {
namespace {

class StoredSettingsTest : public CoreFixture {
protected:
    AppManager* manager = new AppManager;
};

TEST_F(StoredSettingsTest, NumbersLiveInTheStoreUnderTheirKeys) {
    const struct {
        const char* key;
        int (AppManager::*get)() const;
        void (AppManager::*set)(int);
    } settings[] = {
        {"popupCheckpointFilterBy", &AppManager::popupCheckpointFilterBy,
         &AppManager::setPopupCheckpointFilterBy},
        {"popupCheckpointSortBy", &AppManager::popupCheckpointSortBy,
         &AppManager::setPopupCheckpointSortBy},
        {"popupAiNetworkFilterBy", &AppManager::popupAiNetworkFilterBy,
         &AppManager::setPopupAiNetworkFilterBy},
        {"popupAiNetworkSortBy", &AppManager::popupAiNetworkSortBy,
         &AppManager::setPopupAiNetworkSortBy},
        {"tagSortBy", &AppManager::tagSortBy, &AppManager::setTagSortBy},
        {"guidedMode", &AppManager::guidedMode, &AppManager::setGuidedMode},
        {"guidedModeStepIndex", &AppManager::guidedModeStepIndex,
         &AppManager::setGuidedModeStepIndex},
    };
    int value = 3;
    for (const auto& setting : settings) {
        const QString key = QLatin1String(setting.key);
        EXPECT_EQ((manager->*setting.get)(), 0) << setting.key;
        (manager->*setting.set)(value);
        EXPECT_EQ(prefs->getInt(key), value) << setting.key;
        // Nothing is cached: a write by someone else is read at once.
        prefs->setInt(key, value + 100);
        EXPECT_EQ((manager->*setting.get)(), value + 100) << setting.key;
        ++value;
    }
}

TEST_F(StoredSettingsTest, TagFilterIsAText) {
    EXPECT_EQ(manager->tagFilterBy(), QStringLiteral(""));
    manager->setTagFilterBy(QStringLiteral("style"));
    EXPECT_EQ(prefs->getString(QStringLiteral("tagFilterBy")), QStringLiteral("style"));
}

TEST_F(StoredSettingsTest, GuidedModeIsOnUnlessStoredAsAnythingButOne) {
    EXPECT_TRUE(manager->isGuidedMode());
    const struct {
        int stored;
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
    manager->setFavCheckpointIdList({4823, 7});
    EXPECT_EQ(prefs->getString(QStringLiteral("favCheckpointIdList")), QStringLiteral("[4823,7]"));
    EXPECT_EQ(manager->favCheckpointIdList(), (std::vector<int>{4823, 7}));

    prefs->setString(QStringLiteral("favAiNetworIdList"), QStringLiteral("[12,13]"));
    EXPECT_EQ(manager->favAiNetworIdList(), (std::vector<int>{12, 13}));
    for (const char* unreadable : {"[12,", "{\"a\":1}", "[1,\"x\"]"}) {
        prefs->setString(QStringLiteral("favAiNetworIdList"), QLatin1String(unreadable));
        EXPECT_TRUE(manager->favAiNetworIdList().empty()) << unreadable;
    }
}

} // namespace
} // namespace Tavelo::Testing
