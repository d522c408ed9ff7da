#pragma once

// The tiled upscaling script of img2img ("Ultimate SD upscale"): its 18
// positional script_args, and the size of the picture it returns.

#include "Infotext.h"

#include <string>

namespace mureva::diffusion {

inline constexpr const char* upscaleScriptTitle = "Ultimate SD upscale";

struct UpscaleSettings {
    int tileWidth = 512; // 0: use tileHeight
    int tileHeight = 0;  // 0: use tileWidth
    int maskBlur = 8;
    int padding = 32;
    int seamsFixWidth = 64;
    double seamsFixDenoise = 0.35;
    int seamsFixPadding = 16;
    int upscalerIndex = 0;
    bool saveUpscaledImage = true;
    int redrawMode = 0; // 0 linear, 1 chess, 2 none
    bool saveSeamsFixImage = false;
    int seamsFixMaskBlur = 4;
    int seamsFixType = 0;   // 0 none, 1 band pass, 2 half tile, 3 half tile + intersections
    int targetSizeType = 0; // 0 the job's size, 1 custom size, 2 scale from the input's size
    int customWidth = 2048;
    int customHeight = 2048;
    double customScale = 2.0;
};

struct Size {
    int width;
    int height;
};

// The script rounds scaled sizes up to whole 64-pixel tiles.
Size upscaleTarget(const UpscaleSettings& settings, Size job, Size input);

// The entries the script adds to the infotext.
InfotextParameters upscaleInfotext(const UpscaleSettings& settings, const std::string& upscaler);

} // namespace mureva::diffusion
