#pragma once

#include "generation/RequestType.h"
#include "screens/generate/pickers/AiNetworkCardList.h"
#include "screens/generate/pickers/AiNetworkLists.h"
#include "ui/UIButton.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace Tavelo {

class PopupAiNetwork;

// A strip of cards on a generation screen: the configuration's checkpoint,
// or its add-on networks followed by the "More" card. A card or the more
// button opens the picker popup; closing the popup rebuilds the strip. The
// strip must be a child of its screen's controller, so the popup opens over
// that screen.
class AiNetworkViewHomeScreen : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AiNetworkViewHomeScreenController)
    QML_UNCREATABLE("Strips are owned by their screen's controller")
    Q_PROPERTY(bool isCheckpoint MEMBER isCheckpoint CONSTANT)
    Q_PROPERTY(Tavelo::AiNetworkCardList* aiNetworkListHolder MEMBER aiNetworkListHolder CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* moreButton MEMBER moreButton CONSTANT)
public:
    AiNetworkViewHomeScreen(RequestType requestType, bool isCheckpoint, QObject* parent = nullptr);

    void SetRequestType(RequestType type) { requestType = type; }
    // Rebuilds the cards; the generation screens call it each time they show.
    void PopulateAiNetworkList();
    virtual std::vector<AiModelPtr> GetAiModelList();
    virtual void OnImageClicked(RequestType requestType, AiModelPtr aiModel);
    virtual Tavelo::PopupAiNetwork* PopupAiNetwork(RequestType requestType, AiModelPtr aiModel);
    Q_INVOKABLE void OnMoreButton();

    static inline const QString popupAiNetowrkTemplate = QStringLiteral("PopupAiNetwork.qml");

    RequestType requestType;
    bool isCheckpoint;
    AiNetworkCardList* aiNetworkListHolder;
    UIButton* moreButton;
    int maxLen = 10;

protected:
    // The popup opening shared with the guided strip.
    Tavelo::PopupAiNetwork* OpenPopup();
    // Every card of the holder refreshes its marks.
    void UpdateCardIcons();
};

} // namespace Tavelo
