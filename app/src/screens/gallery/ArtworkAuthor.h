#pragma once

#include "generation/Artwork.h"
#include "platform/cloud/CloudDocuments.h"

#include <QString>

namespace Tavelo::ArtworkAuthor {

inline const QString GUEST = QStringLiteral("Guest");
inline const QString UNKNOWN = QStringLiteral("Unknown artist");

// The name the artwork was saved with, as a reader should see it: a guest's
// artwork carries the guest's uid there, which is no name to show.
QString savedName(const Artwork& artwork);
// The author's current name from the user's document: "Guest" for a guest
// account, else the display name, else the saved one.
QString currentName(const CloudUserName& user, const Artwork& artwork);

} // namespace Tavelo::ArtworkAuthor
