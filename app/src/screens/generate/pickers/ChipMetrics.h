#pragma once

#include <QString>

namespace Tavelo::ChipMetrics {

// The chips' label type: Inter at the body size, as the chip layouts draw it.
constexpr int LABEL_PIXEL_SIZE = 14;
// A chip's height: the touch minimum; its pill is drawn inside.
constexpr double CHIP_HEIGHT = 44;

// The width the label text takes on one line.
double preferredTextWidth(const QString& text);
// The height `text` takes wrapped to `width` (one line at least).
double preferredTextHeight(const QString& text, double width);

} // namespace Tavelo::ChipMetrics
