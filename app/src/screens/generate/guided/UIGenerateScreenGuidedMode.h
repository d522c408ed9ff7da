#pragma once

#include "screens/generate/form/UIGenerateScreenImg2Img.h"
#include "screens/generate/guided/GuidedModeStep.h"
#include "screens/generate/pickers/AiNetworkViewGuidedScreen.h"

#include <QList>
#include <array>
#include <vector>

namespace Tavelo {

namespace GuidedModeThemes {
struct Theme;
}

// The default way in: six themes, each a short sequence of panels that ends
// in its job. The form underneath is the picture modes' (the image-to-image
// area, and a second area with a mask for the repainting themes); the theme
// and its step are stored, so leaving for the mask editor or closing the app
// comes back to the same panel.
class UIGenerateScreenGuidedMode : public Tavelo::UIGenerateScreenImg2Img {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the scene manager")
    Q_PROPERTY(QList<Tavelo::GuidedModeStep*> steps READ stepList NOTIFY stepsChanged)
    Q_PROPERTY(bool usesDenoise READ usesDenoise NOTIFY stepsChanged)
    Q_PROPERTY(bool fixedPictureCount READ fixedPictureCount NOTIFY stepsChanged)
    Q_PROPERTY(bool fixedClipSkip READ fixedClipSkip NOTIFY stepsChanged)
    Q_PROPERTY(Tavelo::UIButton* buttonAddImageInpaint MEMBER buttonAddImageInpaint CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonClearImageInpaint MEMBER buttonClearImageInpaint CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonEditImageInpaint MEMBER buttonEditImageInpaint CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textSizeInpaint MEMBER textSizeInpaint CONSTANT)
    Q_PROPERTY(Tavelo::UIPicture* imageInputInpaint MEMBER imageInputInpaint CONSTANT)
    Q_PROPERTY(Tavelo::UIPicture* imageMaskInpaint MEMBER imageMaskInpaint CONSTANT)
    Q_PROPERTY(Tavelo::UIView* imageInputHolderInpaint MEMBER imageInputHolderInpaint CONSTANT)
    Q_PROPERTY(
        Tavelo::UIImageInputView* imageInputViewInpaint MEMBER imageInputViewInpaint CONSTANT)
    Q_PROPERTY(Tavelo::UIView* viewChooseAction MEMBER viewChooseAction CONSTANT)
    Q_PROPERTY(Tavelo::UIView* viewSteps MEMBER viewSteps CONSTANT)
    Q_PROPERTY(
        Tavelo::UIButton* button_ai_girlfriend_photo MEMBER button_ai_girlfriend_photo CONSTANT)
    Q_PROPERTY(
        Tavelo::UIButton* button_ai_girlfriend_anime MEMBER button_ai_girlfriend_anime CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* button_my_avatar_anime MEMBER button_my_avatar_anime CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* button_copy_pose MEMBER button_copy_pose CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* button_change_face MEMBER button_change_face CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* button_change_cloth MEMBER button_change_cloth CONSTANT)
public:
    enum MODE {
        NONE = 0,
        AI_GIRLFIREND_PHOTO = 1,
        AI_GIRLFRIEND_ANIME = 2,
        MY_AVATAR_ANIME = 3,
        COPY_POSE = 4,
        CHANGE_FACE = 5,
        CHANGE_CLOTH = 6,
    };
    Q_ENUM(MODE)

    explicit UIGenerateScreenGuidedMode(QObject* parent = nullptr);

    // The last step's Next.
    void GenerateFromLastStep();
    void OnGenerateButton() override;

    void ChooseTheme(MODE theme);
    void ShowStep(int index);

    void RefreshImageInputInpaint();
    void OnClearImageInpaint();
    void OnEditImageInpaint();

    QList<GuidedModeStep*> stepList() const { return steps; }
    // Whether the theme's job redraws a picture, so the strength matters.
    bool usesDenoise() const {
        return requestType == RequestType::IMG2IMG || requestType == RequestType::INPAINT;
    }
    bool fixedPictureCount() const;
    bool fixedClipSkip() const;

    QList<GuidedModeStep*> steps;
    std::vector<AiData::Style> styleFilter;
    UIButton* buttonAddImageInpaint;
    UIButton* buttonClearImageInpaint;
    UIButton* buttonEditImageInpaint;
    UILabel* textSizeInpaint;
    UIPicture* imageInputInpaint;
    UIPicture* imageMaskInpaint;
    UIView* imageInputHolderInpaint;
    UIImageInputView* imageInputViewInpaint;
    UIView* viewChooseAction;
    UIView* viewSteps;
    QList<GuidedModeStep*> steps_ai_girlfriend_photo;
    QList<GuidedModeStep*> steps_ai_girlfriend_anime;
    QList<GuidedModeStep*> steps_my_avatar_anime;
    QList<GuidedModeStep*> steps_copy_pose;
    QList<GuidedModeStep*> steps_change_face;
    QList<GuidedModeStep*> steps_change_cloth;
    UIButton* button_ai_girlfriend_photo;
    UIButton* button_ai_girlfriend_anime;
    UIButton* button_my_avatar_anime;
    UIButton* button_copy_pose;
    UIButton* button_change_face;
    UIButton* button_change_cloth;

signals:
    void stepsChanged();

protected:
    void StartOwnParts() override;
    void RefreshForm() override;
    void AfterEnable() override;
    void AfterPick() override;

private:
    void Reset();
    void Resume();
    void LoadSteps();
    // The form's controls written into the configuration, which is saved.
    // `store`: whether the form's values become the stored configuration.
    void TakeFormSettings(PromptConfig& promptConfig, bool store);
    bool TakePictureFormSettings(bool needsMask, PromptConfig& promptConfig);
    void RefreshInputArea();
    // Next on a panel with the theme's picture waits for that picture.
    void GatePictureSteps();
    QList<GuidedModeStep*> makeSteps(MODE theme);
    QList<GuidedModeStep*>* stepsOf(MODE theme);
    const GuidedModeThemes::Theme* storedTheme() const;

    std::array<AiNetworkViewGuidedScreen*, 2> m_guidedStrips;
};

} // namespace Tavelo
