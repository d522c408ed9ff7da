/*
 * Leads the user from a chooser of themes through a theme's panels to a generation job. The theme
 * number and panel index live in the preferences, so enabling the screen either resumes there or
 * shows the chooser. Choosing or resuming runs LoadSteps first, since it sets the panels, request
 * type and style filter that RefreshForm and ShowStep work from. The last panel's Next starts the
 * job with values that depend on the theme's variant. Inpainting themes have their own picture
 * area with a mask; the other picture themes use the inherited one.
 */
#include "screens/generate/guided/UIGenerateScreenGuidedMode.h"

#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "screens/generate/form/GenerateImageCall.h"
#include "screens/generate/form/StoredConfigAfterJob.h"
#include "screens/generate/guided/GuidedModeThemes.h"

#include <algorithm>

namespace Tavelo {

namespace {

using GuidedModeThemes::Variant;

// Kept on disk at once: the app may be closed on any panel.
void storeTheme(int mode) {
    AppManager::instance()->setGuidedMode(mode);
    PreferenceStore::instance().save();
}

void storeStepIndex(int index) {
    AppManager::instance()->setGuidedModeStepIndex(index);
    PreferenceStore::instance().save();
}

UIButton* chooserButton(const char* title, QObject* parent) {
    auto* button = new UIButton(parent);
    button->setText(QString::fromUtf8(title));
    return button;
}

} // namespace

// viewSteps has to exist before the six panel lists, because makeSteps gives it to the panels as
// their parent. Members are initialised in the order the class declares them, whatever the order
// written here.
UIGenerateScreenGuidedMode::UIGenerateScreenGuidedMode(QObject* parent)
    : UIGenerateScreenImg2Img(RequestType::TXT2IMG, true, parent)
    , buttonAddImageInpaint(new UIButton(this))
    , buttonClearImageInpaint(new UIButton(this))
    , buttonEditImageInpaint(new UIButton(this))
    , textSizeInpaint(new UILabel(this))
    , imageInputInpaint(new UIPicture(this))
    , imageMaskInpaint(new UIPicture(this))
    , imageInputHolderInpaint(new UIView(this))
    , imageInputViewInpaint(new UIImageInputView(this))
    , viewChooseAction(new UIView(this))
    , viewSteps(new UIView(this))
    , steps_ai_girlfriend_photo(makeSteps(AI_GIRLFIREND_PHOTO))
    , steps_ai_girlfriend_anime(makeSteps(AI_GIRLFRIEND_ANIME))
    , steps_my_avatar_anime(makeSteps(MY_AVATAR_ANIME))
    , steps_copy_pose(makeSteps(COPY_POSE))
    , steps_change_face(makeSteps(CHANGE_FACE))
    , steps_change_cloth(makeSteps(CHANGE_CLOTH))
    , button_ai_girlfriend_photo(chooserButton("AI girlfriend", this))
    , button_ai_girlfriend_anime(chooserButton("Anime girlfriend", this))
    , button_my_avatar_anime(chooserButton("Anime avatar", this))
    , button_copy_pose(chooserButton("Copy a pose", this))
    , button_change_face(chooserButton("Change a face", this))
    , button_change_cloth(chooserButton("Change clothes", this)) {
    // This screen's strips suggest models of the theme's styles instead of
    // listing the configuration's choices.
    delete checkpointStrip;
    // The inherited strips are deleted and their pointers replaced right below, before anything
    // can use them again.
    delete networkStrip;
    // The list keeps the guided type, so RefreshForm can set the filters without casting the
    // inherited pointers.
    m_guidedStrips = {new AiNetworkViewGuidedScreen(requestType, /*isCheckpoint=*/true, this),
                      new AiNetworkViewGuidedScreen(requestType, /*isCheckpoint=*/false, this)};
    checkpointStrip = m_guidedStrips[0];
    networkStrip = m_guidedStrips[1];
    buttonAddImageInpaint->setText(buttonAddImage->text());
    buttonClearImageInpaint->setText(buttonClearImage->text());
    buttonEditImageInpaint->setText(QStringLiteral("Edit mask"));
    imageInputHolderInpaint->setActive(false);
    imageInputInpaint->setVisible(false);
    imageMaskInpaint->setVisible(false);
    viewSteps->setActive(false);
    // A new width from the layout means new heights for the inpainting pictures, which have their
    // own view.
    connect(imageInputViewInpaint, &UIImageInputView::pictureWidthChanged, this,
            [this] { fitPictures(imageInputViewInpaint); });
}

// Makes the panels of one theme from its table entry. The lookup is not checked for null, so a
// theme passed here must have an entry. Being children of viewSteps, the panels can later be found
// and hidden together, whichever theme they belong to.
QList<GuidedModeStep*> UIGenerateScreenGuidedMode::makeSteps(MODE theme) {
    QList<GuidedModeStep*> list;
    for (const auto& asset : GuidedModeThemes::themeOf(theme)->steps)
        list.append(new GuidedModeStep(asset.title, asset.hint, asset.sections, viewSteps));
    return list;
}

// Gives the list made in the constructor, or null for NONE. With no default case, a compiler can
// warn when a new theme is not handled here.
QList<GuidedModeStep*>* UIGenerateScreenGuidedMode::stepsOf(MODE theme) {
    switch (theme) {
    case AI_GIRLFIREND_PHOTO:
        return &steps_ai_girlfriend_photo;
    case AI_GIRLFRIEND_ANIME:
        return &steps_ai_girlfriend_anime;
    case MY_AVATAR_ANIME:
        return &steps_my_avatar_anime;
    case COPY_POSE:
        return &steps_copy_pose;
    case CHANGE_FACE:
        return &steps_change_face;
    case CHANGE_CLOTH:
        return &steps_change_cloth;
    case NONE:
        break;
    }
    return nullptr;
}

// Looks the theme up afresh on each call, so the answer changes as soon as another number is
// stored. Null covers a missing manager, no chosen theme and a number outside the table.
const GuidedModeThemes::Theme* UIGenerateScreenGuidedMode::storedTheme() const {
    const AppManager* manager = AppManager::instance();
    return manager ? GuidedModeThemes::themeOf(manager->guidedMode()) : nullptr;
}

void UIGenerateScreenGuidedMode::StartOwnParts() {
    UIGenerateScreenImg2Img::StartOwnParts();
    const std::pair<UIButton*, MODE> choices[] = {
        {button_ai_girlfriend_photo, AI_GIRLFIREND_PHOTO},
        {button_ai_girlfriend_anime, AI_GIRLFRIEND_ANIME},
        {button_my_avatar_anime, MY_AVATAR_ANIME},
        {button_copy_pose, COPY_POSE},
        {button_change_face, CHANGE_FACE},
        {button_change_cloth, CHANGE_CLOTH},
    };
    // The copy in the capture is needed because lambdas before C++20 cannot capture a structured
    // binding directly.
    for (const auto& [button, theme] : choices)
        connect(button, &UIButton::clicked, this, [this, theme = theme] { ChooseTheme(theme); });
    // Both picture areas share the inherited add handler; AfterPick then decides by request type
    // what follows.
    connect(buttonAddImageInpaint, &UIButton::clicked, this,
            &UIGenerateScreenGuidedMode::OnAddImage);
    connect(buttonClearImageInpaint, &UIButton::clicked, this,
            &UIGenerateScreenGuidedMode::OnClearImageInpaint);
    connect(buttonEditImageInpaint, &UIButton::clicked, this,
            &UIGenerateScreenGuidedMode::OnEditImageInpaint);
    // A holder becomes active or inactive as its picture comes and goes, so this keeps Next up to
    // date while a panel is open.
    for (UIView* holder : {imageInputHolder, imageInputHolderInpaint})
        connect(holder, &UIView::activeChanged, this,
                &UIGenerateScreenGuidedMode::GatePictureSteps);
}

// An active holder stands for a picture that is present. Which holder counts depends on the
// request type, so LoadSteps must have run for the current theme.
void UIGenerateScreenGuidedMode::GatePictureSteps() {
    const UIView* holder =
        requestType == RequestType::INPAINT ? imageInputHolderInpaint : imageInputHolder;
    for (GuidedModeStep* step : steps)
        step->requirePicture(holder->active());
}

void UIGenerateScreenGuidedMode::RefreshForm() {
    const GuidedModeThemes::Theme* theme = storedTheme();
    // The strips receive the theme's filters and request type before the inherited refresh, so
    // they are not refreshed with those of an earlier theme.
    for (AiNetworkViewGuidedScreen* strip : m_guidedStrips) {
        strip->stylesFilter = styleFilter;
        strip->contentTypeFilter =
            theme ? theme->contentTypeFilter : std::vector<AiData::ContentType>{};
        strip->SetRequestType(requestType);
        strip->AdoptShownCheckpoint();
    }
    UIGenerateScreenImg2Img::RefreshForm();
    RefreshInputArea();
}

// Inpainting fills its own area, the two other picture types the inherited one, and a text theme
// has no picture to load.
void UIGenerateScreenGuidedMode::RefreshInputArea() {
    switch (requestType) {
    case RequestType::INPAINT:
        RefreshImageInputInpaint();
        break;
    case RequestType::IMG2IMG:
    case RequestType::POSE:
        RefreshImageInput();
        break;
    default:
        break;
    }
}

// A stored value outside the table (written by a later version, say) would
// leave an empty step view with no way on or back: it shows the chooser.
void UIGenerateScreenGuidedMode::AfterEnable() {
    if (storedTheme())
        Resume();
    else
        Reset();
}

void UIGenerateScreenGuidedMode::Reset() {
    // A text theme left without a job gives the text screen its own back.
    if (const GuidedModeThemes::Theme* left = storedTheme(); left && left->variant == Variant::TEXT)
        restoreStoredConfig(left->requestType);
    // Cleared after the check above, since storedTheme returns null from here on and the text
    // configuration would not be restored.
    storeTheme(NONE);
    storeStepIndex(0);
    viewChooseAction->setActive(true);
    viewSteps->setActive(false);
    // Goes through the panels of every theme, so it need not know which one was open.
    for (GuidedModeStep* panel : viewSteps->findChildren<GuidedModeStep*>())
        panel->setActive(false);
}

void UIGenerateScreenGuidedMode::Resume() {
    viewChooseAction->setActive(false);
    viewSteps->setActive(true);
    // Loading comes first: the refresh needs the theme's request type and filters, and ShowStep
    // needs its panels.
    LoadSteps();
    RefreshForm();
    ShowStep(AppManager::instance()->guidedModeStepIndex());
}

void UIGenerateScreenGuidedMode::ChooseTheme(MODE theme) {
    viewChooseAction->setActive(false);
    viewSteps->setActive(true);
    // Must come before LoadSteps, which reads the theme from the stored number and not from this
    // argument.
    storeTheme(theme);
    LoadSteps();
    // A text theme works in the text screen's configuration: what the user
    // left there is stored first, to come back after the theme.
    // Its panels advise a portrait of one person, so that is what they start
    // from; the stored form is not touched.
    if (const GuidedModeThemes::Theme* chosen = storedTheme();
        chosen && chosen->variant == Variant::TEXT)
        if (PromptConfig* promptConfig = config()) {
            // Saving before the lines below keeps the user's own size and picture count on disk.
            // Saved after them, the portrait and the count of 1 would be what the restore brings
            // back.
            promptConfig->save();
            const QSizeF portrait = AppManager::getImageSize(AppManager::ImageSize::SIZE_PORTRAIT);
            promptConfig->width = int(portrait.width());
            promptConfig->height = int(portrait.height());
            promptConfig->batch_size = 1;
        }
    RefreshForm();
    // An index left from an earlier theme is overwritten, so closing the app now resumes on the
    // first panel.
    storeStepIndex(0);
    ShowStep(0);
}

// Sets the panels, request type and style filter of the stored theme together. Without a theme it
// leaves the earlier values alone and sends no signal.
void UIGenerateScreenGuidedMode::LoadSteps() {
    const AppManager* manager = AppManager::instance();
    const GuidedModeThemes::Theme* theme = storedTheme();
    if (!theme)
        return;
    // Copies a list of pointers; the panels still belong to viewSteps. The check above rules out
    // NONE, for which stepsOf returns null.
    steps = *stepsOf(MODE(manager->guidedMode()));
    requestType = theme->requestType;
    styleFilter = theme->styleFilter;
    emit stepsChanged();
}

void UIGenerateScreenGuidedMode::ShowStep(int index) {
    // Hides the panels of all themes, not just this one's, so a panel left open by another theme
    // cannot show beside the new one.
    for (GuidedModeStep* panel : viewSteps->findChildren<GuidedModeStep*>())
        panel->setActive(false);
    const int count = int(steps.size());
    if (count == 0)
        return;
    // A stored index beyond the list (an older app's longer theme) shows the
    // last panel rather than none, which would leave no way on or back.
    const int i = std::clamp(index, 0, count - 1);
    GuidedModeStep* step = steps[i];
    const bool isLast = count == i + 1;
    // Index 0 of three panels reads "Step 1/3". A stored 5 with four panels is clamped to 3, reads
    // "Step 4/4" and makes Next the Generate button.
    step->textStep->setText(QStringLiteral("Step %1/%2").arg(i + 1).arg(count));
    const QString nextText = isLast ? QStringLiteral("Generate") : QStringLiteral("Next");
    step->textButtonNextText->setText(nextText);
    step->buttonNext->setText(nextText);
    if (isLast)
        step->onButtonNext = [this] { GenerateFromLastStep(); };
    else
        step->onButtonNext = [this, i] {
            // The index is stored before the panel changes, so an app closed on the new panel
            // resumes there. It was copied into the handler, which stays right after this call
            // ends.
            storeStepIndex(i + 1);
            ShowStep(i + 1);
        };
    // There is no panel before the first, so Back returns to the chooser and forgets the theme.
    if (i == 0)
        step->onButtonBack = [this] { Reset(); };
    else
        step->onButtonBack = [this, i] {
            storeStepIndex(i - 1);
            ShowStep(i - 1);
        };
    // Run before the panel is shown, so Next and its reason are already right. No holder signal
    // need have come since the steps were loaded.
    GatePictureSteps();
    step->setActive(true);
}

void UIGenerateScreenGuidedMode::GenerateFromLastStep() {
    OnGenerateButton();
}

void UIGenerateScreenGuidedMode::OnGenerateButton() {
    AppManager* manager = AppManager::instance();
    PromptConfig* promptConfig = config();
    if (!manager || !promptConfig) {
        Log::error(QStringLiteral("Generate: the app has not finished starting"), Log::ui());
        return;
    }
    // Taken before the stored number is cleared. The pointer leads into the fixed table, so it
    // stays usable afterwards.
    const GuidedModeThemes::Theme* theme = storedTheme();
    // Whatever happens next, the next visit starts from the chooser.
    storeTheme(NONE);
    if (!theme)
        return;
    switch (theme->variant) {
    case Variant::TEXT:
        manager->AddPromptHistory(promptConfig->positive_prompt);
        // Not saved, unlike the picture themes, because the disk still holds the text form that
        // ChooseTheme put there.
        TakeFormSettings(*promptConfig, false);
        startJob(requestType);
        // Asked for after the job is started, which has to work from the theme's settings and not
        // from the restored ones.
        restoreStoredConfigAfterJob(requestType);
        return;
    case Variant::IMAGE:
        if (!TakePictureFormSettings(false, *promptConfig))
            return;
        // A change to which variants fix this count or clip_skip must be repeated in
        // fixedPictureCount and fixedClipSkip.
        promptConfig->batch_size = 1;
        promptConfig->clip_skip = 2;
        break;
    case Variant::POSE:
        if (!TakePictureFormSettings(false, *promptConfig))
            return;
        promptConfig->batch_size = 1;
        promptConfig->controlnet_useDepth = true;
        promptConfig->controlnet_pose_module = QStringLiteral("openpose");
        promptConfig->controlnet_weight = 1;
        // Steps from 0 to 1 let the pose guide the whole run, whatever range was set on the pose
        // screen.
        promptConfig->controlnet_startStep = 0;
        promptConfig->controlnet_endStep = 1;
        break;
    case Variant::INPAINT:
        if (!TakePictureFormSettings(true, *promptConfig))
            return;
        // Redraws only the painted area at full resolution, which suits a theme that changes one
        // part of a photo.
        promptConfig->inpaint_full_res = true;
        break;
    }
    // Reached by the picture variants alone, as the text variant starts its job and returns above.
    startJob(requestType);
}

// The theme's own values are set after this, so they reach the job but
// not the stored configuration that the ordinary screens show.
void UIGenerateScreenGuidedMode::TakeFormSettings(PromptConfig& promptConfig, bool store) {
    // Copies the form into the configuration and, if asked, stores it. The log line comes before
    // the theme's later overrides, so it shows the form's values.
    copyInto(promptConfig);
    // The slider counts in tenths here: 7 becomes a strength of 0.7.
    promptConfig.denoise_strength = sliderDenoise->value() / 10;
    Log::info(promptConfig.Serialize(), Log::ui());
    if (store)
        promptConfig.save();
}

// A picture theme: refused without its picture (and mask); otherwise the
// form's settings, then the picture's size.
bool UIGenerateScreenGuidedMode::TakePictureFormSettings(bool needsMask,
                                                         PromptConfig& promptConfig) {
    // Refusing before anything is copied leaves the configuration as it was.
    if (!RequireImage(needsMask, QStringLiteral("Please add image and mask")))
        return false;
    TakeFormSettings(promptConfig, true);
    // Set after the save, so the picture's size goes to the job while the stored width and height
    // stay the form's own.
    promptConfig.width = imageTexture().width();
    promptConfig.height = imageTexture().height();
    return true;
}

// True for the variants where OnGenerateButton overwrites batch_size with 1; a picture count
// chosen on the form would have no effect there.
bool UIGenerateScreenGuidedMode::fixedPictureCount() const {
    const GuidedModeThemes::Theme* theme = storedTheme();
    return theme && (theme->variant == Variant::IMAGE || theme->variant == Variant::POSE);
}

// Matches the one variant for which OnGenerateButton sets clip_skip itself, to 2.
bool UIGenerateScreenGuidedMode::fixedClipSkip() const {
    const GuidedModeThemes::Theme* theme = storedTheme();
    return theme && theme->variant == Variant::IMAGE;
}

// Inpainting needs a mask as well, so a picked photo goes straight to the mask editor; the other
// types just show the picture.
void UIGenerateScreenGuidedMode::AfterPick() {
    if (requestType == RequestType::INPAINT)
        OnEditImageInpaint();
    else
        RefreshImageInput();
}

void UIGenerateScreenGuidedMode::RefreshImageInputInpaint() {
    const PromptConfig* promptConfig = config();
    // Shown only if a path is set and the picture loads, so a file that has since disappeared
    // counts as no picture and Next is blocked.
    const bool shown = promptConfig && promptConfig->imageInputPath &&
                       LoadImageInto(*promptConfig->imageInputPath, imageInputInpaint,
                                     PICTURE_MARGIN, imageInputViewInpaint);
    imageInputHolderInpaint->setActive(shown);
    imageInputInpaint->setVisible(shown);
    if (!shown)
        ForgetImage(imageInputViewInpaint);
    // Testing shown first skips the mask when there is no picture, and also guards the
    // configuration pointer, which may be null.
    const bool withMask = shown && promptConfig->imageMaskPath &&
                          LoadImageInto(*promptConfig->imageMaskPath, imageMaskInpaint,
                                        PICTURE_MARGIN, imageInputViewInpaint);
    imageMaskInpaint->setVisible(withMask);
    buttonEditImageInpaint->setVisible(shown);
    // The loader writes the shared size text; this area shows its own copy.
    textSizeInpaint->setText(textSize->text());
}

void UIGenerateScreenGuidedMode::OnClearImageInpaint() {
    if (PromptConfig* promptConfig = config()) {
        // The mask was painted for this picture, so both go together, and saving at once keeps
        // them from returning at the next start.
        promptConfig->imageInputPath.reset();
        promptConfig->imageMaskPath.reset();
        promptConfig->save();
    }
    // Runs even without a configuration; it deactivates the holder, and that signal blocks Next on
    // the picture panels.
    RefreshImageInputInpaint();
}

void UIGenerateScreenGuidedMode::OnEditImageInpaint() {
    EditMaskOfShownPicture();
}

} // namespace Tavelo
