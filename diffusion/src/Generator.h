#pragma once

// Runs one job: decodes its input pictures, spends the step time while
// reporting progress, paints one picture per batch item, applies the
// img2img, mask, upscale and ControlNet rules, and encodes the PNGs with
// their infotexts. Runs on the job worker only.

#include "GenerationRequest.h"
#include "ModelCatalog.h"
#include "Outcome.h"
#include "Progress.h"

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace mureva::diffusion {

struct JobResult {
    std::vector<std::string> pngFiles;  // the grid when made, the pictures, the detected maps
    std::vector<std::string> infotexts; // one per grid and picture
    int indexOfFirstImage = 0;
    std::vector<std::int64_t> seeds; // one per picture
    std::vector<std::int64_t> subseeds;
    std::string sampler;
    std::string scheduler;
    const ModelEntry* model = nullptr;
    std::string vae; // "" when none
    int width = 0;   // of the pictures
    int height = 0;
    int steps = 0;
    int batchSize = 0;
    InfotextParameters extraParameters; // the script and extension entries
    std::string jobTimestamp;
};

class Generator {
public:
    Generator(ModelCatalog& models, ProgressTracker& progress, std::chrono::milliseconds stepTime);
    // An ApiFailure for inputs that cannot be used (undecodable pictures,
    // sizes beyond the limits). The job's progress report begins here and
    // stays until the caller ends it (ProgressTracker::endJob) once the reply
    // is made.
    Outcome<JobResult> run(const GenerationRequest& request);

private:
    std::int64_t randomSeed();

    ModelCatalog& models_;
    ProgressTracker& progress_;
    std::chrono::milliseconds stepTime_;
    std::mt19937_64 random_;
};

// The version written into infotexts and the info.
inline constexpr const char* serverVersion = "diffusion-preview 1.0.0";

} // namespace mureva::diffusion
