#pragma once

#include "screens/generate/form/UIGenerateScreenImageInput.h"

namespace Tavelo {

// Upscaling: the picture drawn again at two or four times its size, tile by
// tile. Any size of picture is taken; the result must stay within the back
// end's limit in at least one direction.
class UIGenerateScreenUpscale : public Tavelo::UIGenerateScreenImageInput {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the scene manager")
    Q_PROPERTY(Tavelo::UISlider* sliderDenoise MEMBER sliderDenoise CONSTANT)
    Q_PROPERTY(Tavelo::UIToggle* toogleScaleBy2 MEMBER toogleScaleBy2 CONSTANT)
    Q_PROPERTY(Tavelo::UIToggle* toogleScaleBy4 MEMBER toogleScaleBy4 CONSTANT)
public:
    static constexpr int MAX_RESULT_LENGTH = 2048;
    // Whether upscaling a picture of that size gives a result too large both
    // ways; the refusal a user then sees.
    static bool ResultTooLarge(int width, int height, int scaleBy);
    static void RefuseTooLarge(UINotifications& notifications);

    explicit UIGenerateScreenUpscale(QObject* parent = nullptr);

    void PopulateAdvancedSettings() override;
    void OnGenerateButton() override;

    UISlider* sliderDenoise;
    UIToggle* toogleScaleBy2;
    UIToggle* toogleScaleBy4;
};

} // namespace Tavelo
