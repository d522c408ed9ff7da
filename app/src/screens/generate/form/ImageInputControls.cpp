/*
 * Makes a slider that belongs to the given owner, setting only its maximum.
 */
#include "screens/generate/form/ImageInputControls.h"

namespace Tavelo::ImageInputControls {

UISlider* denoiseSlider(float maxValue, QObject* owner) {
    auto* slider = new UISlider(owner);
    slider->setMaxValue(maxValue);
    return slider;
}

} // namespace Tavelo::ImageInputControls
