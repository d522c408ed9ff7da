#pragma once

#include "screens/generate/form/UIGenerateScreenImageInput.h"

namespace Tavelo {

// Inpainting: the picture with the mask painted over it in the mask editor,
// how strongly the masked part is redrawn, and whether the whole picture or
// only the masked area is redrawn at full resolution.
class UIGenerateScreenInpaint : public Tavelo::UIGenerateScreenImageInput {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the scene manager")
    Q_PROPERTY(Tavelo::UIButton* buttonEditImage MEMBER buttonEditImage CONSTANT)
    Q_PROPERTY(Tavelo::UIPicture* imageMask MEMBER imageMask CONSTANT)
    Q_PROPERTY(Tavelo::UISlider* sliderDenoise MEMBER sliderDenoise CONSTANT)
    Q_PROPERTY(Tavelo::UIToggle* toogleFillAreaWholeImage MEMBER toogleFillAreaWholeImage CONSTANT)
    Q_PROPERTY(Tavelo::UIToggle* toogleFillAreaMaskOnly MEMBER toogleFillAreaMaskOnly CONSTANT)
public:
    explicit UIGenerateScreenInpaint(QObject* parent = nullptr);

    void PopulateAdvancedSettings() override;
    void OnGenerateButton() override;
    void OnEditImage();

    UIButton* buttonEditImage;
    UIPicture* imageMask;
    UISlider* sliderDenoise;
    UIToggle* toogleFillAreaWholeImage;
    UIToggle* toogleFillAreaMaskOnly;

protected:
    void StartOwnParts() override;
    void AfterPick() override { OnEditImage(); }
    void RefreshOverlays() override;
};

} // namespace Tavelo
