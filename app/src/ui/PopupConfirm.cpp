/*
 * Connects the dialog's three buttons to its popup: cancel and the title bar's close button only
 * close it, while confirm raises onConfirm first. The labels exist from construction on, so Init
 * can fill them before Start has run.
 */
#include "ui/PopupConfirm.h"

PopupConfirm::PopupConfirm(QObject* parent)
    : UIDialog(parent)
    , buttonConfirm(new Tavelo::UIButton(this))
    , buttonCancel(new Tavelo::UIButton(this))
    , buttonNavigationClose(new Tavelo::UIButton(this))
    , titleText(new Tavelo::UILabel(this))
    , messageText(new Tavelo::UILabel(this)) {
    buttonConfirm->setText(QStringLiteral("OK"));
    buttonCancel->setText(QStringLiteral("Cancel"));
}

void PopupConfirm::Init(const QString& title, const QString& message) {
    titleText->setText(title);
    messageText->setText(message);
}

void PopupConfirm::Start() {
    // The connections are made here rather than in the constructor, so clicks have no effect until
    // Start has run.
    connect(buttonConfirm, &Tavelo::UIButton::clicked, this, &PopupConfirm::OnConfirm);
    connect(buttonCancel, &Tavelo::UIButton::clicked, this, &PopupConfirm::OnClosePopup);
    connect(buttonNavigationClose, &Tavelo::UIButton::clicked, this, &PopupConfirm::OnClosePopup);
}

void PopupConfirm::Open() {
    popup()->Open();
}

void PopupConfirm::OnClosePopup() {
    popup()->Close();
}

void PopupConfirm::OnConfirm() {
    // A second tap while the dialog closes must not confirm twice.
    if (popup()->closing())
        return;
    if (onConfirm.hasHandlers())
        onConfirm.raise();
    popup()->Close();
}
