/*
 * Measures chip labels in their own font, so that chip sizes can be worked out in C++.
 */
#include "screens/generate/pickers/ChipMetrics.h"

#include <QFont>
#include <QFontMetricsF>
#include <cmath>

namespace Tavelo::ChipMetrics {

namespace {

QFontMetricsF labelMetrics() {
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(LABEL_PIXEL_SIZE);
    return QFontMetricsF(font);
}

} // namespace

double preferredTextWidth(const QString& text) {
    // Rounded up, since a width short by a fraction could clip or wrap the label.
    return std::ceil(labelMetrics().horizontalAdvance(text));
}

double preferredTextHeight(const QString& text, double width) {
    const QFontMetricsF metrics = labelMetrics();
    // The huge height leaves the width as the only limit on wrapping.
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text);
    return std::ceil(std::max(bounds.height(), metrics.height()));
}

} // namespace Tavelo::ChipMetrics
