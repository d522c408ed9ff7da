#include "generation/Thumbnails.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Tavelo::Thumbnails {

namespace {

// The resampling is separable: each source row a thumbnail row needs is
// first blended along x into a row of the thumbnail's width, then the two
// rows of each output row are blended along y. Every blend is a plain loop
// over whole blocks of channels, which the compiler turns into vector code
// (eight 16-bit lanes, one high multiply each) even at -O2, where only loops
// without a scalar remainder are vectorised.
constexpr std::size_t BLOCK = 16;

// A blend is first + (second - first) * weight, with the weight in 1/32768
// and the channels of a row blended along x in 1/64: each output channel is
// within 0.04 of the exact sample before its final rounding, so at most one
// step off, and exact where the weights are halves.
constexpr int WEIGHT_BITS = 15;
constexpr int FRACTION_BITS = 6;

// The high half of a 16-bit product.
inline std::int16_t highProduct(std::int16_t value, std::int16_t weight) {
    return std::int16_t((std::int32_t(value) * std::int32_t(weight)) >> 16);
}

// Where one output coordinate samples the input: the two neighbouring
// source pixels (or rows) and the weight of the second, as
// Picture::sampleBilinear finds them (pixel centres at (i + 0.5) / size,
// clamped at the edges). The weight stays below 1, so it fits 15 bits.
struct Tap {
    int first;
    int second;
    std::int16_t weight;
};

std::vector<Tap> tapsFor(int outputSize, int inputSize) {
    constexpr long WEIGHT_MAX = (1L << WEIGHT_BITS) - 1;
    std::vector<Tap> taps(static_cast<std::size_t>(outputSize));
    for (int i = 0; i < outputSize; ++i) {
        const double position = std::clamp(double(i) / outputSize, 0.0, 1.0) * inputSize - 0.5;
        const int first = std::clamp(int(std::floor(position)), 0, inputSize - 1);
        const int second = std::min(first + 1, inputSize - 1);
        const double weight = std::clamp(position - first, 0.0, 1.0);
        taps[std::size_t(i)] = {
            first, second,
            std::int16_t(std::min(std::lround(std::ldexp(weight, WEIGHT_BITS)), WEIGHT_MAX))};
    }
    return taps;
}

// Blends source rows along x. The columns' pixels are gathered once per row
// into two contiguous rows, so the blend itself reads and writes in order.
class RowBlender {
public:
    explicit RowBlender(const std::vector<Tap>& columns)
        : m_blocks((columns.size() * 4 + BLOCK - 1) / BLOCK)
        , m_firstPixels(columns.size())
        , m_secondPixels(columns.size())
        , m_first(m_blocks * BLOCK)
        , m_second(m_blocks * BLOCK)
        , m_weights(m_blocks * BLOCK) {
        for (std::size_t x = 0; x < columns.size(); ++x) {
            m_firstPixels[x] = std::size_t(columns[x].first) * 4;
            m_secondPixels[x] = std::size_t(columns[x].second) * 4;
            std::fill_n(&m_weights[x * 4], 4, columns[x].weight);
        }
    }

    // The length of a blended row: whole blocks, the channels of the
    // thumbnail's width first.
    std::size_t blocks() const { return m_blocks; }

    // One source row into `out`, channels in 1/64.
    void blend(const std::uint8_t* source, std::int16_t* out) {
        for (std::size_t x = 0; x < m_firstPixels.size(); ++x) {
            std::memcpy(&m_first[x * 4], source + m_firstPixels[x], 4);
            std::memcpy(&m_second[x * 4], source + m_secondPixels[x], 4);
        }
        blendChannels(m_first.data(), m_second.data(), m_weights.data(), out, m_blocks);
    }

private:
    static void blendChannels(const std::uint8_t* __restrict first,
                              const std::uint8_t* __restrict second,
                              const std::int16_t* __restrict weights, std::int16_t* __restrict out,
                              std::size_t blocks) {
        for (std::size_t i = 0; i < blocks * BLOCK; ++i) {
            // The difference in 1/128 keeps the product's high half in 1/64.
            const auto difference = std::int16_t((second[i] - first[i]) << 7);
            out[i] =
                std::int16_t((first[i] << FRACTION_BITS) + highProduct(difference, weights[i]));
        }
    }

    std::size_t m_blocks;
    std::vector<std::size_t> m_firstPixels; // byte offsets in a source row
    std::vector<std::size_t> m_secondPixels;
    std::vector<std::uint8_t> m_first; // the gathered pixels of one row
    std::vector<std::uint8_t> m_second;
    std::vector<std::int16_t> m_weights; // per channel
};

// One output row from two rows blended along x, rounded to 8 bits.
void blendRows(const std::int16_t* __restrict upper, const std::int16_t* __restrict lower,
               std::int16_t weight, std::uint8_t* __restrict out, std::size_t blocks) {
    constexpr int HALF = 1 << (FRACTION_BITS - 1);
    for (std::size_t i = 0; i < blocks * BLOCK; ++i) {
        // Doubled, as the weight is in 1/32768 and the product's high half
        // in 1/65536.
        const auto difference = std::int16_t((lower[i] - upper[i]) << 1);
        out[i] = std::uint8_t((upper[i] + highProduct(difference, weight) + HALF) >> FRACTION_BITS);
    }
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
    // Both pictures are RGBA with 8 bits per channel.
    const std::vector<Tap> rows = tapsFor(size.height(), inputTexture.height());
    RowBlender columns(tapsFor(size.width(), inputTexture.width()));
    const std::size_t channels = std::size_t(size.width()) * 4;
    const std::size_t length = columns.blocks() * BLOCK;
    // The two source rows last blended along x: neighbouring output rows
    // share one whenever the height shrinks by less than half.
    std::vector<std::int16_t> upper(length), lower(length);
    int upperRow = -1, lowerRow = -1;
    std::vector<std::uint8_t> line(length);
    const QImage& source = inputTexture.image();
    QImage target(size, QImage::Format_RGBA8888);
    for (int y = 0; y < size.height(); ++y) {
        const Tap& row = rows[std::size_t(y)];
        if (row.first == lowerRow) {
            std::swap(upper, lower);
            std::swap(upperRow, lowerRow);
        }
        if (row.first != upperRow) {
            columns.blend(source.constScanLine(row.first), upper.data());
            upperRow = row.first;
        }
        if (row.second != lowerRow) {
            columns.blend(source.constScanLine(row.second), lower.data());
            lowerRow = row.second;
        }
        blendRows(upper.data(), lower.data(), row.weight, line.data(), columns.blocks());
        std::memcpy(target.scanLine(y), line.data(), channels);
    }
    return Picture(std::move(target));
}

} // namespace Tavelo::Thumbnails
