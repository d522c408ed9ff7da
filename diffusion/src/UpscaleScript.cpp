/*
 * Works out the size an upscale should reach and the infotext entries that describe it, each from
 * its arguments alone.
 */
#include "UpscaleScript.h"

#include <algorithm>
#include <cmath>

namespace mureva::diffusion {

Size upscaleTarget(const UpscaleSettings& settings, Size job, Size input) {
    switch (settings.targetSizeType) {
    case 1:
        return {settings.customWidth, settings.customHeight};
    case 2: {
        // Clamped before the conversion; sizes that large are refused later.
        const auto scaled = [&](int size) {
            // Rounding up happens in units of tiles: 828 at scale 2.0 is 1656 pixels or 25.875
            // tiles, which becomes 26 tiles and so 1664 pixels.
            const double tiles = std::ceil(double(size) * settings.customScale / 64.0);
            return int(std::clamp(tiles, -1e6, 1e6)) * 64;
        };
        return {scaled(input.width), scaled(input.height)};
    }
    default:
        return job;
    }
}

InfotextParameters upscaleInfotext(const UpscaleSettings& settings, const std::string& upscaler) {
    // A side of 0 or less takes the other side's value, so 512 and 0 are written as 512 and 512.
    const int tileWidth = settings.tileWidth > 0 ? settings.tileWidth : settings.tileHeight;
    const int tileHeight = settings.tileHeight > 0 ? settings.tileHeight : settings.tileWidth;
    return {
        {"Ultimate SD upscale upscaler", upscaler},
        {"Ultimate SD upscale tile_width", std::to_string(tileWidth)},
        {"Ultimate SD upscale tile_height", std::to_string(tileHeight)},
        {"Ultimate SD upscale mask_blur", std::to_string(settings.maskBlur)},
        {"Ultimate SD upscale padding", std::to_string(settings.padding)},
    };
}

} // namespace mureva::diffusion
