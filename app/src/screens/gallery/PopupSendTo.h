/*
 * Offers four target modes as buttons and hands the pick to whoever subscribed, without acting on
 * the artwork itself.
 */
#pragma once

#include "ui/DialogOpener.h"
#include "ui/UIButton.h"
#include "ui/UIEvent.h"

#include <QtQml/qqmlregistration.h>

// The modes an artwork can be sent on to; the viewer does the sending.
class PopupSendTo : public Tavelo::UIDialog {
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupSendToController)
    QML_UNCREATABLE("made by OpenDialog")
    Q_PROPERTY(Tavelo::UIButton* buttonUpScale MEMBER buttonUpScale CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonImg2Img MEMBER buttonImg2Img CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonInpaint MEMBER buttonInpaint CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonPose MEMBER buttonPose CONSTANT)
public:
    enum class ButtonType { UpScale = 0, Img2Img = 1, Inpaint = 2, Pose = 3 };
    Q_ENUM(ButtonType)
    // "UpScale", "Img2Img", "Inpaint", "Pose".
    static QString buttonTypeName(ButtonType buttonType);

    explicit PopupSendTo(QObject* parent = nullptr);
    ~PopupSendTo() override;

    Q_INVOKABLE void OnClosePopup();

    // The constructor makes the buttons as children of the dialog, which deletes them.
    Tavelo::UIButton* buttonUpScale;
    Tavelo::UIButton* buttonImg2Img;
    Tavelo::UIButton* buttonInpaint;
    Tavelo::UIButton* buttonPose;
    // Raised by OnButton after it has told the dialog to close. Leaving through OnClosePopup
    // raises nothing, so a subscriber hears just of real picks.
    Tavelo::UIEvent<ButtonType> onButtonClicked;

protected:
    void Start() override;

private:
    // buttonName goes to the log alone; subscribers receive buttonType.
    void OnButton(ButtonType buttonType, const QString& buttonName);
};
