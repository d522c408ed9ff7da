#include "core/BottomNagivation.h"

#include "core/AppManager.h"
#include "core/CoreFixture.h"
#include "ui/UIButton.h"

namespace Tavelo::Testing {
namespace {

using State = AppManager::State;

class BottomNagivationTest : public CoreFixture {
protected:
    BottomNagivationTest() {
        addPlainScenes({AppManager::DISCOVER_SCREEN, AppManager::MY_ART_SCREEN,
                        AppManager::GENERATE_SCREEN_GUIDEDMODE, AppManager::GENERATE_SCREEN_TXT2IMG,
                        AppManager::GENERATE_SCREEN_POSE, AppManager::LOGIN_SCREEN});
    }

    // The bar as a screen builds it: after the screen is loaded.
    std::unique_ptr<BottomNagivation> barOn(const QString& screen) {
        scenes->loadScene(screen);
        auto bar = std::make_unique<BottomNagivation>();
        // Called by hand, since the bar is built on its own here and not as part of a loaded
        // screen.
        bar->Start();
        return bar;
    }

    // Member initialisers run after the base constructor and before this class's constructor body,
    // so the manager is created once the back stack is empty but before the scenes are registered.
    AppManager* manager = new AppManager;
};

TEST_F(BottomNagivationTest, TheCurrentScreensButtonStandsOut) {
    const QColor active = QColor::fromString(QStringLiteral("#FFFFFF"));
    const QColor inactive = QColor::fromString(QStringLiteral("#8696AB"));
    // Both generation screens light the same middle button, and the login screen lights none.
    const struct {
        QString screen;
        bool discover, create, myArt;
    } cases[] = {
        {AppManager::DISCOVER_SCREEN, true, false, false},
        {AppManager::GENERATE_SCREEN_POSE, false, true, false},
        {AppManager::GENERATE_SCREEN_GUIDEDMODE, false, true, false},
        {AppManager::MY_ART_SCREEN, false, false, true},
        {AppManager::LOGIN_SCREEN, false, false, false},
    };
    for (const auto& c : cases) {
        const auto bar = barOn(c.screen);
        EXPECT_EQ(bar->discoverButton->color(), c.discover ? active : inactive)
            << c.screen.toStdString();
        EXPECT_EQ(bar->generateButton->color(), c.create ? active : inactive)
            << c.screen.toStdString();
        EXPECT_EQ(bar->myArtButton->color(), c.myArt ? active : inactive) << c.screen.toStdString();
    }
}

TEST_F(BottomNagivationTest, EachButtonSetsItsStateAndOpensItsScreenWithBack) {
    const auto bar = barOn(AppManager::MY_ART_SCREEN);
    // Clicking the button of the screen already shown still loads it and still puts it on the back
    // stack.
    bar->myArtButton->click();
    EXPECT_EQ(scenes->activeSceneName(), AppManager::MY_ART_SCREEN);
    EXPECT_EQ(QStringList(AppManager::PREVIOUS_SCREEN.toList()),
              QStringList{AppManager::MY_ART_SCREEN});
    EXPECT_EQ(manager->state(), State::BROWSING);

    bar->generateButton->click();
    EXPECT_EQ(scenes->activeSceneName(), AppManager::GENERATE_SCREEN_GUIDEDMODE);
    EXPECT_EQ(manager->state(), State::INPUT_PROMPT);

    // The same button now leads to the other generation screen, so the mode is read at the click
    // and not when the bar is built.
    manager->setIsGuidedMode(false);
    bar->generateButton->click();
    EXPECT_EQ(scenes->activeSceneName(), AppManager::GENERATE_SCREEN_TXT2IMG);

    bar->discoverButton->click();
    EXPECT_EQ(scenes->activeSceneName(), AppManager::DISCOVER_SCREEN);
    EXPECT_EQ(manager->state(), State::BROWSING);
    // Each click pushed the screen being left, oldest first: My Art twice, then the guided screen,
    // then the text-to-image one. The discover screen is active and so is not on the stack.
    EXPECT_EQ(
        QStringList(AppManager::PREVIOUS_SCREEN.toList()),
        (QStringList{AppManager::MY_ART_SCREEN, AppManager::MY_ART_SCREEN,
                     AppManager::GENERATE_SCREEN_GUIDEDMODE, AppManager::GENERATE_SCREEN_TXT2IMG}));
}

} // namespace
} // namespace Tavelo::Testing
