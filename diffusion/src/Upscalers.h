#pragma once

// The upscalers the server lists (GET upscalers); the upscale script picks
// one by index.

#include <span>
#include <string_view>

namespace mureva::diffusion {

struct UpscalerInfo {
    std::string_view name;
    int scale;
};

std::span<const UpscalerInfo> upscalers();

} // namespace mureva::diffusion
