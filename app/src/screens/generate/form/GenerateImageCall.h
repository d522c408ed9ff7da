#pragma once

#include "generation/RequestType.h"

#include <functional>

// How the generation screens hand a job on. Whoever registers the screens
// hands them the starter; the app's is GenerateImage, the pipeline through
// AppManager, and screen tests hand in one that records what was asked for.
namespace Tavelo::GenerateImageCall {

using Handler = std::function<void(RequestType)>;

// Starts the job of that request type through AppManager's GenerateImage.
void GenerateImage(RequestType requestType);

} // namespace Tavelo::GenerateImageCall
