#pragma once

namespace Tavelo {

// Adds the mask editor ("InpaintScreen", controller UIInpaintScreen) to the
// scene registry.
void registerInpaintScenes();

} // namespace Tavelo
