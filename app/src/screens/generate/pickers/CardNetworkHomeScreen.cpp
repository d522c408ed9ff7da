/*
 * Fills one card of a model strip and keeps its marks up to date. The constructor puts the card in
 * a neutral state, Init then gives it a model or turns it into the More card, and UpdateIconUI
 * works out the ring and the heart from the configuration and the favourites. The heart button
 * changes the favourites here, while a tap on the picture is only passed on as an event.
 */
#include "screens/generate/pickers/CardNetworkHomeScreen.h"

#include "core/AppManager.h"
#include "generation/Favourites.h"
#include "ui/LoadImageFromURL.h"

namespace Tavelo {

CardNetworkHomeScreen::CardNetworkHomeScreen(QObject* parent)
    : QObject(parent)
    , image(new UIPicture(this))
    , textName(new UILabel(this))
    , selectedIcon(new UIView(this))
    , favIcon(new UIButton(this))
    , cardMore(new UIView(this))
    , cardMask(new UIView(this))
    , m_loader(new LoadImageFromURL(this)) {
    connect(favIcon, &UIButton::clicked, this, &CardNetworkHomeScreen::OnClickFavIcon);
    // No model is set yet, so the UpdateIconUI call inside returns at once and the icons stay
    // hidden.
    OnEnable();
}

void CardNetworkHomeScreen::OnEnable() {
    cardMore->setActive(false);
    cardMask->setActive(true);
    selectedIcon->setActive(false);
    favIcon->setVisible(false);
    m_loader->setEnabled(true);
    UpdateIconUI();
}

void CardNetworkHomeScreen::Init(RequestType type, AiModelPtr model) {
    requestType = type;
    aiModel = std::move(model);
    if (aiModel) {
        m_loader->loadImage(aiModel->imageUrl, image, false);
        textName->setText(aiModel->display_name);
    } else {
        cardMore->setActive(true);
        cardMask->setActive(false);
        image->setVisible(false);
        textName->setText(QStringLiteral("More"));
    }
    UpdateIconUI();
}

void CardNetworkHomeScreen::UpdateIconUI() {
    AppManager* app = AppManager::instance();
    if (!aiModel || !app)
        return;
    const PromptConfig* config = app->getPromptConfig(requestType);
    if (isCheckpointModel(*aiModel)) {
        // A checkpoint is in use when its id is the configuration's one base model, a network when
        // it is among the selected ones. Without a configuration the ring goes out, but the heart
        // still follows the favourites.
        selectedIcon->setActive(config && aiModel->id == config->base_model_id);
        favIcon->setVisible(Favourites::isFavCheckpoint(*app, aiModel->id));
    } else {
        selectedIcon->setActive(config && config->IsSelected(asNetwork(*aiModel)));
        favIcon->setVisible(Favourites::isFavAiNetwork(*app, aiModel->id));
    }
}

void CardNetworkHomeScreen::OnClickFavIcon() {
    AppManager* app = AppManager::instance();
    if (!aiModel || !app)
        return;
    if (isCheckpointModel(*aiModel))
        Favourites::ToggleFavCheckpoint(*app, aiModel->id);
    else
        Favourites::ToggleFavAiNetwork(*app, aiModel->id);
    UpdateIconUI();
}

void CardNetworkHomeScreen::OnClickImage() {
    // On the More card the model passed on is null, so subscribers have to expect that.
    onImageClicked.raise(requestType, aiModel);
}

void CardNetworkHomeScreen::setPictureItem(QQuickItem* item) {
    m_loader->setScreenItem(item);
}

} // namespace Tavelo
