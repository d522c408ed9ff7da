/*
 * Imitates ControlNet with plain image processing. detectControlMap reduces the input picture to a
 * grey map chosen by the module's name, applyControlMap then shades the painted picture with it,
 * and detectedMapPicture renders the map for viewing. The module name is classified anew in each
 * of these steps, so they have to be given the same one. The remaining functions translate resize
 * modes and write the unit's settings as infotext.
 */
#include "ControlNet.h"

#include <algorithm>
#include <cmath>

namespace mureva::diffusion {
namespace {

enum class MapKind { Edges, Pose, Depth, Plain };

// Matches parts of the name, case-sensitively, with depth tested first. A name that fits no test
// counts as an edge detector.
MapKind mapKind(const std::string& module) {
    if (module.find("depth") != std::string::npos)
        return MapKind::Depth;
    if (module.find("openpose") != std::string::npos)
        return MapKind::Pose;
    if (module.empty() || module == "none")
        return MapKind::Plain;
    return MapKind::Edges;
}

// Spreads the values over 0 to 255: in a map from 50 to 150, a 100 becomes 50 * 255 / 100 = 127. A
// flat map turns all 0, the minimum range of 1 preventing a division by zero. The map must hold at
// least one value, since both ends are dereferenced.
GreyPicture stretchContrast(GreyPicture map) {
    const auto [low, high] = std::minmax_element(map.value.begin(), map.value.end());
    const int from = *low, range = std::max(1, int(*high) - int(*low));
    for (std::uint8_t& v : map.value)
        v = std::uint8_t((int(v) - from) * 255 / range);
    return map;
}

GreyPicture sobelEdges(const GreyPicture& grey) {
    GreyPicture edges{grey.width, grey.height, std::vector<std::uint8_t>(grey.value.size())};
    // Coordinates beyond the border read the nearest pixel inside, so the picture's rim does not
    // show up as an edge.
    const auto at = [&](int x, int y) {
        return int(grey.value[std::size_t(std::clamp(y, 0, grey.height - 1)) * grey.width +
                              std::size_t(std::clamp(x, 0, grey.width - 1))]);
    };
    for (int y = 0; y < grey.height; ++y) {
        for (int x = 0; x < grey.width; ++x) {
            const int gx = at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1) -
                           at(x - 1, y - 1) - 2 * at(x - 1, y) - at(x - 1, y + 1);
            const int gy = at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1) -
                           at(x - 1, y - 1) - 2 * at(x, y - 1) - at(x + 1, y - 1);
            // A vertical step of 12 grey levels gives gx = 48 and a magnitude of 24, which is kept
            // and stored as 48; a step of 11 gives 22 and is dropped.
            const int magnitude = (std::abs(gx) + std::abs(gy)) / 2;
            // Faint gradients are texture, not outlines.
            edges.value[std::size_t(y) * grey.width + std::size_t(x)] =
                std::uint8_t(magnitude < 24 ? 0 : std::min(255, magnitude * 2));
        }
    }
    return edges;
}

double modeFactor(const std::string& controlMode) {
    if (controlMode == "My prompt is more important")
        return 0.6;
    if (controlMode == "ControlNet is more important")
        return 1.4;
    return 1.0;
}

} // namespace

// Accepts two families of names for the same modes. On an unknown name it returns false and leaves
// mode as it was.
bool parseControlResizeMode(const std::string& name, FitMode& mode) {
    if (name == "Just Resize")
        mode = FitMode::Stretch;
    else if (name == "Crop and Resize" || name == "Scale to Fit (Inner Fit)")
        mode = FitMode::CropToCover;
    else if (name == "Resize and Fill" || name == "Envelope (Outer Fit)")
        mode = FitMode::FitAndFill;
    else
        return false;
    return true;
}

std::string controlResizeModeName(FitMode mode) {
    switch (mode) {
    case FitMode::Stretch:
        return "Just Resize";
    case FitMode::CropToCover:
        return "Crop and Resize";
    case FitMode::FitAndFill:
        return "Resize and Fill";
    }
    return "Crop and Resize";
}

GreyPicture detectControlMap(const Picture& input, const std::string& module) {
    const GreyPicture grey = toGrey(input);
    switch (mapKind(module)) {
    case MapKind::Depth:
        // Stretched after the blur, because blurring narrows the range of values.
        return stretchContrast(blurGrey(grey, 6));
    case MapKind::Plain:
        return grey;
    default:
        return sobelEdges(blurGrey(grey, 1));
    }
}

// Pose maps get colour ramps scaled by the map value: red grows to the right, green to the left
// and blue downwards, while zeros stay black.
Picture detectedMapPicture(const GreyPicture& map, const std::string& module) {
    if (mapKind(module) != MapKind::Pose)
        return greyToPicture(map);
    Picture out(map.width, map.height);
    for (int y = 0; y < map.height; ++y) {
        for (int x = 0; x < map.width; ++x) {
            const int v = map.value[std::size_t(y) * map.width + std::size_t(x)];
            std::uint8_t* p = out.pixel(x, y);
            p[0] = std::uint8_t(v * (x + 1) / map.width);
            p[1] = std::uint8_t(v * (map.width - x) / map.width);
            p[2] = std::uint8_t(v * (y + 1) / map.height);
        }
    }
    return out;
}

// The painted picture and the input must have the map's dimensions, because one index walks
// through them all.
void applyControlMap(Picture& painted, const Picture& input, const GreyPicture& map,
                     const ControlNetUnit& unit) {
    // An end before the start gives 0, which makes the strength 0 and leaves the picture
    // unchanged. Weight 1 over the full range with a neutral mode gives 0.5.
    const double window = std::clamp(unit.guidanceEnd - unit.guidanceStart, 0.0, 1.0);
    const float strength =
        float(std::clamp(unit.weight * window * modeFactor(unit.controlMode) * 0.5, 0.0, 1.0));
    const MapKind kind = mapKind(unit.module);
    for (std::size_t i = 0; i < map.value.size(); ++i) {
        const float m = float(map.value[i]) / 255.0f;
        for (std::size_t ch = i * 3; ch < i * 3 + 3; ++ch) {
            const float p = painted.rgb[ch];
            float out;
            // At strength 0.5 a depth of 1 brightens by 1.325 and a depth of 0 darkens to 0.675,
            // with 0.5 neutral. Plain maps blend towards the input's colours, at most half way.
            if (kind == MapKind::Depth)
                out = p * (1.0f + strength * (1.3f * m - 0.65f)); // near is bright
            else if (kind == MapKind::Plain)
                out = p + (float(input.rgb[ch]) - p) * strength * 0.5f;
            else
                out = p * (1.0f - strength * m); // outlines drawn dark
            // Adding 0.5 rounds to nearest. The clamp comes before the cast because a float
            // outside the byte's range has no defined conversion.
            painted.rgb[ch] = std::uint8_t(std::clamp(out + 0.5f, 0.0f, 255.0f));
        }
    }
}

std::string controlNetInfotext(const ControlNetUnit& unit) {
    // A resolution of zero or less counts as unset and is written as 512.
    const int processorRes = unit.processorRes > 0 ? unit.processorRes : 512;
    return "Module: " + unit.module + ", Model: " + unit.model +
           ", Weight: " + formatFloat(unit.weight) +
           ", Resize Mode: " + controlResizeModeName(unit.resizeMode) +
           ", Processor Res: " + std::to_string(processorRes) +
           ", Threshold A: " + formatFloat(unit.thresholdA) +
           ", Threshold B: " + formatFloat(unit.thresholdB) +
           ", Guidance Start: " + formatFloat(unit.guidanceStart) +
           ", Guidance End: " + formatFloat(unit.guidanceEnd) +
           ", Pixel Perfect: " + (unit.pixelPerfect ? "True" : "False") +
           ", Control Mode: " + unit.controlMode;
}

} // namespace mureva::diffusion
