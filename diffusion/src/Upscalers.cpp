/*
 * Holds the fixed upscaler table; its order is what gives an index its meaning.
 */
#include "Upscalers.h"

#include <array>

namespace mureva::diffusion {

std::span<const UpscalerInfo> upscalers() {
    // Static, because the returned span points at the table and must outlive the call.
    static constexpr std::array<UpscalerInfo, 10> list = {{
        {"None", 4},
        {"Lanczos", 4},
        {"Nearest", 4},
        {"ESRGAN_4x", 4},
        {"LDSR", 4},
        {"R-ESRGAN 4x+", 4},
        {"R-ESRGAN 4x+ Anime6B", 4},
        {"ScuNET GAN", 4},
        {"ScuNET PSNR", 4},
        {"SwinIR 4x", 4},
    }};
    return list;
}

} // namespace mureva::diffusion
