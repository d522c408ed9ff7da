/*
 * Keeps one artwork card's labels, buttons, size and thumbnail in step with its artwork. Init()
 * stores the artwork, sizes the card and fills it; later changes of artwork, like count or like
 * mark go through UpdateUI() alone and leave the size as it is. UpdateUI() hands the thumbnail's
 * address to the loader, while setNearness() decides whether the loader is enabled. The picture's
 * signals come back through pictureChanged(), which keeps the missing flag that loading() and
 * setNearness() read.
 */
#include "screens/gallery/CardDiscover.h"

#include "core/AppManager.h"
#include "core/UserData.h"

namespace Tavelo {

namespace {

Artwork noArtwork() {
    return Artwork({}, {}, {}, {}, 0, 0, {}, {}, {}, 0, PromptConfig(RequestType::TXT2IMG), false);
}

bool isLocalAddress(const QString& url) {
    return url.startsWith(QStringLiteral("file://"));
}

} // namespace

CardDiscover::CardDiscover(double cardWidth, QObject* parent)
    : QObject(parent)
    , cardImage(new UIPicture(this))
    , textDate(new UILabel(this))
    , textName(new UILabel(this))
    , textLikes(new UILabel(this))
    , textDimension(new UILabel(this))
    , buttonFavOn(new UIButton(this))
    , buttonFavOff(new UIButton(this))
    , buttonImage(new UIButton(this))
    , buttonInfo(new UIButton(this))
    , buttonDelete(new UIButton(this))
    , loadImageFromURL(new LoadImageFromURL(this))
    , artwork(noArtwork())
    , m_width(cardWidth) {
    // The screen decides when a card is near enough to load.
    loadImageFromURL->isLazyLoading = false;
    connect(cardImage, &UIPicture::sourceChanged, this, &CardDiscover::pictureChanged);
    connect(cardImage, &UIPicture::visibleChanged, this, &CardDiscover::pictureChanged);
    bindButtons();
}

CardDiscover::~CardDiscover() = default;

void CardDiscover::bindButtons() {
    connect(buttonImage, &UIButton::clicked, this, [this] { OnImageClicked(); });
    // This button shows while the mark is set, so a click takes the mark off. The card changes
    // itself before raising the event, so handlers already find the new isFav.
    connect(buttonFavOn, &UIButton::clicked, this, [this] {
        isFav = false;
        UpdateUI();
        onFavOnClicked.raise(artwork);
    });
    connect(buttonFavOff, &UIButton::clicked, this, [this] {
        isFav = true;
        UpdateUI();
        onFavOffClicked.raise(artwork);
    });
    connect(buttonInfo, &UIButton::clicked, this, [this] { onInfoClicked.raise(artwork); });
    connect(buttonDelete, &UIButton::clicked, this,
            [this] { onImageDeleted.raise(this, artwork, index); });
}

void CardDiscover::Init(const Artwork& newArtwork, int newIndex, bool newIsFav) {
    artwork = newArtwork;
    index = newIndex;
    isFav = newIsFav;
    AdjustHeight();
    UpdateUI();
}

void CardDiscover::OnImageClicked() {
    onImageClicked.raise(artwork, index);
}

void CardDiscover::AdjustHeight() {
    // Example: a 512x768 artwork on a card 200 wide gets a picture 300 tall and a card 400 tall. A
    // missing width or height gives the aspect 1.0, which also avoids a division by zero.
    const bool sized = artwork.width > 0 && artwork.height > 0;
    const double aspect = sized ? double(artwork.width) / double(artwork.height) : 1.0;
    m_pictureHeight = m_width / aspect;
    m_height = m_pictureHeight + TEXT_AREA_HEIGHT;
    cardImage->setSize({m_width, m_pictureHeight});
    emit layoutChanged();
}

void CardDiscover::UpdateUI() {
    textDate->setText(artwork.create_date.toString(QStringLiteral("yyyy-MM-dd")));
    // A guest's pictures carry its internal id as the author's name, which
    // means nothing to anyone: they say "Guest", as the profile does.
    textName->setText(artwork.username == artwork.uid ? QStringLiteral("Guest") : artwork.username);
    // An unknown count leaves the label empty, to keep it apart from a known count of 0.
    textLikes->setText(m_likeCount ? QString::number(*m_likeCount) : QString());
    textDimension->setText(QStringLiteral("%1x%2").arg(artwork.width).arg(artwork.height));
    buttonFavOn->setVisible(isFav);
    buttonFavOff->setVisible(!isFav);
    const AppManager* app = AppManager::instance();
    // Shown just for the signed-in user's own artworks; without an app or user data it stays
    // hidden.
    buttonDelete->setVisible(app && app->userData && artwork.uid == app->userData->uid);
    // Asking again for the same address would show a picture that failed.
    if (artwork.thumbnailUrl != m_requestedUrl) {
        m_requestedUrl = artwork.thumbnailUrl;
        // The flag belonged to the earlier address; left set, it would keep setNearness() from
        // enabling the loader for the new one.
        m_pictureMissing = false;
        loadImageFromURL->loadImage(artwork.thumbnailUrl, cardImage, false);
        emit pictureStateChanged();
    }
    // An artwork without a picture link has nothing to wait for.
    if (artwork.thumbnailUrl.isEmpty() && !std::exchange(m_pictureMissing, true))
        emit pictureStateChanged();
    emit uiUpdated();
}

void CardDiscover::setArtwork(const Artwork& newArtwork) {
    artwork = newArtwork;
    UpdateUI();
}

void CardDiscover::setLikeCount(std::optional<int> count) {
    m_likeCount = count;
    UpdateUI();
}

void CardDiscover::setPosition(QPointF localPosition) {
    if (std::exchange(m_position, localPosition) != localPosition)
        emit layoutChanged();
}

bool CardDiscover::waitingUpload() const {
    // One address still on the device is enough to count as waiting.
    return isLocalAddress(artwork.imageUrl) || isLocalAddress(artwork.thumbnailUrl);
}

bool CardDiscover::pictureShown() const {
    return !cardImage->texture().isNull();
}

bool CardDiscover::loading() const {
    // An enabled loader alone does not mean there is something to wait for: the picture may
    // already be shown or known to be missing.
    return loadImageFromURL->isEnabled() && !pictureShown() && !m_pictureMissing;
}

void CardDiscover::setNearness(Nearness nearness) {
    m_nearness = nearness;
    if (nearness == Nearness::Near) {
        if (!pictureShown() && !m_pictureMissing)
            loadImageFromURL->setEnabled(true);
        return;
    }
    // Off and Far both stop the loader, but Off keeps a picture already shown, so a card just out
    // of view can return without loading again.
    loadImageFromURL->setEnabled(false);
    if (nearness == Nearness::Far && pictureShown())
        cardImage->setTexture(QImage());
}

void CardDiscover::pictureChanged() {
    // Missing is read from visibility, not from an empty texture: a picture not loaded yet or
    // dropped by Far has no texture either, and that is no failure. Two signals lead here, so
    // pictureStateChanged goes out only when the flag really changes.
    const bool missing = !cardImage->visible();
    if (std::exchange(m_pictureMissing, missing) != missing)
        emit pictureStateChanged();
}

} // namespace Tavelo
