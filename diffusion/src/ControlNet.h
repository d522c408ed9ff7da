#pragma once

// ControlNet units of alwayson_scripts: each enabled unit steers the picture
// by a map made from its input picture (edges for pose and line modules, a
// soft depth for depth modules), and the map itself is returned after the
// pictures unless the unit turns that off.

#include "Infotext.h"
#include "Picture.h"

#include <string>

namespace mureva::diffusion {

struct ControlNetUnit {
    std::string image; // base64; empty in img2img means the job's input picture
    std::string module = "none";
    std::string model = "None";
    double weight = 1.0;
    FitMode resizeMode = FitMode::CropToCover;
    double guidanceStart = 0.0;
    double guidanceEnd = 1.0;
    bool pixelPerfect = false;
    std::string controlMode = "Balanced";
    int processorRes = -1;
    double thresholdA = -1.0;
    double thresholdB = -1.0;
    bool saveDetectedMap = true;
};

// "Just Resize", "Crop and Resize", "Resize and Fill" and their older names.
bool parseControlResizeMode(const std::string& name, FitMode& mode);
std::string controlResizeModeName(FitMode mode);

// The unit's map, from its input picture already brought to the job's size.
GreyPicture detectControlMap(const Picture& input, const std::string& module);
// The map as the extension returns it: coloured lines on black for pose
// modules, grey for the others.
Picture detectedMapPicture(const GreyPicture& map, const std::string& module);
// Steers the painted picture by the map, as strongly as weight, guidance
// window and control mode say.
void applyControlMap(Picture& painted, const Picture& input, const GreyPicture& map,
                     const ControlNetUnit& unit);

// The value of the unit's "ControlNet N" infotext entry.
std::string controlNetInfotext(const ControlNetUnit& unit);

} // namespace mureva::diffusion
