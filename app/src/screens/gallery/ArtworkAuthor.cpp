/*
 * Chooses the author name to show; currentName() falls back on savedName(), which never gives an
 * empty string.
 */
#include "screens/gallery/ArtworkAuthor.h"

namespace Tavelo::ArtworkAuthor {

QString savedName(const Artwork& artwork) {
    // Tested first, so an empty username beside an empty uid counts as unknown, not as a guest.
    if (artwork.username.isEmpty())
        return UNKNOWN;
    return artwork.username == artwork.uid ? GUEST : artwork.username;
}

QString currentName(const CloudUserName& user, const Artwork& artwork) {
    if (user.loginProvider == QStringLiteral("GUEST"))
        return GUEST;
    return user.username.isEmpty() ? savedName(artwork) : user.username;
}

} // namespace Tavelo::ArtworkAuthor
