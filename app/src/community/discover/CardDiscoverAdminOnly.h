#pragma once

#include "screens/gallery/CardDiscover.h"

#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// A card of the curation screen: its mark is the artwork's publish flag
// rather than a like, and a tap on the picture selects or deselects it
// instead of opening the viewer.
class CardDiscoverAdminOnly : public CardDiscover {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its screen")
public:
    explicit CardDiscoverAdminOnly(double cardWidth, QObject* parent = nullptr);

    // The mark shows artwork.publish; `isFav` is not used.
    void Init(const Artwork& artwork, int index, bool isFav) override;
    void OnImageClicked() override;
    bool markIsPublish() const override { return true; }

    bool isSelcted = false;
};

} // namespace Tavelo
