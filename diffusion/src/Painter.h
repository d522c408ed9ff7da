#pragma once

// The stand-in for a diffusion model: a deterministic procedural picture (a
// sky with a sun, rolling hills and one soft shape per prompt word), chosen
// by hashes of the prompt, the negative prompt and the seed. Same settings,
// same pixels.

#include "Picture.h"

#include <cstdint>
#include <string>

namespace mureva::diffusion {

struct PaintSettings {
    std::string prompt;
    std::string negativePrompt;
    std::int64_t seed = 0;
    int width = 512;
    int height = 512;
    int steps = 20;        // more steps give crisper edges
    double cfgScale = 7.0; // higher guidance gives more contrast
};

Picture paintPicture(const PaintSettings& settings);

// 64-bit FNV-1a: small, stable across platforms, good enough to pick colours.
std::uint64_t hashText(const std::string& text);

} // namespace mureva::diffusion
