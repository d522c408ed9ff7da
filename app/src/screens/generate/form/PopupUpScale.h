#pragma once

#include "screens/generate/form/GenerateImageCall.h"
#include "ui/DialogOpener.h"
#include "ui/UIButton.h"
#include "ui/UIDropdown.h"
#include "ui/UIEvent.h"
#include "ui/UISlider.h"
#include "ui/UIToggle.h"

#include <QtQml/qqmlregistration.h>

namespace Tavelo {

class PromptConfig;
class UINotifications;

// The upscale settings for the artwork the viewer shows: OK makes them the
// upscale configuration, with that artwork's settings and picture.
class PopupUpScale : public Tavelo::UIDialog {
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupUpScaleController)
    QML_UNCREATABLE("made by OpenDialog")
    Q_PROPERTY(Tavelo::UIToggle* toggleScaleBy2 MEMBER toggleScaleBy2 CONSTANT)
    Q_PROPERTY(Tavelo::UIToggle* toggleScaleBy4 MEMBER toggleScaleBy4 CONSTANT)
    Q_PROPERTY(Tavelo::UISlider* sliderDenoise MEMBER sliderDenoise CONSTANT)
    Q_PROPERTY(Tavelo::UISlider* sliderSteps MEMBER sliderSteps CONSTANT)
    Q_PROPERTY(Tavelo::UISlider* sliderCfgScale MEMBER sliderCfgScale CONSTANT)
    Q_PROPERTY(Tavelo::UIDropdown* dropdownSampler MEMBER dropdownSampler CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonUpscale MEMBER buttonUpscale CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonRestore MEMBER buttonRestore CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonCancel MEMBER buttonCancel CONSTANT)
public:
    explicit PopupUpScale(QObject* parent = nullptr);

    // Opens the dialog on `viewer`'s screen; its OK starts the upscale job
    // through `startJob`, unless the result would be too large as the upscale
    // screen refuses it (said through `notifications` when given).
    static PopupUpScale* OfferFromViewer(QObject* viewer, GenerateImageCall::Handler startJob,
                                         UINotifications* notifications = nullptr);

    Q_INVOKABLE void OnOk();
    Q_INVOKABLE void OnCancel();
    Q_INVOKABLE void OnRestoreDefault();

    UIToggle* toggleScaleBy2;
    UIToggle* toggleScaleBy4;
    UISlider* sliderDenoise;
    UISlider* sliderSteps;
    UISlider* sliderCfgScale;
    UIDropdown* dropdownSampler;
    UIButton* buttonUpscale; // OnOk
    UIButton* buttonRestore; // OnRestoreDefault: the stored upscale settings
    UIButton* buttonCancel;  // OnCancel
    UIEvent<> onOkDelegate;

protected:
    void Start() override;

private:
    void showConfig(const PromptConfig& config);
    // Whether upscaling the previewed artwork by the stored scale exceeds the
    // largest result in both directions.
    static bool resultTooLarge();
};

} // namespace Tavelo
