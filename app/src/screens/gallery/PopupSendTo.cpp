/*
 * Wires four labelled buttons to their mode values and reports a tap as one typed event. Start
 * connects the clicks to OnButton, which logs the button's name, closes the dialog, turns guided
 * mode off and then raises onButtonClicked with the chosen mode. OnClosePopup closes the dialog
 * without raising the event.
 */
#include "screens/gallery/PopupSendTo.h"

#include "core/AppManager.h"
#include "platform/Log.h"

using namespace Tavelo;

QString PopupSendTo::buttonTypeName(ButtonType buttonType) {
    switch (buttonType) {
    case ButtonType::UpScale:
        return QStringLiteral("UpScale");
    case ButtonType::Img2Img:
        return QStringLiteral("Img2Img");
    case ButtonType::Inpaint:
        return QStringLiteral("Inpaint");
    // Pose shares the return after the switch, so a value outside the enum also reads as "Pose".
    case ButtonType::Pose:
        break;
    }
    return QStringLiteral("Pose");
}

PopupSendTo::PopupSendTo(QObject* parent)
    : UIDialog(parent)
    , buttonUpScale(new UIButton(this))
    , buttonImg2Img(new UIButton(this))
    , buttonInpaint(new UIButton(this))
    , buttonPose(new UIButton(this)) {
    buttonUpScale->setText(QStringLiteral("Upscale"));
    buttonImg2Img->setText(QStringLiteral("Image to image"));
    buttonInpaint->setText(QStringLiteral("Inpaint"));
    buttonPose->setText(QStringLiteral("Pose"));
}

PopupSendTo::~PopupSendTo() = default;

void PopupSendTo::Start() {
    const std::tuple<UIButton*, ButtonType, QString> buttons[] = {
        {buttonUpScale, ButtonType::UpScale, QStringLiteral("buttonUpScale")},
        {buttonImg2Img, ButtonType::Img2Img, QStringLiteral("buttonImg2Img")},
        {buttonInpaint, ButtonType::Inpaint, QStringLiteral("buttonInpaint")},
        {buttonPose, ButtonType::Pose, QStringLiteral("buttonPose")},
    };
    // The closure copies type and name, because the array they are bound to ends with Start while
    // clicks come later.
    for (const auto& [button, type, name] : buttons)
        connect(button, &UIButton::clicked, this,
                [this, type = type, name = name] { OnButton(type, name); });
}

void PopupSendTo::OnButton(ButtonType buttonType, const QString& buttonName) {
    Log::info(buttonName);
    popup()->Close();
    if (AppManager* app = AppManager::instance())
        app->setIsGuidedMode(false);
    // Raised last, so a subscriber already finds guided mode off.
    onButtonClicked.raise(buttonType);
}

void PopupSendTo::OnClosePopup() {
    popup()->Close();
}
