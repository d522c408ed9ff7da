#pragma once

namespace Tavelo {

// Adds the text-to-image screen ("GenerateScreenTxt2img") to the scene registry.
void registerGenerateScenes();

} // namespace Tavelo
