#pragma once

#include "generation/RequestType.h"
#include "screens/generate/pickers/AiNetworkLists.h"
#include "ui/UIButton.h"
#include "ui/UIEvent.h"
#include "ui/UILabel.h"
#include "ui/UIPicture.h"
#include "ui/UIView.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace Tavelo {

class LoadImageFromURL;

// A card of a strip on the generation screens: the model's picture and name,
// the in-use ring and the favourite heart; without a model it is the strip's
// "More" card. Tapping the picture raises onImageClicked.
class CardNetworkHomeScreen : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CardNetworkHomeScreenController)
    QML_UNCREATABLE("Cards are made by their strip")
    Q_PROPERTY(Tavelo::UIPicture* image MEMBER image CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textName MEMBER textName CONSTANT)
    Q_PROPERTY(Tavelo::UIView* selectedIcon MEMBER selectedIcon CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* favIcon MEMBER favIcon CONSTANT)
    Q_PROPERTY(Tavelo::UIView* cardMore MEMBER cardMore CONSTANT)
    Q_PROPERTY(Tavelo::UIView* cardMask MEMBER cardMask CONSTANT)
public:
    // Made visible at once: the More face hidden, the frame shown, the icons
    // hidden until Init refreshes them.
    explicit CardNetworkHomeScreen(QObject* parent = nullptr);

    void Init(RequestType requestType, AiModelPtr aiModel);
    void UpdateIconUI();
    Q_INVOKABLE void OnClickFavIcon();
    Q_INVOKABLE void OnClickImage();
    // The item showing the picture, so that it loads once on screen.
    Q_INVOKABLE void setPictureItem(QQuickItem* item);

    LoadImageFromURL* pictureLoader() const { return m_loader; }

    AiModelPtr aiModel; // null: the More card
    RequestType requestType = RequestType::TXT2IMG;
    UIPicture* image;
    UILabel* textName;
    UIView* selectedIcon;
    UIButton* favIcon;
    UIView* cardMore;
    UIView* cardMask;
    UIEvent<RequestType, AiModelPtr> onImageClicked;

private:
    void OnEnable();

    LoadImageFromURL* m_loader;
};

} // namespace Tavelo
