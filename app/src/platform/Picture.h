#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <optional>

namespace Tavelo {

// A picture in memory (RGBA, 8 bits per channel) with the operations the app
// does on pictures: decode, sample, paint pixels, encode.
class Picture {
public:
    Picture() = default;
    Picture(int width, int height, const QColor& fill = Qt::transparent);
    explicit Picture(QImage image);

    // PNG or JPEG bytes; none when they are neither or are damaged.
    static std::optional<Picture> decode(const QByteArray& bytes);

    bool isNull() const { return m_image.isNull(); }
    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }

    // Bilinear sample at normalised coordinates (0,0 top-left, 1,1
    // bottom-right, clamped), as when a picture is scaled.
    QColor sampleBilinear(double u, double v) const;
    QColor pixel(int x, int y) const;
    void setPixel(int x, int y, const QColor& color); // outside the picture: ignored
    // A copy scaled to `width` × `height` by bilinear sampling.
    Picture scaled(int width, int height) const;

    QByteArray encodePng() const;
    QByteArray encodeJpeg(int quality = 75) const; // quality 1..100

    const QImage& image() const { return m_image; }

private:
    QImage m_image;
};

} // namespace Tavelo
