/*
 * Rasterises one brush segment straight into an image's scan lines. capsuleBounds() gives a
 * clipped rectangle around the capsule, and paintCapsule() tests the pixel centres inside it row
 * by row. A caller can save the pixels of that rectangle first, because nothing outside it is
 * painted.
 */
#include "platform/painting/BrushRaster.h"

#include <algorithm>
#include <cmath>

namespace Tavelo {

QRect capsuleBounds(QSize imageSize, QPointF from, QPointF to, double radius) {
    const int left = int(std::floor(std::min(from.x(), to.x()) - radius));
    const int top = int(std::floor(std::min(from.y(), to.y()) - radius));
    // QRect takes both corners as inclusive, so the box may hold a spare column or row: a dab at x
    // 10.5 with radius 2 gives columns 8 to 13, though only 8 to 12 can be painted.
    const int right = int(std::ceil(std::max(from.x(), to.x()) + radius));
    const int bottom = int(std::ceil(std::max(from.y(), to.y()) + radius));
    return QRect(QPoint(left, top), QPoint(right, bottom)).intersected(QRect({0, 0}, imageSize));
}

QRect paintCapsule(QImage& image, QPointF from, QPointF to, double radius, QRgb color) {
    const QRect bounds = capsuleBounds(image.size(), from, to, radius);
    if (bounds.isEmpty())
        return {};
    const double dx = to.x() - from.x(), dy = to.y() - from.y();
    const double lengthSquared = dx * dx + dy * dy;
    const double radiusSquared = radius * radius;
    QRect touched;
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double py = y + 0.5 - from.y();
        int first = -1, last = -1;
        for (int x = bounds.left(); x <= bounds.right(); ++x) {
            const double px = x + 0.5 - from.x();
            // Distance from the pixel centre to the nearest point of the segment.
            const double t =
                lengthSquared > 0 ? std::clamp((px * dx + py * dy) / lengthSquared, 0.0, 1.0) : 0.0;
            const double ex = px - t * dx, ey = py - t * dy;
            if (ex * ex + ey * ey <= radiusSquared) {
                row[x] = color;
                if (first < 0)
                    first = x;
                last = x;
            } else if (first >= 0) {
                break; // the capsule is convex: one run per row
            }
        }
        if (first >= 0)
            touched |= QRect(first, y, last - first + 1, 1);
    }
    return touched;
}

} // namespace Tavelo
