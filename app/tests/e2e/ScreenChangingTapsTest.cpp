// Taps whose handler replaces the screen (or closes the dialog) that holds
// the tapped control, as a user gives them: each must change the screen
// once and leave the app running.

#include "accounts/PopupUserProfile.h"
#include "e2e/AppInWindow.h"

#include <QPointer>

namespace Tavelo::Testing {
namespace {

class ScreenChangingTapsTest : public AppInWindow {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startApp(false));
        ASSERT_NO_FATAL_FAILURE(signInAsGuest());
    }
};

TEST_F(ScreenChangingTapsTest, ModeTabsAndTheBackArrowReplaceTheScreenThatHoldsThem) {
    // From guided mode, the new user's first screen.
    const struct {
        const char* tap;
        QString scene;
    } steps[] = {
        {"Text", AppManager::GENERATE_SCREEN_TXT2IMG},
        {"Upscale", AppManager::GENERATE_SCREEN_UPSCALE},
        {"back", AppManager::GENERATE_SCREEN_TXT2IMG},
        {"back", AppManager::GENERATE_SCREEN_GUIDEDMODE},
    };
    for (const auto& step : steps) {
        QPointer<QObject> before = scenes->controller(screen());
        ASSERT_TRUE(input->tap(QString::fromLatin1(step.tap))) << step.tap;
        ASSERT_TRUE(reaches(step.scene)) << step.tap << " left " << screen().toStdString();
        EXPECT_FALSE(before) << step.tap << ": the replaced screen is gone after the frame";
    }
}

TEST_F(ScreenChangingTapsTest, CreateOnACreateScreenLoadsItAfresh) {
    QPointer<QObject> before = scenes->controller(screen());
    ASSERT_TRUE(input->tap(QStringLiteral("Create")));
    ASSERT_TRUE(reaches(AppManager::GENERATE_SCREEN_GUIDEDMODE));
    EXPECT_FALSE(before);
    EXPECT_NE(scenes->controller(screen()), nullptr);
}

TEST_F(ScreenChangingTapsTest, GenerateAndADialogButtonLeaveTheScreenThatHoldsThem) {
    ASSERT_TRUE(input->tap(QStringLiteral("Text")));
    ASSERT_TRUE(reaches(AppManager::GENERATE_SCREEN_TXT2IMG));
    ASSERT_TRUE(input->tap(QStringLiteral("promptField")));
    input->type(QStringLiteral("a red fox in snow"));
    ASSERT_TRUE(input->tap(QStringLiteral("Generate")));
    ASSERT_TRUE(reaches(AppManager::CREATING_ARTWORK_SCREEN));
    EXPECT_EQ(manager()->getPromptConfig(RequestType::TXT2IMG)->positive_prompt,
              QStringLiteral("a red fox in snow"));

    // The viewer's send-to dialog: its button loads another screen, which
    // takes the viewer and the dialog with it.
    ASSERT_TRUE(reaches(AppManager::EDIT_ARTWORK_SCREEN))
        << manager()->server_error_msg.toStdString();
    ASSERT_TRUE(showFirstPicture());
    ASSERT_TRUE(input->tap(QStringLiteral("Send to")));
    ASSERT_TRUE(input->tap(QStringLiteral("Image to image")));
    ASSERT_TRUE(reaches(AppManager::GENERATE_SCREEN_IMG2IMG));
}

TEST_F(ScreenChangingTapsTest, SigningOutFromTheProfileDialog) {
    ASSERT_TRUE(input->tap(QStringLiteral("profile")));
    ASSERT_TRUE(input->tap(QStringLiteral("Sign out")));
    // A guest is warned first; the warning's command changes the screen.
    ASSERT_TRUE(input->tap(PopupUserProfile::SIGN_OUT_ANYWAY_TEXT));
    ASSERT_TRUE(reaches(AppManager::LOGIN_SCREEN));
    EXPECT_EQ(manager()->userData, nullptr);
}

TEST_F(ScreenChangingTapsTest, ADoubleTapChangesTheScreenOnce) {
    QQuickItem* tab = input->find(QStringLiteral("Text"));
    ASSERT_NE(tab, nullptr);
    const qsizetype backSteps = AppManager::PREVIOUS_SCREEN.size();
    input->doubleTapAt(UserInput::centre(tab));
    ASSERT_TRUE(reaches(AppManager::GENERATE_SCREEN_TXT2IMG));
    EXPECT_EQ(AppManager::PREVIOUS_SCREEN.size(), backSteps + 1);
    // The back arrow twice in a row: the first goes back, the second lands
    // on whatever the new screen shows there; the app goes on either way.
    QQuickItem* back = input->find(QStringLiteral("back"));
    ASSERT_NE(back, nullptr);
    input->doubleTapAt(UserInput::centre(back));
    window->settle(200);
    EXPECT_TRUE(screen().startsWith(QStringLiteral("GenerateScreen"))) << screen().toStdString();
    EXPECT_TRUE(reaches(screen()));
}

} // namespace
} // namespace Tavelo::Testing
