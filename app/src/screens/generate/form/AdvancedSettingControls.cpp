/*
 * Carries the sampler settings between a PromptConfig and the controls, in both directions. The
 * constructor fixes the slider ranges and couples the toggles, showConfig fills the controls and
 * copyInto reads them back. The sampler dropdown gets no options here: the owner has to set them
 * before showConfig, which looks the sampler up in them.
 */
#include "screens/generate/form/AdvancedSettingControls.h"

#include "generation/PromptConfig.h"

#include <QObject>
#include <cmath>

namespace Tavelo {

// Only turning on is passed to the partner, so the two handlers cannot set each other off in a
// loop. Turning a toggle off leaves its partner alone, which means both can be off.
void AdvancedSettingControls::pair(UIToggle* first, UIToggle* second) {
    QObject::connect(first, &UIToggle::isOnChanged, second, [second](bool on) {
        if (on)
            second->setIsOn(false);
    });
    QObject::connect(second, &UIToggle::isOnChanged, first, [first](bool on) {
        if (on)
            first->setIsOn(false);
    });
}

AdvancedSettingControls::AdvancedSettingControls(QObject* owner)
    : sliderSteps(new UISlider(owner))
    , sliderCfgScale(new UISlider(owner))
    , dropdownSampler(new UIDropdown(owner))
    , toggleBatchSize1(new UIToggle(owner))
    , toggleBatchSize4(new UIToggle(owner))
    , toggleClipSkip1(new UIToggle(owner))
    , toggleClipSkip2(new UIToggle(owner))
    , toggleRestoreFaceOn(new UIToggle(owner))
    , toggleRestoreFaceOff(new UIToggle(owner))
    , promptExtras(new PromptExtrasControls(owner)) {
    // Ranges of the hosted models: more steps add time, not quality; guidance
    // beyond 20 burns the picture.
    sliderSteps->setWholeNumbers(true);
    sliderSteps->setMaxValue(50);
    sliderSteps->setMinValue(10);
    sliderCfgScale->setMaxValue(20);
    sliderCfgScale->setMinValue(1);
    pair(toggleBatchSize1, toggleBatchSize4);
    pair(toggleClipSkip1, toggleClipSkip2);
    pair(toggleRestoreFaceOn, toggleRestoreFaceOff);
}

void AdvancedSettingControls::showConfig(const PromptConfig& config) {
    sliderSteps->setValue(float(config.steps));
    sliderCfgScale->setValue(config.cfg);
    // A configuration without a sampler, or with one the dropdown does not list, shows the first
    // option.
    const qsizetype sampler =
        config.sampler_index ? dropdownSampler->options().indexOf(*config.sampler_index) : -1;
    dropdownSampler->setValue(sampler < 0 ? 0 : int(sampler));
    toggleBatchSize1->setIsOn(config.batch_size == 1);
    toggleBatchSize4->setIsOn(config.batch_size == 4);
    toggleClipSkip1->setIsOn(config.clip_skip == 1);
    toggleClipSkip2->setIsOn(config.clip_skip == 2);
    toggleRestoreFaceOn->setIsOn(config.restore_faces);
    toggleRestoreFaceOff->setIsOn(!config.restore_faces);
    promptExtras->showConfig(config);
}

// Only the first toggle of each pair is read, so with both off the batch size becomes 4 and clip
// skip 2.
void AdvancedSettingControls::copyInto(PromptConfig& config) const {
    config.batch_size = toggleBatchSize1->isOn() ? 1 : 4;
    config.clip_skip = toggleClipSkip1->isOn() ? 1 : 2;
    config.restore_faces = toggleRestoreFaceOn->isOn();
    config.steps = int(sliderSteps->value());
    // Guidance is cut to a whole number: 7.9 is stored as 7.
    config.cfg = std::trunc(sliderCfgScale->value());
    config.sampler_index = dropdownSampler->valueText();
    promptExtras->copyInto(config);
}

} // namespace Tavelo
