#pragma once

#include "ui/UIButton.h"
#include "ui/UIDialog.h"
#include "ui/UIEvent.h"
#include "ui/UILabel.h"

#include <QtQml/qqmlregistration.h>
#include <functional>

// The confirmation dialog every screen uses: a title, a message, confirm and
// cancel, and a close button in its title bar. Only confirming is reported.
class PopupConfirm : public Tavelo::UIDialog {
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupConfirmController)
    QML_UNCREATABLE("made by OpenDialog")
    Q_PROPERTY(Tavelo::UIButton* buttonConfirm MEMBER buttonConfirm CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonCancel MEMBER buttonCancel CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonNavigationClose MEMBER buttonNavigationClose CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* titleText MEMBER titleText CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* messageText MEMBER messageText CONSTANT)
public:
    using OnConfirmDelegate = std::function<void()>;

    explicit PopupConfirm(QObject* parent = nullptr);

    // Before the dialog starts: the texts of the two labels.
    void Init(const QString& title, const QString& message);
    void Open();
    Q_INVOKABLE void OnClosePopup();
    // Raises onConfirm (handlers run before the closing starts), then closes.
    Q_INVOKABLE void OnConfirm();

    Tavelo::UIButton* buttonConfirm;
    Tavelo::UIButton* buttonCancel;
    Tavelo::UIButton* buttonNavigationClose;
    Tavelo::UILabel* titleText;
    Tavelo::UILabel* messageText;
    Tavelo::UIEvent<> onConfirm;

protected:
    void Start() override;
};
