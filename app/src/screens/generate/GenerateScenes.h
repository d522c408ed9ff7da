#pragma once

#include "screens/generate/form/GenerateImageCall.h"

namespace Tavelo {

// Adds the generation screens (text to image, the four picture modes and
// guided mode) to the scene registry; each sends its jobs to `startJob`.
void registerGenerateScenes(GenerateImageCall::Handler startJob = GenerateImageCall::GenerateImage);

} // namespace Tavelo
