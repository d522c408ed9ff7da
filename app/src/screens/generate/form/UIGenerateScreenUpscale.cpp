#include "screens/generate/form/UIGenerateScreenUpscale.h"

#include "screens/generate/form/ImageInputControls.h"

namespace Tavelo {

UIGenerateScreenUpscale::UIGenerateScreenUpscale(QObject* parent)
    : UIGenerateScreenImageInput(RequestType::UPSCALE, {.limitSize = false, .preview = false},
                                 false, parent)
    , sliderDenoise(ImageInputControls::denoiseSlider(100, this))
    , toogleScaleBy2(new UIToggle(this))
    , toogleScaleBy4(new UIToggle(this)) {
    sliderDenoise->setWholeNumbers(true);
    AdvancedSettingControls::pair(toogleScaleBy2, toogleScaleBy4);
}

void UIGenerateScreenUpscale::PopulateAdvancedSettings() {
    UIGenerateScreen::PopulateAdvancedSettings();
    if (const PromptConfig* promptConfig = config()) {
        sliderDenoise->setValue(promptConfig->denoise_strength * 100);
        // A configuration never upscaled holds 1: the screen then offers 2,
        // as the viewer's dialog does, so one of the choices is always on.
        toogleScaleBy2->setIsOn(promptConfig->scaleBy != 4);
        toogleScaleBy4->setIsOn(promptConfig->scaleBy == 4);
    }
}

void UIGenerateScreenUpscale::OnGenerateButton() {
    // A picture that can no longer be read is refused too: the job would
    // otherwise reach the back end without one.
    if (!RequireImage(false, QStringLiteral("Please add an image")))
        return;
    PromptConfig& promptConfig = *config();
    promptConfig.denoise_strength = sliderDenoise->value() / 100;
    promptConfig.scaleBy = toogleScaleBy2->isOn() ? 2 : 4;
    if (ResultTooLarge(imageTexture().width(), imageTexture().height(), promptConfig.scaleBy)) {
        RefuseTooLarge(*uiNotifications);
        return;
    }
    UIGenerateScreen::OnGenerateButton();
}

bool UIGenerateScreenUpscale::ResultTooLarge(int width, int height, int scaleBy) {
    return width * scaleBy > MAX_RESULT_LENGTH && height * scaleBy > MAX_RESULT_LENGTH;
}

void UIGenerateScreenUpscale::RefuseTooLarge(UINotifications& notifications) {
    notifications.LaunchFailNotification(
        QStringLiteral("image size too large"),
        QStringLiteral("Please use a smaller image or set scale by to lower value"));
}

} // namespace Tavelo
