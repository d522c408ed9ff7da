#pragma once

// An 8-bit RGB picture and the few operations the generator needs on it:
// resizing (the web UI's resize modes), blending, grey-scale and blur.

#include <cstdint>
#include <vector>

namespace mureva::diffusion {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // width * height * 3, rows top to bottom

    Picture() = default;
    Picture(int w, int h)
        : width(w)
        , height(h)
        , rgb(std::size_t(w) * std::size_t(h) * 3) {}
    std::uint8_t* pixel(int x, int y) { return &rgb[(std::size_t(y) * width + x) * 3]; }
    const std::uint8_t* pixel(int x, int y) const { return &rgb[(std::size_t(y) * width + x) * 3]; }
};

// One channel, 0 (black) to 255 (white): masks and maps.
struct GreyPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> value;
};

// How a picture is brought to another size: stretched, scaled to cover and
// cropped, or scaled to fit with the borders filled from the edge pixels.
enum class FitMode { Stretch, CropToCover, FitAndFill };

Picture resizeBilinear(const Picture& source, int width, int height);
Picture resizeNearest(const Picture& source, int width, int height);
Picture fitPicture(const Picture& source, int width, int height, FitMode mode);

GreyPicture toGrey(const Picture& source);
GreyPicture resizeGrey(const GreyPicture& source, int width, int height);
// Two passes of a box blur of the given radius, close to a Gaussian.
GreyPicture blurGrey(const GreyPicture& source, int radius);
Picture greyToPicture(const GreyPicture& grey);

// out = a + (b - a) * amount, amount in [0, 1]; both pictures of one size.
Picture mixPictures(const Picture& a, const Picture& b, float amount);
// Where the mask is 0 the result is exactly `outside`, where 255 exactly
// `inside`, and a weighted mix between.
Picture composite(const Picture& outside, const Picture& inside, const GreyPicture& mask);

} // namespace mureva::diffusion
