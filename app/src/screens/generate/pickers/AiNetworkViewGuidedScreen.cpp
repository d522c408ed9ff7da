/*
 * Fills the strip from the style and content-type filters and applies taps straight to the
 * configuration of the request type. The filters must be set before the list is built, the shown
 * checkpoint adopted or the popup opened, as each of these reads them afresh. A tap on a model
 * changes the configuration and refreshes the marks on the existing cards, while a null model
 * leads to the popup.
 */
#include "screens/generate/pickers/AiNetworkViewGuidedScreen.h"

#include "core/AppManager.h"
#include "platform/Log.h"

#include <algorithm>

namespace Tavelo {

std::vector<AiModelPtr> AiNetworkViewGuidedScreen::GetAiModelList() {
    AppManager* app = AppManager::instance();
    const PromptConfig* config = app ? app->getPromptConfig(requestType) : nullptr;
    if (!config)
        return {};
    return AiNetworkLists::guidedStrip(AiData::Instance(), *config, isCheckpoint, maxLen,
                                       stylesFilter, contentTypeFilter);
}

void AiNetworkViewGuidedScreen::AdoptShownCheckpoint() {
    AppManager* app = AppManager::instance();
    PromptConfig* config = app ? app->getPromptConfig(requestType) : nullptr;
    if (!isCheckpoint || !config)
        return;
    const std::vector<AiModelPtr> shown = GetAiModelList();
    const bool selectedShows = std::any_of(shown.begin(), shown.end(), [&](const AiModelPtr& card) {
        return card && card->id == config->base_model_id;
    });
    // The front entry is null when no checkpoint matched, and the configuration then keeps its
    // model.
    if (!selectedShows && !shown.empty() && shown.front())
        config->base_model_id = shown.front()->id;
}

void AiNetworkViewGuidedScreen::OnImageClicked(RequestType type, AiModelPtr aiModel) {
    if (!aiModel) {
        PopupAiNetwork(type, nullptr);
        return;
    }
    AppManager* app = AppManager::instance();
    PromptConfig* config = app ? app->getPromptConfig(type) : nullptr;
    if (!config)
        return;
    if (isCheckpointModel(*aiModel)) {
        // Tapping the chosen checkpoint again leaves it chosen, whereas tapping a network switches
        // it on or off.
        config->base_model_id = aiModel->id;
    } else {
        const auto& network = asNetwork(*aiModel);
        if (config->IsSelected(network))
            config->RemoveAiNetwork(network);
        else
            config->AddAiNetowrk(network, network.default_weight);
    }
    // The cards are refreshed in place, not rebuilt, so a tapped card doesn't move under the
    // user's finger.
    UpdateCardIcons();
}

Tavelo::PopupAiNetwork* AiNetworkViewGuidedScreen::PopupAiNetwork(RequestType, AiModelPtr) {
    Log::info(QStringLiteral("AiNetworkViewGuidedScreen PopupAiNetwork"), Log::ui());
    if (AppManager* app = AppManager::instance()) {
        if (isCheckpoint) {
            const bool realistic = std::find(stylesFilter.begin(), stylesFilter.end(),
                                             AiData::Style::REALISTIC) != stylesFilter.end();
            // Index 3 is the first style entry, after "All", "Selected" and "Favourite". The
            // content types below use the same offset, so a filter holding types 1 and 4 ends on
            // entry 7.
            app->setPopupCheckpointFilterBy(realistic ? 3 : 0);
        } else {
            // The highest content type of the filter wins.
            for (std::size_t type = 0; type < EnumNames<AiData::ContentType>::names.size(); ++type)
                if (std::find(contentTypeFilter.begin(), contentTypeFilter.end(),
                              AiData::ContentType(type)) != contentTypeFilter.end())
                    app->setPopupAiNetworkFilterBy(3 + int(type));
        }
    }
    return OpenPopup();
}

} // namespace Tavelo
