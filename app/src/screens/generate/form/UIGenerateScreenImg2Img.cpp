/*
 * Runs image-to-image jobs by adding a denoise slider to the picture form. The slider is filled
 * from the configuration on each refresh and written back only on Generate, together with the
 * picture's size.
 */
#include "screens/generate/form/UIGenerateScreenImg2Img.h"

#include "screens/generate/form/ImageInputControls.h"

namespace Tavelo {

UIGenerateScreenImg2Img::UIGenerateScreenImg2Img(QObject* parent)
    : UIGenerateScreenImg2Img(RequestType::IMG2IMG, false, parent) {}

UIGenerateScreenImg2Img::UIGenerateScreenImg2Img(RequestType type, bool sizeButtons,
                                                 QObject* parent)
    : UIGenerateScreenImageInput(type, {}, sizeButtons, parent)
    , sliderDenoise(ImageInputControls::denoiseSlider(10, this)) {}

void UIGenerateScreenImg2Img::PopulateAdvancedSettings() {
    UIGenerateScreen::PopulateAdvancedSettings();
    // The slider works in tenths: a strength of 0.7 is shown as 7.
    if (const PromptConfig* promptConfig = config())
        sliderDenoise->setValue(promptConfig->denoise_strength * 10);
}

void UIGenerateScreenImg2Img::OnGenerateButton() {
    if (!RequireImage(false, QStringLiteral("Please add image and mask")))
        return;
    PromptConfig& promptConfig = *config();
    // The job takes its size from the picture's pixels. These values must be set before the base
    // call, which saves the configuration and starts the job.
    promptConfig.width = imageTexture().width();
    promptConfig.height = imageTexture().height();
    promptConfig.denoise_strength = sliderDenoise->value() / 10;
    UIGenerateScreen::OnGenerateButton();
}

} // namespace Tavelo
