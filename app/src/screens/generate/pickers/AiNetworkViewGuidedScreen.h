#pragma once

#include "screens/generate/pickers/AiNetworkViewHomeScreen.h"

#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// The strip of guided mode: it suggests catalog entries of the chosen styles
// or content types, switches them directly when tapped (saved later by the
// guided screen), and opens the popup on the matching preset filter.
class AiNetworkViewGuidedScreen : public Tavelo::AiNetworkViewHomeScreen {
    Q_OBJECT
    QML_NAMED_ELEMENT(AiNetworkViewGuidedScreenController)
    QML_UNCREATABLE("Strips are owned by their screen's controller")
public:
    using AiNetworkViewHomeScreen::AiNetworkViewHomeScreen;

    std::vector<AiModelPtr> GetAiModelList() override;
    void OnImageClicked(RequestType requestType, AiModelPtr aiModel) override;
    Tavelo::PopupAiNetwork* PopupAiNetwork(RequestType requestType, AiModelPtr aiModel) override;
    // A checkpoint strip whose filter leaves out the configuration's model
    // selects its first card, so the model the job uses is the one ringed.
    void AdoptShownCheckpoint();

    std::vector<AiData::Style> stylesFilter;
    std::vector<AiData::ContentType> contentTypeFilter;
};

} // namespace Tavelo
