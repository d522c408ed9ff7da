#pragma once

#include "screens/generate/form/UIGenerateScreenImageInput.h"

namespace Tavelo {

// Pose copying: a new picture in the pose (and, with depth, the depth) of
// the input picture, through the conditioning models' weight and the part
// of the sampling steps they act on.
class UIGenerateScreenPose : public Tavelo::UIGenerateScreenImageInput {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the scene manager")
    Q_PROPERTY(
        Tavelo::UIDropdown* dropdownPosePreprocessor MEMBER dropdownPosePreprocessor CONSTANT)
    Q_PROPERTY(Tavelo::UIToggle* toggleDepgthPreprocessor MEMBER toggleDepgthPreprocessor CONSTANT)
    Q_PROPERTY(Tavelo::UISlider* sliderWeight MEMBER sliderWeight CONSTANT)
    Q_PROPERTY(Tavelo::UISlider* sliderStartStep MEMBER sliderStartStep CONSTANT)
    Q_PROPERTY(Tavelo::UISlider* sliderEndStep MEMBER sliderEndStep CONSTANT)
public:
    explicit UIGenerateScreenPose(QObject* parent = nullptr);

    void PopulateAdvancedSettings() override;
    void OnGenerateButton() override;

    UIDropdown* dropdownPosePreprocessor;
    UIToggle* toggleDepgthPreprocessor;
    UISlider* sliderWeight;
    UISlider* sliderStartStep;
    UISlider* sliderEndStep;
};

} // namespace Tavelo
