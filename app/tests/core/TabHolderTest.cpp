#include "core/TabHolder.h"

#include "core/AppManager.h"
#include "core/CoreFixture.h"
#include "ui/UIButton.h"

namespace Tavelo::Testing {
namespace {

class TabHolderTest : public CoreFixture {
protected:
    TabHolderTest() {
        addPlainScenes({AppManager::MY_ART_SCREEN, AppManager::GENERATE_SCREEN_GUIDEDMODE,
                        AppManager::GENERATE_SCREEN_TXT2IMG, AppManager::GENERATE_SCREEN_UPSCALE,
                        AppManager::GENERATE_SCREEN_POSE});
    }

    // The buttons belong to `owner` and are deleted with the fixture, so a `TabHolder` on the
    // stack can go first.
    QList<UIButton*> buttons(int count) {
        QList<UIButton*> list;
        for (int i = 0; i < count; ++i)
            list.append(new UIButton(&owner));
        return list;
    }

    // One entry per button, in tab order, so that a whole row can be compared at once.
    static QList<bool> shown(const QList<UIButton*>& tabs) {
        QList<bool> visible;
        for (const UIButton* tab : tabs)
            visible.append(tab->visible());
        return visible;
    }

    QObject owner;
    AppManager* manager = new AppManager;
};

TEST_F(TabHolderTest, TheActiveModeIsSelectedAndTheOthersTappable) {
    scenes->loadScene(AppManager::GENERATE_SCREEN_POSE);
    TabHolder tabs;
    tabs.Start();
    // The pose screen is the sixth mode, index 5. The two rows mirror each other: the active tab
    // shows its enabled button and hides its disabled one.
    EXPECT_EQ(tabs.currentTabIndex, 5);
    EXPECT_EQ(shown(tabs.enableTab), (QList<bool>{false, false, false, false, false, true}));
    EXPECT_EQ(shown(tabs.disableTab), (QList<bool>{true, true, true, true, true, false}));
}

TEST_F(TabHolderTest, AScreenThatIsNoModeKeepsTheGivenTab) {
    scenes->loadScene(AppManager::MY_ART_SCREEN);
    TabHolder tabs;
    // The active screen matches no tab, so this preset index must come through `Start()`
    // unchanged.
    tabs.currentTabIndex = 2;
    tabs.Start();
    EXPECT_EQ(tabs.currentTabIndex, 2);
    EXPECT_EQ(shown(tabs.enableTab), (QList<bool>{false, false, true, false, false, false}));
}

TEST_F(TabHolderTest, ShortRowsShowAndWireOnlyTheTabsThatExist) {
    scenes->loadScene(AppManager::GENERATE_SCREEN_TXT2IMG);
    // The rows differ in length: tab 2 has a disabled button but no enabled one. With tab 1
    // active, the enabled row reads false, true and the disabled row true, false, true.
    TabHolder tabs(buttons(2), buttons(3));
    tabs.Start();
    EXPECT_EQ(tabs.currentTabIndex, 1);
    EXPECT_EQ(shown(tabs.enableTab), (QList<bool>{false, true}));
    EXPECT_EQ(shown(tabs.disableTab), (QList<bool>{true, false, true}));

    tabs.disableTab[1]->click(); // the current mode: nothing happens
    EXPECT_TRUE(AppManager::PREVIOUS_SCREEN.isEmpty());
    EXPECT_TRUE(manager->isGuidedMode());

    // Leaving for a mode other than the first turns guided mode off and remembers the screen that
    // was left.
    tabs.disableTab[2]->click();
    EXPECT_EQ(scenes->activeSceneName(), AppManager::GENERATE_SCREEN_UPSCALE);
    EXPECT_FALSE(manager->isGuidedMode());
    EXPECT_EQ(QStringList(AppManager::PREVIOUS_SCREEN.toList()),
              QStringList{AppManager::GENERATE_SCREEN_TXT2IMG});

    // The first tab is the guided one, and going there turns the setting back on.
    tabs.disableTab[0]->click();
    EXPECT_EQ(scenes->activeSceneName(), AppManager::GENERATE_SCREEN_GUIDEDMODE);
    EXPECT_TRUE(manager->isGuidedMode());
    EXPECT_EQ(manager->state(), AppManager::State::LOGIN) << "tabs change no state";
}

TEST_F(TabHolderTest, TabsBeyondTheSceneNamesStayUnwired) {
    scenes->loadScene(AppManager::GENERATE_SCREEN_TXT2IMG);
    TabHolder tabs(buttons(0), buttons(3));
    // Two names for three buttons: index 2 has no scene to go to, so its click must change neither
    // the scene nor the stack.
    tabs.sceneNames = {AppManager::GENERATE_SCREEN_GUIDEDMODE, AppManager::GENERATE_SCREEN_TXT2IMG};
    tabs.Start();
    tabs.disableTab[2]->click();
    EXPECT_EQ(scenes->activeSceneName(), AppManager::GENERATE_SCREEN_TXT2IMG);
    EXPECT_TRUE(AppManager::PREVIOUS_SCREEN.isEmpty());
}

} // namespace
} // namespace Tavelo::Testing
