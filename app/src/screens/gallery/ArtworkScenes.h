#pragma once

namespace Tavelo {

// Adds the creating-artwork screen ("CreatingArtworkScreen") and the artwork
// viewer ("EditArtworkScreen") to the scene registry.
void registerArtworkScenes();

} // namespace Tavelo
