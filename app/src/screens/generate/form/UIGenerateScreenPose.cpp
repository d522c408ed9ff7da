/*
 * Carries the pose controls between the screen and the configuration. Populating reads the stored
 * values into the controls; generating checks for a picture, writes the values back with the
 * picture's size, then hands over to the base screen. Two signal handlers set up in the
 * constructor keep the start slider from staying past the end slider.
 */
#include "screens/generate/form/UIGenerateScreenPose.h"

#include "screens/generate/form/PosePreprocessors.h"

namespace Tavelo {

UIGenerateScreenPose::UIGenerateScreenPose(QObject* parent)
    : UIGenerateScreenImageInput(RequestType::POSE, {}, false, parent)
    , dropdownPosePreprocessor(new UIDropdown(this))
    , toggleDepgthPreprocessor(new UIToggle(this))
    , sliderWeight(new UISlider(this))
    , sliderStartStep(new UISlider(this))
    , sliderEndStep(new UISlider(this)) {
    dropdownPosePreprocessor->setOptions(PosePreprocessors::labels());
    // Above twice the weight the pose overrides the prompt entirely.
    sliderWeight->setMaxValue(2);
    sliderEndStep->setValue(1);
    // The pose guides the steps from start to end: an end before the start
    // would guide none, so moving one past the other takes the other along.
    connect(sliderStartStep, &UISlider::valueChanged, this, [this](float start) {
        // With the end at 0.4, moving the start to 0.7 sets the end to 0.7. The other handler then
        // finds 0.7 not above 0.7 and does nothing, so the pair cannot loop.
        if (sliderEndStep->value() < start)
            sliderEndStep->setValue(start);
    });
    connect(sliderEndStep, &UISlider::valueChanged, this, [this](float end) {
        if (sliderStartStep->value() > end)
            sliderStartStep->setValue(end);
    });
}

void UIGenerateScreenPose::PopulateAdvancedSettings() {
    UIGenerateScreen::PopulateAdvancedSettings();
    const PromptConfig* promptConfig = config();
    if (!promptConfig)
        return;
    sliderWeight->setValue(promptConfig->controlnet_weight);
    // The start is set before the end, and may push the old end along. From a shown 0 to 0.3, a
    // stored 0.5 to 0.8 first gives 0.5 to 0.5, then the end moves to 0.8.
    sliderStartStep->setValue(promptConfig->controlnet_startStep);
    sliderEndStep->setValue(promptConfig->controlnet_endStep);
    dropdownPosePreprocessor->setValue(
        PosePreprocessors::indexOfName(promptConfig->controlnet_pose_module));
    toggleDepgthPreprocessor->setIsOn(promptConfig->controlnet_useDepth);
}

void UIGenerateScreenPose::OnGenerateButton() {
    if (!RequireImage(false, QStringLiteral("Please add image and mask")))
        return;
    PromptConfig& promptConfig = *config();
    // The input picture's own size replaces the configured one, so the job asks for the same
    // shape.
    promptConfig.width = imageTexture().width();
    promptConfig.height = imageTexture().height();
    promptConfig.controlnet_useDepth = toggleDepgthPreprocessor->isOn();
    promptConfig.controlnet_pose_module =
        PosePreprocessors::nameOfIndex(dropdownPosePreprocessor->value());
    promptConfig.controlnet_weight = sliderWeight->value();
    promptConfig.controlnet_startStep = sliderStartStep->value();
    promptConfig.controlnet_endStep = sliderEndStep->value();
    UIGenerateScreen::OnGenerateButton();
}

} // namespace Tavelo
