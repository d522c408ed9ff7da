#pragma once

namespace Tavelo {

// Adds the gallery of the user's own artworks ("MyArtScreen") to the scene
// registry.
void registerMyArtScenes();

} // namespace Tavelo
