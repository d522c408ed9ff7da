#pragma once

namespace Tavelo {

// Adds the generation screens (text to image and the four picture modes) to
// the scene registry.
void registerGenerateScenes();

} // namespace Tavelo
