/*
 * Resizes, fits, blurs and blends 8-bit pictures held in memory. fitPicture builds on
 * resizeBilinear and then crops or pads around the centre, while grey pictures are resized by a
 * detour through RGB. The functions return new pictures and leave their inputs alone. Sizes must
 * be at least 1, and the blending functions expect inputs of equal size without checking.
 */
#include "Picture.h"

#include <algorithm>
#include <cmath>

namespace mureva::diffusion {
namespace {

// Source coordinates of each target column or row, with pixel centres
// aligned, split into the lower index and the weight of the next one.
struct Tap {
    int low;
    int high;
    float weight;
};

// Going from 4 to 2, target 0 lands on 0.5 * 2 - 0.5 = 0.5 and mixes sources 0 and 1 equally;
// target 1 lands on 2.5 and mixes 2 and 3. When enlarging, the outer targets fall outside the
// source, so the clamp holds them on the edge pixel and `high` never passes the last index.
std::vector<Tap> bilinearTaps(int sourceSize, int targetSize) {
    std::vector<Tap> taps(static_cast<std::size_t>(targetSize));
    const float scale = float(sourceSize) / float(targetSize);
    for (int i = 0; i < targetSize; ++i) {
        float s = std::clamp((float(i) + 0.5f) * scale - 0.5f, 0.0f, float(sourceSize - 1));
        int low = int(s);
        taps[std::size_t(i)] = {low, std::min(low + 1, sourceSize - 1), s - float(low)};
    }
    return taps;
}

// Copies `inner` into the middle of a width x height picture and fills the
// borders with the nearest edge pixel of `inner`.
Picture centreWithEdgeFill(const Picture& inner, int width, int height) {
    Picture out(width, height);
    const int left = (width - inner.width) / 2;
    const int top = (height - inner.height) / 2;
    for (int y = 0; y < height; ++y) {
        // Clamping the source index is what fills the borders: with 4 rows centred in 6, target
        // rows 0 and 5 map to -1 and 4 and so read rows 0 and 3.
        const int sy = std::clamp(y - top, 0, inner.height - 1);
        for (int x = 0; x < width; ++x) {
            const int sx = std::clamp(x - left, 0, inner.width - 1);
            std::copy_n(inner.pixel(sx, sy), 3, out.pixel(x, y));
        }
    }
    return out;
}

// The source must be at least as large as the target in both directions. An odd surplus loses its
// extra line at the right or bottom: 7 columns cut to 4 drop one on the left and two on the right.
Picture cropCentre(const Picture& source, int width, int height) {
    Picture out(width, height);
    const int left = (source.width - width) / 2;
    const int top = (source.height - height) / 2;
    for (int y = 0; y < height; ++y)
        std::copy_n(source.pixel(left, top + y), std::size_t(width) * 3, out.pixel(0, y));
    return out;
}

} // namespace

Picture resizeBilinear(const Picture& source, int width, int height) {
    if (source.width == width && source.height == height)
        return source;
    Picture out(width, height);
    const auto columns = bilinearTaps(source.width, width);
    const auto rows = bilinearTaps(source.height, height);
    for (int y = 0; y < height; ++y) {
        const Tap& row = rows[std::size_t(y)];
        std::uint8_t* target = out.pixel(0, y);
        for (const Tap& column : columns) {
            const std::uint8_t* a = source.pixel(column.low, row.low);
            const std::uint8_t* b = source.pixel(column.high, row.low);
            const std::uint8_t* c = source.pixel(column.low, row.high);
            const std::uint8_t* d = source.pixel(column.high, row.high);
            for (int ch = 0; ch < 3; ++ch) {
                // Blends along x on the upper and lower source rows, then between the two along y.
                // The weights lie between 0 and 1, so the result stays within a byte, and the 0.5
                // rounds to nearest.
                const float top = float(a[ch]) + (float(b[ch]) - float(a[ch])) * column.weight;
                const float bottom = float(c[ch]) + (float(d[ch]) - float(c[ch])) * column.weight;
                *target++ = std::uint8_t(top + (bottom - top) * row.weight + 0.5f);
            }
        }
    }
    return out;
}

// Copies whole pixels, so no colours appear that the source lacks. The 64-bit product cannot
// overflow, and rounding down keeps the index inside the source: 4 columns to 2 take columns 0 and
// 2.
Picture resizeNearest(const Picture& source, int width, int height) {
    Picture out(width, height);
    for (int y = 0; y < height; ++y) {
        const int sy = int(std::int64_t(y) * source.height / height);
        for (int x = 0; x < width; ++x) {
            const int sx = int(std::int64_t(x) * source.width / width);
            std::copy_n(source.pixel(sx, sy), 3, out.pixel(x, y));
        }
    }
    return out;
}

Picture fitPicture(const Picture& source, int width, int height, FitMode mode) {
    if (mode == FitMode::Stretch || (source.width == width && source.height == height))
        return resizeBilinear(source, width, height);
    const double scaleX = double(width) / source.width;
    const double scaleY = double(height) / source.height;
    // For 400 x 200 into 100 x 100 the scales are 0.25 and 0.5. CropToCover takes 0.5, giving 200
    // x 100 with 50 columns cut from each side; otherwise 0.25 gives 100 x 50 with 25 rows filled
    // above and below.
    const double scale =
        mode == FitMode::CropToCover ? std::max(scaleX, scaleY) : std::min(scaleX, scaleY);
    // A very flat picture could round to zero: 1000 x 1 into 10 x 10 scales the height to 0.01,
    // which is raised to 1.
    const int scaledWidth = std::max(1, int(std::lround(source.width * scale)));
    const int scaledHeight = std::max(1, int(std::lround(source.height * scale)));
    // Rounding may miss the target by a pixel, so max here and min below keep the crop and the
    // padding from becoming negative.
    if (mode == FitMode::CropToCover) {
        return cropCentre(
            resizeBilinear(source, std::max(scaledWidth, width), std::max(scaledHeight, height)),
            width, height);
    }
    return centreWithEdgeFill(
        resizeBilinear(source, std::min(scaledWidth, width), std::min(scaledHeight, height)), width,
        height);
}

GreyPicture toGrey(const Picture& source) {
    GreyPicture out{source.width, source.height,
                    std::vector<std::uint8_t>(std::size_t(source.width) * source.height)};
    for (std::size_t i = 0; i < out.value.size(); ++i) {
        const std::uint8_t* p = &source.rgb[i * 3];
        // ITU-R 601 luma, the usual RGB-to-grey conversion of picture libraries.
        out.value[i] = std::uint8_t((p[0] * 299 + p[1] * 587 + p[2] * 114 + 500) / 1000);
    }
    return out;
}

GreyPicture resizeGrey(const GreyPicture& source, int width, int height) {
    if (source.width == width && source.height == height)
        return source;
    // The detour loses nothing: the luma weights add up to 1000, so three equal channels give back
    // the same grey.
    const Picture asRgb = greyToPicture(source);
    return toGrey(resizeBilinear(asRgb, width, height));
}

Picture greyToPicture(const GreyPicture& grey) {
    Picture out(grey.width, grey.height);
    for (std::size_t i = 0; i < grey.value.size(); ++i)
        std::fill_n(&out.rgb[i * 3], 3, grey.value[i]);
    return out;
}

namespace {

// One box-blur pass along rows (stride 1) or columns (stride width).
void boxPass(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out, int count,
             int length, std::size_t lineStride, std::size_t step, int radius) {
    const int window = 2 * radius + 1;
    for (int line = 0; line < count; ++line) {
        const std::size_t base = std::size_t(line) * lineStride;
        auto at = [&](int i) {
            return int(in[base + std::size_t(std::clamp(i, 0, length - 1)) * step]);
        };
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += at(i);
        for (int i = 0; i < length; ++i) {
            out[base + std::size_t(i) * step] = std::uint8_t((sum + window / 2) / window);
            sum += at(i + radius + 1) - at(i - radius);
        }
    }
}

} // namespace

GreyPicture blurGrey(const GreyPicture& source, int radius) {
    if (radius <= 0)
        return source;
    GreyPicture out = source;
    std::vector<std::uint8_t> scratch(source.value.size());
    // Each round blurs the rows into scratch and the columns back into out, so the result ends in
    // out. Two rounds give a softer falloff than one box and reach 2 * radius pixels.
    for (int pass = 0; pass < 2; ++pass) {
        boxPass(out.value, scratch, source.height, source.width, std::size_t(source.width), 1,
                radius);
        boxPass(scratch, out.value, source.width, source.height, 1, std::size_t(source.width),
                radius);
    }
    return out;
}

Picture mixPictures(const Picture& a, const Picture& b, float amount) {
    Picture out(a.width, a.height);
    // In 256ths, so that the shift by 8 divides. The ends are exact: 0 returns a and 256 returns
    // b, and 128 is added to round.
    const int weight = int(std::lround(std::clamp(amount, 0.0f, 1.0f) * 256.0f));
    for (std::size_t i = 0; i < out.rgb.size(); ++i)
        out.rgb[i] = std::uint8_t((a.rgb[i] * (256 - weight) + b.rgb[i] * weight + 128) >> 8);
    return out;
}

// Mask 0 keeps the outside pixel, 255 takes the inside one, and values between blend the two in
// proportion; adding 127 rounds the division.
Picture composite(const Picture& outside, const Picture& inside, const GreyPicture& mask) {
    Picture out(outside.width, outside.height);
    for (std::size_t i = 0; i < mask.value.size(); ++i) {
        const int m = mask.value[i];
        for (std::size_t ch = i * 3; ch < i * 3 + 3; ++ch)
            out.rgb[ch] =
                std::uint8_t((outside.rgb[ch] * (255 - m) + inside.rgb[ch] * m + 127) / 255);
    }
    return out;
}

} // namespace mureva::diffusion
