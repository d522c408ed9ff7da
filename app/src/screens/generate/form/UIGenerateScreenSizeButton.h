#pragma once

#include "core/AppManager.h"
#include "ui/UIButton.h"
#include "ui/UIView.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// One picture-shape button of a generation screen. Its click selects it
// among the size buttons of the same screen and sets the configuration's
// width and height at once (saved only by the generate button).
class UIGenerateScreenSizeButton : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of a generation screen")
    Q_PROPERTY(Tavelo::UIButton* button MEMBER button CONSTANT)
    Q_PROPERTY(Tavelo::UIView* SelectedIcon MEMBER SelectedIcon CONSTANT)
    Q_PROPERTY(bool isSelected READ selected NOTIFY isSelectedChanged)
    Q_PROPERTY(QString label READ label CONSTANT)
public:
    UIGenerateScreenSizeButton(AppManager::ImageSize size, QObject* parent);

    // Selected exactly when (width, height) is this button's size.
    void Init(AppManager::RequestType requestType_, int width, int height);
    Q_INVOKABLE void OnClick();
    void setSelected(bool selected);

    bool selected() const { return isSelected; }
    QString label() const;
    int width() const;
    int height() const;

    AppManager::RequestType requestType = AppManager::RequestType::TXT2IMG;
    AppManager::ImageSize ImageSize;
    bool isSelected = false;
    UIButton* button;
    UIView* SelectedIcon;

signals:
    void isSelectedChanged();
};

} // namespace Tavelo
