/*
 * Lets the user upscale the previewed artwork with settings of their own. Start fills the dialog
 * from the stored upscale configuration; OnOk replaces that configuration with the artwork's,
 * writes the dialog's values over it, saves it and raises onOkDelegate. The handler subscribed in
 * OfferFromViewer then checks the result's size and starts the job or refuses it. The order
 * matters, because that check reads the scale from the configuration OnOk has just written.
 */
#include "screens/generate/form/PopupUpScale.h"

#include "core/AppManager.h"
#include "platform/Log.h"
#include "screens/generate/form/AdvancedSettingControls.h"
#include "screens/generate/form/GenerateImageCall.h"
#include "screens/generate/form/UIGenerateScreenUpscale.h"
#include "ui/LoadImageFromURL.h"
#include "ui/UINotifications.h"

#include <QPointer>
#include <cmath>

namespace Tavelo {

namespace {

// The strength of one slider position: 20 positions span 0 to 1, and position 13 means 0.65.
constexpr float DENOISE_STEP = 0.05f;

} // namespace

PopupUpScale::PopupUpScale(QObject* parent)
    : UIDialog(parent)
    , toggleScaleBy2(new UIToggle(this))
    , toggleScaleBy4(new UIToggle(this))
    , sliderDenoise(new UISlider(this))
    , sliderSteps(new UISlider(this))
    , sliderCfgScale(new UISlider(this))
    , dropdownSampler(new UIDropdown(this))
    , buttonUpscale(new UIButton(this))
    , buttonRestore(new UIButton(this))
    , buttonCancel(new UIButton(this)) {
    AdvancedSettingControls::pair(toggleScaleBy2, toggleScaleBy4);
    buttonUpscale->setText(QStringLiteral("Upscale"));
    buttonRestore->setText(QStringLiteral("Restore last used settings"));
    buttonCancel->setText(QStringLiteral("Cancel"));
    connect(buttonUpscale, &UIButton::clicked, this, &PopupUpScale::OnOk);
    connect(buttonRestore, &UIButton::clicked, this, &PopupUpScale::OnRestoreDefault);
    connect(buttonCancel, &UIButton::clicked, this, &PopupUpScale::OnCancel);
    // Whole slider positions: denoise in steps of 0.05, guidance in halves.
    sliderDenoise->setWholeNumbers(true);
    sliderDenoise->setMaxValue(20);
    sliderSteps->setWholeNumbers(true);
    sliderSteps->setMaxValue(50);
    sliderSteps->setMinValue(10);
    sliderCfgScale->setWholeNumbers(true);
    sliderCfgScale->setMaxValue(40);
    sliderCfgScale->setMinValue(2);
}

PopupUpScale* PopupUpScale::OfferFromViewer(QObject* viewer, GenerateImageCall::Handler startJob,
                                            UINotifications* notifications) {
    PopupUpScale* popup =
        OpenDialog<PopupUpScale>(viewer, QStringLiteral("PopupUpScale.qml"), [](PopupUpScale&) {});
    // The notifications may be destroyed before OK is pressed, or never have been given; a refusal
    // then starts no job and shows no message.
    const QPointer<UINotifications> refusals(notifications);
    popup->onOkDelegate.subscribe([refusals, startJob] {
        if (!resultTooLarge()) {
            startJob(RequestType::UPSCALE);
            return;
        }
        if (refusals)
            UIGenerateScreenUpscale::RefuseTooLarge(*refusals);
    });
    return popup;
}

// Raised only by OK, once it has found the previewed entry.
bool PopupUpScale::resultTooLarge() {
    AppManager* manager = AppManager::instance();
    const int index = manager->previewArtworkIndex;
    const Artwork& artwork = manager->previewArtworkList[size_t(index)];
    const int scaleBy = manager->getPromptConfig(RequestType::UPSCALE)->scaleBy;
    return UIGenerateScreenUpscale::ResultTooLarge(artwork.width, artwork.height, scaleBy);
}

// The options go in first, since showing the configuration looks its sampler up among them.
void PopupUpScale::Start() {
    dropdownSampler->setOptions(AiData::SAMPLERS);
    OnRestoreDefault();
}

// Edits made in the dialog since it opened are overwritten by the live upscale configuration.
void PopupUpScale::OnRestoreDefault() {
    if (AppManager* manager = AppManager::instance())
        showConfig(*manager->getPromptConfig(RequestType::UPSCALE));
}

void PopupUpScale::showConfig(const PromptConfig& config) {
    // A configuration never upscaled holds 1: the dialog then offers 2, since
    // with neither choice on OK would keep 1 and the job would not enlarge.
    toggleScaleBy2->setIsOn(config.scaleBy != 4);
    toggleScaleBy4->setIsOn(config.scaleBy == 4);
    // nearbyint: to the nearest whole number, halves to the even one.
    sliderDenoise->setValue(std::nearbyint(config.denoise_strength / DENOISE_STEP));
    sliderSteps->setValue(float(config.steps));
    // Two positions per unit of guidance: 7 shows as 14, and 7.25 gives 14.5, which rounds to 14.
    sliderCfgScale->setValue(std::nearbyint(config.cfg * 2));
    // A missing or unlisted sampler falls back to the first option.
    const qsizetype sampler =
        config.sampler_index ? dropdownSampler->options().indexOf(*config.sampler_index) : -1;
    dropdownSampler->setValue(sampler < 0 ? 0 : int(sampler));
}

void PopupUpScale::OnOk() {
    AppManager* manager = AppManager::instance();
    // A missing manager gives -1, so the range check below covers it as well.
    const int index = manager ? manager->previewArtworkIndex : -1;
    if (!manager || index < 0 || index >= int(manager->previewArtworkList.size())) {
        Log::error(QStringLiteral("Upscale: no artwork is previewed"), Log::ui());
        popup()->Close();
        return;
    }
    const Artwork& artwork = manager->previewArtworkList[size_t(index)];
    // The artwork's own settings come first, so whatever the dialog does not offer, such as the
    // prompt, carries over. The reference is taken after the replacement, so that the writes below
    // land in the configuration now in force.
    manager->replacePromptConfig(RequestType::UPSCALE, artwork.promptConfig);
    PromptConfig& config = *manager->getPromptConfig(RequestType::UPSCALE);
    // One artwork goes in, so one picture is asked for even if the artwork came from a batch of
    // four.
    config.batch_size = 1;
    // With neither toggle on, the scale that came with the artwork's configuration stays.
    if (toggleScaleBy2->isOn())
        config.scaleBy = 2;
    if (toggleScaleBy4->isOn())
        config.scaleBy = 4;
    config.denoise_strength = sliderDenoise->value() * DENOISE_STEP;
    config.steps = int(sliderSteps->value());
    config.cfg = std::trunc(sliderCfgScale->value() * 0.5f);
    config.sampler_index = dropdownSampler->valueText();
    config.imageInputPath = LoadImageFromURL::GetCachePathFromURL(artwork.imageUrl);
    // The copied settings may carry the request type that made the artwork, so it is set before
    // saving.
    config.requestType = RequestType::UPSCALE;
    config.save();
    // The viewer's delegate starts the job, which replaces the viewer's
    // screen, and this dialog goes with it.
    const QPointer<PopupUpScale> self(this);
    if (onOkDelegate.hasHandlers())
        onOkDelegate.raise();
    // After a refusal the dialog still exists and is closed here.
    if (self)
        popup()->Close();
}

void PopupUpScale::OnCancel() {
    popup()->Close();
}

} // namespace Tavelo
