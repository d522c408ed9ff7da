#include "generation/Thumbnails.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Tavelo::Thumbnails {

namespace {

// Weights in 1/4096: a channel blended along x stays below 2^20, and that
// blended along y below 2^32, so the whole sample is exact integer work.
constexpr int WEIGHT_BITS = 12;
constexpr std::uint32_t WEIGHT_ONE = 1u << WEIGHT_BITS;

// Where one output coordinate samples the input: the byte offsets (or rows)
// of the two neighbouring source pixels and the weight of the second, as
// Picture::sampleBilinear finds them (pixel centres at (i + 0.5) / size,
// clamped at the edges).
struct Tap {
    int first;
    int second;
    std::uint32_t weight;
};

std::vector<Tap> tapsFor(int outputSize, int inputSize, int stride) {
    std::vector<Tap> taps(static_cast<std::size_t>(outputSize));
    for (int i = 0; i < outputSize; ++i) {
        const double position = std::clamp(double(i) / outputSize, 0.0, 1.0) * inputSize - 0.5;
        const int first = std::clamp(int(std::floor(position)), 0, inputSize - 1);
        const int second = std::min(first + 1, inputSize - 1);
        const double weight = std::clamp(position - first, 0.0, 1.0);
        taps[std::size_t(i)] = {first * stride, second * stride,
                                std::uint32_t(std::lround(weight * WEIGHT_ONE))};
    }
    return taps;
}

} // namespace

QSize resizedSize(QSize size, int maxWidth, int maxHeight) {
    if (size.width() < maxWidth && size.height() < maxHeight)
        return size;
    int width = size.width();
    int height = size.height();
    if (width > maxWidth) {
        height = int(float(maxWidth) / float(width) * float(height));
        width = maxWidth;
    }
    if (height > maxHeight) {
        width = int(float(maxHeight) / float(height) * float(width));
        height = maxHeight;
    }
    return {width, height};
}

Picture resizeTexture(const Picture& inputTexture, int maxWidth, int maxHeight) {
    if (inputTexture.width() < maxWidth && inputTexture.height() < maxHeight)
        return inputTexture;
    const QSize size =
        resizedSize({inputTexture.width(), inputTexture.height()}, maxWidth, maxHeight);
    if (inputTexture.isNull() || size.isEmpty())
        return Picture(size.width(), size.height());
    // Both pictures are RGBA with 8 bits per channel. The taps of columns
    // and rows are found once; each output row blends its two source rows.
    const std::vector<Tap> columns = tapsFor(size.width(), inputTexture.width(), 4);
    const std::vector<Tap> rows = tapsFor(size.height(), inputTexture.height(), 1);
    const QImage& source = inputTexture.image();
    QImage target(size, QImage::Format_RGBA8888);
    constexpr std::uint32_t ROUNDING = 1u << (2 * WEIGHT_BITS - 1);
    for (int y = 0; y < size.height(); ++y) {
        const Tap& row = rows[std::size_t(y)];
        const uchar* top = source.constScanLine(row.first);
        const uchar* bottom = source.constScanLine(row.second);
        const std::uint32_t fy = row.weight;
        uchar* out = target.scanLine(y);
        for (const Tap& column : columns) {
            const std::uint32_t fx = column.weight;
            for (int channel = 0; channel < 4; ++channel) {
                const std::uint32_t upper = top[column.first + channel] * (WEIGHT_ONE - fx) +
                                            top[column.second + channel] * fx;
                const std::uint32_t lower = bottom[column.first + channel] * (WEIGHT_ONE - fx) +
                                            bottom[column.second + channel] * fx;
                out[channel] =
                    uchar((upper * (WEIGHT_ONE - fy) + lower * fy + ROUNDING) >> (2 * WEIGHT_BITS));
            }
            out += 4;
        }
    }
    return Picture(std::move(target));
}

} // namespace Tavelo::Thumbnails
