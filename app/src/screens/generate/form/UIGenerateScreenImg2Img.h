#pragma once

#include "screens/generate/form/UIGenerateScreenImageInput.h"

namespace Tavelo {

// Image to image: the picture redrawn after the prompt, as strongly as the
// denoise slider says.
class UIGenerateScreenImg2Img : public Tavelo::UIGenerateScreenImageInput {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the scene manager")
    Q_PROPERTY(Tavelo::UISlider* sliderDenoise MEMBER sliderDenoise CONSTANT)
public:
    explicit UIGenerateScreenImg2Img(QObject* parent = nullptr);

    void PopulateAdvancedSettings() override;
    void OnGenerateButton() override;

    UISlider* sliderDenoise;

protected:
    // A screen built on this one that works on other request types too.
    UIGenerateScreenImg2Img(RequestType type, bool sizeButtons, QObject* parent);
};

} // namespace Tavelo
