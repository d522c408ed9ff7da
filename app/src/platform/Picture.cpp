/*
 * Holds each picture as RGBA8888, whatever format it came in, so that sampling can read the
 * channels straight from the bytes. scaled() asks sampleBilinear() for the colour at each target
 * pixel's centre, and both encoders share one helper that writes into memory.
 */
#include "platform/Picture.h"

#include <QBuffer>
#include <algorithm>
#include <cmath>

namespace Tavelo {

// A negative size counts as 0, which gives a null picture.
Picture::Picture(int width, int height, const QColor& fill)
    : m_image(std::max(width, 0), std::max(height, 0), QImage::Format_RGBA8888) {
    m_image.fill(fill);
}

Picture::Picture(QImage image)
    : m_image(image.convertToFormat(QImage::Format_RGBA8888)) {}

std::optional<Picture> Picture::decode(const QByteArray& bytes) {
    for (const char* format : {"PNG", "JPEG"}) {
        QImage image;
        if (image.loadFromData(bytes, format))
            return Picture(std::move(image));
    }
    return std::nullopt;
}

// Outside the picture the result is an invalid QColor, which isValid() tells apart from a
// transparent pixel.
QColor Picture::pixel(int x, int y) const {
    if (!m_image.valid(x, y))
        return {};
    return m_image.pixelColor(x, y);
}

void Picture::setPixel(int x, int y, const QColor& color) {
    if (m_image.valid(x, y))
        m_image.setPixelColor(x, y, color);
}

QColor Picture::sampleBilinear(double u, double v) const {
    if (isNull())
        return {};
    // Pixel centres lie at (i + 0.5) / size.
    const double x = std::clamp(u, 0.0, 1.0) * width() - 0.5;
    const double y = std::clamp(v, 0.0, 1.0) * height() - 0.5;
    // In a picture 2 wide, u = 0.5 gives x = 0.5, so pixels 0 and 1 are mixed half and half. At u
    // = 0, x is -0.5: the index is clamped to 0 and fx to 0, leaving the first pixel alone. At u =
    // 1 both indices are 1, and the last pixel is mixed with itself.
    const int x0 = std::clamp(int(std::floor(x)), 0, width() - 1);
    const int y0 = std::clamp(int(std::floor(y)), 0, height() - 1);
    const int x1 = std::min(x0 + 1, width() - 1);
    const int y1 = std::min(y0 + 1, height() - 1);
    const double fx = std::clamp(x - x0, 0.0, 1.0);
    const double fy = std::clamp(y - y0, 0.0, 1.0);
    // Four bytes per pixel in the order red, green, blue, alpha; this holds only because every
    // constructor converts to RGBA8888.
    const uchar* top = m_image.constScanLine(y0);
    const uchar* bottom = m_image.constScanLine(y1);
    int channels[4];
    for (int c = 0; c < 4; ++c) {
        const double upper = top[x0 * 4 + c] * (1 - fx) + top[x1 * 4 + c] * fx;
        const double lower = bottom[x0 * 4 + c] * (1 - fx) + bottom[x1 * 4 + c] * fx;
        channels[c] = int(std::lround(upper * (1 - fy) + lower * fy));
    }
    return QColor(channels[0], channels[1], channels[2], channels[3]);
}

Picture Picture::scaled(int newWidth, int newHeight) const {
    Picture result(newWidth, newHeight);
    // From 4 pixels wide to 2, target pixel 0 samples u = 0.25, which is x = 0.5 in the source:
    // the mean of pixels 0 and 1. With a size of 0 the loops do not run, so nothing is divided by
    // it.
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x)
            result.setPixel(x, y, sampleBilinear((x + 0.5) / newWidth, (y + 0.5) / newHeight));
    return result;
}

namespace {
QByteArray encode(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha: flatten onto black as a texture encoder would.
    const QImage source =
        qstrcmp(format, "JPEG") == 0 ? image.convertToFormat(QImage::Format_RGB888) : image;
    // Whatever a failed save has already written is dropped, so callers see an empty array.
    if (!source.save(&buffer, format, quality))
        return {};
    return bytes;
}
} // namespace

QByteArray Picture::encodePng() const {
    return encode(m_image, "PNG", -1);
}

QByteArray Picture::encodeJpeg(int quality) const {
    // Clamping also keeps out -1, which would select the encoder's default quality.
    return encode(m_image, "JPEG", std::clamp(quality, 1, 100));
}

} // namespace Tavelo
