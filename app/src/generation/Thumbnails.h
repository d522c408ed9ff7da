#pragma once

#include "platform/Picture.h"

#include <QSize>

namespace Tavelo::Thumbnails {

// The box every thumbnail is fitted into, and the quality it is stored at.
inline constexpr int MAX_WIDTH = 256;
inline constexpr int MAX_HEIGHT = 424;
inline constexpr int JPEG_QUALITY = 50;

// The size resizeTexture gives a picture of `size`: the width fitted first,
// then the height, each division in float and truncated. A picture below the
// box in both directions keeps its size.
QSize resizedSize(QSize size, int maxWidth, int maxHeight);

// Fits a picture into the box. A picture smaller than the box in both
// directions is returned as it is; any other gets a new picture whose pixel
// (x, y) is the bilinear sample of the input at (x / new width, y / new
// height), sampled as Picture::sampleBilinear does.
Picture resizeTexture(const Picture& inputTexture, int maxWidth, int maxHeight);

} // namespace Tavelo::Thumbnails
