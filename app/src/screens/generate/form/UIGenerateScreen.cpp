/*
 * Fills the generation form from the PromptConfig of its request type and writes prompt and size
 * edits straight back into it. The constructor makes the controls. When the scene starts, Start
 * settles the request type, wires the buttons and launches OnEnable, which waits for the app to be
 * initialised before RefreshForm reads the configuration. The advanced controls are only displayed
 * here; their values reach the configuration when Generate is pressed. Because config() can be
 * null until the app is ready, the methods here test it before use.
 */
#include "screens/generate/form/UIGenerateScreen.h"

#include "core/SceneStart.h"
#include "core/UserData.h"
#include "platform/Engine.h"
#include "platform/SceneManager.h"
#include "screens/generate/pickers/PopupPromptHistory.h"
#include "screens/jobs/JobsBarEntry.h"

#include <QRandomGenerator>

namespace Tavelo {

UIGenerateScreen::UIGenerateScreen(QObject* parent)
    : QObject(parent)
    , AdvancedSettingControls(this)
    , uiNotifications(new UINotifications(this))
    , checkpointStrip(new AiNetworkViewHomeScreen(requestType, /*isCheckpoint=*/true, this))
    , networkStrip(new AiNetworkViewHomeScreen(requestType, /*isCheckpoint=*/false, this))
    , buttonNavigationBack(new UIButton(this))
    , buttonUserPic(new UIButton(this))
    , buttonGenerate(new UIButton(this))
    , buttonGuidedMode(new UIButton(this))
    , buttonSupriseMe(new UIButton(this))
    , buttonPromptHistory(new UIButton(this))
    , buttonSettingsFromPicture(new UIButton(this))
    , buttonTextPopupTags(new UIButton(this))
    , buttonPopupTags(new UIButton(this))
    , buttonAdvancedSettingOpen(new UIButton(this))
    , buttonAdvancedSettingClose(new UIButton(this))
    , inputFieldPrompt(new UITextInput(this))
    , textWordCount(new UILabel(this))
    , sizeButtonList{new UIGenerateScreenSizeButton(AppManager::ImageSize::SIZE_SQUARE, this),
                     new UIGenerateScreenSizeButton(AppManager::ImageSize::SIZE_PORTRAIT, this),
                     new UIGenerateScreenSizeButton(AppManager::ImageSize::SIZE_LANDSCAPE, this)}
    , advancedSettingViewList{new UIView(this)}
    , bottomNavigation(new BottomNagivation(this))
    , tabHolder(new TabHolder(this)) {
    // A newer screen replaces an older one here. The static is a QPointer, so it turns null by
    // itself when that screen is destroyed and does not fall back to an older one.
    s_instance = this;
    inputFieldPrompt->setCharacterLimit(PROMPT_CHARACTER_LIMIT);
    dropdownSampler->setOptions(AiData::SAMPLERS);
    buttonGenerate->setText(QStringLiteral("Generate"));
    buttonSupriseMe->setText(QStringLiteral("Surprise me"));
    buttonPromptHistory->setText(QStringLiteral("History"));
    buttonTextPopupTags->setText(QStringLiteral("Tags"));
    buttonAdvancedSettingOpen->setText(QStringLiteral("Advanced settings"));
    buttonAdvancedSettingClose->setText(QStringLiteral("Advanced settings"));
    buttonGuidedMode->setText(QStringLiteral("Guided"));
    // Has to follow setCharacterLimit, because the counter prints the limit as well: an empty
    // prompt reads "0/400".
    updateWordCount();
    UpdateAdvanedSetting();
    // Start reaches virtual methods such as StartOwnParts and RefreshForm. Called directly from
    // this constructor they would run in their base versions, since the derived part does not
    // exist yet, so the call waits for the scene.
    whenSceneStarts(this, [this] { Start(); });
}

UIGenerateScreen::~UIGenerateScreen() = default;

UIGenerateScreen* UIGenerateScreen::instance() {
    return s_instance;
}

// A name that matches none of the four picture scenes gives TXT2IMG, so an unknown scene edits the
// text configuration and raises no error.
UIGenerateScreen::RequestType UIGenerateScreen::requestTypeOfScene(const QString& sceneName) {
    if (sceneName == AppManager::GENERATE_SCREEN_UPSCALE)
        return RequestType::UPSCALE;
    if (sceneName == AppManager::GENERATE_SCREEN_INPAINT)
        return RequestType::INPAINT;
    if (sceneName == AppManager::GENERATE_SCREEN_IMG2IMG)
        return RequestType::IMG2IMG;
    if (sceneName == AppManager::GENERATE_SCREEN_POSE)
        return RequestType::POSE;
    return RequestType::TXT2IMG;
}

// Looked up on each call and not cached, so a change of requestType takes effect at once.
PromptConfig* UIGenerateScreen::config() const {
    AppManager* manager = AppManager::instance();
    return manager ? manager->getPromptConfig(requestType) : nullptr;
}

// The request type must be settled first: the strips, the parts of derived screens and the later
// refresh all pick their configuration by it. Without a scene manager the type set during
// construction stays.
void UIGenerateScreen::Start() {
    if (SceneManager::exists())
        requestType = requestTypeOfScene(SceneManager::instance().activeSceneName());
    // The strips were constructed while requestType still had its default, TXT2IMG, so they need
    // the settled type before their lists are populated.
    checkpointStrip->SetRequestType(requestType);
    networkStrip->SetRequestType(requestType);
    SetupButtons();
    StartOwnParts();
    bottomNavigation->Start();
    attachJobsSheet(bottomNavigation);
    tabHolder->Start();
    Engine::instance().startRoutine(this, OnEnable());
}

void UIGenerateScreen::SetupButtons() {
    connect(buttonNavigationBack, &UIButton::clicked, this, &UIGenerateScreen::OnBackButton);
    connect(buttonUserPic, &UIButton::clicked, this, &UIGenerateScreen::OnUserProfileButton);
    connect(buttonGenerate, &UIButton::clicked, this, &UIGenerateScreen::OnGenerateButton);
    if (buttonGuidedMode)
        connect(buttonGuidedMode, &UIButton::clicked, this, &UIGenerateScreen::OnGuidedModeButton);
    connect(buttonSupriseMe, &UIButton::clicked, this, &UIGenerateScreen::OnSupriseMeButton);
    connect(buttonPromptHistory, &UIButton::clicked, this,
            &UIGenerateScreen::OnPromptHistoryButton);
    connect(buttonSettingsFromPicture, &UIButton::clicked, this,
            &UIGenerateScreen::OnSettingsFromPictureButton);
    // Guided mode's steps keep to their theme's settings.
    const QString scene =
        SceneManager::exists() ? SceneManager::instance().activeSceneName() : QString();
    // Tests the scene name and not requestType, because scenes that requestTypeOfScene does not
    // list also come out as TXT2IMG and could not be told apart.
    buttonSettingsFromPicture->setVisible(scene == AppManager::GENERATE_SCREEN_TXT2IMG ||
                                          scene == AppManager::GENERATE_SCREEN_IMG2IMG);
    connect(buttonTextPopupTags, &UIButton::clicked, this, &UIGenerateScreen::OnPopupTags);
    connect(buttonPopupTags, &UIButton::clicked, this, &UIGenerateScreen::OnPopupTags);
    connect(buttonAdvancedSettingOpen, &UIButton::clicked, this,
            &UIGenerateScreen::OnAdvanceSettingOpen);
    connect(buttonAdvancedSettingClose, &UIButton::clicked, this,
            &UIGenerateScreen::OnAdvanceSettingClose);
    // Typing updates only the counter. The configuration takes the prompt when editing finishes,
    // through the second connection.
    connect(inputFieldPrompt, &UITextInput::textChanged, this,
            [this] { OnPromptTextChanged(inputFieldPrompt->text()); });
    connect(inputFieldPrompt, &UITextInput::editingFinished, this,
            [this] { OnPromptTextEndEdit(inputFieldPrompt->text()); });
}

// A coroutine: it suspends until the app is initialised, then fills the form, so nothing below the
// wait runs against a missing configuration.
Routine UIGenerateScreen::OnEnable() {
    // The condition fetches the manager anew at each check, since the manager itself may not exist
    // when the wait begins.
    const WaitUntil untilInitialized{[] {
        const AppManager* manager = AppManager::instance();
        return manager && manager->initialized();
    }};
    co_await untilInitialized;
    if (const AppManager* manager = AppManager::instance(); manager && manager->userData)
        buttonUserPic->setText(manager->userData->avatarInitial());
    RefreshForm();
    // Set after the first fill, so code that runs during that first RefreshForm still sees false.
    m_populated = true;
    AfterEnable();
}

// Reloads the controls from the configuration without resetting isAdvancedSettingOpen, so an
// opened section stays open. PopulateAdvancedSettings is virtual, which lets the picture modes
// fill their own sliders in the same pass.
void UIGenerateScreen::RefreshForm() {
    PopuploadPreviousPrompt();
    PopulateSizeButtons();
    PopulateAdvancedSettings();
    PopulateTags();
    checkpointStrip->PopulateAiNetworkList();
    networkStrip->PopulateAiNetworkList();
    UpdateAdvanedSetting();
}

void UIGenerateScreen::updateWordCount() {
    OnPromptTextChanged(inputFieldPrompt->text());
}

// The count is QString's size in UTF-16 units, so many emoji count as 2. Twelve plain letters read
// "12/400".
void UIGenerateScreen::OnPromptTextChanged(const QString& text) {
    textWordCount->setText(
        QStringLiteral("%1/%2").arg(text.size()).arg(inputFieldPrompt->characterLimit()));
}

void UIGenerateScreen::OnPromptTextEndEdit(const QString& text) {
    if (PromptConfig* promptConfig = config())
        promptConfig->positive_prompt = text;
    OnPromptTextChanged(text);
}

// Sets field, counter and configuration together. The text is read back from the field and not
// taken from the argument, so the configuration holds exactly what the field kept.
void UIGenerateScreen::SetPromptText(const QString& text) {
    inputFieldPrompt->setText(text);
    updateWordCount();
    if (PromptConfig* promptConfig = config())
        promptConfig->positive_prompt = inputFieldPrompt->text();
}

void UIGenerateScreen::PopuploadPreviousPrompt() {
    if (const PromptConfig* promptConfig = config())
        SetPromptText(promptConfig->positive_prompt);
}

void UIGenerateScreen::OnSupriseMeButton() {
    const QStringList& prompts = AiData::Instance().surpriseMePrompts;
    if (prompts.isEmpty())
        return; // nothing to choose from until the catalog has prompts
    // bounded(n) returns 0 to n - 1, so five prompts give an index from 0 to 4. The check above
    // keeps n from being zero.
    SetPromptText(prompts[QRandomGenerator::global()->bounded(int(prompts.size()))]);
}

void UIGenerateScreen::OnPromptHistoryButton() {
    OpenDialog<PopupPromptHistory>(this, popupPromptHistoryTemplate,
                                   [](PopupPromptHistory& popup) { popup.InitData(); });
}

// Marks the button that matches the configured size. If none does, the first one, square, is
// selected and its size written into the configuration, so form and job agree. Modes that emptied
// the button list return early and keep their configured size.
void UIGenerateScreen::PopulateSizeButtons() {
    PromptConfig* promptConfig = config();
    if (!promptConfig || sizeButtonList.isEmpty())
        return;
    bool anySelected = false;
    // Runs through the whole list even after a match, because every button needs its Init for this
    // request type.
    for (UIGenerateScreenSizeButton* button : sizeButtonList) {
        button->Init(requestType, promptConfig->width, promptConfig->height);
        anySelected = anySelected || button->isSelected;
    }
    if (anySelected)
        return;
    UIGenerateScreenSizeButton* first = sizeButtonList.first();
    first->setSelected(true);
    promptConfig->width = first->width();
    promptConfig->height = first->height();
}

void UIGenerateScreen::PopulateAdvancedSettings() {
    if (const PromptConfig* promptConfig = config())
        showConfig(*promptConfig);
}

void UIGenerateScreen::OnAdvanceSettingOpen() {
    isAdvancedSettingOpen = true;
    UpdateAdvanedSetting();
}

void UIGenerateScreen::OnAdvanceSettingClose() {
    isAdvancedSettingOpen = false;
    UpdateAdvanedSetting();
}

// One flag drives both buttons and the views, so exactly one of the open and close buttons is
// visible. Code that changes isAdvancedSettingOpen must call this afterwards.
void UIGenerateScreen::UpdateAdvanedSetting() {
    buttonAdvancedSettingClose->setVisible(isAdvancedSettingOpen);
    buttonAdvancedSettingOpen->setVisible(!isAdvancedSettingOpen);
    for (UIView* view : advancedSettingViewList)
        view->setActive(isAdvancedSettingOpen);
}

} // namespace Tavelo
