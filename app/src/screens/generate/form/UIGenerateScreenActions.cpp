/*
 * Carries out the form's actions that lead away from it: starting a job, changing scene, and
 * opening the profile with its account events. OnGenerateButton is the last step of the picture
 * modes too, which write their own values into the configuration before calling it. Logging out
 * runs as a routine that clears the user and then loads the login scene.
 */
#include "accounts/PopupUserProfile.h"
#include "core/UserData.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "screens/generate/form/GenerateImageCall.h"
#include "screens/generate/form/UIGenerateScreen.h"

namespace Tavelo {

void UIGenerateScreen::OnGenerateButton() {
    AppManager* manager = AppManager::instance();
    PromptConfig* promptConfig = config();
    if (!manager || !promptConfig) {
        Log::error(QStringLiteral("Generate: the app has not finished starting"), Log::ui());
        return;
    }
    manager->AddPromptHistory(promptConfig->positive_prompt);
    Log::info(promptConfig->Serialize(), Log::ui());
    // The handler receives only the request type, not the settings, so the advanced controls must
    // be copied in and saved before startJob is called.
    copyInto(*promptConfig);
    promptConfig->save();
    startJob(requestType);
}

void UIGenerateScreen::OnGuidedModeButton() {
    if (AppManager* manager = AppManager::instance()) {
        // Set before the scene is loaded, so the flag already holds when the guided screen starts.
        manager->setIsGuidedMode(true);
        manager->LoadScene(AppManager::GENERATE_SCREEN_GUIDEDMODE);
    }
}

void UIGenerateScreen::OnBackButton() {
    if (AppManager* manager = AppManager::instance())
        manager->LoadLastScene();
}

void UIGenerateScreen::OnUserProfileButton() {
    Log::info(QStringLiteral("OnUserProfileButton"), Log::ui());
    PopupUserProfile* profile =
        OpenDialog<PopupUserProfile>(this, popupUserProfileTemplate, [](PopupUserProfile&) {});
    // The routine is started on the screen and not on the popup that raised the event.
    profile->onLogout.subscribe([this] { Engine::instance().startRoutine(this, OnLogout()); });
    profile->onAccountLinked.subscribe([this] {
        if (const AppManager* manager = AppManager::instance(); manager && manager->userData)
            buttonUserPic->setText(manager->userData->avatarInitial());
        uiNotifications->LaunchSuccessNotification(
            QStringLiteral("Account created"), QStringLiteral("Your pictures are kept with it"));
    });
    profile->onDeleteSuccess.subscribe([this] {
        uiNotifications->LaunchSuccessNotification(QStringLiteral("Delete User"),
                                                   QStringLiteral("User deleted successfully"));
    });
    profile->onDeleteFail.subscribe([this](const QString& error) {
        uiNotifications->LaunchFailNotification(QStringLiteral("Delete User"),
                                                QStringLiteral("User delete failed: ") + error);
    });
}

// Waits one frame so that the popup's logout callback can return before the scene under it is
// replaced. The manager is fetched after the wait, not carried across it.
Routine UIGenerateScreen::OnLogout() {
    co_await NextFrame{};
    AppManager* manager = AppManager::instance();
    if (!manager)
        co_return;
    // The user is dropped before the state and scene change, so the login screen does not start
    // with the old account's data.
    manager->userData.reset();
    manager->SetState(AppManager::State::LOGIN);
    manager->LoadScene(AppManager::LOGIN_SCREEN);
}

} // namespace Tavelo
