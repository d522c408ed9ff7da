#pragma once

// The infotext of each picture of a job, with the web UI's keys in its
// order: sampling settings, seed, size, model, then the script and
// extension entries, then Version.

#include "Generator.h"

#include <string>

namespace mureva::diffusion {

// The entries scripts and extensions add (hires pass, mask, ControlNet
// units, the upscale script), in the order they add them.
InfotextParameters jobExtraParameters(const GenerationRequest& request,
                                      const std::string& upscalerName);

std::string pictureInfotext(const GenerationRequest& request, const JobResult& job,
                            std::size_t pictureIndex);

// A short hash of the VAE's name, standing in for a hash of its file.
std::string vaeHash(const std::string& vae);

} // namespace mureva::diffusion
