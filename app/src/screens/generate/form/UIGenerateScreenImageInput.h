#pragma once

#include "platform/Picture.h"
#include "screens/generate/form/UIGenerateScreen.h"
#include "screens/generate/form/UIImageInputView.h"
#include "ui/UIPicture.h"

#include <optional>

namespace Tavelo {

// What the picture modes add to the generation screen: the input-picture
// area with its add and clear buttons, the pick through the photo gallery
// into the shared "tmpImageInput.jpg", and the refusal to generate without
// a picture. Each mode adds its own settings and generate step.
class UIGenerateScreenImageInput : public Tavelo::UIGenerateScreen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the scene manager")
    Q_PROPERTY(Tavelo::UIButton* buttonAddImage MEMBER buttonAddImage CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonClearImage MEMBER buttonClearImage CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textSize MEMBER textSize CONSTANT)
    Q_PROPERTY(Tavelo::UIPicture* imageInput MEMBER imageInput CONSTANT)
    Q_PROPERTY(Tavelo::UIView* imageInputHolder MEMBER imageInputHolder CONSTANT)
    Q_PROPERTY(Tavelo::UIImageInputView* imageInputView MEMBER imageInputView CONSTANT)
public:
    static constexpr double EMPTY_AREA_HEIGHT = 250;
    static constexpr double PICTURE_MARGIN = 50;

    void OnAddImage();
    void OnClearImage();
    void RefreshImageInput();

    // The picture last loaded into the area (for inpainting the mask).
    const Picture& imageTexture() const { return m_imageTexture; }

    UIButton* buttonAddImage;
    UIButton* buttonClearImage;
    UILabel* textSize;
    UIPicture* imageInput;
    UIView* imageInputHolder;
    UIImageInputView* imageInputView;

protected:
    // How a mode treats a pick: whether its size is limited, whether it
    // becomes the previewed artwork, and what follows it.
    struct PickRules {
        bool limitSize = true;
        bool preview = true;
    };
    UIGenerateScreenImageInput(RequestType type, PickRules rules, bool sizeButtons,
                               QObject* parent);

    void StartOwnParts() override;
    // After a pick has been stored: by default the area shows it.
    virtual void AfterPick() { RefreshImageInput(); }
    // The mode's own pictures over the input (the inpainting mask).
    virtual void RefreshOverlays() {}
    // Shows the picture in that file in `target`, sized for the area of
    // `view`; false (the area empty) when it cannot be read.
    bool LoadImageInto(const QString& path, UIPicture* target, double margin,
                       UIImageInputView* view);
    // No picture is loaded: the area of `view` shows empty.
    void ForgetImage(UIImageInputView* view);
    // The shown pictures follow the width the layout gives the area of `view`.
    void fitPictures(UIImageInputView* view);
    // The refusal to generate without a picture; true when there is one.
    bool RequireImage(bool needsMask, const QString& message);
    // Opens the mask editor on the picture this area shows: the editor paints
    // on the previewed artwork, which may be another job's result by now.
    void EditMaskOfShownPicture();

private:
    void OnPicked(const QString& file);
    void previewPicked(const QString& path, QSize size);

    PickRules m_rules;
    Picture m_imageTexture;
    std::optional<QSizeF> m_inputAspect; // width ÷ height source of the fit
};

} // namespace Tavelo
