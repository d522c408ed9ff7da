#pragma once

#include "ui/UISlider.h"

namespace Tavelo::ImageInputControls {

// A denoise slider from 0 to `maxValue` (the strength times that scale).
UISlider* denoiseSlider(float maxValue, QObject* owner);

} // namespace Tavelo::ImageInputControls
