#pragma once

#include "screens/generate/form/PromptExtrasControls.h"
#include "ui/UIDropdown.h"
#include "ui/UISlider.h"
#include "ui/UIToggle.h"

class QObject;

namespace Tavelo {

class PromptConfig;

// The controls as QML properties, for the class that carries them (moc
// expands the macro like any other).
#define MUREVA_ADVANCED_SETTING_PROPERTIES                                                         \
    Q_PROPERTY(Tavelo::UISlider* sliderSteps MEMBER sliderSteps CONSTANT)                          \
    Q_PROPERTY(Tavelo::UISlider* sliderCfgScale MEMBER sliderCfgScale CONSTANT)                    \
    Q_PROPERTY(Tavelo::UIDropdown* dropdownSampler MEMBER dropdownSampler CONSTANT)                \
    Q_PROPERTY(Tavelo::UIToggle* toggleBatchSize1 MEMBER toggleBatchSize1 CONSTANT)                \
    Q_PROPERTY(Tavelo::UIToggle* toggleBatchSize4 MEMBER toggleBatchSize4 CONSTANT)                \
    Q_PROPERTY(Tavelo::UIToggle* toggleClipSkip1 MEMBER toggleClipSkip1 CONSTANT)                  \
    Q_PROPERTY(Tavelo::UIToggle* toggleClipSkip2 MEMBER toggleClipSkip2 CONSTANT)                  \
    Q_PROPERTY(Tavelo::UIToggle* toggleRestoreFaceOn MEMBER toggleRestoreFaceOn CONSTANT)          \
    Q_PROPERTY(Tavelo::UIToggle* toggleRestoreFaceOff MEMBER toggleRestoreFaceOff CONSTANT)        \
    Q_PROPERTY(Tavelo::PromptExtrasControls* promptExtras MEMBER promptExtras CONSTANT)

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
