#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRgb>

namespace Tavelo {

// Paints every pixel whose centre lies within `radius` of the segment from `from`
// to `to` (a capsule: the union of the round brush's dabs along the segment,
// so a fast finger leaves no gaps however far apart its touch points are).
// The edge is hard: a pixel is either the brush's colour or left as it was,
// which keeps a mask strictly two-valued. Returns the pixels touched.
// `image` must be ARGB32_Premultiplied; `color` is stored as given.
QRect paintCapsule(QImage& image, QPointF from, QPointF to, double radius, QRgb color);

// The pixels a capsule would touch, without painting (for saving them first).
QRect capsuleBounds(QSize imageSize, QPointF from, QPointF to, double radius);

} // namespace Tavelo
