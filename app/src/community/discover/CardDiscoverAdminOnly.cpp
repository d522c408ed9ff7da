/*
 * Passes the artwork's publish flag to the base card in place of the like, and turns a tap on the
 * picture into a selection shown by its own icon.
 */
#include "community/discover/CardDiscoverAdminOnly.h"

namespace Tavelo {

CardDiscoverAdminOnly::CardDiscoverAdminOnly(double cardWidth, QObject* parent)
    : CardDiscover(cardWidth, parent) {
    iconSelected = new UIView(this);
    iconSelected->setActive(false);
}

void CardDiscoverAdminOnly::Init(const Artwork& newArtwork, int newIndex, bool newIsFav) {
    Q_UNUSED(newIsFav);
    CardDiscover::Init(newArtwork, newIndex, newArtwork.publish);
    iconSelected->setActive(isSelcted);
}

void CardDiscoverAdminOnly::OnImageClicked() {
    // Flipped before the base handler runs, so code reached from there reads the new selection.
    isSelcted = !isSelcted;
    iconSelected->setActive(isSelcted);
    CardDiscover::OnImageClicked();
}

} // namespace Tavelo
