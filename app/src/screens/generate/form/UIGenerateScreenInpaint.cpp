/*
 * Runs inpainting jobs, which need both an input picture and a mask. The mask is loaded as an
 * overlay after the input picture and can be changed in the mask editor. Denoise strength and fill
 * area are shown from the configuration and written back only on Generate, before the base class
 * saves and starts the job.
 */
#include "screens/generate/form/UIGenerateScreenInpaint.h"

#include "screens/generate/form/ImageInputControls.h"

namespace Tavelo {

UIGenerateScreenInpaint::UIGenerateScreenInpaint(QObject* parent)
    : UIGenerateScreenImageInput(RequestType::INPAINT, {}, true, parent)
    , buttonEditImage(new UIButton(this))
    , imageMask(new UIPicture(this))
    , sliderDenoise(ImageInputControls::denoiseSlider(10, this))
    , toogleFillAreaWholeImage(new UIToggle(this))
    , toogleFillAreaMaskOnly(new UIToggle(this)) {
    buttonEditImage->setText(QStringLiteral("Edit mask"));
    imageMask->setVisible(false);
    AdvancedSettingControls::pair(toogleFillAreaWholeImage, toogleFillAreaMaskOnly);
}

void UIGenerateScreenInpaint::StartOwnParts() {
    UIGenerateScreenImageInput::StartOwnParts();
    connect(buttonEditImage, &UIButton::clicked, this, &UIGenerateScreenInpaint::OnEditImage);
}

// Called at the end of RefreshImageInput, when the input's visibility is settled; without a
// visible input the mask is not even loaded. After a successful load imageTexture() is the mask.
void UIGenerateScreenInpaint::RefreshOverlays() {
    const PromptConfig* promptConfig = config();
    const bool withMask =
        imageInput->visible() && promptConfig && promptConfig->imageMaskPath &&
        LoadImageInto(*promptConfig->imageMaskPath, imageMask, PICTURE_MARGIN, imageInputView);
    imageMask->setVisible(withMask);
    buttonEditImage->setVisible(imageInput->visible());
}

void UIGenerateScreenInpaint::PopulateAdvancedSettings() {
    UIGenerateScreen::PopulateAdvancedSettings();
    if (const PromptConfig* promptConfig = config()) {
        sliderDenoise->setValue(promptConfig->denoise_strength * 10);
        // One flag feeds two opposite toggles, and OnGenerateButton reads back only the first, so
        // the two must stay paired.
        toogleFillAreaWholeImage->setIsOn(promptConfig->inpaint_full_res);
        toogleFillAreaMaskOnly->setIsOn(!promptConfig->inpaint_full_res);
    }
}

void UIGenerateScreenInpaint::OnEditImage() {
    EditMaskOfShownPicture();
}

void UIGenerateScreenInpaint::OnGenerateButton() {
    if (!RequireImage(true, QStringLiteral("Please add image and mask")))
        return;
    PromptConfig& promptConfig = *config();
    // RequireImage has passed, so a picture is loaded; its pixel size replaces whatever the size
    // buttons had set.
    promptConfig.width = imageTexture().width();
    promptConfig.height = imageTexture().height();
    promptConfig.denoise_strength = sliderDenoise->value() / 10;
    promptConfig.inpaint_full_res = toogleFillAreaWholeImage->isOn();
    UIGenerateScreen::OnGenerateButton();
}

} // namespace Tavelo
