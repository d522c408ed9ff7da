#pragma once

#include "screens/generate/form/PromptExtrasControls.h"
#include "ui/UIDropdown.h"
#include "ui/UISlider.h"
#include "ui/UIToggle.h"

class QObject;

namespace Tavelo {

class PromptConfig;

// The sampler settings as controls: steps and guidance sliders, the sampler
// dropdown, three pairs of toggles, each pair one choice of two (turning
// one on turns its partner off), and the negative prompt and seed. The generation screen and the
// settings popup both carry them.
struct AdvancedSettingControls {
    explicit AdvancedSettingControls(QObject* owner);

    // The controls showing `config`.
    void showConfig(const PromptConfig& config);
    // The controls' values written into `config` (not saved).
    void copyInto(PromptConfig& config) const;
    // Two toggles of which turning one on turns the other off.
    static void pair(UIToggle* first, UIToggle* second);

    UISlider* sliderSteps;
    UISlider* sliderCfgScale;
    UIDropdown* dropdownSampler;
    UIToggle* toggleBatchSize1;
    UIToggle* toggleBatchSize4;
    UIToggle* toggleClipSkip1;
    UIToggle* toggleClipSkip2;
    UIToggle* toggleRestoreFaceOn;
    UIToggle* toggleRestoreFaceOff;
    PromptExtrasControls* promptExtras;
};

} // namespace Tavelo
