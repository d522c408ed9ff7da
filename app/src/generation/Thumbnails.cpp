#include "generation/Thumbnails.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Tavelo::Thumbnails {

namespace {

// Where one output coordinate samples the input: the two neighbouring source
// pixels and the weight of the second, as Picture::sampleBilinear finds them
// (pixel centres at (i + 0.5) / size, clamped at the edges).
struct Tap {
    int first;
    int second;
    float weight;
};

std::vector<Tap> tapsFor(int outputSize, int inputSize) {
    std::vector<Tap> taps(static_cast<std::size_t>(outputSize));
    for (int i = 0; i < outputSize; ++i) {
        const double position = std::clamp(double(i) / outputSize, 0.0, 1.0) * inputSize - 0.5;
        const int first = std::clamp(int(std::floor(position)), 0, inputSize - 1);
        const int second = std::min(first + 1, inputSize - 1);
        taps[std::size_t(i)] = {first, second, float(std::clamp(position - first, 0.0, 1.0))};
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
    // Both pictures are RGBA with 8 bits per channel. The columns' taps are
    // found once; each row blends its two source rows channel by channel.
    const std::vector<Tap> columns = tapsFor(size.width(), inputTexture.width());
    const std::vector<Tap> rows = tapsFor(size.height(), inputTexture.height());
    const QImage& source = inputTexture.image();
    QImage target(size, QImage::Format_RGBA8888);
    for (int y = 0; y < size.height(); ++y) {
        const Tap& row = rows[std::size_t(y)];
        const uchar* top = source.constScanLine(row.first);
        const uchar* bottom = source.constScanLine(row.second);
        uchar* out = target.scanLine(y);
        const float fy = row.weight;
        for (const Tap& column : columns) {
            const uchar* a = top + column.first * 4;
            const uchar* b = top + column.second * 4;
            const uchar* c = bottom + column.first * 4;
            const uchar* d = bottom + column.second * 4;
            const float fx = column.weight;
            for (int channel = 0; channel < 4; ++channel) {
                const float upper = a[channel] * (1 - fx) + b[channel] * fx;
                const float lower = c[channel] * (1 - fx) + d[channel] * fx;
                out[channel] = uchar(upper * (1 - fy) + lower * fy + 0.5f);
            }
            out += 4;
        }
    }
    return Picture(std::move(target));
}

} // namespace Tavelo::Thumbnails
