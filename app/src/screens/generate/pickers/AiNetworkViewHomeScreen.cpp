/*
 * Builds a card for each entry of the model list and routes card taps and the more button to the
 * popup. Both the list and the tap handling are virtual, so a derived strip changes what is shown
 * and what a tap does while sharing the card building here. When the popup closes, the whole strip
 * is built again from the configuration.
 */
#include "screens/generate/pickers/AiNetworkViewHomeScreen.h"

#include "core/AppManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "screens/generate/pickers/CardNetworkHomeScreen.h"
#include "screens/generate/pickers/PopupAiNetwork.h"
#include "ui/DialogOpener.h"

#include <QPointer>

namespace Tavelo {

AiNetworkViewHomeScreen::AiNetworkViewHomeScreen(RequestType type, bool checkpoint, QObject* parent)
    : QObject(parent)
    , requestType(type)
    , isCheckpoint(checkpoint)
    , aiNetworkListHolder(new AiNetworkCardList(this))
    , moreButton(new UIButton(this)) {
    Engine::instance().startRoutine(this, [this]() -> Routine {
        // The button is connected one frame after construction, so a click sent before then opens
        // nothing.
        co_await NextFrame{};
        connect(moreButton, &UIButton::clicked, this, &AiNetworkViewHomeScreen::OnMoreButton);
    });
}

void AiNetworkViewHomeScreen::OnMoreButton() {
    PopupAiNetwork(requestType, nullptr);
}

void AiNetworkViewHomeScreen::PopulateAiNetworkList() {
    aiNetworkListHolder->clear();
    // Without a configuration the list is empty, and the strip shows no cards at all, not even the
    // null one. The list is a temporary, so its pointers can be moved into the cards.
    for (AiModelPtr& model : GetAiModelList()) {
        auto* card = new CardNetworkHomeScreen(this);
        card->Init(requestType, std::move(model));
        // The handler calls the virtual method, so an override receives the tap. Capturing the
        // strip directly relies on the cards being its children.
        card->onImageClicked.subscribe([this](RequestType type, AiModelPtr clicked) {
            OnImageClicked(type, std::move(clicked));
        });
        aiNetworkListHolder->append(card);
    }
}

std::vector<AiModelPtr> AiNetworkViewHomeScreen::GetAiModelList() {
    AppManager* app = AppManager::instance();
    const PromptConfig* config = app ? app->getPromptConfig(requestType) : nullptr;
    if (!config)
        return {};
    return AiNetworkLists::homeStrip(AiData::Instance(), *config, isCheckpoint, maxLen);
}

void AiNetworkViewHomeScreen::OnImageClicked(RequestType type, AiModelPtr aiModel) {
    PopupAiNetwork(type, std::move(aiModel));
}

Tavelo::PopupAiNetwork* AiNetworkViewHomeScreen::PopupAiNetwork(RequestType, AiModelPtr) {
    Log::info(QStringLiteral("OnPopupAiNetwork"), Log::ui());
    return OpenPopup();
}

Tavelo::PopupAiNetwork* AiNetworkViewHomeScreen::OpenPopup() {
    auto* popup = OpenDialog<Tavelo::PopupAiNetwork>(
        this, popupAiNetowrkTemplate,
        [this](Tavelo::PopupAiNetwork& dialog) { dialog.Init(requestType, isCheckpoint); });
    // The strip may be destroyed while the popup is still open, so the handler holds a guarded
    // pointer and does nothing once it is null.
    popup->onClose.subscribe([strip = QPointer(this)] {
        if (strip)
            strip->PopulateAiNetworkList();
    });
    return popup;
}

void AiNetworkViewHomeScreen::UpdateCardIcons() {
    for (CardNetworkHomeScreen* card : aiNetworkListHolder->cards<CardNetworkHomeScreen>())
        card->UpdateIconUI();
}

} // namespace Tavelo
