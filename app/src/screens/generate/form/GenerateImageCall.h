#pragma once

#include "generation/RequestType.h"

#include <functional>

// How the generation screens hand a job to the pipeline: AppManager's
// GenerateImage, unless a handler stands in for it (screen tests watch what
// the screen asked for without running a job).
namespace Tavelo::GenerateImageCall {

using Handler = std::function<void(RequestType)>;

// Starts the job of that request type (through the handler when one is set).
void GenerateImage(RequestType requestType);
// An empty handler restores the pipeline.
void setHandler(Handler handler);

} // namespace Tavelo::GenerateImageCall
