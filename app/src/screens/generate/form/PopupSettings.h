#pragma once

#include "generation/AiData.h"
#include "screens/generate/form/AdvancedSettingControls.h"
#include "ui/DialogOpener.h"

#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// The advanced generation controls on their own. The app opens it nowhere
// and its controls change no setting; closing it is all it does.
class PopupSettings : public Tavelo::UIDialog, public AdvancedSettingControls {
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupSettingsController)
    QML_UNCREATABLE("made by OpenDialog")
    MUREVA_ADVANCED_SETTING_PROPERTIES
public:
    explicit PopupSettings(QObject* parent = nullptr)
        : UIDialog(parent)
        , AdvancedSettingControls(this) {}

    Q_INVOKABLE void OnClose() { popup()->Close(); }

protected:
    void Start() override { dropdownSampler->setOptions(AiData::SAMPLERS); }
};

} // namespace Tavelo
