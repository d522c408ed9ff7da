/*
 * Builds the widgets of the waiting screen up front, then fills them from the configuration of the
 * current request type once the scene starts. Start picks the layout, sizes the slots and launches
 * CheckImageReady, a routine that waits for AppManager's state to leave CREATING_IMAGE and then
 * either shows the server's error or loads the viewer. The reachability text runs beside this,
 * driven by the pipeline's signal. AppManager's state is the one thing that decides how the screen
 * ends.
 */
#include "screens/generate/creating/UICreatingArtworkScreen.h"

#include "core/AppManager.h"
#include "core/SceneStart.h"
#include "generation/GenerationPipeline.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace Tavelo {

UICreatingArtworkScreen::UICreatingArtworkScreen(QObject* parent)
    : QObject(parent)
    , OneImage(new UIView(this))
    , FourImage(new UIView(this))
    , ServerErrorView(new UIView(this))
    , textServerErrorText(new UILabel(this))
    , textInfo(new UILabel(this))
    , textServerUnreachable(new UILabel(this))
    , buttonBack(new UIButton(this))
    , buttonRetryLogin(new UIButton(this)) {
    // Slot 0 starts 300 square and slots 1 to 4 start 184 square; Start keeps these widths and
    // changes the heights only.
    for (int slot = 0; slot < 5; ++slot) {
        auto* preview =
            new UIEditArtworkImagePreview(UIEditArtworkImagePreview::FavButtons::Absent, this);
        const double width = slot == 0 ? ONE_IMAGE_WIDTH : FOUR_IMAGE_WIDTH;
        preview->setSize({width, width});
        smallImagePreviewList.append(preview);
    }
    OneImage->setActive(false);
    FourImage->setActive(false);
    ServerErrorView->setActive(false);
    buttonBack->setText(QStringLiteral("Back"));
    buttonRetryLogin->setText(QStringLiteral("Sign in again"));
    connect(buttonBack, &UIButton::clicked, this, &UICreatingArtworkScreen::OnBackButton);
    connect(buttonRetryLogin, &UIButton::clicked, this, &UICreatingArtworkScreen::OnRetryLogin);
    // The request type and configuration are read when the scene starts, not at construction.
    whenSceneStarts(this, [this] { Start(); });
}

UICreatingArtworkScreen::~UICreatingArtworkScreen() = default;

void UICreatingArtworkScreen::Start() {
    AppManager* app = AppManager::instance();
    if (!app)
        return;
    requestType = app->generateImageRequestType;
    const PromptConfig* config = app->getPromptConfig(requestType);
    if (!config) {
        Log::error(QStringLiteral("Creating artwork: no configuration of ") +
                   requestTypeName(requestType));
        return;
    }
    // A batch size other than 1 or 4 leaves both layouts hidden.
    OneImage->setActive(config->batch_size == 1);
    FourImage->setActive(config->batch_size == 4);
    ServerErrorView->setActive(false);
    textInfo->setText(QStringLiteral("Prompt: ") + config->positive_prompt +
                      QStringLiteral("\nSize: ") + QString::number(config->width) + u'x' +
                      QString::number(config->height));
    // A 512 × 768 job makes slot 0 300 × 450 and each grid slot 184 × 276.
    for (UIEditArtworkImagePreview* preview : smallImagePreviewList) {
        preview->setDimension(config->width, config->height);
        // Each slot takes the picture's aspect; a size without width keeps
        // the slot square rather than dividing by zero.
        if (config->width > 0)
            preview->setHeight(preview->size().width() * double(config->height) /
                               double(config->width));
    }
    if (GenerationPipeline* pipeline = GenerationPipeline::instance())
        connect(pipeline, &GenerationPipeline::serverUnreachableChanged, this,
                &UICreatingArtworkScreen::showServerReachability);
    // The connection reports later changes only, so the state that already holds on entry is shown
    // by hand.
    showServerReachability();
    Engine::instance().startRoutine(this, CheckImageReady());
}

// Without a pipeline the text is cleared, as it is when the server answers.
void UICreatingArtworkScreen::showServerReachability() {
    const GenerationPipeline* pipeline = GenerationPipeline::instance();
    textServerUnreachable->setText(
        pipeline && pipeline->serverUnreachable() ? SERVER_UNREACHABLE_TEXT : QString());
}

Routine UICreatingArtworkScreen::CheckImageReady() {
    co_await WaitSeconds{FIRST_CHECK_DELAY_SECONDS};
    // The condition tests the state rather than a signal, so a job that ended during the first
    // delay is still noticed. It fetches the manager anew, and a manager that is gone ends the
    // wait too, hence the null check after it.
    const WaitUntil jobEnded{[] {
        const AppManager* app = AppManager::instance();
        return !app || app->state() != AppManager::State::CREATING_IMAGE;
    }};
    co_await jobEnded;
    AppManager* app = AppManager::instance();
    if (!app)
        co_return;
    if (app->state() == AppManager::State::CREATE_IMAGE_ERROR) {
        OneImage->setActive(false);
        FourImage->setActive(false);
        ServerErrorView->setActive(true);
        textServerErrorText->setText(app->server_error_msg);
        co_return;
    }
    // Every state other than CREATING_IMAGE and CREATE_IMAGE_ERROR counts as finished and leads
    // here.
    app->LoadSceneWithoutBack(AppManager::EDIT_ARTWORK_SCREEN);
}

void UICreatingArtworkScreen::OnBackButton() {
    if (AppManager* app = AppManager::instance())
        app->LoadLastScene();
}

void UICreatingArtworkScreen::OnRetryLogin() {
    if (AppManager* app = AppManager::instance())
        app->LoadScene(AppManager::LOGIN_SCREEN);
}

} // namespace Tavelo
