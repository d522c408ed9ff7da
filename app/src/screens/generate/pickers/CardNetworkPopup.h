#pragma once

#include "generation/RequestType.h"
#include "screens/generate/pickers/AiNetworkLists.h"
#include "ui/UILabel.h"
#include "ui/UIPicture.h"
#include "ui/UISlider.h"
#include "ui/UIView.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace Tavelo {

class AiNetworkCardList;
class LoadImageFromURL;

// A card of the picker popup: picture, name, likes, the in-use mark and the
// heart; network cards add the weight slider (weight × 10). Every
// change goes to the configuration in memory; the popup saves it on close.
class CardNetworkPopup : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CardNetworkPopupController)
    QML_UNCREATABLE("Cards are made by their popup")
    Q_PROPERTY(bool isCheckpoint READ checkpointCard CONSTANT)
    Q_PROPERTY(Tavelo::UIPicture* cardImage MEMBER cardImage CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textCardName MEMBER textCardName CONSTANT)
    Q_PROPERTY(Tavelo::UIView* iconUsing MEMBER iconUsing CONSTANT)
    Q_PROPERTY(Tavelo::UIView* iconFav MEMBER iconFav CONSTANT)
    Q_PROPERTY(Tavelo::UISlider* slider MEMBER slider CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* sliderText MEMBER sliderText CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textLikes MEMBER textLikes CONSTANT)
public:
    // The slider's range: weights 0 to 2 in tenths.
    static constexpr float SLIDER_MAX = 20;

    // `cards` is the list the card is shown in; a checkpoint card refreshes
    // all of them when it becomes the one in use.
    explicit CardNetworkPopup(AiNetworkCardList* cards, QObject* parent = nullptr);

    void Init(RequestType requestType, bool isCheckpoint, AiModelPtr aiModel);
    void UpdateUI();
    Q_INVOKABLE void ToogleUsing();
    Q_INVOKABLE void OnSliderValueChanged(float value);
    Q_INVOKABLE void ToggleFav();
    Q_INVOKABLE void setPictureItem(QQuickItem* item);

    bool checkpointCard() const { return isCheckpoint; }
    LoadImageFromURL* pictureLoader() const { return m_loader; }

    RequestType requestType = RequestType::TXT2IMG;
    bool isCheckpoint = false;
    AiModelPtr aiModel;
    UIPicture* cardImage;
    UILabel* textCardName;
    UIView* iconUsing;
    UIView* iconFav;
    UISlider* slider;
    UILabel* sliderText;
    UILabel* textLikes;

private:
    class PromptConfig* config() const;

    QPointer<AiNetworkCardList> m_cards;
    LoadImageFromURL* m_loader;
};

} // namespace Tavelo
