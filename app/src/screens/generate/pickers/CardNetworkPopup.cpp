/*
 * Shows one checkpoint or network and writes the user's choices into the PromptConfig of its
 * request type. A tap or a slider move changes the configuration or the favourites first and then
 * refreshes through UpdateUI, which reads the marks and the weight back, so the card keeps no
 * selection state of its own. Until Init has supplied a model, the actions return without effect.
 */
#include "screens/generate/pickers/CardNetworkPopup.h"

#include "core/AppManager.h"
#include "generation/Favourites.h"
#include "screens/generate/pickers/AiNetworkCardList.h"
#include "ui/LoadImageFromURL.h"

namespace Tavelo {

CardNetworkPopup::CardNetworkPopup(AiNetworkCardList* cards, QObject* parent)
    : QObject(parent)
    , cardImage(new UIPicture(this))
    , textCardName(new UILabel(this))
    , iconUsing(new UIView(this))
    , iconFav(new UIView(this))
    , slider(new UISlider(this))
    , sliderText(new UILabel(this))
    , textLikes(new UILabel(this))
    , m_cards(cards)
    , m_loader(new LoadImageFromURL(this)) {
    slider->setMaxValue(SLIDER_MAX);
    iconUsing->setActive(false);
    iconFav->setActive(false);
    m_loader->setEnabled(true);
}

PromptConfig* CardNetworkPopup::config() const {
    // Looked up anew on each call and null without an AppManager, so callers check the result
    // before use.
    AppManager* app = AppManager::instance();
    return app ? app->getPromptConfig(requestType) : nullptr;
}

void CardNetworkPopup::Init(RequestType type, bool checkpoint, AiModelPtr model) {
    requestType = type;
    isCheckpoint = checkpoint;
    aiModel = std::move(model);
    UpdateUI();
}

void CardNetworkPopup::UpdateUI() {
    const PromptConfig* promptConfig = config();
    if (!aiModel || !promptConfig)
        return;
    // A non-null configuration came from config(), which already shows that the instance exists.
    AppManager& app = *AppManager::instance();
    textCardName->setText(aiModel->display_name);
    textLikes->setText(QStringLiteral("%1 likes").arg(aiModel->likes));
    if (isCheckpoint) {
        iconUsing->setActive(aiModel->id == promptConfig->base_model_id);
        iconFav->setActive(Favourites::isFavCheckpoint(app, aiModel->id));
    } else {
        const auto& network = asNetwork(*aiModel);
        iconUsing->setActive(promptConfig->IsSelected(network));
        // The slider counts in tenths: a weight of 0.8 sits at 8, and the label divides the
        // slider's value by 10 to get 0.8 back.
        slider->setValue(promptConfig->GetSelectedAiNetowrkWeigthById(network.id) * 10);
        // The amount is shown as the weight it stands for.
        sliderText->setText(formatNetworkWeight(slider->value() / 10));
        iconFav->setActive(Favourites::isFavAiNetwork(app, aiModel->id));
    }
    // This method runs after each change on the card, so the picture is requested only when the
    // loader does not already hold its URL.
    if (m_loader->url != aiModel->imageUrl)
        m_loader->loadImage(aiModel->imageUrl, cardImage, false);
}

void CardNetworkPopup::ToogleUsing() {
    PromptConfig* promptConfig = config();
    if (!aiModel || !promptConfig)
        return;
    if (!isCheckpoint) {
        const auto& network = asNetwork(*aiModel);
        // Networks are switched one by one: a second tap removes the network, and a newly added
        // one starts at its own default weight.
        if (promptConfig->IsSelected(network))
            promptConfig->RemoveAiNetwork(network);
        else
            promptConfig->AddAiNetowrk(network, network.default_weight);
        UpdateUI();
        return;
    }
    // There is one base model, so choosing a checkpoint replaces the previous one, and tapping the
    // one in use just writes the same id again.
    promptConfig->base_model_id = aiModel->id;
    if (!m_cards)
        return UpdateUI();
    // The card that was in use has to lose its mark as well, which is why the whole list is
    // refreshed and not this card alone.
    for (CardNetworkPopup* card : m_cards->cards<CardNetworkPopup>())
        card->UpdateUI();
}

void CardNetworkPopup::OnSliderValueChanged(float value) {
    PromptConfig* promptConfig = config();
    if (isCheckpoint || !aiModel || !promptConfig)
        return;
    const auto& network = asNetwork(*aiModel);
    // Zero takes the network out of the selection instead of keeping it with no weight.
    if (value == 0) {
        promptConfig->RemoveAiNetwork(network);
    } else {
        // The add comes first because the next line looks the network up among the selected ones.
        // Writing the weight there covers a network that was selected before the move: 15 on the
        // slider gives 1.5.
        promptConfig->AddAiNetowrk(network, value / 10);
        promptConfig->GetSelectedAiNetowrkById(network.id)->weight = value / 10;
    }
    UpdateUI();
}

void CardNetworkPopup::ToggleFav() {
    AppManager* app = AppManager::instance();
    if (!aiModel || !app)
        return;
    if (isCheckpoint)
        Favourites::ToggleFavCheckpoint(*app, aiModel->id);
    else
        Favourites::ToggleFavAiNetwork(*app, aiModel->id);
    UpdateUI();
}

void CardNetworkPopup::setPictureItem(QQuickItem* item) {
    m_loader->setScreenItem(item);
}

} // namespace Tavelo
