/*
 * Paints a landscape from hashed settings. buildScene first turns the settings into a fixed scene
 * of colours, positions and ridge lines; paintPicture then works row by row from back to front:
 * sky, sun disc, hills, word shapes. The painters share one row of floats, three per pixel, where
 * values may leave the range 0 to 1 until finishRow applies contrast, vignette and dither and
 * writes bytes. No clock or global state is involved, so equal settings repeat the same picture.
 */
#include "Painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <vector>

namespace mureva::diffusion {
namespace {

constexpr int maxShapes = 12;

// The shifts with xor and the odd multipliers can all be undone, so different inputs give
// different outputs.
std::uint64_t mix64(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// splitmix64: a tiny generator whose whole state is one number, so a
// picture depends on nothing but its settings.
class Random {
public:
    explicit Random(std::uint64_t seed)
        : state_(seed) {}
    // Keeps the top 24 bits, as many as a float holds exactly, and scales them by 2^-24. The
    // result is at least 0 and stays below 1.
    float next() { return float((mix64(state_ += 0x9e3779b97f4a7c15ULL) >> 40) * 0x1p-24); }
    float between(float low, float high) { return low + (high - low) * next(); }

private:
    std::uint64_t state_;
};

struct Colour {
    float r, g, b;
};

Colour lerp(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Hue counts in full turns and may be any number: -0.1 wraps to 0.9, which is sector 5 with f =
// 0.4. The % 6 catches a tiny negative hue that rounds up to a whole turn.
Colour hsv(float hue, float saturation, float value) {
    hue = (hue - std::floor(hue)) * 6.0f;
    const int sector = int(hue) % 6;
    const float f = hue - std::floor(hue);
    const float p = value * (1 - saturation), q = value * (1 - saturation * f),
                t = value * (1 - saturation * (1 - f));
    switch (sector) {
    case 0:
        return {value, t, p};
    case 1:
        return {q, value, p};
    case 2:
        return {p, value, t};
    case 3:
        return {p, q, value};
    case 4:
        return {t, p, value};
    default:
        return {value, p, q};
    }
}

struct Shape {
    float cx, cy, radius, alpha;
    Colour colour;
};

struct Hill {
    std::vector<float> top; // y of the ridge per column
    Colour near, far;
};

struct Scene {
    Colour skyTop, skyBottom, tint;
    float sunX, sunY, sunRadius;
    Colour sun;
    Shape sunDisc;
    std::array<Hill, 2> hills;
    std::vector<Shape> shapes;
    float edge;     // width of a soft edge in pixels
    float contrast; // around mid-grey
};

// Splits at whitespace and stops at maxShapes. Repeated words are kept.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string word; in >> word && found.size() < maxShapes;)
        found.push_back(word);
    return found;
}

// The draws from `random` form one sequence, so adding, removing or reordering one changes each
// value drawn after it, and with it the pictures of existing settings.
Scene buildScene(const PaintSettings& s) {
    const std::uint64_t promptHash = hashText(s.prompt);
    const std::uint64_t seedHash = mix64(std::uint64_t(s.seed) ^ 0x5eedULL);
    Random random(promptHash ^ seedHash);
    const float w = float(s.width), h = float(s.height), size = std::min(w, h);

    // The prompt's hash picks the base hue in steps of a tenth of a degree (a remainder of 900
    // gives 0.25), and the draw moves it by at most 0.06.
    const float hue = float(promptHash % 3600) / 3600.0f + random.between(-0.06f, 0.06f);
    float saturation = random.between(0.45f, 0.8f);
    // The factor runs from 0.65 to 0.947. It takes no draw from `random`, so a negative prompt
    // changes colours but leaves the layout alone.
    if (!s.negativePrompt.empty()) // an unwanted list mutes the palette a little
        saturation *= 0.65f + 0.3f * float(hashText(s.negativePrompt) % 100) / 100.0f;

    Scene scene;
    scene.skyTop = hsv(hue, saturation * 0.8f, random.between(0.25f, 0.45f));
    scene.skyBottom = hsv(hue + 0.09f, saturation * 0.45f, random.between(0.8f, 0.95f));
    scene.tint = hsv(hue - 0.1f, saturation, 0.12f);
    scene.sunX = random.between(0.2f, 0.8f) * w;
    scene.sunY = random.between(0.12f, 0.4f) * h;
    scene.sunRadius = random.between(0.05f, 0.1f) * size;
    scene.sun = hsv(hue + 0.12f, 0.35f, 1.0f);
    // The sun's disc sits behind the hills, so it is painted with the sky.
    scene.sunDisc = {scene.sunX, scene.sunY, scene.sunRadius * 0.45f, 0.85f,
                     hsv(hue + 0.12f, 0.15f, 1.0f)};

    // Layer 0 is the far ridge, higher up and lighter; layer 1 is painted later and covers it.
    for (std::size_t layer = 0; layer < scene.hills.size(); ++layer) {
        Hill& hill = scene.hills[layer];
        const float base =
            h * (layer == 0 ? random.between(0.5f, 0.62f) : random.between(0.68f, 0.8f));
        std::array<float, 3> amplitude{}, frequency{}, phase{};
        for (std::size_t k = 0; k < 3; ++k) {
            // Three sine waves, each smaller and usually quicker than the last. The first makes
            // one to three waves across the width, and 6.2831853 / w turns that count into radians
            // per pixel. Together they move the ridge by at most 0.06 * (1 + 1/2 + 1/3) = 0.11 of
            // the height.
            amplitude[k] = h * random.between(0.01f, 0.06f) / float(k + 1);
            frequency[k] = random.between(1.0f, 3.0f) * float(k + 1) * 6.2831853f / w;
            phase[k] = random.between(0.0f, 6.2831853f);
        }
        hill.top.resize(std::size_t(s.width));
        for (int x = 0; x < s.width; ++x) {
            float y = base;
            for (std::size_t k = 0; k < 3; ++k)
                y += amplitude[k] * std::sin(frequency[k] * float(x) + phase[k]);
            hill.top[std::size_t(x)] = y;
        }
        const float hillHue = hue + 0.45f + 0.05f * float(layer);
        const float shade = layer == 0 ? 0.55f : 0.3f;
        hill.far = hsv(hillHue, saturation * 0.6f, shade);
        hill.near = hsv(hillHue + 0.03f, saturation * 0.8f, shade * 0.5f);
    }

    for (const std::string& word : words(s.prompt)) {
        // Each word has its own generator, so its shape keeps its place and size for a given seed
        // and picture size, whatever words surround it. Only the colour follows the whole prompt,
        // through hue and saturation.
        Random shapeRandom(hashText(word) ^ seedHash);
        Shape shape;
        shape.cx = shapeRandom.between(0.1f, 0.9f) * w;
        shape.cy = shapeRandom.between(0.15f, 0.85f) * h;
        shape.radius = shapeRandom.between(0.04f, 0.14f) * size;
        shape.alpha = shapeRandom.between(0.55f, 0.9f);
        shape.colour = hsv(hue + shapeRandom.between(0.2f, 0.8f), saturation,
                           shapeRandom.between(0.6f, 0.95f));
        scene.shapes.push_back(shape);
    }
    // For a 512-pixel side, 20 steps give 2.048 * 3, about 6.1 pixels, and 40 steps about 4.1. The
    // inner max avoids a division by zero; the outer one keeps the edge at least a pixel wide,
    // since the painters divide by it.
    scene.edge = std::max(1.0f, size * 0.004f * (1.0f + 40.0f / float(std::max(1, s.steps))));
    // Guidance 7 gives 1.025; the clamp keeps the result between 0.875 and 1.6.
    scene.contrast = 0.85f + float(std::clamp(s.cfgScale, 1.0, 30.0)) / 40.0f;
    return scene;
}

// A soft disc lit from the upper left, blended over the row.
void paintShapeRow(const Shape& shape, float edge, int y, int width, float* row) {
    const float dy = float(y) - shape.cy;
    const float reach = shape.radius + edge;
    if (std::abs(dy) >= reach)
        return;
    // Half the width of the disc on this row, by Pythagoras: reach 50 at dy 30 gives 40. Only
    // those columns are visited, cut to the row's ends.
    const float half = std::sqrt(reach * reach - dy * dy);
    const int from = std::max(0, int(shape.cx - half));
    const int to = std::min(width - 1, int(shape.cx + half) + 1);
    for (int x = from; x <= to; ++x) {
        const float dx = float(x) - shape.cx;
        const float distance = std::sqrt(dx * dx + dy * dy);
        // Half covered exactly on the radius, full from half an edge inside, none from half an
        // edge outside.
        const float cover = std::clamp((shape.radius - distance) / edge + 0.5f, 0.0f, 1.0f);
        if (cover <= 0.0f)
            continue;
        // y grows downwards, so dx + dy is negative at the upper left: the rim there reaches about
        // 1.3 and the opposite rim about 0.7.
        const float light = 1.0f - 0.21f * (dx + dy) / shape.radius;
        const float a = cover * shape.alpha;
        float* p = row + x * 3;
        p[0] += (shape.colour.r * light - p[0]) * a;
        p[1] += (shape.colour.g * light - p[1]) * a;
        p[2] += (shape.colour.b * light - p[2]) * a;
    }
}

// Assigns the pixels instead of blending, which clears what the previous row left in the shared
// buffer. It therefore has to run before the other painters.
void paintSky(const Scene& scene, int y, int width, int height, float* row) {
    const float t = float(y) / float(std::max(1, height - 1));
    const Colour sky = lerp(scene.skyTop, scene.skyBottom, t);
    const float dy = float(y) - scene.sunY;
    // The glow is 0.6 at the sun's centre and has halved to 0.3 at two sun radii.
    const float glowScale = 1.0f / (scene.sunRadius * scene.sunRadius * 4.0f);
    for (int x = 0; x < width; ++x) {
        const float across = float(x) / float(width) - 0.5f;
        const float dx = float(x) - scene.sunX;
        const float glow = 0.6f / (1.0f + (dx * dx + dy * dy) * glowScale);
        row[x * 3] = sky.r + scene.tint.r * across + scene.sun.r * glow;
        row[x * 3 + 1] = sky.g + scene.tint.g * across + scene.sun.g * glow;
        row[x * 3 + 2] = sky.b + scene.tint.b * across + scene.sun.b * glow;
    }
}

void paintHills(const Scene& scene, int y, int width, int height, float* row) {
    for (const Hill& hill : scene.hills) {
        for (int x = 0; x < width; ++x) {
            // Positive below the ridge. Cover rises from 0 at one edge width above it through one
            // half on it to 1 at one edge width below.
            const float depth = float(y) - hill.top[std::size_t(x)];
            if (depth <= -scene.edge)
                continue;
            const float cover = std::min(1.0f, (depth + scene.edge) / (2.0f * scene.edge));
            const Colour ground =
                lerp(hill.far, hill.near, std::min(1.0f, depth / (0.35f * float(height))));
            float* p = row + x * 3;
            p[0] += (ground.r - p[0]) * cover;
            p[1] += (ground.g - p[1]) * cover;
            p[2] += (ground.b - p[2]) * cover;
        }
    }
}

// 4 x 4 ordered dither: keeps the smooth gradients free of bands.
constexpr std::array<float, 16> bayer = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

void finishRow(const Scene& scene, int y, int width, int height, const float* row,
               std::uint8_t* out) {
    const float vy = 2.0f * float(y) / float(height) - 1.0f;
    for (int x = 0; x < width; ++x) {
        const float vx = 2.0f * float(x) / float(width) - 1.0f;
        // Untouched at the centre and down to 1 - 0.44 = 0.56 in the far corners.
        const float vignette = 1.0f - 0.22f * (vx * vx + vy * vy);
        // Shifts the rounding by less than half a level either way, by position in a 4 x 4 tile. A
        // value of 100.25 becomes 101 in four of the 16 cells and 100 in the others, so the
        // average is kept.
        const float dither = (bayer[std::size_t((y & 3) * 4 + (x & 3))] - 7.5f) / 16.0f;
        for (int ch = 0; ch < 3; ++ch) {
            const float v = ((row[x * 3 + ch] - 0.5f) * scene.contrast + 0.5f) * vignette;
            // Clamped before the cast, because converting an out-of-range float to a byte is
            // undefined.
            out[x * 3 + ch] = std::uint8_t(std::clamp(v * 255.0f + 0.5f + dither, 0.0f, 255.0f));
        }
    }
}

} // namespace

// Read as unsigned char so that non-ASCII bytes hash alike whether or not the platform's char is
// signed.
std::uint64_t hashText(const std::string& text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char c : text)
        hash = (hash ^ c) * 0x100000001b3ULL;
    return hash;
}

Picture paintPicture(const PaintSettings& settings) {
    const Scene scene = buildScene(settings);
    Picture picture(settings.width, settings.height);
    std::vector<float> row(std::size_t(settings.width) * 3);
    for (int y = 0; y < settings.height; ++y) {
        paintSky(scene, y, settings.width, settings.height, row.data());
        paintShapeRow(scene.sunDisc, scene.edge, y, settings.width, row.data());
        paintHills(scene, y, settings.width, settings.height, row.data());
        // Shapes go over the hills, and later words over earlier ones.
        for (const Shape& shape : scene.shapes)
            paintShapeRow(shape, scene.edge, y, settings.width, row.data());
        finishRow(scene, y, settings.width, settings.height, row.data(), picture.pixel(0, y));
    }
    return picture;
}

} // namespace mureva::diffusion
