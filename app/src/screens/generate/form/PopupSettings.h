#pragma once

#include "generation/AiData.h"
#include "screens/generate/form/AdvancedSettingControls.h"
#include "ui/DialogOpener.h"

#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// The advanced generation controls on their own. The app opens it nowhere
// and its controls change no setting; closing it is all it does.
class PopupSettings : public UIDialog, public AdvancedSettingControls {
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupSettingsController)
    QML_UNCREATABLE("made by OpenDialog")
    Q_PROPERTY(Tavelo::UISlider* sliderSteps MEMBER sliderSteps CONSTANT)
    Q_PROPERTY(Tavelo::UISlider* sliderCfgScale MEMBER sliderCfgScale CONSTANT)
    Q_PROPERTY(Tavelo::UIDropdown* dropdownSampler MEMBER dropdownSampler CONSTANT)
    Q_PROPERTY(Tavelo::UIToggle* toggleBatchSize1 MEMBER toggleBatchSize1 CONSTANT)
    Q_PROPERTY(Tavelo::UIToggle* toggleBatchSize4 MEMBER toggleBatchSize4 CONSTANT)
    Q_PROPERTY(Tavelo::UIToggle* toggleClipSkip1 MEMBER toggleClipSkip1 CONSTANT)
    Q_PROPERTY(Tavelo::UIToggle* toggleClipSkip2 MEMBER toggleClipSkip2 CONSTANT)
    Q_PROPERTY(Tavelo::UIToggle* toggleRestoreFaceOn MEMBER toggleRestoreFaceOn CONSTANT)
    Q_PROPERTY(Tavelo::UIToggle* toggleRestoreFaceOff MEMBER toggleRestoreFaceOff CONSTANT)
    Q_PROPERTY(Tavelo::PromptExtrasControls* promptExtras MEMBER promptExtras CONSTANT)
public:
    explicit PopupSettings(QObject* parent = nullptr)
        : UIDialog(parent)
        , AdvancedSettingControls(this) {}

    Q_INVOKABLE void OnClose() { popup()->Close(); }

protected:
    void Start() override { dropdownSampler->setOptions(AiData::SAMPLERS); }
};

} // namespace Tavelo
