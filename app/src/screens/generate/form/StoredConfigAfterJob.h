#pragma once

#include "generation/RequestType.h"

namespace Tavelo {

// A guided text theme builds its job in the text screen's live configuration,
// which the pipeline reads until the job has ended. What the user left on the
// text screen is the stored form, which the theme never writes: once the job
// has ended, well or not, the stored form replaces the live one again.
void restoreStoredConfigAfterJob(RequestType requestType);

// The stored form back in place of the live one now.
void restoreStoredConfig(RequestType requestType);

} // namespace Tavelo
